#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <string>

#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

class PressScale;

// The look of a pick chip from its flags: error wins over attention.
struct PickChipLook {
  theme::Color border;
  theme::Color text;
};
PickChipLook pickChipLook(bool attention, bool error);

// A pill-shaped choice: an optional icon, the label and, when it can be tapped, a small chevron. Without an action
// it is inert and read as its label.
class PickChip : public Gtk::EventBox {
 public:
  struct Options {
    std::string label;
    std::function<void()> onTap;
    const IconSpec* icon = nullptr;  // a long-lived constant
    bool attention = false;
    bool error = false;
  };
  explicit PickChip(Options options);
  ~PickChip() override;

  const Options& options() const { return options_; }
  bool tappable() const { return static_cast<bool>(options_.onTap); }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  Options options_;
  PaintedBox face_;
  std::unique_ptr<PressScale> press_;
};

}  // namespace zelvo::ui
