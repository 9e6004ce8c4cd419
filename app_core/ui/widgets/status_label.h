#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

#include "core/theme/color.h"
#include "core/theme/text_style.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

class StatusDot;

// One line of plain text painted in a style read at each paint (so it follows the theme), cut with an ellipsis
// and free to shrink to nothing.
class ShrinkingLine : public PaintedBox {
 public:
  ShrinkingLine(std::string text, std::function<theme::TextStyle()> style);
  void setText(std::string text);
  const std::string& text() const { return text_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  std::string text_;
  std::function<theme::TextStyle()> style_;
};

// A steady 7 px status dot in `colour`, 6 px of space and the label in `style` (the secondary text colour when the
// style has none); assistive technology reads the label alone.
class StatusLabel : public Gtk::Box {
 public:
  // Read at each paint: the palette may change under the label.
  using ColorOf = std::function<theme::Color()>;
  using StyleOf = std::function<theme::TextStyle()>;

  StatusLabel(std::string label, ColorOf colour, StyleOf style);
  ~StatusLabel() override;
  const std::string& label() const { return text_.text(); }

 private:
  std::unique_ptr<StatusDot> dot_;
  ShrinkingLine text_;
  ScopedConnection paletteChanged_;
};

}  // namespace zelvo::ui
