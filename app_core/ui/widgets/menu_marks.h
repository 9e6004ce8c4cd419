#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::ui {

// The small marks of menus and select controls, each with its own stroke width.
const IconSpec& menuCheckMark();        // the selected row's check
const IconSpec& menuChevronRight();     // a row with a submenu; a quick action without an icon
const IconSpec& dropdownChevron();      // the dropdown pill's down chevron
const IconSpec& selectBoxChevron();     // the select box's heavier down chevron

}  // namespace zelvo::ui
