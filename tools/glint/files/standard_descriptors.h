// glint started with standard input, output or error closed (`<&-`,
// `>&-`, a daemon's child): the next file it opens would take descriptor
// 0, 1 or 2, and a message meant for the terminal would land in that file,
// or a pipe to a child on the descriptor the child points at /dev/null.
#pragma once

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so every
// file glint opens later gets a descriptor of its own. Call first thing.
void open_missing_standard_descriptors();
