#pragma once

#include <chrono>
#include <memory>

#include "core/animation/animation_controller.h"
#include "core/theme/color.h"
#include "core/util/scoped_connection.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// A colour that moves to each new target over a short time instead of jumping (a row's selected or hovered ground),
// redrawing its widget as it goes; under reduced motion it jumps. A fully transparent end fades in or out in the
// other end's hue rather than through black.
class ColorFade {
 public:
  ColorFade(Gtk::Widget& widget, std::chrono::milliseconds duration);
  ~ColorFade();

  // What to paint now for `target`: a target other than the last one starts a fade from what is shown.
  theme::Color shown(theme::Color target);
  // Shows `target` at once (a widget bound to other content).
  void jump(theme::Color target);

 private:
  theme::Color current() const;

  Gtk::Widget& widget_;
  std::unique_ptr<animation::AnimationController> fade_;
  ScopedConnection tick_;
  theme::Color from_;
  theme::Color to_;
  bool started_ = false;
};

}  // namespace zelvo::ui
