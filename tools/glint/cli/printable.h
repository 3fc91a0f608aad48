// Text from files (an object's name, a file name, a library's message about
// a damaged file) printed so that it cannot act on the terminal.
#pragma once

#include <cstdio>
#include <string>

// The text made safe for a terminal: control bytes other than tab, DEL and
// the C1 controls (U+0080..U+009F in UTF-8, among them U+009B, CSI) become
// \xNN, so no escape sequence can rewrite the screen; line feeds too unless
// keep_line_feeds, so a name cannot start a line that looks like glint's
// own. Everything else, UTF-8 included, stays. Every line that quotes a
// name passes it through here.
std::string printable(const std::string& text, bool keep_line_feeds = false);

// A stream that passes what is written to `target` (stdout or stderr)
// through printable(), for text that carries bytes of a file, such as the
// reader's "Reading NAME ..." lines. Unbuffered, so it never holds text back.
FILE* printable_stream(FILE* target);
