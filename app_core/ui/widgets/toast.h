#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

class OverlayHost;

struct ToastOptions {
  std::optional<theme::Color> accent;  // the disc behind the icon; default the palette's online colour
  std::optional<std::string> actionLabel;
  std::chrono::milliseconds duration{2500};
  const IconSpec* icon = nullptr;  // default the check mark; a long-lived constant
  std::function<void()> onAction;  // runs after the toast is dismissed
  double bottomInset = 0;          // an on-screen keyboard's height
};

// The short message at the bottom of the window. One at a time in the process: a new toast replaces the current
// one at once, nothing queues. It goes after its duration on the layer's clock (hovering does not hold it), a
// horizontal swipe, its action, or Toast::dismiss (also called whenever the account changes or the whole navigation
// stack is replaced).
class Toast {
 public:
  using Options = ToastOptions;

  Toast() = delete;

  // In the outermost pop-up layer above `context`; nothing when there is none.
  static void show(Gtk::Widget& context, std::string message, Options options = {});
  // In `layer`; nothing when the layer is not on screen (the current toast then stays).
  static void showIn(OverlayHost& layer, std::string message, Options options = {});
  // Removes the current toast at once, if any.
  static void dismiss();
  // The look of a failure: the warning mark on the error colour; of a warning: on the warning colour.
  static Options failure();
  static Options warning();

  // The toast on screen, or null.
  static Gtk::Widget* current();
};

}  // namespace zelvo::ui
