#include "ui/runtime/navigator.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "ui/runtime/overlay_host.h"

namespace zelvo::ui {

namespace {

// A route on its way out is still drawn but takes no pointer: a click just after a sheet closed reaches the page
// under it instead of the fading scrim. Each overlay child stands in a window of its own; an empty input shape
// there hides the route and everything in it from the pointer.
void letPointerThrough(Gtk::Widget& widget) {
  cairo_region_t* nothing = cairo_region_create();
  shapeOverlayChildInput(widget, nothing);
  cairo_region_destroy(nothing);
}

}  // namespace

using navigation::RouteId;
using navigation::StackChange;

Navigator::Navigator() {
  stackWatch_ = stack_.observe([this](const navigation::StackEvent& event) { onStackEvent(event); });
  // Every route covers the whole navigator; with no main child, the layer's own area is the reference.
  layer_.signal_get_child_position().connect(
      [this](Gtk::Widget*, Gdk::Rectangle& rect) {
        rect = Gdk::Rectangle(0, 0, layer_.get_allocated_width(), layer_.get_allocated_height());
        return true;
      },
      false);
  add(layer_);
  layer_.show();
  // A staged page taken out by its owner is no longer staged.
  stagedGone_ = layer_.signal_remove().connect([this](Gtk::Widget* child) {
    if (child && child == staged_) forgetStaged();
  });
}

Navigator::~Navigator() {
  stagedGone_.disconnect();
  stagedLaidOut_.disconnect();
  stagedDraw_.disconnect();
  stackWatch_.disconnect();
  escapeKey_.disconnect();
  reap_.disconnect();
  for (auto& [id, widget] : focusBefore_) {
    if (widget) g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
  }
}

void Navigator::pushRoute(std::unique_ptr<Route> route, std::function<void(navigation::RouteResult)> onComplete) {
  Route& placed = *route;
  arriving_.push_back(std::move(route));
  stack_.push(hooksFor(placed, std::move(onComplete)));
}

navigation::RouteHooks Navigator::hooksFor(Route& route, std::function<void(navigation::RouteResult)> onComplete) {
  return {[&route] { return route.allowsPop(); }, std::move(onComplete)};
}

void Navigator::pop(navigation::RouteResult result) { stack_.pop(std::move(result)); }

bool Navigator::maybePop(navigation::RouteResult result) { return stack_.maybePop(std::move(result)); }

void Navigator::replace(Route& old, std::unique_ptr<Route> route) {
  if (!old.isActive() || old.navigator() != this) return;
  Route& placed = *route;
  arriving_.push_back(std::move(route));
  stack_.replace(*old.id(), hooksFor(placed, nullptr));
}

void Navigator::replaceAll(std::unique_ptr<Route> route) {
  Route& placed = *route;
  arriving_.push_back(std::move(route));
  stack_.replaceAll(hooksFor(placed, nullptr));
}

void Navigator::remove(Route& route) {
  if (route.navigator() == this && route.id()) stack_.remove(*route.id());
}

void Navigator::popUntil(const std::function<bool(const Route&)>& stop) {
  stack_.popUntil([this, &stop](RouteId id) {
    Route* route = find(id);
    return !route || stop(*route);
  });
}

Route* Navigator::current() const { return find(stack_.current()); }

Route* Navigator::find(std::optional<RouteId> id) const {
  if (!id) return nullptr;
  if (auto it = routes_.find(*id); it != routes_.end()) return it->second.get();
  for (const auto* list : {&leaving_, &dead_}) {
    for (const auto& route : *list) {
      if (route->id() == id) return route.get();
    }
  }
  return nullptr;
}

Route* Navigator::holding(const Gtk::Widget& frame) const {
  for (const auto& [id, route] : routes_) {
    if (&route->widget() == &frame) return route.get();
  }
  for (const auto& route : leaving_) {
    if (&route->widget() == &frame) return route.get();
  }
  return nullptr;
}

Route* Navigator::adopt(RouteId id) {
  if (auto it = routes_.find(id); it != routes_.end()) return it->second.get();
  // Stack events arrive in the order the operations ran, so the oldest route handed over is this one.
  auto route = std::move(arriving_.front());
  arriving_.pop_front();
  route->attach(this, id);
  Route* placed = route.get();
  routes_[id] = std::move(route);
  return placed;
}

void Navigator::onStackEvent(const navigation::StackEvent& event) {
  switch (event.change) {
    case StackChange::pushed:
      enter(*adopt(event.route), event.other.has_value());
      break;
    case StackChange::popped:
      restoreFocus(event.route);
      leave(event.route, true);
      break;
    case StackChange::removed:
      restoreFocus(event.route);
      leave(event.route, false);
      break;
    case StackChange::replaced: {
      Route* fresh = adopt(event.route);
      Route* old = find(event.other);
      auto children = layer_.get_children();
      auto at = std::find(children.begin(), children.end(), old ? &old->widget() : nullptr);
      place(fresh->widget());
      fresh->widget().show();
      fresh->entranceEnded();
      if (at != children.end()) layer_.reorder_overlay(fresh->widget(), static_cast<int>(at - children.begin()));
      if (event.other) {
        if (auto it = focusBefore_.find(*event.other); it != focusBefore_.end() && it->second) {
          GtkWidget* widget = it->second;
          forgetFocus(*event.other);
          focusBefore_[event.route] = widget;
          g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&focusBefore_[event.route]));
        }
        leave(*event.other, false);
      }
      break;
    }
  }
  updateVisibility();
  events_.emit(RouteEvent{event.change, find(event.route), find(event.other), find(event.covered),
                          find(event.uncovered)});
}

void Navigator::enter(Route& route, bool animate) {
  // The focus is remembered before the route is shown: a field of the route may take it as it appears.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (Gtk::Widget* focused = window && route.isCurrent() ? window->get_focus() : nullptr; focused && route.id()) {
    forgetFocus(*route.id());
    GtkWidget*& slot = focusBefore_[*route.id()];
    slot = focused->gobj();
    g_object_add_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
  }
  place(route.widget());
  if (animate) route.fade().run(0.0, std::chrono::milliseconds(0), nullptr);
  route.widget().show();
  route.fade().run(1.0, animate ? route.enterDuration() : std::chrono::milliseconds(0), [this, &route] {
    // The routes this page replaced were kept drawn under it while it faded in (see leave): now they go.
    for (auto it = leaving_.begin(); it != leaving_.end();) {
      if ((*it)->fade().running()) {
        ++it;
        continue;
      }
      detach(**it);
      dead_.push_back(std::move(*it));
      it = leaving_.erase(it);
      reapLater();
    }
    updateVisibility();
    route.entranceEnded();
  });
  if (route.isCurrent()) moveFocusInto(route);
}

void Navigator::leave(RouteId id, bool animate) {
  auto it = routes_.find(id);
  if (it == routes_.end()) return;
  std::unique_ptr<Route> route = std::move(it->second);
  routes_.erase(it);
  Route* gone = route.get();
  forgetFocus(id);
  // Taken out under a page that is still fading in (a page that replaces everything): it stays drawn beneath it
  // until that page is fully shown, so the page never fades in over an empty window.
  if (Route* top = current(); !animate && top && top != gone && top->opaque() && top->fade().running() &&
                              gone->widget().get_mapped()) {
    leaving_.push_back(std::move(route));
    return;
  }
  if (animate && gone->widget().get_mapped()) {
    letPointerThrough(gone->widget());
    leaving_.push_back(std::move(route));
    gone->fade().run(0.0, gone->exitDuration(), [this, gone] {
      auto at = std::find_if(leaving_.begin(), leaving_.end(), [gone](const auto& r) { return r.get() == gone; });
      if (at == leaving_.end()) return;
      detach(*gone);
      dead_.push_back(std::move(*at));
      leaving_.erase(at);
      reapLater();
    });
    return;
  }
  detach(*gone);
  dead_.push_back(std::move(route));
  reapLater();
}

void Navigator::detach(Route& route) {
  if (route.widget().get_parent() == &layer_) static_cast<Gtk::Container&>(layer_).remove(route.widget());
}

void Navigator::place(Gtk::Widget& frame) {
  if (&frame != staged_) {
    layer_.add_overlay(frame);
    return;
  }
  // Staged: already laid out in the layer, on top of what was there then; only raised and shown.
  unstage(frame);
  layer_.reorder_overlay(frame, -1);
  frame.set_child_visible(true);
}

void Navigator::stage(Gtk::Widget& page) {
  if (staged_) unstage(*staged_);
  staged_ = &page;
  page.set_child_visible(false);
  layer_.add_overlay(page);
  // The layer keeps an input window for every page it holds, hidden or not: the pages below keep their input.
  layer_.set_overlay_pass_through(page, true);
  page.show();
  // After its first layout, outside GTK's own layout and drawing.
  stagedLaidOut_ = page.signal_size_allocate().connect([this](Gtk::Allocation&) {
    stagedLaidOut_.disconnect();
    stagedDraw_ = Glib::signal_idle().connect(
        [this] {
          drawStagedOnce();
          return false;
        },
        Glib::PRIORITY_DEFAULT_IDLE);
  });
}

void Navigator::unstage(Gtk::Widget& page) {
  if (&page != staged_) return;
  forgetStaged();
  if (page.get_parent() == &layer_) layer_.set_overlay_pass_through(page, false);
}

void Navigator::forgetStaged() {
  staged_ = nullptr;
  stagedLaidOut_.disconnect();
  stagedDraw_.disconnect();
}

namespace {
bool outOfSight = false;
}  // namespace

bool Navigator::drawingOutOfSight() { return outOfSight; }

void Navigator::drawStagedOnce() {
  Gtk::Widget* page = staged_;
  const int width = page ? page->get_allocated_width() : 0;
  const int height = page ? page->get_allocated_height() : 0;
  if (!page || width <= 1 || height <= 1 || !layer_.get_mapped()) return;
  // Shown and hidden again within this one turn of the loop: no frame and no assistive tool ever sees it, yet its
  // text, pictures and windows are made before it first shows.
  outOfSight = true;
  page->set_child_visible(true);
  // Shown, it asks to be laid out again: at the same place and size.
  Gtk::Allocation place = page->get_allocation();
  Gtk::Requisition minimum, natural;
  page->get_preferred_size(minimum, natural);
  page->size_allocate(place);
  // On a surface like the window's: what the display keeps of the drawing (glyphs, pictures) is made there too.
  cairo_surface_t* surface = gdk_window_create_similar_surface(layer_.get_window()->gobj(), CAIRO_CONTENT_COLOR_ALPHA,
                                                               width, height);
  cairo_t* canvas = cairo_create(surface);
  gtk_widget_draw(page->gobj(), canvas);
  cairo_destroy(canvas);
  cairo_surface_destroy(surface);
  page->set_child_visible(false);
  outOfSight = false;
}

void Navigator::reapLater() {
  // A route may be popped from inside one of its own handlers: it is destroyed once that handler returned.
  if (reap_.connected()) return;
  reap_ = Glib::signal_idle().connect([this] {
    dead_.clear();
    return false;
  });
}

void Navigator::updateVisibility() {
  bool hidden = false;
  auto ids = stack_.routes();
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    // A route pushed by an observer is placed when its own event comes; until then it is not drawn.
    auto found = routes_.find(*it);
    if (found == routes_.end()) continue;
    Route& route = *found->second;
    route.widget().set_visible(!hidden);
    if (route.opaque() && !route.fade().running() && route.fade().progress() >= 1.0) hidden = true;
  }
}

void Navigator::moveFocusInto(Route& route) {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !route.id()) return;
  // A field that took the focus as the route appeared (a code entry) keeps it.
  if (Gtk::Widget* focused = window->get_focus(); focused && focused->is_ancestor(route.widget())) return;
  if (!route.widget().child_focus(Gtk::DIR_TAB_FORWARD)) window->unset_focus();
}

void Navigator::restoreFocus(RouteId leaving) {
  auto it = focusBefore_.find(leaving);
  if (it == focusBefore_.end() || !it->second) return;
  Gtk::Widget* widget = Glib::wrap(it->second);
  Route* now = current();
  if (now && widget->is_ancestor(now->widget()) && widget->get_visible()) widget->grab_focus();
}

void Navigator::forgetFocus(RouteId id) {
  auto it = focusBefore_.find(id);
  if (it == focusBefore_.end()) return;
  if (it->second) g_object_remove_weak_pointer(G_OBJECT(it->second), reinterpret_cast<gpointer*>(&it->second));
  focusBefore_.erase(it);
}

bool Navigator::on_focus(Gtk::DirectionType direction) {
  // Keyboard traversal stays inside the current route: nothing under a pop-up or a page takes focus.
  Route* top = current();
  return top && top->widget().child_focus(direction);
}

void Navigator::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::EventBox::on_hierarchy_changed(previousToplevel);
  escapeKey_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // After the window's own handling: a widget under the focus that takes Escape keeps it.
    escapeKey_ = window->signal_key_press_event().connect([this](GdkEventKey* event) { return onKeyPress(event); },
                                                           true);
  }
}

bool Navigator::onKeyPress(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Escape || rootOf(*this) != this) return false;
  Route* top = current();
  if (!top || !top->dismissible()) return false;
  maybePop();
  return true;
}

namespace {

// The layer is an overlay without a main child, which asks for nothing: the size is the largest of the routes'.
// The layer is asked too, which settles its own pending resize.
template <class Measure>
void largestRoute(const Gtk::Overlay& layer, int& minimum, int& natural, Measure measure) {
  measure(layer, minimum, natural);
  for (const Gtk::Widget* child : layer.get_children()) {
    if (!child->get_visible()) continue;
    int childMinimum = 0, childNatural = 0;
    measure(*child, childMinimum, childNatural);
    minimum = std::max(minimum, childMinimum);
    natural = std::max(natural, childNatural);
  }
}

}  // namespace

void Navigator::get_preferred_width_vfunc(int& minimum, int& natural) const {
  largestRoute(layer_, minimum, natural, [](const Gtk::Widget& w, int& m, int& n) { w.get_preferred_width(m, n); });
}

void Navigator::get_preferred_height_vfunc(int& minimum, int& natural) const {
  largestRoute(layer_, minimum, natural, [](const Gtk::Widget& w, int& m, int& n) { w.get_preferred_height(m, n); });
}

void Navigator::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  largestRoute(layer_, minimum, natural,
               [width](const Gtk::Widget& w, int& m, int& n) { w.get_preferred_height_for_width(width, m, n); });
}

void Navigator::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  largestRoute(layer_, minimum, natural,
               [height](const Gtk::Widget& w, int& m, int& n) { w.get_preferred_width_for_height(height, m, n); });
}

Navigator* Navigator::of(const Gtk::Widget& from) {
  for (auto* widget = const_cast<Gtk::Widget*>(&from); widget; widget = widget->get_parent()) {
    if (auto* navigator = dynamic_cast<Navigator*>(widget)) return navigator;
  }
  return nullptr;
}

Navigator* Navigator::rootOf(const Gtk::Widget& from) {
  Navigator* root = nullptr;
  for (auto* widget = const_cast<Gtk::Widget*>(&from); widget; widget = widget->get_parent()) {
    if (auto* navigator = dynamic_cast<Navigator*>(widget)) root = navigator;
  }
  return root;
}

Route* Navigator::routeOf(const Gtk::Widget& from) {
  for (auto* widget = const_cast<Gtk::Widget*>(&from); widget; widget = widget->get_parent()) {
    Gtk::Widget* layer = widget->get_parent();
    auto* navigator = layer ? dynamic_cast<Navigator*>(layer->get_parent()) : nullptr;
    if (navigator && layer == &navigator->layer_) return navigator->holding(*widget);
  }
  return nullptr;
}

bool Navigator::inActiveRoute(const Gtk::Widget& from) {
  const Route* route = routeOf(from);
  return route && route->isActive();
}

}  // namespace zelvo::ui
