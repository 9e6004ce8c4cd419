/*
 * Shows one short message over the outermost pop-up layer and takes it away again. A call resolves
 * the layer, dismisses the current toast, builds a view, hands it to the layer with a placement
 * function and records both in a process-wide slot. Entrance frames and drag moves change only
 * numbers in the view, then request a new layout, and the placement function reads those numbers
 * back. Timeout, swipe, action button and window resize end in the same dismissal, which detaches
 * the toast at once but destroys its view on a later turn of the loop.
 */
#include "ui/widgets/toast.h"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/layout/modal_placement.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/shadows.h"
#include "core/util/clock.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/overlay_host.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/theme/shadow_painter.h"
#include "ui/widgets/announce.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kRadius = 14;
constexpr int kShadowTop = 16;
constexpr int kShadowSide = 16;
constexpr int kBelow = 24;

// One shown toast: the box, its row and its entrance.
class ToastView : public Gtk::EventBox {
 public:
  // `icon` is captured by reference in the disc's painter, so the icon must outlive the view. The
  // action is taken over only when there is a label; without one it is dropped and can't run.
  ToastView(const std::string& message, theme::Color accent, const IconSpec& icon,
            const std::optional<std::string>& actionLabel, std::function<void()> action)
      : row_(Gtk::ORIENTATION_HORIZONTAL),
        disc_([](int& w, int& h) { w = h = 24; },
              [accent, &icon](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                setSourceColor(canvas->cobj(), accent);
                canvas->arc(12, 12, 12, 0, 2 * G_PI);
                canvas->fill();
                paintIconAt(canvas, icon, AppColors::bg(), 6, 6, 12, 3.0);
              }) {
    set_visible_window(false);
    // Motion is requested only while button 1 is held, which is all a swipe needs.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    // The view spans the box and room for its shadow around it.
    row_.set_margin_start(kShadowSide + 16);
    row_.set_margin_end(kShadowSide + 16);
    // These margins must match the box on_draw paints. A row 24 high makes the view 24 + 28 + 36 =
    // 88 high, and the box is 88 - 16 - 24 = 48, which leaves 12 of padding above and below the
    // row.
    row_.set_margin_top(kShadowTop + 12);
    row_.set_margin_bottom(kBelow + 12);
    disc_.set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(disc_, false, false);
    message_.set_text(message);
    message_.set_line_wrap(true);
    message_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    message_.set_xalign(0);
    message_.set_margin_start(11);
    applyTextStyle(message_, AppText::label().withSize(13.5).withColor(AppColors::textPrimary()));
    row_.pack_start(message_, true, true);
    if (actionLabel) {
      action_ = std::make_unique<AppTextButton>(AppTextButton::Options{
          .label = *actionLabel, .onTap = std::move(action), .style = AppText::chip().withSize(12.5)});  // LinkText underlines it
      action_->set_margin_start(12);
      action_->set_valign(Gtk::ALIGN_CENTER);
      row_.pack_start(*action_, false, false);
    }
    add(row_);
    show_all();

    auto accessible = get_accessible();
    // Where the platform announces, the message was read already; else the toast is the notification.
    accessible->set_role(announcementsSupported() ? Atk::ROLE_PANEL : Atk::ROLE_NOTIFICATION);
    accessible->set_name(message);

    entrance_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(200)});
    entranceWatch_ = entrance_->onValue([this] { applyEntrance(); });
    // Run once by hand so the opacity fits the controller's starting value before start() is
    // called. onLayout is still empty here, hence the check for it in applyEntrance.
    applyEntrance();
  }

  void start() { entrance_->forward(); }
  // Depends on the box height, so the placement function calls setBoxHeight before it reads this.
  double slide() const { return layout::toastSlide(entrance_->value(), boxHeight_); }
  double dragX() const { return dragX_; }
  void setBoxHeight(double height) { boxHeight_ = height; }

  // Swipes: the toast follows the pointer sideways and goes when the swipe was long or fast enough.
  std::function<void()> onLayout;
  std::function<void()> onSwipedAway;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    const double x = kShadowSide;
    const double y = kShadowTop;
    const double width = get_allocated_width() - 2 * kShadowSide;
    const double height = get_allocated_height() - kShadowTop - kBelow;
    ShadowPainter::shared().paint(cr, x, y, width, height, kRadius, theme::Shadows::toast());
    setSourceColor(cr, AppColors::surface2());
    roundedRectangle(cr, x, y, width, height, kRadius);
    cairo_fill(cr);
    setSourceColor(cr, AppColors::border());
    cairo_set_line_width(cr, 1);
    // The half-pixel inset centres the 1 px line inside the box's edge: at x = 16 it runs along
    // 16.5 and covers 16 to 17 instead of blurring over two pixels. The radius shrinks by the same
    // half.
    roundedRectangle(cr, x + 0.5, y + 0.5, width - 1, height - 1, kRadius - 0.5);
    cairo_stroke(cr);
    return Gtk::EventBox::on_draw(canvas);
  }
  bool on_button_press_event(GdkEventButton* event) override {
    // GTK also sends double and triple press events for quick clicks; only the plain press starts
    // a drag.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    dragging_ = true;
    // Root coordinates, because the view itself moves with the drag and a position relative to it
    // would shift under the pointer.
    pressX_ = event->x_root;
    lastX_ = event->x_root;
    lastTime_ = event->time;
    velocity_ = 0;
    return true;
  }
  bool on_motion_notify_event(GdkEventMotion* event) override {
    if (!dragging_) return false;
    const double dt = static_cast<double>(event->time - lastTime_) / 1000.0;
    // Pixels per second over the latest step: 12 px in 16 ms gives 750. Two events with the same
    // timestamp keep the former speed rather than divide by zero.
    if (dt > 0) velocity_ = (event->x_root - lastX_) / dt;
    lastX_ = event->x_root;
    lastTime_ = event->time;
    dragX_ = event->x_root - pressX_;
    if (onLayout) onLayout();
    return true;
  }
  bool on_button_release_event(GdkEventButton* event) override {
    if (!dragging_ || event->button != 1) return false;
    dragging_ = false;
    const double width = get_allocated_width() - 2 * kShadowSide;
    // The swipe is measured against the painted box's width, without the shadow room. onSwipedAway
    // dismisses this very view, which stays alive in the slot's `gone` list until the handler has
    // returned.
    if (layout::toastSwipeDismisses(dragX_, width, velocity_)) {
      if (onSwipedAway) onSwipedAway();
      return true;
    }
    // Too short or slow a swipe: the toast jumps back to its place without an animation.
    dragX_ = 0;
    if (onLayout) onLayout();
    return true;
  }

 private:
  void applyEntrance() {
    set_opacity(layout::toastOpacity(entrance_->value()));
    if (onLayout) onLayout();
  }

  Gtk::Box row_;
  PaintedBox disc_;
  Gtk::Label message_;
  std::unique_ptr<AppTextButton> action_;
  std::unique_ptr<animation::AnimationController> entrance_;
  // Declared after entrance_, so it is destroyed before the controller it watches.
  ScopedConnection entranceWatch_;
  double boxHeight_ = 0;
  bool dragging_ = false;
  double pressX_ = 0;
  double lastX_ = 0;
  guint32 lastTime_ = 0;
  double velocity_ = 0;
  double dragX_ = 0;
};

// The two process-wide slots: the toast on screen and its timer.
struct Current {
  std::unique_ptr<ToastView> view;
  // Refers to the view, so it must go first; dismiss() resets it before moving the view, and the
  // member order does the same on destruction.
  std::unique_ptr<OverlayHost::Entry> entry;
  Timer timer;
  // Dismissed views wait for the next turn of the loop: a toast may be dismissed from inside its own handlers.
  std::vector<std::unique_ptr<ToastView>> gone;
  // Connected while a clean-up is pending, so several dismissals in one turn share a single idle
  // callback.
  sigc::connection reap;
  // The layer's size when the toast came: a change of the window's metrics closes the toast.
  ScopedConnection layerResized;
  ScopedConnection closeAfterResize;
};

Current& slotOf() {
  static Current slot;
  return slot;
}

// Walks to the top of the widget tree without stopping at the first host; each later match
// replaces the former, so the last one found is the outermost. `from` itself counts too.
OverlayHost* outermostHost(Gtk::Widget& from) {
  OverlayHost* found = nullptr;
  for (Gtk::Widget* widget = &from; widget; widget = widget->get_parent()) {
    if (auto* host = dynamic_cast<OverlayHost*>(widget)) found = host;
  }
  return found;
}

}  // namespace

void Toast::show(Gtk::Widget& context, std::string message, Options options) {
  if (OverlayHost* layer = outermostHost(context)) showIn(*layer, std::move(message), std::move(options));
}

void Toast::showIn(OverlayHost& layer, std::string message, Options options) {
  if (!layer.get_mapped()) return;
  dismiss();
  announce(layer, message);

  // Dismisses before the callback runs, so a toast that the callback shows is not removed again.
  // This closure belongs to the dismissed view's button, which the delayed destruction keeps alive
  // during the call.
  auto action = [onAction = options.onAction] {
    Toast::dismiss();
    if (onAction) onAction();
  };
  auto view = std::make_unique<ToastView>(message, options.accent.value_or(AppColors::online()),
                                          options.icon ? *options.icon : icons::checkMark, options.actionLabel,
                                          std::move(action));
  // Kept as a raw pointer because ownership moves into the slot below, while the callbacks still
  // need the view.
  ToastView* shown = view.get();
  const double bottomInset = options.bottomInset;
  auto entry = layer.show(*view, [shown, bottomInset](int layerWidth, int layerHeight, int, int) {
    // The box's height for the box's width; the view adds the shadow room around it.
    const int outerWidth = std::max(0, layerWidth - 2 * 16 + 2 * kShadowSide);
    int minimum = 0, natural = 0;
    shown->get_preferred_height_for_width(outerWidth, minimum, natural);
    // Takes the shadow room off again: a natural height of 88 gives a box of 48. In a layer 400
    // wide the view gets the full 400 and on_draw's box 368, 16 from each edge.
    const double boxHeight = std::max(0, natural - kShadowTop - kBelow);
    shown->setBoxHeight(boxHeight);
    const layout::Rect box = layout::toastRect({static_cast<double>(layerWidth), static_cast<double>(layerHeight)},
                                               boxHeight, bottomInset);
    // The box's place is turned into the view's by stepping back over the shadow room, then
    // shifted by the drag sideways and the entrance vertically.
    return Gdk::Rectangle(static_cast<int>(box.x - kShadowSide + shown->dragX()),
                          static_cast<int>(box.y - kShadowTop + shown->slide()), outerWidth, natural);
  });
  Gtk::Widget& placed = entry->widget();
  // The queued resize is how a new slide or drag offset reaches the placement function above.
  shown->onLayout = [&placed] { placed.queue_resize(); };
  shown->onSwipedAway = [] { Toast::dismiss(); };
  // Input only on the box, not on the shadow around it.
  shown->signal_size_allocate().connect([raw = entry.get()](Gtk::Allocation& allocation) {
    cairo_rectangle_int_t rect{kShadowSide, kShadowTop, std::max(0, allocation.get_width() - 2 * kShadowSide),
                               std::max(0, allocation.get_height() - kShadowTop - kBelow)};
    raw->setInputRegion(Cairo::Region::create(rect));
  });

  Current& slot = slotOf();
  slot.view = std::move(view);
  slot.entry = std::move(entry);
  slot.layerResized = layer.signal_size_allocate().connect(
      [width = layer.get_allocated_width(), height = layer.get_allocated_height()](Gtk::Allocation& now) {
        // Allocations also arrive with an unchanged size, for instance after a child's resize;
        // those must not close the toast.
        if (now.get_width() == width && now.get_height() == height) return;
        // Not inside the layer's own allocation: the toast leaves on the next turn of the loop.
        Current& current = slotOf();
        if (current.closeAfterResize.connected()) return;
        current.closeAfterResize = Glib::signal_idle().connect([] {
          Toast::dismiss();
          return false;
        });
      });
  slot.timer = clockOf(layer).startTimer(options.duration, [] { Toast::dismiss(); });
  // Last, so that the entrance's values find onLayout and the slot already set.
  shown->start();
}

Toast::Options Toast::failure() { return {.accent = AppColors::error(), .icon = &icons::warningMark}; }

Toast::Options Toast::warning() { return {.accent = AppColors::warning(), .icon = &icons::warningMark}; }

// The timer and both resize connections are dropped even before the check for a view, so that
// nothing left from this toast can close the next one. Calling it with no toast shown is harmless.
void Toast::dismiss() {
  Current& slot = slotOf();
  slot.timer.cancel();
  slot.layerResized.disconnect();
  slot.closeAfterResize.disconnect();
  if (!slot.view) return;
  // The entry leaves the layer first; then the view goes.
  slot.entry.reset();
  slot.view->hide();
  slot.gone.push_back(std::move(slot.view));
  if (!slot.reap.connected()) {
    slot.reap = Glib::signal_idle().connect([] {
      slotOf().gone.clear();
      return false;
    });
  }
}

// Null right after a dismissal, even while the old view still waits in `gone`.
Gtk::Widget* Toast::current() { return slotOf().view.get(); }

}  // namespace zelvo::ui
