#pragma once

#include <glib.h>

#include <string>

#include "core/input/key_event.h"

namespace zelvo::ui {

// The logical key of a GDK key value (letters by their lower case; keypad keys as their main keys).
input::LogicalKey logicalKeyOf(guint keyval);
// The character a key value types, as UTF-8; empty when it types none.
std::string characterOf(guint keyval);

}  // namespace zelvo::ui
