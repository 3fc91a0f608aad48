#include "tools/glint/cli/progress_line.h"

#include <cstdio>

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
    if (progress->lines) {
        progress->stage = stage;
        progress->percent = percent;
        if (percent >= 0) {
            std::fprintf(stderr, "%s%s %d%%\n", PROGRESS_LINE_PREFIX, stage, percent);
        } else {
            std::fprintf(stderr, "%s%s\n", PROGRESS_LINE_PREFIX, stage);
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
            std::fprintf(stderr, "\rglint %s: %s... %d%%\033[K", progress->command, stage, percent);
        } else {
            std::fprintf(stderr, "\rglint %s: %s...\033[K", progress->command, stage);
        }
        std::fflush(stderr);
        progress->shown = true;
    } else if (new_stage || !progress->shown) {
        // Not a terminal: one line per stage, no percentages, so a log
        // stays readable.
        std::fprintf(stderr, "glint %s: %s...\n", progress->command, stage);
    }
    progress->shown = true;
    progress->stage = stage;
    progress->percent = percent;
}

void progress_finish(ProgressLine* progress) {
    if (progress->shown && progress->terminal) std::fputc('\n', stderr);
    progress->shown = false;
}
