#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <sigc++/signal.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/navigation/route_stack.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/route.h"

namespace zelvo::ui {

// What a navigator's observers hear; the routes stay alive for the duration of the call.
struct RouteEvent {
  navigation::StackChange change;
  Route* route;      // pushed, popped or removed; for a replacement, the new route
  Route* other;      // pushed: the route below it; popped or removed: the route that was below; replaced: the old one
  Route* covered;    // stopped being the top-most route
  Route* uncovered;  // became the top-most route again
};

// A stack of routes drawn over each other: one per window and nested ones (side panels). Routes enter and leave
// with a fade; an opaque page hides what lies below it once it is shown. Only the current route takes keyboard
// focus. Escape pops a dismissible current route of the root navigator when nothing under the focus took the key.
// The routes lie in a window of the navigator's own, so they draw right under other overlays of the window.
class Navigator : public Gtk::EventBox {
 public:
  Navigator();
  ~Navigator() override;

  // Pushes a route; `onResult` gets the value it is popped with, or none when it is dismissed or removed.
  template <class T>
  void push(std::unique_ptr<Route> route, std::function<void(std::optional<T>)> onResult) {
    pushRoute(std::move(route), [onResult = std::move(onResult)](navigation::RouteResult result) {
      if (onResult) onResult(navigation::resultAs<T>(result));
    });
  }
  void push(std::unique_ptr<Route> route) { pushRoute(std::move(route), nullptr); }

  // Takes the current route off whatever its guard says.
  void pop(navigation::RouteResult result = {});
  // A pop the current route may refuse: true when handled (popped or refused), false when only the first route
  // is left or the stack is empty.
  bool maybePop(navigation::RouteResult result = {});
  // Puts `route` where `old` stands, without transition; `old` completes with nothing.
  void replace(Route& old, std::unique_ptr<Route> route);
  // Replaces the whole stack with one route.
  void replaceAll(std::unique_ptr<Route> route);
  // Takes a route out wherever it stands, at once; it completes with nothing.
  void remove(Route& route);
  // Pops from the top until `stop` holds for the current route; the first route always stays.
  void popUntil(const std::function<bool(const Route&)>& stop);
  void popToFirst() { popUntil([](const Route& route) { return route.isFirst(); }); }

  // Keeps `page` in the layer ahead of its route, out of sight: made, styled and laid out at the navigator's size,
  // and drawn once off screen, so a route of it pushed later only shows it. The caller keeps the page until it
  // hands it to that route, or takes it out with `unstage`. One page at a time.
  void stage(Gtk::Widget& page);
  void unstage(Gtk::Widget& page);
  // True only while a staged page is drawn out of sight: a page mapped then is not yet shown, and starts nothing.
  static bool drawingOutOfSight();

  bool canPop() const { return stack_.canPop(); }
  Route* current() const;
  std::size_t depth() const { return stack_.size(); }
  const navigation::RouteStack& stack() const { return stack_; }

  [[nodiscard]] ScopedConnection observe(std::function<void(const RouteEvent&)> observer) {
    return sigc::connection(events_.connect(std::move(observer)));
  }

  // The nearest navigator at or above `from`, the outermost one, and the route that holds `from`.
  static Navigator* of(const Gtk::Widget& from);
  static Navigator* rootOf(const Gtk::Widget& from);
  static Route* routeOf(const Gtk::Widget& from);
  // Whether the route that holds `from` is still on its stack: a closed sheet lingers while its exit shows, and a
  // flow that outlived it must not act on its behalf.
  static bool inActiveRoute(const Gtk::Widget& from);

 protected:
  bool on_focus(Gtk::DirectionType direction) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  void pushRoute(std::unique_ptr<Route> route, std::function<void(navigation::RouteResult)> onComplete);
  navigation::RouteHooks hooksFor(Route& route, std::function<void(navigation::RouteResult)> onComplete);
  Route* find(std::optional<navigation::RouteId> id) const;
  Route* holding(const Gtk::Widget& frame) const;
  Route* adopt(navigation::RouteId id);
  void onStackEvent(const navigation::StackEvent& event);
  void enter(Route& route, bool animate);
  void leave(navigation::RouteId id, bool animate);
  void detach(Route& route);
  void place(Gtk::Widget& frame);
  void drawStagedOnce();
  void forgetStaged();
  void updateVisibility();
  void moveFocusInto(Route& route);
  void restoreFocus(navigation::RouteId leaving);
  void forgetFocus(navigation::RouteId id);
  bool onKeyPress(GdkEventKey* event);
  void reapLater();

  navigation::RouteStack stack_;
  std::map<navigation::RouteId, std::unique_ptr<Route>> routes_;
  // Routes handed over but not yet told by the stack, in the order their operations ran.
  std::deque<std::unique_ptr<Route>> arriving_;
  // Popped routes still fading out, and routes waiting to be destroyed outside any of their own handlers.
  std::vector<std::unique_ptr<Route>> leaving_;
  std::vector<std::unique_ptr<Route>> dead_;
  // The widget that had focus when a route was pushed, given back when that route leaves.
  std::map<navigation::RouteId, GtkWidget*> focusBefore_;
  Gtk::Overlay layer_;
  sigc::signal<void(const RouteEvent&)> events_;
  ScopedConnection stackWatch_;
  ScopedConnection escapeKey_;
  ScopedConnection reap_;
  Gtk::Widget* staged_ = nullptr;
  ScopedConnection stagedLaidOut_;
  ScopedConnection stagedDraw_;
  ScopedConnection stagedGone_;
};

}  // namespace zelvo::ui
