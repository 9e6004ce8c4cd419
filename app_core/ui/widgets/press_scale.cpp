/*
 * Makes its child pressable by mouse, keyboard and assistive technology, and paints the hover
 * tint, the disabled fade and the focus ring around it. Options arrive through the constructor or
 * setOptions, and apply() then brings focusability and the accessible node into line with them.
 * Mouse releases, activation keys and the accessible action meet in tap(), which checks again that
 * the surface is active. Changes of press, hover and focus pass through stateMayHaveChanged, which
 * notifies listeners only when the combined state differs from the last one sent.
 */
#include "ui/widgets/press_scale.h"

#include <atkmm/object.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/press_look.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/press_helpers.h"

namespace zelvo::ui {

namespace {

constexpr double kTintRadius = 10;

bool isActivateKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return true;
    default:
      return false;
  }
}

}  // namespace

PressScale::PressScale(Options options) : options_(std::move(options)) {
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK |
             Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
  // The fade runs from 0 for enabled to 1 for disabled and starts at the value that fits the
  // options, so the first drawing shows no transition.
  fade_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(static_cast<int>(theme::kDisabledFadeMs)),
                                .value = options_.enabled ? 0.0 : 1.0});
  fadeConnection_ = fade_->onValue([this] { queue_draw(); });
  apply();
}

PressScale::~PressScale() {
  focusVisibleConnection_.disconnect();
  // Assistive technology may hold the node longer than the widget lives, and its hooks capture
  // this object, so they are cut off here.
  if (accessible_) detachPressAccessible(accessible_->gobj());
}

void PressScale::setOptions(Options options) {
  // The old values have to be compared before the move below overwrites them.
  const bool wasEnabled = options_.enabled;
  // Only these reach the surface's size and clip: a row filled again with other options keeps its layout.
  const bool resized = options.minSize != options_.minSize;
  const bool reclipped = options.focusGap != options_.focusGap;
  options_ = std::move(options);
  if (wasEnabled != options_.enabled) {
    // A surface not on screen has nothing to fade from: it is drawn in its new state at once. A fade started
    // before the widget is realized would also wait for a frame clock it does not have yet.
    const double target = options_.enabled ? 0.0 : 1.0;
    if (get_mapped()) {
      fade_->animateTo(target);
    } else {
      fade_->setValue(target);
    }
  }
  apply();
  if (resized) {
    queue_resize();
  } else if (reclipped) {
    // The focus gap affects only the clip, which on_size_allocate sets, so a new allocation is
    // enough and nothing needs measuring again.
    gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
  }
  queue_draw();
}

// A secondary tap alone does not make a surface active: it then takes no focus, shows no hover and
// keeps the ordinary cursor.
bool PressScale::isActive() const { return options_.enabled && (options_.onTap || options_.onLongPress); }

bool PressScale::focused() const {
  if (!isActive() || !options_.tabStop || !has_focus()) return false;
  // GTK's focus-visible flag belongs to the window, so a surface outside a window never counts as
  // focused here, even if it has the focus.
  const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
  return window != nullptr && window->get_focus_visible();
}

double PressScale::contentOpacity() const {
  const double dim = theme::disabledOpacity(theme::AppColors::palette().brightness);
  // If the disabled opacity were 0.4, a fade of 0 would give 1.0, halfway 0.7 and a full fade 0.4.
  return 1.0 - fade_->value() * (1.0 - dim);
}

void PressScale::apply() {
  const bool focusable = isActive() && options_.tabStop;
  set_can_focus(focusable);
  // Clearing can-focus does not by itself take away a focus already held, so the window is told to
  // drop it.
  if (!focusable && has_focus()) {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  }
  updateAccessible();
}

// Created on first request and then kept. The hooks read this surface live, so changed options
// need no new node, and wrapping with false takes over the reference returned by
// createPressAccessible.
Glib::RefPtr<Atk::Object> PressScale::get_accessible_vfunc() {
  if (!accessible_) {
    PressAccessibleHooks hooks{.facts = [this] { return accessibleFacts(); }, .activate = [this] { tap(); }};
    accessible_ = Glib::wrap(createPressAccessible(GTK_WIDGET(gobj()), std::move(hooks)), false);
  }
  return accessible_;
}

// The enabled flag is left out on purpose of the test: a disabled surface is still announced, as a
// disabled control, instead of vanishing from the tree.
bool PressScale::publishesNode() const { return options_.semantics && (options_.onTap || options_.onLongPress); }

PressAccessibleFacts PressScale::accessibleFacts() const {
  if (!publishesNode()) return {};
  return {.enabled = options_.enabled, .selected = options_.selected, .actionable = isActive()};
}

void PressScale::updateAccessible() {
  auto accessible = get_accessible();
  if (!accessible) return;
  if (!publishesNode()) {
    // A filler tells assistive technology that this box is only layout.
    accessible->set_role(Atk::ROLE_FILLER);
    return;
  }
  accessible->set_role(options_.isLink ? Atk::ROLE_LINK : Atk::ROLE_PUSH_BUTTON);
  accessible->set_name(options_.semanticLabel.value_or(""));
}

// Finds the nearest surface above the widget, not counting the widget itself, so content can
// follow the state of the surface it sits in.
std::optional<PressState> PressState::of(const Gtk::Widget& widget) {
  for (const Gtk::Widget* w = widget.get_parent(); w != nullptr; w = w->get_parent()) {
    if (const auto* surface = dynamic_cast<const PressScale*>(w)) return surface->state();
  }
  return std::nullopt;
}

ScopedConnection PressScale::onStateChanged(std::function<void()> listener) {
  return sigc::connection(stateChanged_.connect(std::move(listener)));
}

void PressScale::stateMayHaveChanged() {
  const PressState now = state();
  if (now == lastState_) return;
  // Stored before the signal goes out, so a listener that leads back here with the same state ends
  // at the check above instead of looping.
  lastState_ = now;
  stateChanged_.emit();
}

void PressScale::setPressed(bool value) {
  if (!isActive() || pressed_ == value) return;
  pressed_ = value;
  queue_draw();
  stateMayHaveChanged();
}

void PressScale::setHovered(bool value) {
  if (!isActive() || hovered_ == value) return;
  hovered_ = value;
  queue_draw();
  stateMayHaveChanged();
}

// Being active is checked here and not only by the callers, because the accessible action calls
// this directly.
void PressScale::tap() {
  if (!isActive()) return;
  // A tap that lands while this surface's page is being popped does nothing.
  if (const Route* route = Navigator::routeOf(*this); route != nullptr && !route->isActive()) return;
  if (options_.onTap) {
    // The action may replace this surface's options; keep the callable alive while it runs.
    const auto action = options_.onTap;
    action();
  }
}

// A long press has no key of its own, so the activation keys run it when the surface has no tap
// action.
void PressScale::keyActivate() {
  if (options_.onTap) {
    tap();
  } else if (options_.onLongPress && isActive()) {
    const auto action = options_.onLongPress;
    action();
  }
}

bool PressScale::on_button_press_event(GdkEventButton* event) {
  if (event->type != GDK_BUTTON_PRESS) return true;  // double-click reports arrive on top of the two presses
  // The right button is handled apart from isActive(), so a surface with only a secondary action
  // still answers it. Without one the press goes on to the widgets above.
  if (event->button == 3) {
    if (options_.enabled && options_.onSecondaryTap && isSecondaryClick(*event)) {
      const auto action = options_.onSecondaryTap;
      action(event->x_root, event->y_root);
      return true;
    }
    return false;
  }
  if (event->button != 1 || !isActive()) return false;
  setPressed(true);
  return true;
}

bool PressScale::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  // Remembered before the reset, because a tap counts only if the press began here. Dragging out
  // before letting go cancels it: at a width of 100, x = 99.5 is inside and x = 100 is not.
  const bool wasPressed = pressed_;
  setPressed(false);
  const auto allocation = get_allocation();
  const bool inside = event->x >= 0 && event->y >= 0 && event->x < allocation.get_width() &&
                      event->y < allocation.get_height();
  // The action may tear this surface down, so after it only the local value is read.
  if (wasPressed && inside) tap();
  return wasPressed;
}

bool PressScale::on_enter_notify_event(GdkEventCrossing* event) {
  if (event->window != nullptr) {
    if (isActive()) {
      auto cursor = Gdk::Cursor::create(get_display(), "pointer");
      gdk_window_set_cursor(event->window, cursor->gobj());
    } else {
      // A null cursor makes the window use its parent's again, which undoes the pointer set while
      // the surface was active.
      gdk_window_set_cursor(event->window, nullptr);
    }
  }
  setHovered(true);
  return false;
}

bool PressScale::on_leave_notify_event(GdkEventCrossing* event) {
  if (event->detail == GDK_NOTIFY_INFERIOR) return false;  // into our own content
  setHovered(false);
  return false;
}

bool PressScale::on_key_press_event(GdkEventKey* event) {
  // The surface itself must hold the focus; a space typed into a focused child is not taken as an
  // activation.
  if (isActive() && options_.tabStop && has_focus() && isActivateKey(event->keyval)) {
    keyActivate();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

bool PressScale::on_focus_in_event(GdkEventFocus* event) {
  queue_draw();
  stateMayHaveChanged();
  return Gtk::EventBox::on_focus_in_event(event);
}

bool PressScale::on_focus_out_event(GdkEventFocus* event) {
  queue_draw();
  stateMayHaveChanged();
  return Gtk::EventBox::on_focus_out_event(event);
}

void PressScale::on_realize() {
  Gtk::EventBox::on_realize();
  updateAccessible();
}

void PressScale::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::EventBox::on_hierarchy_changed(previousToplevel);
  updateAccessible();
  // The connection belongs to the window the surface has left, so it is dropped before the new one
  // is followed. Focus visibility can change without any focus event, which is why it needs a
  // signal of its own.
  focusVisibleConnection_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    focusVisibleConnection_ = window->property_focus_visible().signal_changed().connect([this] {
      if (has_focus()) queue_draw();
      stateMayHaveChanged();
    });
  }
}

void PressScale::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::EventBox::get_preferred_width_vfunc(minimum, natural);
  // Both values are raised to the same floor, so natural stays at least minimum. With a minimum
  // size of 44, content of 20 asks for 44 and content of 60 still asks for 60.
  if (options_.minSize) {
    minimum = std::max(minimum, *options_.minSize);
    natural = std::max(natural, *options_.minSize);
  }
}

void PressScale::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::EventBox::get_preferred_height_vfunc(minimum, natural);
  if (options_.minSize) {
    minimum = std::max(minimum, *options_.minSize);
    natural = std::max(natural, *options_.minSize);
  }
}

void PressScale::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  if (auto* content = get_child(); content != nullptr && options_.minSize) {
    // Content smaller than the minimum box sits in its centre.
    int minW = 0, natW = 0, minH = 0, natH = 0;
    content->get_preferred_width(minW, natW);
    content->get_preferred_height(minH, natH);
    // With a minimum size set, content keeps at most its natural size even in a larger allocation.
    // Content of 20 by 16 in a 44 by 44 box is placed 12 from the left and 14 from the top.
    const int width = std::min(natW, allocation.get_width());
    const int height = std::min(natH, allocation.get_height());
    Gtk::Allocation inner(allocation.get_x() + (allocation.get_width() - width) / 2,
                          allocation.get_y() + (allocation.get_height() - height) / 2, width, height);
    content->size_allocate(inner);
  }
  // The focus ring may reach outside the allocation.
  const int grow = static_cast<int>(std::max(0.0, options_.focusGap) + theme::kFocusRingStroke + 1);
  Gtk::Allocation clip(allocation.get_x() - grow, allocation.get_y() - grow, allocation.get_width() + 2 * grow,
                       allocation.get_height() + 2 * grow);
  // Set after the base has allocated, since GTK redraws only within the clip and a ring outside it
  // would leave traces or be cut off.
  set_clip(clip);
}

bool PressScale::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  const auto& palette = theme::AppColors::palette();

  // Painted before the content so that it lies beneath, and outside the faded group.
  if (isActive() && options_.hoverTint) {
    if (auto tint = theme::hoverTint(palette, hovered_, pressed_)) {
      setSourceColor(cr, *tint);
      roundedRectangle(cr, 0, 0, width, height, kTintRadius);
      cairo_fill(cr);
    }
  }

  const double opacity = contentOpacity();
  if (opacity < 1.0) {
    // The content is drawn into a group and faded as one picture, so overlapping parts do not show
    // through each other. At full opacity the extra surface is spared.
    canvas->push_group();
    Gtk::EventBox::on_draw(canvas);
    canvas->pop_group_to_source();
    canvas->paint_with_alpha(opacity);
  } else {
    Gtk::EventBox::on_draw(canvas);
  }

  // Drawn last, above the content and at full strength.
  if (focused()) {
    const auto outline = theme::focusRingOutline(width, height, options_.focusGap);
    setSourceColor(cr, theme::AppColors::focusRing());
    cairo_set_line_width(cr, theme::kFocusRingStroke);
    roundedRectangle(cr, outline.x, outline.y, outline.width, outline.height,
                     theme::focusRingRadius(options_.focusRadius, options_.focusGap));
    cairo_stroke(cr);
  }
  return false;
}

}  // namespace zelvo::ui
