// One start state for everything that runs the core without the viewer's
// start-up: tests, benchmarks and fuzz targets.
#pragma once

// Zeroes every record of the core (the mesh and the reader's report, the
// view, the tables and per-frame records of the renderer, the environment
// map, the frame buffer and the palettes), as they are when the program
// starts, and then gives the frame buffer its row table as the display
// start-up does. No env.map is read: callers fill the texture and palette
// they need.
void reset_core_state();
