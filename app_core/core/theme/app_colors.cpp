#include "core/theme/app_colors.h"

namespace zelvo::theme {

// Initialised on first use, so a read from another file's static initialiser still sees the dark palette.
AppPalette& AppColors::current() {
  static AppPalette palette = AppPalette::dark();
  return palette;
}

bool AppColors::setPalette(const AppPalette& next) {
  if (next == current()) return false;
  current() = next;
  return true;
}

}  // namespace zelvo::theme
