#pragma once

#include <gdkmm/rgba.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "core/navigation/route_stack.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/transition.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

class Navigator;

// One entry of a navigator's stack: the widget it shows, its pop guard and its transition.
class Route {
 public:
  virtual ~Route();
  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;

  // What the navigator stacks.
  Gtk::Widget& widget() { return *frame_; }
  Navigator* navigator() const { return navigator_; }

  // In its navigator's stack; false from the moment it is popped or removed, while its exit still shows.
  bool isActive() const;
  // The top-most route of its navigator.
  bool isCurrent() const;
  bool isFirst() const;

  // Asked before a pop the route may refuse (Escape, the barrier, a back request); false keeps the route.
  void setPopGuard(std::function<bool()> guard) { guard_ = std::move(guard); }
  bool allowsPop() const { return !guard_ || guard_(); }

  // An opaque route hides the routes below it once it is fully shown.
  virtual bool opaque() const = 0;
  // Escape pops the route (a pop it may refuse) while it is the current route of the root navigator.
  virtual bool dismissible() const { return false; }

  // Fully shown: its entrance has ended. `onShown` runs when that happens (a replaced page waits for it).
  bool isShown() const { return shown_; }
  [[nodiscard]] ScopedConnection onShown(std::function<void()> shown) {
    return sigc::connection(shownSignal_.connect(std::move(shown)));
  }

  std::chrono::milliseconds enterDuration() const { return enter_; }
  std::chrono::milliseconds exitDuration() const { return exit_; }

  // For the navigator that holds the route.
  void attach(Navigator* navigator, std::optional<navigation::RouteId> id) {
    navigator_ = navigator;
    id_ = id;
  }
  std::optional<navigation::RouteId> id() const { return id_; }
  Fade& fade() { return *fade_; }
  void entranceEnded() {
    if (shown_) return;
    shown_ = true;
    shownSignal_.emit();
  }

 protected:
  Route(std::unique_ptr<Gtk::Widget> frame, std::chrono::milliseconds enter, std::chrono::milliseconds exit);

 private:
  std::unique_ptr<Gtk::Widget> frame_;
  std::unique_ptr<Fade> fade_;
  std::chrono::milliseconds enter_;
  std::chrono::milliseconds exit_;
  Navigator* navigator_ = nullptr;
  std::optional<navigation::RouteId> id_;
  std::function<bool()> guard_;
  bool shown_ = false;
  sigc::signal<void()> shownSignal_;
};

// A full page: covers the navigator and hides the pages below once it has faded in.
class PageRoute : public Route {
 public:
  explicit PageRoute(std::unique_ptr<Gtk::Widget> page,
                     std::chrono::milliseconds enter = std::chrono::milliseconds(200),
                     std::chrono::milliseconds exit = std::chrono::milliseconds(200));
  bool opaque() const override { return true; }
};

struct PopupOptions {
  // The scrim over everything below; a transparent barrier does not dim, yet still catches clicks.
  Gdk::RGBA barrierColor{"rgba(0,0,0,0)"};
  // The barrier's name for assistive technology, such as "Dismiss".
  std::string barrierLabel;
  // A click on the barrier or Escape pops the route with no value.
  bool barrierDismissible = true;
  std::chrono::milliseconds transition{200};
};

// A pop-up over the routes below: a barrier covering the navigator and the content above it, placed by the
// content's own alignment (centre it for a sheet, fill for a stage that places itself).
class PopupRoute : public Route {
 public:
  PopupRoute(std::unique_ptr<Gtk::Widget> content, PopupOptions options);
  ~PopupRoute() override;

  Gtk::Widget& content() { return content_; }
  Gtk::Widget& barrier() { return barrier_; }
  const PopupOptions& options() const { return options_; }

  bool opaque() const override { return false; }
  bool dismissible() const override { return options_.barrierDismissible; }

  // What a click on the barrier does: a pop the route may refuse, only while it is dismissible and current.
  void dismiss();

 private:
  PopupOptions options_;
  Gtk::Widget& content_;
  Gtk::Widget& barrier_;
};

}  // namespace zelvo::ui
