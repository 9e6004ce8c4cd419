#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui::detail {

// The faces of the dropdown pill and the select box, without their option types: the owner gives the text and
// what a press does.

// A compact pill 28 high: the chosen option in the accent look, or the placeholder in the neutral one.
class DropdownPill : public PressScale {
 public:
  DropdownPill(std::string label, std::function<void()> onPress);
  ~DropdownPill() override;
  void setLook(std::string text, bool chosen);
  bool chosen() const { return chosen_; }
  const std::string& text() const { return text_; }

 private:
  void measure(int& width, int& height);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  std::string text_;
  bool chosen_ = false;
  PaintedBox face_;
};

// A select field 232 x 32 showing the current option.
class SelectField : public PressScale {
 public:
  explicit SelectField(std::function<void()> onPress);
  ~SelectField() override;
  void setLook(const std::string& label, std::string text, bool enabled);
  const std::string& text() const { return text_; }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  std::function<void()> onPress_;
  std::string text_;
  bool enabled_ = true;
  PaintedBox face_;
};

}  // namespace zelvo::ui::detail
