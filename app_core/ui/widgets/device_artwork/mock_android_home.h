#pragma once

#include <cairo.h>

#include <string>

#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// A drawn Android home screen (status bar, large clock and date, app icons, dock) for the viewer's loading state.
// It fills the box it is given and looks the same under both palettes.
class MockAndroidHome : public PaintedBox {
 public:
  MockAndroidHome(std::string clock, std::string date);

  static void paint(cairo_t* cr, double width, double height, const std::string& clock, const std::string& date);

 private:
  std::string clock_;
  std::string date_;
};

}  // namespace zelvo::ui
