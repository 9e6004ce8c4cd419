/*
 * Wraps a list row so that its actions can be reached from a menu or by dragging the row sideways.
 * Capture-phase gestures hear the pointer before the row's own widgets do, and share drag_, which
 * says who has the pointer. Drag updates go through dragMoved to setOffset; the offset then shifts
 * the child in on_size_allocate and uncovers the ground painted in on_draw. Letting go ends in
 * dragEnded, which puts the row back and may run an action.
 */
#include "ui/widgets/swipe_row.h"

#include <gdkmm/window.h>

#include <algorithm>
#include <cmath>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

namespace {

// A move must go this far, mostly sideways, before the row takes the pointer from the list.
constexpr double kSidewaysAfter = 12;
constexpr double kGroundIcon = 18;

// Turns a point in the widget into root-window coordinates, dropping fractions. Without a window
// it returns false and leaves the outputs alone, and the callers open no menu.
bool rootPoint(Gtk::Widget& widget, double x, double y, double& xRoot, double& yRoot) {
  Glib::RefPtr<Gdk::Window> window = widget.get_window();
  if (!window) return false;
  int rx = 0;
  int ry = 0;
  window->get_root_coords(static_cast<int>(x), static_cast<int>(y), rx, ry);
  xRoot = rx;
  yRoot = ry;
  return true;
}

// The row's own windows take the press, and with it the pointer's moves: they must report the moves for the drag to
// follow them.
void hearMovesBelow(Gtk::Widget& widget) {
  widget.add_events(Gdk::BUTTON_MOTION_MASK | Gdk::POINTER_MOTION_MASK);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    // forall also reaches a container's internal children, which foreach would pass over.
    container->forall([](Gtk::Widget& child) { hearMovesBelow(child); });
  }
}

// The row's own gestures took the pointer (a swipe, a long press): a tap surface below, which hears presses through
// its legacy handlers and not through gestures, is told its press ended away from it, so it lets go of its pressed
// look and the release that follows taps nothing.
void endPressesBelow(Gtk::Widget& widget) {
  if (auto* surface = dynamic_cast<PressScale*>(&widget); surface && surface->pressed() && surface->get_window()) {
    GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
    // The event owns a reference to its window, which gdk_event_free drops, so one is taken here.
    release->button.window = GDK_WINDOW(g_object_ref(surface->get_window()->gobj()));
    release->button.send_event = TRUE;
    release->button.time = gtk_get_current_event_time();
    release->button.button = GDK_BUTTON_PRIMARY;
    // A point outside the surface, so the release does not count as a tap on it.
    release->button.x = -1;
    release->button.y = -1;
    if (GdkDevice* device = gtk_get_current_event_device()) gdk_event_set_device(release, device);
    gtk_widget_event(GTK_WIDGET(surface->gobj()), release);
    gdk_event_free(release);
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    container->forall([](Gtk::Widget& child) { endPressesBelow(child); });
  }
}

}  // namespace

SwipeRow::SwipeRow(Options options) : options_(std::move(options)) {
  // With no visible window and the child's windows on top, the row's widgets still get their own
  // events; the gestures come first through the capture phase.
  set_visible_window(false);
  set_above_child(false);
  if (!options_.key.empty()) set_name(options_.key);
  if (options_.row) add(*options_.row);

  secondary_ = Gtk::GestureMultiPress::create(*this);
  secondary_->set_button(GDK_BUTTON_SECONDARY);
  secondary_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  secondary_->signal_pressed().connect([this](int, double x, double y) {
    // Claimed so that the widgets below do not act on the same click.
    secondary_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    double xRoot = 0;
    double yRoot = 0;
    if (rootPoint(*this, x, y, xRoot, yRoot)) openMenu(xRoot, yRoot);
  });

  longPress_ = Gtk::GestureLongPress::create(*this);
  longPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  longPress_->signal_pressed().connect([this](double x, double y) {
    // A swipe under way wins over the long press.
    if (drag_ == Drag::sideways) return;
    longPress_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    endPressesBelow(*this);
    // Keeps dragMoved from sliding the row if the pointer moves on while held; the next drag begin
    // sets the state back to watching.
    drag_ = Drag::refused;
    // No haptic on this platform.
    double xRoot = 0;
    double yRoot = 0;
    if (rootPoint(*this, x, y, xRoot, yRoot)) openMenu(xRoot, yRoot);
  });

  if (options_.swipe) {
    add_events(Gdk::BUTTON_MOTION_MASK | Gdk::POINTER_MOTION_MASK);
    if (options_.row) hearMovesBelow(*options_.row);
    dragGesture_ = Gtk::GestureDrag::create(*this);
    dragGesture_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    dragGesture_->signal_drag_begin().connect([this](double, double) { drag_ = Drag::watching; });
    dragGesture_->signal_drag_update().connect([this](double dx, double dy) {
      const Drag before = drag_;
      dragMoved(dx, dy);
      // True just once in a drag, on the step that turns it sideways, so the claim and the ended
      // presses are not repeated.
      if (before != Drag::sideways && drag_ == Drag::sideways) {
        dragGesture_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        endPressesBelow(*this);
      }
      // Gives the pointer up, so the list around can scroll with it.
      if (drag_ == Drag::refused) dragGesture_->set_state(Gtk::EVENT_SEQUENCE_DENIED);
    });
    dragGesture_->signal_drag_end().connect([this](double, double) { dragEnded(); });
    dragGesture_->signal_cancel().connect([this](GdkEventSequence*) {
      // A cancelled drag runs no action, however far the row had moved.
      drag_ = Drag::none;
      setOffset(0);
    });
  }
}

SwipeRow::~SwipeRow() {
  // The row belongs to someone else, so it is taken out before the container is destroyed. It must
  // still be alive here, and may by now sit in another parent, in which case it is left there.
  if (options_.row && options_.row->get_parent() == this) remove();
}

// Leaves the row widget, the swipe setting and a drag under way as they are; such a drag ends with
// the new actions. An empty key keeps the former widget name.
void SwipeRow::setActions(std::string key, SwipeAction leading, std::optional<SwipeAction> trailing,
                          std::vector<SwipeAction> further) {
  options_.key = std::move(key);
  if (!options_.key.empty()) set_name(options_.key);
  options_.leading = std::move(leading);
  options_.trailing = std::move(trailing);
  options_.further = std::move(further);
}

// The pointers lead into options_, so they hold until the next setActions. With two further
// actions and a trailing one the order is further 0, further 1, leading 2, trailing 3, and
// openMenu uses these indexes as the entries' values.
std::vector<const SwipeAction*> SwipeRow::menuActions() const {
  std::vector<const SwipeAction*> actions;
  for (const SwipeAction& action : options_.further) actions.push_back(&action);
  actions.push_back(&options_.leading);
  if (options_.trailing) actions.push_back(&*options_.trailing);
  return actions;
}

void SwipeRow::openMenu(double xRoot, double yRoot) {
  const std::vector<const SwipeAction*> actions = menuActions();
  std::vector<AppMenuEntry<std::size_t>> entries;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    entries.push_back({.label = actions[i]->label,
                       .value = i,
                       .icon = actions[i]->icon,
                       .destructive = actions[i]->color == theme::AppColors::error()});
  }
  // The chosen action is looked up again: the row may have been rebuilt while the menu was open.
  std::vector<std::function<void()>> runs;
  // Copies the functions themselves, as setActions may overwrite what the pointers lead to while
  // the menu is open.
  for (const SwipeAction* action : actions) runs.push_back(action->run);
  showAppMenu<std::size_t>(*this, xRoot, yRoot, std::move(entries), {}, [runs](std::optional<std::size_t> chosen) {
    if (chosen && *chosen < runs.size() && runs[*chosen]) runs[*chosen]();
  });
}

// Takes the whole distance since the press, not a step. A move of (20, 5) turns sideways, as 20 is
// at least 12 and twice 5; (20, 11) is still undecided, as 20 is less than 22; (10, 14) is refused
// as a vertical one.
void SwipeRow::dragMoved(double dx, double dy) {
  if (!options_.swipe || drag_ == Drag::refused) return;
  if (drag_ != Drag::sideways) {
    if (std::abs(dy) >= kSidewaysAfter && std::abs(dy) >= std::abs(dx)) {
      drag_ = Drag::refused;
      return;
    }
    if (std::abs(dx) < kSidewaysAfter || std::abs(dx) < 2 * std::abs(dy)) return;
    // With nothing to offer on that side the pointer goes back to the list.
    if (dx < 0 && !options_.trailing) {
      drag_ = Drag::refused;
      return;
    }
    drag_ = Drag::sideways;
  }
  const double width = std::max(1, get_allocated_width());
  // Once sideways, a drag back past the start stops at 0 when there is no trailing action.
  const double lowest = options_.trailing ? -width : 0.0;
  setOffset(std::clamp(dx, lowest, width));
}

void SwipeRow::dragEnded() {
  const bool sideways = drag_ == Drag::sideways;
  // State and offset are reset before the action runs, so the action finds the row at rest; moved
  // keeps the distance for the test below.
  drag_ = Drag::none;
  const double moved = offset_;
  setOffset(0);
  if (!sideways) return;
  const double width = std::max(1, get_allocated_width());
  // On a row 400 wide, 120 is not enough and 121 runs the action.
  if (std::abs(moved) <= kRunsAt * width) return;
  const SwipeAction* action = moved > 0 ? &options_.leading : (options_.trailing ? &*options_.trailing : nullptr);
  if (action && action->run) action->run();
}

void SwipeRow::setOffset(double offset) {
  if (offset == offset_) return;
  offset_ = offset;
  // Places the child again without measuring anything anew; the redraw is for the ground beside
  // it.
  gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
  queue_draw();
}

void SwipeRow::on_size_allocate(Gtk::Allocation& allocation) {
  // The base class first puts the child at its resting place, so the shift starts from there on
  // every pass and does not add up.
  Gtk::EventBox::on_size_allocate(allocation);
  Gtk::Widget* child = get_child();
  if (!child || offset_ == 0) return;
  Gtk::Allocation moved = child->get_allocation();
  moved.set_x(moved.get_x() + static_cast<int>(std::lround(offset_)));
  child->size_allocate(moved);
}

bool SwipeRow::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  if (offset_ != 0) {
    const SwipeAction* action = offset_ > 0 ? &options_.leading : (options_.trailing ? &*options_.trailing : nullptr);
    if (action) {
      const double width = get_allocated_width();
      const double height = get_allocated_height();
      const double uncovered = std::abs(offset_);
      // In a row 400 wide an offset of 80 uncovers 0 to 80, and one of -80 uncovers 320 to 400.
      const double left = offset_ > 0 ? 0 : width - uncovered;
      cairo_t* cr = canvas->cobj();
      cairo_save(cr);
      cairo_rectangle(cr, left, 0, uncovered, height);
      // Icon and label stand at fixed places, and the clip reveals them as the strip widens.
      cairo_clip(cr);
      setSourceColor(cr, action->color.withAlpha(0.16));
      cairo_paint(cr);
      auto layout = lineLayout(*this, action->label, theme::AppText::bodyFace(600, 13, 17).withColor(action->color));
      const double textWidth = layoutWidth(layout);
      const double block = kGroundIcon + 8 + textWidth;
      // Sixteen from the edge being uncovered: with a label 50 wide the block is 76, so in a row
      // 400 wide it starts at 16 or at 308.
      const double x = offset_ > 0 ? 16 : width - 16 - block;
      if (action->icon) paintIconAt(canvas, *action->icon, action->color, x, (height - kGroundIcon) / 2, kGroundIcon);
      showLayout(cr, layout, x + kGroundIcon + 8, (height - layoutHeight(layout)) / 2);
      cairo_restore(cr);
    }
  }
  // The child is drawn last, over the ground.
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
