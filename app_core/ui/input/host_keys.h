#pragma once

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

#include "core/input/key_event.h"

namespace zelvo::ui {

// The logical key of a GDK key value (letters by their lower case; keypad keys as their main keys).
input::LogicalKey logicalKeyOf(guint keyval);
// The same for a key event: a letter of another script is named by the Latin letter its key gives on another
// layout of the keymap (level 0 of each group, in order), so that Ctrl+V pastes whatever the active layout.
input::LogicalKey logicalKeyOf(guint keyval, guint16 keycode);
// That choice among the key values a key gives, in the keymap's order as (level, key value).
input::LogicalKey latinLetterAmong(const std::vector<std::pair<int, guint>>& levelsAndKeyvals);
// The character a key value types, as UTF-8; empty when it types none.
std::string characterOf(guint keyval);

}  // namespace zelvo::ui
