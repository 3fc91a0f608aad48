// Placeholder until the controls land.
#include "shell/controls.h"
