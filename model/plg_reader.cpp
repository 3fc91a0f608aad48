// The PLG reader: every object of a PLG text file into the one Mesh, its
// polygons turned into triangles.
//
// The files come from DOS and Windows, where they were read through the C
// library's text mode. The line reading below does what that text mode did,
// so CRLF files and files ending in Ctrl-Z read here exactly as they did
// there; numbers go through the C library (sscanf "%f") as they always have,
// because hand-written parsers differ on forms such as "1e", "inf" or hex.
//
// Whatever a file holds, nothing is written or read outside the Mesh's
// arrays: counts, indices, coordinates and header words that the store or
// the buffers cannot take are refused with result codes of their own before
// anything is stored.
#include "model/plg_reader.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/arith.h"
#include "base/atoi_digits.h"
#include "model/mesh.h"

PlgReadReport g_plg_report;
FILE* g_plg_progress_stream = nullptr;
bool g_plg_progress_lines = true;

namespace {

// One read takes at most 999 characters, as fgets into a 1000-character
// buffer did; a longer line is read in pieces and each piece is a line.
constexpr int LINE_CAPACITY = 1000;
// Header words were held in 100-character buffers: 99 characters at most.
constexpr int TOKEN_LIMIT = 99;
constexpr int CTRL_Z = 0x1A;

// The stream is read in blocks of this size: one C library call per
// character cost more than all the rest of reading a file of many small
// objects.
constexpr size_t READ_BLOCK = 65536;

struct LineSource {
    FILE* stream;
    // The reader's own end-of-file indicator: set when a read runs into the
    // end of the stream or into a Ctrl-Z, and never cleared.
    bool at_end;
    // Set when the stream itself failed; the read then ends with
    // PLG_READ_ERROR instead of passing the error off as the end.
    bool failed;
    // Line feeds consumed so far, for the physical line number.
    int64_t line_feeds;
    char text[LINE_CAPACITY];
    // The bytes read from the stream and not yet taken.
    unsigned char block[READ_BLOCK];
    size_t taken;
    size_t filled;
};

// The next byte of the stream, or EOF at its end or on an error (which
// sets `failed`).
int next_byte(LineSource& source) {
    if (source.taken == source.filled) {
        source.taken = 0;
        source.filled = std::fread(source.block, 1, sizeof source.block, source.stream);
        if (source.filled == 0) {
            if (std::ferror(source.stream)) source.failed = true;
            return EOF;
        }
    }
    return source.block[source.taken++];
}

// One character as text mode delivers it: CR LF becomes LF (a lone CR
// stays), and Ctrl-Z ends the file for good.
int text_mode_getc(LineSource& source) {
    if (source.at_end) return EOF;
    const int c = next_byte(source);
    if (c == EOF || c == CTRL_Z) {
        source.at_end = true;
        return EOF;
    }
    if (c != '\r') return c;
    const int next = next_byte(source);
    if (next == '\n') return '\n';
    if (next != EOF) {
        --source.taken;  // the byte just taken is still in the block
    } else if (source.failed) {
        source.at_end = true;
    }
    return '\r';
}

// fgets into the 1000-character buffer: up to and including the next line
// feed, or 999 characters, or what is left before the end. False when not a
// single character was left.
bool read_piece(LineSource& source) {
    const int64_t physical_line = source.line_feeds + 1;
    int length = 0;
    while (length < LINE_CAPACITY - 1) {
        const int c = text_mode_getc(source);
        if (c == EOF) break;
        source.text[length++] = static_cast<char>(c);
        if (c == '\n') {
            ++source.line_feeds;
            break;
        }
    }
    source.text[length] = '\0';
    if (length == 0) return false;
    g_plg_report.line = physical_line;
    return true;
}

// Blank lines (a line feed and nothing else) are skipped wherever a line is
// expected. A line of blanks or tabs is not blank.
bool read_data_line(LineSource& source) {
    while (read_piece(source)) {
        if (source.text[0] != '\n') return true;
    }
    return false;
}

// The three words of a header line, as sscanf "%s %s %s" reads them, but
// scanned one at a time with a width limit so that no word can overflow its
// buffer: a word of 100 characters or more is refused instead.
struct HeaderWords {
    char name[TOKEN_LIMIT + 2];
    char vertices[TOKEN_LIMIT + 2];
    char polygons[TOKEN_LIMIT + 2];
};

// Skips and stops at white space exactly as scanf's %s does (isspace of
// the current locale, taken once per read). By hand rather than with
// sscanf: a file of many small objects spent a third of its reading in
// sscanf's set-up, and then most of the rest calling isspace.
bool g_scanf_space[256];

void take_scanf_spaces() {
    for (int c = 0; c < 256; ++c) g_scanf_space[c] = std::isspace(c) != 0;
}

bool is_scanf_space(char c) { return g_scanf_space[static_cast<unsigned char>(c)]; }

int scan_header(const char* text, HeaderWords& words) {
    char* const targets[3] = {words.name, words.vertices, words.polygons};
    const char* cursor = text;
    for (char* target : targets) {
        while (is_scanf_space(*cursor)) ++cursor;
        if (*cursor == '\0') return PLG_BAD_HEADER;
        // One more than a word may have, so a longer word shows.
        int length = 0;
        while (length <= TOKEN_LIMIT && *cursor != '\0' && !is_scanf_space(*cursor)) target[length++] = *cursor++;
        target[length] = '\0';
        if (length > TOKEN_LIMIT) return PLG_TOKEN_TOO_LONG;
    }
    return PLG_OK;
}

// strtok on blank and tab: the line feed stays on the last word, and a lone
// line feed after a trailing blank is a word of its own.
char* next_polygon_word(char** cursor) {
    char* p = *cursor;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* const start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    if (*p != '\0') *p++ = '\0';
    *cursor = p;
    return start;
}

// s × f truncated toward zero. The product is formed in double: the scale
// converts to double exactly, and the product of a 32-bit integer and a
// single-precision value rounds once, to 53 bits, which is also what an x87
// unit set to double precision (the usual setting on the platform these
// files come from) computes for the float expression.
// In float the scale itself would already lose bits above 2^24 (a scale of
// 16777217 times 1.0 would give 16777216). With scale 1, the only scale the
// viewer uses, float and double give the same result.
// INT32_MIN is refused as well: the y axis is mirrored and every coordinate's
// magnitude feeds the extent, and neither fits 32 bits for it.
bool scale_coordinate(int32_t scale, float value, int32_t* out) {
    const double product = static_cast<double>(scale) * static_cast<double>(value);
    int32_t truncated = 0;
    if (!checked_trunc_to_int32(product, &truncated) || truncated == INT32_MIN) return false;
    *out = truncated;
    return true;
}

void widen_extent(int32_t coordinate) {
    const int32_t magnitude = coordinate < 0 ? -coordinate : coordinate;
    if (magnitude > g_mesh.extent) g_mesh.extent = magnitude;
}

// One vertex line into slot `slot`, with the axis change: model x = file x,
// model z = file y, model y = -file z.
int store_vertex(const char* text, int32_t slot) {
    float file_x = 0.0f;
    float file_y = 0.0f;
    float file_z = 0.0f;
    if (std::sscanf(text, "%f %f %f", &file_x, &file_y, &file_z) != 3) return PLG_BAD_VERTEX;
    int32_t x = 0;
    int32_t z = 0;
    int32_t minus_y = 0;
    if (!scale_coordinate(g_mesh.scale, file_x, &x) || !scale_coordinate(g_mesh.scale, file_y, &z) ||
        !scale_coordinate(g_mesh.scale, file_z, &minus_y)) {
        return PLG_BAD_COORDINATE;
    }
    Vertex& vertex = g_mesh.vertices[slot];
    vertex.x = x;
    vertex.z = z;
    vertex.y = -minus_y;
    widen_extent(vertex.x);
    widen_extent(vertex.z);
    widen_extent(vertex.y);
    return PLG_OK;
}

bool same_point(int32_t a, int32_t b) {
    const Vertex& p = g_mesh.vertices[a];
    const Vertex& q = g_mesh.vertices[b];
    return p.x == q.x && p.y == q.y && p.z == q.z;
}

// Where the reader stands inside one object.
struct ObjectPlace {
    int32_t vertex_offset;
    int32_t vertex_count;  // V of this object
    int32_t next_slot;     // triangle slot the next triangle goes to
};

// A polygon's vertex index: the word's value, checked against the object's
// own vertices, shifted by the object's vertex offset.
int object_index(const char* word, const ObjectPlace& place, int32_t* index) {
    const int32_t local = plg_atoi(word);
    if (local < 0 || local >= place.vertex_count) return PLG_INDEX_OUT_OF_RANGE;
    *index = local + place.vertex_offset;
    return PLG_OK;
}

void note_collapsed_quad() {
    if (g_plg_report.collapsed_quads < PLG_REPORTED_QUAD_LINES) {
        g_plg_report.collapsed_quad_lines[g_plg_report.collapsed_quads] = g_plg_report.line;
    }
    ++g_plg_report.collapsed_quads;
}

// One polygon line: one triangle, or two for a four-point polygon whose
// fourth point differs from the first three.
int store_polygon(char* text, ObjectPlace& place) {
    char* cursor = text;
    if (next_polygon_word(&cursor) == nullptr) return PLG_EMPTY_POLYGON_LINE;  // the colour
    const char* count_word = next_polygon_word(&cursor);
    if (count_word == nullptr) return PLG_ONLY_COLOUR;
    const int32_t point_count = plg_atoi(count_word);
    if (point_count > 4) return PLG_TOO_MANY_POINTS;

    const char* words[3];
    for (const char*& word : words) {
        word = next_polygon_word(&cursor);
        if (word == nullptr) return PLG_MISSING_INDEX;
    }
    Triangle triangle{};
    int result = object_index(words[0], place, &triangle.first);
    if (result == PLG_OK) result = object_index(words[1], place, &triangle.second);
    if (result == PLG_OK) result = object_index(words[2], place, &triangle.third);
    if (result != PLG_OK) return result;
    if (place.next_slot >= MAX_TRIANGLES) return PLG_TOO_MANY_TRIANGLES;
    g_mesh.triangles[place.next_slot++] = triangle;
    if (point_count != 4) return PLG_OK;

    const char* fourth_word = next_polygon_word(&cursor);
    if (fourth_word == nullptr) return PLG_MISSING_INDEX;
    int32_t fourth = 0;
    result = object_index(fourth_word, place, &fourth);
    if (result != PLG_OK) return result;
    // Compared as stored (truncated, axes changed), so points that truncate
    // alike count as one.
    if (same_point(fourth, triangle.first) || same_point(fourth, triangle.second) ||
        same_point(fourth, triangle.third)) {
        note_collapsed_quad();
        return PLG_OK;
    }
    if (place.next_slot >= MAX_TRIANGLES) return PLG_TOO_MANY_TRIANGLES;
    g_mesh.triangles[place.next_slot++] = Triangle{triangle.first, triangle.third, fourth};
    return PLG_OK;
}

// Counts that the store cannot take are refused before any of the object's
// lines is read.
int check_counts(int32_t vertices, int32_t polygons) {
    if (vertices < 0 || polygons < 0) return PLG_NEGATIVE_COUNT;
    if (vertices > MAX_VERTICES - g_mesh.vertex_count) return PLG_TOO_MANY_VERTICES;
    // Each polygon takes at least one slot; the second triangles of
    // four-point polygons are checked as they come.
    if (polygons > MAX_TRIANGLES - g_mesh.triangle_count) return PLG_TOO_MANY_TRIANGLES;
    return PLG_OK;
}

FILE* progress_stream() { return g_plg_progress_stream != nullptr ? g_plg_progress_stream : stdout; }

// The progress lines of one read, bounded by what the file can add to the
// store (see PLG_QUIET_EMPTY_OBJECTS_AFTER): empty objects past the first
// so many are only counted, and one line at the end says how many.
struct ProgressCount {
    int32_t empty_lines;
    int64_t quiet_empty_objects;
};
ProgressCount g_progress;

void report_object(const HeaderWords& words, int32_t vertices, int32_t polygons) {
    const bool adds_nothing = vertices == 0 && polygons == 0;
    if (adds_nothing && g_progress.empty_lines >= PLG_QUIET_EMPTY_OBJECTS_AFTER) {
        ++g_progress.quiet_empty_objects;
        return;
    }
    if (adds_nothing) ++g_progress.empty_lines;
    if (!g_plg_progress_lines) return;
    std::fprintf(progress_stream(), "Reading %s with %d vertexes and %d polygons...\n", words.name,
                 static_cast<int>(vertices), static_cast<int>(polygons));
}

void report_quiet_objects() {
    if (g_progress.quiet_empty_objects == 0 || !g_plg_progress_lines) return;
    std::fprintf(progress_stream(), "Read %lld more objects with 0 vertexes and 0 polygons without a line each.\n",
                 static_cast<long long>(g_progress.quiet_empty_objects));
}

// Whether atoi reads all of the word: an optional sign and digits.
bool is_whole_number(const char* word) {
    if (*word == '+' || *word == '-') ++word;
    if (*word == '\0') return false;
    while (*word >= '0' && *word <= '9') ++word;
    return *word == '\0';
}

void note_wordy_header() {
    if (g_plg_report.wordy_headers < PLG_REPORTED_QUAD_LINES)
        g_plg_report.wordy_header_lines[g_plg_report.wordy_headers] = g_plg_report.line;
    if (g_plg_report.wordy_headers < INT32_MAX) ++g_plg_report.wordy_headers;
}

// One object: its header is in source.text. vertex_count and
// triangle_count grow only once the whole object has been read.
int read_object(LineSource& source) {
    HeaderWords words;
    words.name[0] = '\0';
    int result = scan_header(source.text, words);
    // Kept also when the header is refused: "# a comment" fails for its
    // fourth word, and the '#' is the likelier cause.
    if (words.name[0] == '#' && g_plg_report.hash_header_line == 0) g_plg_report.hash_header_line = g_plg_report.line;
    if (result != PLG_OK) return result;
    if (!is_whole_number(words.vertices) || !is_whole_number(words.polygons)) note_wordy_header();
    const int32_t polygons = plg_atoi(words.polygons);
    const int32_t vertices = plg_atoi(words.vertices);
    // Saturates: a file of billions of empty objects is still read.
    if (g_plg_report.objects < INT32_MAX) ++g_plg_report.objects;
    report_object(words, vertices, polygons);
    result = check_counts(vertices, polygons);
    if (result != PLG_OK) return result;

    ObjectPlace place{g_mesh.vertex_count, vertices, g_mesh.triangle_count};
    for (int32_t i = 0; i < vertices; ++i) {
        if (!read_data_line(source)) return PLG_MISSING_VERTICES;
        result = store_vertex(source.text, place.vertex_offset + i);
        if (result != PLG_OK) return result;
    }
    for (int32_t i = 0; i < polygons; ++i) {
        if (!read_data_line(source)) return PLG_MISSING_POLYGONS;
        result = store_polygon(source.text, place);
        if (result != PLG_OK) return result;
    }
    g_mesh.vertex_count += vertices;
    g_mesh.triangle_count = place.next_slot;
    return PLG_OK;
}

}  // namespace

int32_t plg_atoi(const char* text) {
    const int64_t value = read_atoi_digits(text);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int read_plg(FILE* stream) {
    g_plg_report = PlgReadReport{};
    g_mesh.extent = 0;
    g_mesh.vertex_count = 0;
    g_mesh.triangle_count = 0;

    static LineSource source;
    source.stream = stream;
    source.at_end = false;
    source.failed = false;
    source.line_feeds = 0;
    source.taken = 0;
    source.filled = 0;
    // An object ends the file when its last line ran into the end (a last
    // line without a line feed); otherwise the next data line is a header.
    g_progress = ProgressCount{};
    take_scanf_spaces();
    while (!source.at_end && read_data_line(source)) {
        const int result = read_object(source);
        // After a read error the lines seen are cut short, so whatever
        // fault they seem to have, the error is the cause.
        if (result != PLG_OK) {
            report_quiet_objects();
            return source.failed ? PLG_READ_ERROR : result;
        }
    }
    report_quiet_objects();
    if (source.failed) return PLG_READ_ERROR;
    std::fclose(stream);
    g_mesh.drawn_triangle_count = g_mesh.triangle_count;
    return PLG_OK;
}

const char* plg_result_message(int code) {
    switch (code) {
        case PLG_BAD_HEADER: return "I didn't find the format: object_name #vertices #polys.";
        case PLG_MISSING_VERTICES: return "I didn't find the correct number of vertices.";
        case PLG_BAD_VERTEX: return "There was a vertex line without three numbers.";
        case PLG_MISSING_POLYGONS: return "I didn't find the correct number of polygons.";
        case PLG_EMPTY_POLYGON_LINE:
        case PLG_ONLY_COLOUR:
        case PLG_MISSING_INDEX: return "I didn't find the correct polygon line format.";
        case PLG_TOO_MANY_POINTS: return "This version only supports 3 and 4 point polygons.";
        case PLG_TOO_MANY_VERTICES: return "The object has more vertices than 15000.";
        case PLG_TOO_MANY_TRIANGLES: return "The object needs more triangles than 15000.";
        case PLG_NEGATIVE_COUNT: return "An object header gives a negative number of vertices or polygons.";
        case PLG_INDEX_OUT_OF_RANGE: return "A polygon names a vertex that its object does not have.";
        case PLG_BAD_COORDINATE: return "A vertex coordinate is not a number or does not fit a 32-bit integer.";
        case PLG_TOKEN_TOO_LONG: return "A word of an object header is longer than 99 characters.";
        case PLG_READ_ERROR: return "The file could not be read to its end.";
        default: return nullptr;
    }
}
