/*
 * Paints a small key label over a control while a hold of the Ctrl key is reported. A process-wide
 * key snooper feeds key presses and releases to one shared ControlHold, whose notifier all the
 * hints read. Each KeyHint with a key text listens to that notifier, redraws and allocates again
 * when it changes, and widens its clip so that the badge may reach past the control. KeyBadge
 * paints the same badge as a widget of its own, whatever the Ctrl key does.
 */
#include "ui/widgets/key_hint.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/shadows.h"
#include "core/util/control_hold.h"
#include "ui/runtime/clock_scope.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr double kBadgeMin = 18;
constexpr double kBadgePadX = 5;
constexpr double kBadgePadY = 1;
constexpr double kBadgeRadius = 5;
constexpr int kHintShadowReach = 24;  // room for the card shadow around the badge

Clock* pressClock = nullptr;  // the clock above the widget the last key went to

// Built on first use. The clock is passed as a function, so the hold can follow pressClock as it
// changes from key to key, with the application's clock when there is none.
ControlHold& hold() {
  static ControlHold instance([]() -> Clock& { return pressClock ? *pressClock : appClock(); });
  return instance;
}

bool watching = false;

gint onKey(GtkWidget* target, GdkEventKey* event, gpointer) {
  const bool control = event->keyval == GDK_KEY_Control_L || event->keyval == GDK_KEY_Control_R;
  // Set before the hold hears of the key, so that it times this key by the clock of the widget
  // that received it.
  pressClock = target ? &clockOf(*Glib::wrap(target)) : nullptr;
  if (event->type == GDK_KEY_PRESS) {
    // Keys are paired by hardware code, which is the same on press and release even if a modifier
    // changed the keyval in between.
    hold().keyDown(event->hardware_keycode, control);
  } else {
    hold().keyUp(event->hardware_keycode);
  }
  // FALSE lets the event go on to its widget; the snooper only listens.
  return FALSE;
}

theme::TextStyle badgeStyle() {
  auto style = AppText::monoFace(10.5, 10.5 * 1.2, {.color = AppColors::onAccent()});
  style.weight = 700;
  return style;
}

struct BadgeSize {
  double width;
  double height;
};

// Short labels still get an 18 px badge: text 6 px wide gives 6 + 2 * 5 = 16, raised to 18, while
// 30 px gives 40.
BadgeSize badgeSize(Gtk::Widget& widget, const std::string& label) {
  auto layout = lineLayout(widget, label, badgeStyle());
  return {std::max(kBadgeMin, layoutWidth(layout) + 2 * kBadgePadX),
          std::max(kBadgeMin, layoutHeight(layout) + 2 * kBadgePadY)};
}

void paintBadge(const Cairo::RefPtr<Cairo::Context>& canvas, Gtk::Widget& widget, const std::string& label, double x,
                double y) {
  auto layout = lineLayout(widget, label, badgeStyle());
  const auto size = badgeSize(widget, label);
  cairo_t* cr = canvas->cobj();
  // The shadow is painted first so that the fill covers its inner part.
  ShadowPainter::shared().paint(cr, x, y, size.width, size.height, kBadgeRadius, theme::Shadows::card());
  setSourceColor(cr, AppColors::accent());
  roundedRectangle(cr, x, y, size.width, size.height, kBadgeRadius);
  cairo_fill(cr);
  showLayout(cr, layout, x + (size.width - layoutWidth(layout)) / 2, y + (size.height - layoutHeight(layout)) / 2);
}

}  // namespace

// Installs the snooper once for the whole process, however many hints call this. It is not removed
// again.
void ControlHints::ensure() {
  if (watching) return;
  watching = true;
  // The key snooper is the one hook that sees every key event before any widget may stop it.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_key_snooper_install(&onKey, nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

bool ControlHints::installed() { return watching; }

ValueNotifier<bool>& ControlHints::showing() { return hold().showing(); }

// Both functions read label_, which is built after the base, so the base must not call them during
// its own construction.
KeyBadge::KeyBadge(std::string label)
    : PaintedBox(
          [this](int& width, int& height) {
            const auto size = badgeSize(*this, label_);
            width = static_cast<int>(std::ceil(size.width));
            height = static_cast<int>(std::ceil(size.height));
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) { paintBadge(canvas, *this, label_, 0, 0); },
          kHintShadowReach),
      label_(std::move(label)) {}

KeyHint::KeyHint(Options options, std::unique_ptr<Gtk::Widget> child)
    : options_(std::move(options)), child_(std::move(child)) {
  set_has_window(false);
  add(*child_);
  child_->show();
  // With no keys the widget is a plain wrapper: no snooper, no listener and no badge.
  if (options_.keys.empty()) return;
  ControlHints::ensure();
  // The badge's reach is in the clip only while it shows: hidden, a picture changing under that reach does not draw
  // the control again. What the clip covered is drawn over before it changes.
  showingWatch_ = ControlHints::showing().addListener([this] {
    queue_draw();
    queue_allocate();
  });
}

KeyHint::~KeyHint() {
  // The child may have been moved to another parent meanwhile; it is removed only if it is still
  // here.
  if (child_ && child_->get_parent() == this) remove();
}

bool KeyHint::badgeShown() const { return !options_.keys.empty() && ControlHints::showing().value(); }

// The alignment shares out the free space and the offset is added to it. With a control 100 px
// wide, an 18 px badge, alignment 1 and offset 4, x = 82 + 4 = 86, so the badge ends 4 px past the
// edge. The result is relative to this widget.
Gdk::Rectangle KeyHint::badgeBox() {
  const auto size = badgeSize(*this, options_.keys);
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  const double x = (width - size.width) * options_.alignment.x + options_.offsetX;
  const double y = (height - size.height) * options_.alignment.y + options_.offsetY;
  return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), static_cast<int>(std::ceil(size.width)),
          static_cast<int>(std::ceil(size.height))};
}

// The child is drawn first, so the badge lies on top of it.
bool KeyHint::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  Gtk::Bin::on_draw(canvas);
  if (badgeShown()) {
    const auto box = badgeBox();
    paintBadge(canvas, *this, options_.keys, box.get_x(), box.get_y());
  }
  return false;
}

void KeyHint::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  child_->size_allocate(allocation);
  Gdk::Rectangle clip = child_->get_clip();
  if (badgeShown()) {
    auto box = badgeBox();
    // The clip is in the same coordinates as the allocation, so its origin is added to the
    // relative box. A badge at 86, 18 px wide, reaches from 62 over 66 px in a control at 0.
    Gdk::Rectangle reach(allocation.get_x() + box.get_x() - kHintShadowReach, allocation.get_y() + box.get_y() - kHintShadowReach,
                         box.get_width() + 2 * kHintShadowReach, box.get_height() + 2 * kHintShadowReach);
    clip.join(reach);
  }
  clip.join(allocation);
  const Gdk::Rectangle before = get_clip();
  set_clip(clip);
  // A badge just shown reaches past what was drawn before.
  if (!(clip == before)) queue_draw();
}

// The size requests are the child's alone: the badge takes no room, so the layout does not shift
// when it appears.
void KeyHint::get_preferred_width_vfunc(int& minimum, int& natural) const {
  child_->get_preferred_width(minimum, natural);
}

void KeyHint::get_preferred_height_vfunc(int& minimum, int& natural) const {
  child_->get_preferred_height(minimum, natural);
}

void KeyHint::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  child_->get_preferred_height_for_width(width, minimum, natural);
}

void KeyHint::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  child_->get_preferred_width_for_height(height, minimum, natural);
}

}  // namespace zelvo::ui
