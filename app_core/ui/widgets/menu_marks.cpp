/*
 * Icon specs for menu marks, each built on its first call and then shared by reference for the
 * rest of the run.
 */
#include "ui/widgets/menu_marks.h"

namespace zelvo::ui {

namespace {
// Both down chevrons use this path and differ only in stroke width.
constexpr const char* kDown = "m5 9 7 7 7-7";
}

const IconSpec& menuCheckMark() {
  static const IconSpec mark{{iconPath(IconPaint::stroke, "m5 12.5 5 5L19.5 8")}, 24, 2};
  return mark;
}

const IconSpec& menuChevronRight() {
  static const IconSpec mark{{iconPath(IconPaint::stroke, "m9 5 7 7-7 7")}, 24, 1.8};
  return mark;
}

const IconSpec& dropdownChevron() {
  static const IconSpec mark{{iconPath(IconPaint::stroke, kDown)}, 24, 1.8};
  return mark;
}

const IconSpec& selectBoxChevron() {
  static const IconSpec mark{{iconPath(IconPaint::stroke, kDown)}, 24, 2};
  return mark;
}

}  // namespace zelvo::ui
