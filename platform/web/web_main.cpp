// The browser edition's entry point: the page calls glintvale_start once
// env.map is in place, and the viewer runs until it ends the process.
#include <emscripten.h>

#include "platform/platform.h"
#include "platform/web/web_platform.h"
#include "shell/main_window.h"

extern "C" EMSCRIPTEN_KEEPALIVE void glintvale_start() {
    platform_exit_process(glintvale_entry(web_instance(), nullptr, "", 1));
}
