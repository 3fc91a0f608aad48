// What the browser backend gives its entry point.
#pragma once

#include "platform/platform.h"

// The one instance of the page's viewer.
InstanceHandle web_instance();
