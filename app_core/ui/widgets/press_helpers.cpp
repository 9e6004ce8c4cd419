/*
 * Provides the event boxes and the right-click test that press surfaces share. The boxes have no
 * visible window, so they wrap content without painting over it: one is a marker found by walking
 * up the parents, one shifts its child after layout, and one reports right clicks while letting
 * the press travel on.
 */
#include "ui/widgets/press_helpers.h"

#include <cmath>
#include <utility>

#include "core/theme/press_look.h"

namespace zelvo::ui {

namespace {

// Buttons held before this press, as a mask with bit n-1 for button n.
unsigned heldButtons(guint state) {
  // Left and right held together give 1 + 4 = 5; nothing held gives 0.
  unsigned mask = 0;
  if (state & GDK_BUTTON1_MASK) mask |= 1u;
  if (state & GDK_BUTTON2_MASK) mask |= 2u;
  if (state & GDK_BUTTON3_MASK) mask |= 4u;
  if (state & GDK_BUTTON4_MASK) mask |= 8u;
  if (state & GDK_BUTTON5_MASK) mask |= 16u;
  return mask;
}

}  // namespace

bool isSecondaryClick(const GdkEventButton& event) {
  // GDK also sends separate double and triple click events, which must not count as further
  // presses.
  if (event.type != GDK_BUTTON_PRESS) return false;
  // The source device is the hardware behind the event, so a touch or pen press is told apart from
  // a mouse even when both drive the same pointer.
  GdkDevice* device = gdk_event_get_source_device(reinterpret_cast<const GdkEvent*>(&event));
  const bool mouse = device != nullptr && gdk_device_get_source(device) == GDK_SOURCE_MOUSE;
  return theme::isRightClickPress(mouse, event.button, heldButtons(event.state));
}

// ---- RowNamesSwitch

RowNamesSwitch::RowNamesSwitch() { set_visible_window(false); }

// The search starts at the parent, so a marker does not count as lying above itself.
bool RowNamesSwitch::of(const Gtk::Widget& widget) {
  for (const Gtk::Widget* w = widget.get_parent(); w != nullptr; w = w->get_parent()) {
    if (dynamic_cast<const RowNamesSwitch*>(w) != nullptr) return true;
  }
  return false;
}

// ---- TapTargetInset

TapTargetInset::TapTargetInset(double extent, Direction direction) : extent_(extent), direction_(direction) {
  set_visible_window(false);
}

std::pair<double, double> TapTargetInset::offset(double extent, Direction direction) {
  const double half = extent / 2;
  switch (direction) {
    case Direction::up:
      return {0, -half};
    case Direction::right:
      return {half, 0};
    case Direction::down:
      return {0, half};
    case Direction::left:
      return {-half, 0};
  }
  return {0, 0};
}

void TapTargetInset::on_size_allocate(Gtk::Allocation& allocation) {
  // The base places the child unshifted, then the child is allocated again at the moved position
  // with its size unchanged. Halves round away from zero: an extent of 5 toward the left gives
  // -2.5, hence -3.
  Gtk::EventBox::on_size_allocate(allocation);
  if (auto* child = get_child()) {
    const auto [dx, dy] = offset(extent_, direction_);
    Gtk::Allocation moved(allocation.get_x() + static_cast<int>(std::lround(dx)),
                          allocation.get_y() + static_cast<int>(std::lround(dy)), allocation.get_width(),
                          allocation.get_height());
    child->size_allocate(moved);
  }
}

// ---- SecondaryTap

SecondaryTap::SecondaryTap(std::function<void(double x, double y)> onSecondaryTap)
    : onSecondaryTap_(std::move(onSecondaryTap)) {
  set_visible_window(false);
  set_above_child(false);
  add_events(Gdk::BUTTON_PRESS_MASK);
}

bool SecondaryTap::on_button_press_event(GdkEventButton* event) {
  if (onSecondaryTap_ && isSecondaryClick(*event)) {
    // Copied so the callable survives if the action destroys this box.
    const auto action = onSecondaryTap_;
    action(event->x_root, event->y_root);
  }
  return false;  // see-through: the content and what lies under it still get the press
}

}  // namespace zelvo::ui
