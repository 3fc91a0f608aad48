#include "tools/glint/cli/progress_line.h"

#include <cstdio>

#include "tools/glint/cli/printable.h"

void progress_update(ProgressLine* progress, const char* stage, int percent) {
    if (!progress->enabled) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress->start).count();
    const bool new_stage = progress->stage != stage;
    if (!new_stage && percent == progress->percent) return;
    if (progress->forward != nullptr) {
        progress->stage = stage;
        progress->percent = percent;
        progress->forward(progress->forward_context, stage, percent);
        return;
    }
    // A stage may quote a file's name: on a line of glint's, its controls
    // are escaped (a line feed would start a line of its own).
    const std::string shown = printable(stage);
    if (progress->lines) {
        progress->stage = stage;
        progress->percent = percent;
        if (percent >= 0) {
            std::fprintf(stderr, "%s%s %d%%\n", PROGRESS_LINE_PREFIX, shown.c_str(), percent);
        } else {
            std::fprintf(stderr, "%s%s\n", PROGRESS_LINE_PREFIX, shown.c_str());
        }
        std::fflush(stderr);
        return;
    }
    if (elapsed < 1.0) {
        progress->stage = stage;
        progress->percent = percent;
        return;
    }
    if (progress->terminal) {
        if (percent >= 0) {
            std::fprintf(stderr, "\rglint %s: %s... %d%%\033[K", progress->command, shown.c_str(), percent);
        } else {
            std::fprintf(stderr, "\rglint %s: %s...\033[K", progress->command, shown.c_str());
        }
        std::fflush(stderr);
        progress->shown = true;
    } else if (new_stage || !progress->shown) {
        // Not a terminal: one line per stage, no percentages, so a log
        // stays readable.
        std::fprintf(stderr, "glint %s: %s...\n", progress->command, shown.c_str());
    }
    progress->shown = true;
    progress->stage = stage;
    progress->percent = percent;
}

void progress_finish(ProgressLine* progress) {
    if (progress->shown && progress->terminal) std::fputc('\n', stderr);
    progress->shown = false;
}
