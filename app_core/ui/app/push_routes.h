#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "ui/runtime/navigator.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

class Route;

// Opens `page` as a full page on the nearest navigator above `context`, with the default page transition;
// `onResult` gets the value it is closed with, or none. Nothing happens without a navigator.
template <class T = std::monostate>
void pushScreen(Gtk::Widget& context, std::unique_ptr<Gtk::Widget> page,
                std::function<void(std::optional<T>)> onResult = nullptr) {
  if (Navigator* navigator = Navigator::of(context)) {
    navigator->push<T>(std::make_unique<PageRoute>(std::move(page)), std::move(onResult));
  }
}

// Takes `replacing` (a route of any navigator) out of its own navigator the first time `fresh` is fully shown or
// starts leaving, if it is still there then.
void replaceWhenShown(Navigator& navigator, Route& fresh, Route* replacing);

inline constexpr std::chrono::milliseconds kImmersiveIn{400};
inline constexpr std::chrono::milliseconds kImmersiveOut{300};

// Opens the viewer as a full-window page on the root navigator (above the shell and its panes): an opaque page that
// fades in over 400 ms and out over 300 ms. With `replacing`, that older route goes once the viewer is in.
template <class T = std::monostate>
void pushImmersive(Gtk::Widget& context, std::unique_ptr<Gtk::Widget> screen, Route* replacing = nullptr,
                   std::function<void(std::optional<T>)> onResult = nullptr) {
  Navigator* root = Navigator::rootOf(context);
  if (!root) return;
  auto route = std::make_unique<PageRoute>(std::move(screen), kImmersiveIn, kImmersiveOut);
  Route& fresh = *route;
  root->push<T>(std::move(route), std::move(onResult));
  replaceWhenShown(*root, fresh, replacing);
}

// Puts `page` in the place of `old` through a fade of `duration`: the page fades in above, then `old` goes.
void fadeReplace(Route& old, std::unique_ptr<Gtk::Widget> page,
                 std::chrono::milliseconds duration = std::chrono::milliseconds(300));

}  // namespace zelvo::ui
