// Line numbers past 32 bits: blank lines cost the reader nothing but time,
// so a file of 2^31 of them before a fault must still name the fault's line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "model/mesh.h"
#include "model/plg_reader.h"
#include "tests/support/sanitizer.h"

namespace {

// A stream of `blank_lines` line feeds and then `tail`, made as it is read:
// nothing of its 2 GiB is ever stored.
struct GeneratedText {
    uint64_t blank_lines;
    std::string tail;
    uint64_t served = 0;
};

ssize_t serve(void* cookie, char* buffer, size_t size) {
    auto* text = static_cast<GeneratedText*>(cookie);
    const uint64_t total = text->blank_lines + text->tail.size();
    size_t count = 0;
    while (count < size && text->served < total) {
        if (text->served < text->blank_lines) {
            const uint64_t run = std::min<uint64_t>(size - count, text->blank_lines - text->served);
            std::memset(buffer + count, '\n', run);
            count += run;
            text->served += run;
        } else {
            buffer[count++] = text->tail[text->served - text->blank_lines];
            ++text->served;
        }
    }
    return static_cast<ssize_t>(count);
}

int read_generated(GeneratedText* text) {
    cookie_io_functions_t functions{};
    functions.read = serve;
    FILE* stream = fopencookie(text, "r", functions);
    g_mesh.scale = 1;
    FILE* const saved = g_plg_progress_stream;
    g_plg_progress_stream = nullptr;
    const int result = read_plg(stream);
    g_plg_progress_stream = saved;
    if (result != PLG_OK) std::fclose(stream);
    return result;
}

TEST(PlgLineNumbers, AFaultAfterTwoToThe31BlankLinesHasItsTrueLine) {
    // Some seconds of reading in a release build, minutes under the sanitizer.
    if (SANITIZED) GTEST_SKIP() << "too slow under AddressSanitizer";
    GeneratedText text{uint64_t{1} << 31, "bad 3 1\n0 0 0\n1 1\n"};
    EXPECT_EQ(read_generated(&text), PLG_BAD_VERTEX);
    // The header on line 2^31 + 1, the faulty vertex two lines on.
    EXPECT_EQ(g_plg_report.line, (int64_t{1} << 31) + 3);
}

TEST(PlgLineNumbers, ShortStreamsCountTheSameWay) {
    GeneratedText text{5, "bad 3 1\n0 0 0\n1 1\n"};
    EXPECT_EQ(read_generated(&text), PLG_BAD_VERTEX);
    EXPECT_EQ(g_plg_report.line, 8);
}

}  // namespace
