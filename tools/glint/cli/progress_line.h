// The progress line of glint's long work: convert reading, simplifying and
// writing a model, turntable and bench drawing their frames.
#pragma once

#include <chrono>
#include <string>

// A progress line on stderr that only appears once the work has taken more
// than a second: rewritten in place on a terminal, one line per stage
// otherwise.
struct ProgressLine {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // The command named at the start of the line (turntable, bench and
    // envmap pack show their progress this way too).
    const char* command = "convert";
    bool enabled = true;
    bool shown = false;
    bool terminal = false;
    // --progress: every change of stage or percentage at once, on a line of
    // its own, "progress: STAGE" or "progress: STAGE N%", for a program
    // that shows glint's progress itself (the viewer's progress box).
    bool lines = false;
    std::string stage;
    int percent = -1;
    // When set, each change of stage or percentage goes here instead of to
    // stderr: the import's child process hands its progress to the parent,
    // which shows it.
    void (*forward)(void* context, const char* stage, int percent) = nullptr;
    void* forward_context = nullptr;
};
// The line format of --progress, one home for glint and whoever reads it.
constexpr const char* PROGRESS_LINE_PREFIX = "progress: ";

// percent < 0 when the stage has no measure of its own.
void progress_update(ProgressLine* progress, const char* stage, int percent);
// Ends a line that progress_update left open on a terminal.
void progress_finish(ProgressLine* progress);
