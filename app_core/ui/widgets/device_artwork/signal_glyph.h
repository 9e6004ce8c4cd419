#pragma once

#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// The accent signal mark of phones being built and of the empty list, in a square of `size`. Never animates.
class SignalGlyph : public PaintedBox {
 public:
  explicit SignalGlyph(double size);

 private:
  double size_;
};

}  // namespace zelvo::ui
