#pragma once

#include <cairo.h>

#include "core/theme/app_palette.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// The drawing above the empty phone list: two ghost phones fanned behind a front phone carrying the signal mark.
class EmptyDeviceIllustration : public PaintedBox {
 public:
  static constexpr double kWidth = 150;
  static constexpr double kHeight = 170;

  EmptyDeviceIllustration();

  // Paints the kWidth by kHeight drawing at the origin.
  static void paint(cairo_t* cr, const theme::AppPalette& palette);
};

}  // namespace zelvo::ui
