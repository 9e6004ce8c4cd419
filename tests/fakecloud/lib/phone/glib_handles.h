#pragma once

// GObject references are held in GPtr (core/util/gptr.h); work from library threads reaches the loop through
// postToMain with an AliveGuard's watch (core/util/async/main_context.h).

#include <glib-object.h>

#include "core/util/gptr.h"
