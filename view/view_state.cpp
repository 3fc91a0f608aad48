#include "view/view_state.h"

ViewState g_view;

int32_t wrap_angle(int32_t a) {
    if (a < -360) a += 360;
    if (a > 360) a -= 360;
    return a;
}

int32_t keep_angle_in_range(int32_t a) {
    a = wrap_angle(a);
    // C++ remainder truncates, so the sign is kept: -725 becomes -5.
    if (a > 360 || a < -360) a %= 360;
    return a;
}
