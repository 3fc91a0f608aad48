// Folder objects/: the commands that check and make PLG objects (check,
// shape), and what they share with convert (this facing bound, first_view).
//
// Whether the viewer's 32-bit facing value of a triangle can wrap at some
// view: shared by glint convert, which picks an extent where none can, and
// glint check, which warns about every triangle where one can.
//
// The viewer draws a triangle when (V - G) . N <= 0, worked out in 32 bits
// that keep their low bits: N is the triangle's face normal (R - P) x (R - Q)
// and G its centroid (each coordinate of P + Q + R divided by 3, truncated),
// both of the centred mesh; V is the eye, whose components are
// floor(d sp cy / 2^16), floor(d sp sy / 2^16) and floor(d cp / 2^8), with
// d the distance and sp, cp, sy, cy the 8-bit sine and cosine tables of the
// pitch and the yaw. Sums and products that keep their low 32 bits are
// arithmetic modulo 2^32, so the value is right exactly when its true value
// fits 32 bits, and wrong (its sign likely flipped: a face drawn from the
// wrong side, or not at all) when it does not.
//
// A bound over every view: the tables hold sin and cos times 256 truncated
// towards zero, so sp^2 + cp^2 <= 2^16 and sy^2 + cy^2 <= 2^16, and
// V = d a + e with |a| <= 1 and each |e_k| < 1 (the shifts round down).
// Hence |V . N| <= d |N| + |N|_1, and the true facing value lies within
// d |N| + |N|_1 + |G . N|. While d stays below 2^15 the products of the
// eye's components cannot wrap; beyond it only |V_k| <= 2^31 is known.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/glint/cli/cli.h"

namespace facing_bound {

using Wide = __int128;

inline Wide magnitude(Wide value) { return value < 0 ? -value : value; }

// The largest magnitude the facing value can take at distance (or nearer)
// over all yaws and pitches, as a float for comparing and scaling. n and g
// as the viewer holds them.
inline long double reach(const int64_t n[3], const int64_t g[3], int64_t distance) {
    const Wide n1 = magnitude(n[0]) + magnitude(n[1]) + magnitude(n[2]);
    const Wide gn = magnitude(Wide{g[0]} * n[0] + Wide{g[1]} * n[1] + Wide{g[2]} * n[2]);
    const long double length =
        std::sqrt(static_cast<long double>(Wide{n[0]} * n[0] + Wide{n[1]} * n[1] + Wide{n[2]} * n[2]));
    const int64_t d = distance < 0 ? -distance : distance;
    const long double eye = d < 32768 ? static_cast<long double>(d) * length + static_cast<long double>(n1)
                                      : static_cast<long double>(n1) * 2147483648.0L;
    return eye + static_cast<long double>(gn);
}

// True when the facing value can leave the 32-bit range at some view at
// distance or nearer. Decided in exact integers: d |N| <= M, with
// M = 2^31 - 1 - |N|_1 - |G . N|, compared as d^2 |N|^2 <= M^2.
inline bool may_wrap(const int64_t n[3], const int64_t g[3], int64_t distance) {
    const Wide n1 = magnitude(n[0]) + magnitude(n[1]) + magnitude(n[2]);
    const Wide gn = magnitude(Wide{g[0]} * n[0] + Wide{g[1]} * n[1] + Wide{g[2]} * n[2]);
    const Wide d = magnitude(distance);
    if (d >= 32768) return n1 != 0;
    const Wide margin = Wide{INT32_MAX} - n1 - gn;
    if (margin < 0) return true;
    const Wide length_squared = Wide{n[0]} * n[0] + Wide{n[1]} * n[1] + Wide{n[2]} * n[2];
    // d^2 < 2^30 and |N|^2 < 3 * 2^62 (components of 32 bits): the product
    // stays below 2^94; margin^2 below 2^62.
    return d * d * length_squared > margin * margin;
}

// What convert and shape say about an extent: the note on an extent they
// lowered by themselves from `highest`, and the warning on one the user
// chose past the safe one.
inline std::string lowered_extent_note(int32_t highest) {
    return " (the largest up to " + std::to_string(highest) + " at which the viewer's facing test cannot overflow)";
}

inline void warn_of_overflow(const char* command, int64_t triangles, int32_t safe_extent) {
    std::fprintf(stderr,
                 "glint %s: warning: %lld %s so large that the viewer's 32-bit facing test can overflow "
                 "and show %s from the wrong side; --extent %d or less avoids it\n",
                 command, static_cast<long long>(triangles), plural(triangles, "triangle is", "triangles are"),
                 plural(triangles, "it", "them"), safe_extent);
}

}  // namespace facing_bound
