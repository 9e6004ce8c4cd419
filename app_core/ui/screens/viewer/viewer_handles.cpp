/*
 * Paints and wires the viewer's small controls: the draggable orb and edge tab, the navigation
 * keys and the connection pill. `TrayHandle` carries the gesture, turning pointer moves into
 * `onDrag` steps and keeping the release of a drag from counting as a tap; the orb and the tab
 * supply a size and a painter that reads the shared `link_` and the press state. Setters store new
 * values and queue a redraw, and the painters work from those values alone. The navigation keys
 * pass a key name to the callback they were built with. The pill runs a pulse animation for as
 * long as its grade is reconnecting.
 */
#include "ui/screens/viewer/viewer_handles.h"

#include <cmath>
#include <numbers>

#include "core/theme/app_text.h"
#include "core/viewer/viewer_controls.h"
#include "ui/runtime/animation.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/key_hint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

namespace {

constexpr theme::Color kOpeningRing{0.55, 0.64, 0.59, 1.0};
constexpr theme::Color kOrbDisc{0.10, 0.11, 0.13, 1.0};
constexpr theme::Color kTabFill{0.12, 0.13, 0.15, 1.0};
constexpr theme::Color kHandleGlyph{0.84, 0.85, 0.88, 1.0};
constexpr double kDragStart = 4;  // px before a press becomes a drag

// Picks the louder look of the orb and the tab: more opaque colours and a glow. A reconnecting
// grade is not in the list, so it keeps the quiet look unless `opening` is also set.
bool alerting(const LinkLook& link) {
  return link.opening || link.grade == models::ConnectionQuality::poor ||
         link.grade == models::ConnectionQuality::bad;
}

// Opening wins over the grade: while it is set, the ring has its own colour even when the grade is
// bad.
theme::Color ringColor(const LinkLook& link) { return link.opening ? kOpeningRing : link.grade.onDeviceColor(); }

// A soft glow: rings fading outward, standing in for a blurred shadow.
void glow(const Cairo::RefPtr<Cairo::Context>& canvas, double cx, double cy, double radius, double blur,
          theme::Color color) {
  constexpr int kSteps = 6;
  // Largest disc first. The discs overlap, so the colour builds up toward the centre and stays
  // faint outside. With radius 26 and blur 12, step 6 has radius 32 and scales the alpha by (1 -
  // 6/7) / 6 * 2, about 0.05; step 1 has radius 27 and about 0.29. The glow reaches half the blur
  // past the radius, here 6 px, which just fits the 64 px orb.
  for (int i = kSteps; i >= 1; --i) {
    const double spread = blur * i / kSteps;
    setSourceColor(canvas->cobj(), color.withAlphaScaled((1.0 - static_cast<double>(i) / (kSteps + 1)) / kSteps * 2));
    canvas->arc(cx, cy, radius + spread / 2, 0, 2 * std::numbers::pi);
    canvas->fill();
  }
}

void paintOrb(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height, const LinkLook& link,
              bool pressed) {
  const double cx = width / 2;
  const double cy = height / 2;
  canvas->save();
  if (pressed) {
    // Scaling works from the origin, so the centre is moved there and back; without this the
    // pressed orb would also slide toward the top left.
    canvas->translate(cx, cy);
    canvas->scale(0.92, 0.92);
    canvas->translate(-cx, -cy);
  }
  const theme::Color ring = ringColor(link);
  if (alerting(link)) glow(canvas, cx, cy, 26, 12, ring.withAlpha(0.35));
  setSourceColor(canvas->cobj(), ring.withAlpha(alerting(link) ? 1.0 : 0.85));
  canvas->arc(cx, cy, 26, 0, 2 * std::numbers::pi);
  canvas->fill();
  // The disc covers the middle of the 26 px circle and leaves a 3 px band of it as the ring.
  setSourceColor(canvas->cobj(), kOrbDisc);
  canvas->arc(cx, cy, 23, 0, 2 * std::numbers::pi);
  canvas->fill();
  canvas->save();
  canvas->translate(cx - 11, cy - 11);
  BrandMark::paint(canvas, 22, BrandMark::defaultColor(true));
  canvas->restore();
  if (link.opening) {
    setSourceColor(canvas->cobj(), ring);
    // An offset of (18, -18) is about 25.5 px from the centre, so the dot sits on the ring at its
    // upper right.
    canvas->arc(cx + 18, cy - 18, 4, 0, 2 * std::numbers::pi);
    canvas->fill();
  }
  canvas->restore();
}

// The tab's path: flush with the edge at x = 0, rounded on its inner side only.
void tabPath(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  // The radius may pass neither the width nor half the height, or the corner arcs would overrun
  // the shape. A 26 x 58 tab gets min(29, min(26, 29)) = 26, so its top and bottom have no
  // straight part; at 78 x 58 the radius is 29 and the inner side becomes a half circle.
  const double radius = std::min(29.0, std::min(width, height / 2));
  canvas->move_to(0, 0);
  canvas->line_to(width - radius, 0);
  canvas->arc(width - radius, radius, radius, -std::numbers::pi / 2, 0);
  canvas->line_to(width, height - radius);
  canvas->arc(width - radius, height - radius, radius, 0, std::numbers::pi / 2);
  canvas->line_to(0, height);
  canvas->close_path();
}

}  // namespace

// ---- TrayHandle ------------------------------------------------------------------------------------------------

TrayHandle::TrayHandle(Moves moves, PaintedBox::Measure measure, PaintedBox::Painter painter)
    : PressScale(Options{.hoverTint = false, .semanticLabel = std::string("Phone controls"), .focusRadius = 30}),
      moves_(std::move(moves)),
      face_(std::move(measure), std::move(painter)) {
  // The options are read back, changed and set again, so the label and focus radius given above
  // stay.
  Options options = this->options();
  options.onTap = [this] {
    // The release that ends a drag is no tap.
    if (dragged_) {
      // Used up by this one release, so a later tap counts even when no drag-begin comes before
      // it.
      dragged_ = false;
      return;
    }
    if (moves_.onTap) moves_.onTap();
  };
  setOptions(std::move(options));
  add(face_);
  face_.show();
  drag_ = Gtk::GestureDrag::create(*this);
  // In the capture phase the gesture sees the events on their way down, before the handle's child
  // does.
  drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  // Screen coordinates: the handle moves under the pointer, so its own would follow it.
  auto rootPoint = [this](double& x, double& y) {
    // Gives false when the gesture has no last event or the event carries no coordinates.
    const GdkEvent* event = gtk_gesture_get_last_event(GTK_GESTURE(drag_->gobj()), drag_->get_current_sequence());
    return event && gdk_event_get_root_coords(event, &x, &y);
  };
  drag_->signal_drag_begin().connect([this, rootPoint](double, double) {
    dragging_ = false;
    // A drag whose release brought no tap leaves this set; without the reset it would swallow the
    // tap of the new press.
    dragged_ = false;
    rootPoint(startX_, startY_);
    lastX_ = startX_;
    lastY_ = startY_;
  });
  drag_->signal_drag_update().connect([this, rootPoint](double, double) {
    double x = 0, y = 0;
    if (!rootPoint(x, y)) return;
    // Measured from the press, not from the last move, and only until the drag has begun. A press
    // at (100, 100) that moves to (102, 101) has gone 2.2 px and is ignored; at (103, 103) it has
    // gone 4.2 px and `onDrag` gets (3, 3), the whole way since the press, so the handle does not
    // lag behind the pointer.
    if (!dragging_ && std::hypot(x - startX_, y - startY_) < kDragStart) return;
    dragging_ = true;
    dragged_ = true;
    const double dx = x - lastX_;
    const double dy = y - lastY_;
    lastX_ = x;
    lastY_ = y;
    if (moves_.onDrag) moves_.onDrag(dx, dy);
  });
  // Serves both the end and the cancel signal. `dragging_` is cleared before the callback, so
  // `onDragEnd` runs once per drag even if both arrive, and not at all for a plain press.
  // `dragged_` stays set, so the tap is held back whichever of tap and drag end comes first.
  auto end = [this] {
    if (!dragging_) return;
    dragging_ = false;
    if (moves_.onDragEnd) moves_.onDragEnd();
  };
  drag_->signal_drag_end().connect([end](double, double) { end(); });
  drag_->signal_cancel().connect([end](GdkEventSequence*) { end(); });
}

void TrayHandle::setLink(const LinkLook& link) {
  // A handle whose first link equals the default `LinkLook` returns here and keeps the label it
  // was built with. Latency takes part in the comparison because the spoken label uses it, though
  // the painters do not draw it.
  if (link == link_) return;
  link_ = link;
  Options options = this->options();
  options.semanticLabel = viewer::controlsLabel(link.opening, link.grade, link.latencyMs);
  setOptions(std::move(options));
  face_.queue_draw();
}

// ---- ControlOrb ------------------------------------------------------------------------------------------------

ControlOrb::ControlOrb(Moves moves)
    : TrayHandle(
          std::move(moves),
          [](int& width, int& height) {
            width = kSize;
            height = kSize;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            // The painter captures `this` before the base class is built, so it may run only after
            // construction. It reads the link and the press state at draw time, which is why a
            // redraw is enough to show a change.
            paintOrb(canvas, width, height, link_, pressed());
          }) {
  set_name("viewer-orb");
}

// ---- EdgeTab ---------------------------------------------------------------------------------------------------

EdgeTab::EdgeTab(Moves moves)
    : TrayHandle(
          std::move(moves),
          [](int& width, int& height) {
            width = kWidth;
            height = kHeight;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            const viewer::TabScale scale = viewer::tabScale(stretch_);
            const double pressedScale = pressed() ? 0.94 : 1.0;
            // Stretch and press multiply: an across scale of 3 makes the tab 78 px wide, or about
            // 73 while pressed, both within `kWidth`.
            const double w = 26 * scale.across * pressedScale;
            const double h = 58 * scale.along * pressedScale;
            canvas->save();
            // Drawn as if on the left edge; mirrored for the right one.
            if (side_ == models::ControlSide::right) {
              // Puts the flush side, x = 0, on the widget's right edge: at a width of 84, a 26 px
              // tab then covers 58 to 84.
              canvas->translate(width, 0);
              canvas->scale(-1, 1);
            }
            canvas->translate(0, (height - h) / 2);
            const theme::Color ring = ringColor(link_);
            const bool alert = alerting(link_);
            if (alert) glow(canvas, w / 2, h / 2, std::min(w, h) / 2, 10, ring.withAlpha(0.35));
            tabPath(canvas, w, h);
            setSourceColor(canvas->cobj(), kTabFill.withAlpha(alert ? 1.0 : 0.7));
            // Keeps the path for the outline below; a plain fill would clear it.
            canvas->fill_preserve();
            canvas->set_line_width(1.4);
            setSourceColor(canvas->cobj(), ring.withAlpha(alert ? 0.9 : 0.55));
            canvas->stroke();
            setSourceColor(canvas->cobj(), theme::Color{1, 1, 1, 0.9});
            for (int i = -1; i <= 1; ++i) {
              // Three dots 7 px apart, set 1 px from the tab's middle toward the screen edge.
              canvas->arc(w / 2 - 1, h / 2 + i * 7, 1.8, 0, 2 * std::numbers::pi);
              canvas->fill();
            }
            canvas->restore();
          }) {
  set_name("viewer-edge-tab");
}

void EdgeTab::setSide(models::ControlSide side) {
  if (side == side_) return;
  // Only the drawing is mirrored here; moving the widget to the other edge is left to its owner.
  side_ = side;
  repaint();
}

void EdgeTab::setStretch(double stretch) {
  if (stretch == stretch_) return;
  stretch_ = stretch;
  repaint();
}

// ---- NavKeys ---------------------------------------------------------------------------------------------------

namespace {

enum class NavShape { back, home, recents };

void paintGlyph(const Cairo::RefPtr<Cairo::Context>& canvas, NavShape shape, double cx, double cy) {
  canvas->set_line_width(1.8);
  canvas->set_line_join(Cairo::LINE_JOIN_ROUND);
  canvas->set_line_cap(Cairo::LINE_CAP_ROUND);
  setSourceColor(canvas->cobj(), kHandleGlyph);
  // The cases only lay a path; the single stroke after the switch draws it with the pen set above.
  switch (shape) {
    case NavShape::back:
      canvas->move_to(cx - 7.5, cy);
      canvas->line_to(cx + 6, cy - 7.5);
      canvas->line_to(cx + 6, cy + 7.5);
      canvas->close_path();
      break;
    case NavShape::home: canvas->arc(cx, cy, 7.5, 0, 2 * std::numbers::pi); break;
    case NavShape::recents: {
      const double half = 13.5 / 2;
      const double r = 2.5;
      const double x0 = cx - half, y0 = cy - half, x1 = cx + half, y1 = cy + half;
      // Starts with no current point, so no stray line leads into the first arc. The four corner
      // arcs go clockwise and cairo joins them with the straight sides.
      canvas->begin_new_sub_path();
      canvas->arc(x1 - r, y0 + r, r, -std::numbers::pi / 2, 0);
      canvas->arc(x1 - r, y1 - r, r, 0, std::numbers::pi / 2);
      canvas->arc(x0 + r, y1 - r, r, std::numbers::pi / 2, std::numbers::pi);
      canvas->arc(x0 + r, y0 + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
      canvas->close_path();
      break;
    }
  }
  canvas->stroke();
}

class NavKey : public PressScale {
 public:
  NavKey(NavShape shape, std::string label, std::function<void()> onTap)
      : PressScale(Options{.onTap = std::move(onTap), .hoverTint = false, .semanticLabel = std::move(label),
                           .focusRadius = 20}),
        face_(
            [](int& width, int& height) {
              width = 40;
              height = 40;
            },
            [this, shape](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
              canvas->save();
              const double scale = pressed() ? 0.88 : 1.0;
              // With the origin at the centre, a press shrinks the glyph in place and `paintGlyph`
              // can draw around (0, 0).
              canvas->translate(width / 2, height / 2);
              canvas->scale(scale, scale);
              paintGlyph(canvas, shape, 0, 0);
              canvas->restore();
            }) {
    add(face_);
    face_.show();
  }

 private:
  PaintedBox face_;
};

}  // namespace

NavKeys::NavKeys(std::function<void(const std::string& key)> send) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  set_name("viewer-nav-keys");
  set_homogeneous(true);
  set_size_request(-1, 44);
  struct Key {
    NavShape shape;
    const char* label;
    const char* hint;
    const char* name;
  };
  for (const Key& key : {Key{NavShape::back, "Back", "B", "back"}, Key{NavShape::home, "Home", "H", "home"},
                         Key{NavShape::recents, "Recents", "Tab", "app_switch"}}) {
    // The button holds its own copy of `send` and of the key name, so it does not lean on the
    // loop's temporary list. An empty `send` makes the press do nothing.
    auto button = std::make_unique<NavKey>(key.shape, key.label, [send, name = std::string(key.name)] {
      if (send) send(name);
    });
    auto hint = std::make_unique<KeyHint>(KeyHint::Options{.keys = key.hint, .offsetY = -10}, std::move(button));
    hint->set_halign(Gtk::ALIGN_CENTER);
    hint->set_valign(Gtk::ALIGN_CENTER);
    // The box does not own the hint, which is not a managed widget, so `keys_` must keep it alive.
    // `keys_` is a member and goes before the Gtk::Box base, while the box can still let go of its
    // children.
    pack_start(*hint, Gtk::PACK_EXPAND_WIDGET);
    keys_.push_back(std::move(hint));
  }
  show_all();
}

// ---- ConnectionIndicator ---------------------------------------------------------------------------------------

ConnectionIndicator::ConnectionIndicator(models::ConnectionQuality grade, int latencyMs)
    : PaintedBox([this](int& width, int& height) { measure(width, height); },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   paint(canvas, width, height);
                 }),
      grade_(grade),
      latencyMs_(latencyMs) {
  set(grade, latencyMs);
}

// `pulseWatch_` is declared after `pulse_` and so is destroyed first, the same order `set` keeps.
ConnectionIndicator::~ConnectionIndicator() = default;

void ConnectionIndicator::set(models::ConnectionQuality grade, int latencyMs) {
  grade_ = grade;
  latencyMs_ = latencyMs;
  const bool pulse = grade == models::ConnectionQuality::reconnecting;
  // Only a change into or out of reconnecting touches the animation, so a new latency does not
  // restart a running pulse. The constructor calls `set` as well, which starts the pulse for a
  // pill that begins as reconnecting.
  if (pulse && !pulse_) {
    pulse_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(1000)});
    pulseWatch_ = pulse_->onValue([this] { queue_draw(); });
    pulse_->repeat(0, 1, true);
  } else if (!pulse && pulse_) {
    pulseWatch_ = {};
    pulse_.reset();
  }
  // Both texts decide the width: going from 9 ms to 10 ms adds a digit, and a redraw alone would
  // not make room for it.
  queue_resize();
  queue_draw();
}

void ConnectionIndicator::measure(int& width, int& height) {
  auto label = lineLayout(*this, std::string(grade_.label()), theme::AppText::labelStrong().withSize(11));
  auto ms = lineLayout(*this, std::to_string(latencyMs_) + " ms", theme::AppText::metaXs());
  // Left to right: padding, the 6 px dot, a gap, the label, a gap, the latency, padding. A 40 px
  // label and a 30 px latency give 110. `paint` places its parts by the same numbers and text
  // styles, so the two must change together.
  width = 10 + 6 + 7 + layoutWidth(label) + 7 + layoutWidth(ms) + 10;
  height = 24;
}

void ConnectionIndicator::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  setSourceColor(canvas->cobj(), theme::Color{1, 1, 1, 0.08});
  canvas->arc(height / 2, height / 2, height / 2, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
  canvas->arc(width - height / 2, height / 2, height / 2, -std::numbers::pi / 2, std::numbers::pi / 2);
  canvas->close_path();
  canvas->fill();
  // The pulse moves the dot between 0.35 and full opacity: a value of 0.5 gives 0.675. Without a
  // pulse the dot is steady.
  const double dotAlpha = pulse_ ? 0.35 + 0.65 * pulse_->value() : 1.0;
  setSourceColor(canvas->cobj(), grade_.onDeviceColor().withAlphaScaled(dotAlpha));
  canvas->arc(13, height / 2, 3, 0, 2 * std::numbers::pi);
  canvas->fill();
  auto label = lineLayout(*this, std::string(grade_.label()),
                          theme::AppText::labelStrong().withSize(11).withColor(theme::Color{0.96, 0.96, 0.97, 1}));
  auto ms = lineLayout(*this, std::to_string(latencyMs_) + " ms",
                       theme::AppText::metaXs().withColor(theme::Color{0.72, 0.73, 0.76, 1}));
  const double labelX = 10 + 6 + 7;
  showLayout(canvas->cobj(), label, labelX, (height - layoutHeight(label)) / 2);
  showLayout(canvas->cobj(), ms, labelX + layoutWidth(label) + 7, (height - layoutHeight(ms)) / 2);
}

}  // namespace zelvo::ui
