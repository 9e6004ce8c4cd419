/*
 * Shows round action buttons around a hovered tile, with its picture raised in the middle, in the
 * overlay layer. Crossing events on the tile and on the Stage set overTile_ and overRing_;
 * pointerChanged passes them to delay_, which calls open or closeAnimated. Two animations, pop_
 * for the lift and fan_ for the buttons, run Stage::arrange at each value, and the stage leaves
 * the layer once fan_ is back at 0. openRing names the open ring, so that opening another closes
 * it, and suppressed_ keeps a ring shut after a press until the pointer has left.
 */
#include "ui/widgets/hover_ring.h"

#include <gtkmm/fixed.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "core/animation/curves.h"
#include "core/theme/app_palette.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/tooltip.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

using layout::HoverRingMetrics;
using std::chrono::milliseconds;

namespace {

// The ring's colours are the same in both palettes: it always stands on the raised picture's deep shadow.
constexpr theme::Color kButtonFill = theme::Color::fromArgb(0xFF212A16);
constexpr double kButtonFillOpacity = 0.95;
constexpr theme::Color kIconInk = theme::Color::fromArgb(0xFFF4F1E8);
// Border opacity at rest, 71 of 255 or about 0.28; full hover brings it to 140 of 255, about 0.55.
constexpr double kBorderAlpha = 0x47 / 255.0;
constexpr double kBorderHoverAlpha = 0x8C / 255.0;
constexpr double kRingIconSize = 18;
constexpr milliseconds kHoverFade{120};
constexpr milliseconds kTooltipDelay{300};
constexpr double kLiftRadius = 9;

// The open ring, or null; not owned. A ring that is still fading out is no longer named here.
HoverRing* openRing = nullptr;

// A round button of the ring: hover mixes its fill toward white and brightens its border over 120 ms.
class RingButton : public PressScale {
 public:
  // The press surface comes from a static function because no member exists yet when the base is
  // built. `icon_` is a borrowed pointer, so the icon must outlive the button.
  RingButton(const RingAction& action, std::function<void()> onTap)
      : PressScale(surface(action, std::move(onTap))),
        icon_(action.icon),
        face_([](int& w, int& h) { w = h = static_cast<int>(HoverRingMetrics::buttonDiameter); },
              [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
    hover_ = makeAnimation(*this, {.duration = kHoverFade});
    hoverRedraw_ = hover_->onValue([this] { face_.queue_draw(); });
    add(face_);
    face_.show();
    Tooltip::attach(*this, action.label, kTooltipDelay);
  }
  // Children are taken out while the container is whole.
  ~RingButton() override { remove(); }

 protected:
  // The base class goes first: hovered() is read after it has handled the event, and that state,
  // not the event itself, picks the target of the fade.
  bool on_enter_notify_event(GdkEventCrossing* event) override {
    const bool handled = PressScale::on_enter_notify_event(event);
    hover_->animateTo(hovered() ? 1.0 : 0.0);
    return handled;
  }
  bool on_leave_notify_event(GdkEventCrossing* event) override {
    const bool handled = PressScale::on_leave_notify_event(event);
    hover_->animateTo(hovered() ? 1.0 : 0.0);
    return handled;
  }

 private:
  // An action without onPressed still gets its button and label, but disabled and with no tap
  // handler.
  static PressScale::Options surface(const RingAction& action, std::function<void()> onTap) {
    PressScale::Options o;
    if (action.onPressed) o.onTap = std::move(onTap);
    o.enabled = static_cast<bool>(action.onPressed);
    o.pressedScale = 0.9;
    o.hoverTint = false;
    o.semanticLabel = action.label;
    o.focusRadius = 10;
    return o;
  }

  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    cairo_t* cr = canvas->cobj();
    const double h = hover_->value();
    const double radius = std::min(width, height) / 2;
    cairo_arc(cr, width / 2, height / 2, radius, 0, 2 * std::numbers::pi);
    setSourceColor(cr, theme::lift(kButtonFill, 0.1 * h).withAlphaScaled(kButtonFillOpacity));
    cairo_fill(cr);
    // Half a pixel further in, so the 1 px stroke stays inside the disc: with a radius of 20 its
    // line runs at 19.5 and its outer edge at 20.
    cairo_arc(cr, width / 2, height / 2, radius - 0.5, 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, 1);
    // Halfway through the fade, h = 0.5, the border's opacity is about 0.41.
    setSourceColor(cr, theme::Color::fromArgb(0xFFFFFFFF).withAlpha(kBorderAlpha + (kBorderHoverAlpha - kBorderAlpha) * h));
    cairo_stroke(cr);
    if (icon_) paintIconAt(canvas, *icon_, kIconInk, (width - kRingIconSize) / 2, (height - kRingIconSize) / 2, kRingIconSize);
  }

  const IconSpec* icon_;
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> hover_;
  ScopedConnection hoverRedraw_;
};

// Depth-first search for the anchor among the tile's widgets.
HoverRingAnchor* findAnchor(Gtk::Widget& widget) {
  // The first anchor in child order wins, and nothing below it is searched.
  if (auto* anchor = dynamic_cast<HoverRingAnchor*>(&widget)) return anchor;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (auto* found = findAnchor(*child)) return found;
    }
  }
  return nullptr;
}

// The widget's rectangle on the screen: its place in the toplevel plus the origin of the
// toplevel's window. A widget at (40, 60) in a window at (100, 200) gives (140, 260). All zero
// while the widget is not realized.
Gdk::Rectangle rootRect(Gtk::Widget& widget) {
  auto* top = widget.get_toplevel();
  if (!widget.get_realized() || !top || !top->get_window()) return {0, 0, 0, 0};
  int x = 0, y = 0, originX = 0, originY = 0;
  widget.translate_coordinates(*top, 0, 0, x, y);
  top->get_window()->get_origin(originX, originY);
  return {originX + x, originY + y, widget.get_allocated_width(), widget.get_allocated_height()};
}

}  // namespace

HoverRingAnchor::HoverRingAnchor() { set_visible_window(false); }

// What the ring shows in the overlay layer, over the whole layer: the raised picture, the buttons and the caption.
// Only the ring's area outside the tile takes input; over the tile the pointer and presses reach the tile.
class HoverRing::Stage : public Gtk::EventBox {
 public:
  explicit Stage(HoverRing& ring) : ring_(ring) {
    // A window of its own, so the buttons' windows lie inside it and moving onto one is no leaving.
    set_app_paintable(true);
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK);
    add(fixed_);
    fixed_.show();
    // The caption is made once per stage. The buttons come later, from syncButtons, because the
    // actions may change while the ring is open.
    if (ring_.options_.caption) {
      caption_ = ring_.options_.caption();
      fixed_.put(*caption_, 0, 0);
      caption_->show();
    }
  }

  // The buttons and the caption belong to this class, fixed_ only holds them; they go while fixed_
  // still stands, and fixed_ leaves the box last.
  ~Stage() override {
    buttons_.clear();
    caption_.reset();
    remove();
  }

  // Borrowed from the ring, which owns the entry. Until it is set, setInput does nothing.
  void setEntry(OverlayHost::Entry* entry) { entry_ = entry; }

  std::vector<Gtk::Widget*> buttons() const {
    std::vector<Gtk::Widget*> out;
    for (const auto& b : buttons_) out.push_back(b.get());
    return out;
  }

  // Lays the ring out again: geometry from the anchor, positions from the animation values.
  void arrange() {
    OverlayHost* host = OverlayHost::of(ring_);
    if (!host) return;
    const auto placed = ring_.placeIn(*host);
    // Without a placement the last layout stays as it was.
    if (!placed) return;
    const Gdk::Rectangle* tileRect = &placed->tile;
    anchor_ = placed->anchor;
    const auto actions = ring_.options_.actions ? ring_.options_.actions() : std::vector<RingAction>{};
    // Must come before the loop below: it leaves one button per action, the same count the layout
    // is made for, so starts[i] and centres[i] match buttons_[i].
    syncButtons(actions);
    const layout::RingPoint centre{anchor_.get_x() + anchor_.get_width() / 2.0,
                                   anchor_.get_y() + anchor_.get_height() / 2.0};
    // The starts and centres are offsets from the anchor's middle, while the areas are already in
    // layer coordinates, as setInput uses them.
    layout_ = layout::hoverRingLayout({double(anchor_.get_width()), double(anchor_.get_height())}, centre,
                                      {double(host->get_allocated_width()), double(host->get_allocated_height())},
                                      static_cast<int>(actions.size()));
    const auto easeOutBack = animation::Curves::easeOutBack();
    const int n = static_cast<int>(buttons_.size());
    for (int i = 0; i < n; ++i) {
      const double t = layout::ringButtonProgress(ring_.fan_->value(), i, n);
      const double eased = easeOutBack.transform(t);
      const auto& from = layout_.starts[i];
      const auto& to = layout_.centres[i];
      // With centre.x 300, from.x 40, to.x 80 and eased 0.5 the button's middle lies at 360, and
      // its left edge one radius less. easeOutBack runs past 1 before it settles, so a button
      // swings beyond its place; the opacity takes the plain t instead.
      const double x = centre.x + animation::lerp(from.x, to.x, eased) - HoverRingMetrics::buttonRadius;
      const double y = centre.y + animation::lerp(from.y, to.y, eased) - HoverRingMetrics::buttonRadius;
      moveChild(*buttons_[i], x, y);
      buttons_[i]->set_opacity(t);
    }
    if (caption_) {
      // As wide as the anchor, with the height left to the caption itself.
      caption_->set_size_request(anchor_.get_width(), -1);
      moveChild(*caption_, anchor_.get_x(),
                layout::ringCaptionTop(centre.y, anchor_.get_height(), ring_.pop_->value()));
    }
    // The region does not depend on the animation values: the ring's whole area hears the pointer
    // while the buttons are still on their way out.
    setInput(*tileRect);
    queue_draw();
  }

  const layout::HoverRingLayout& lastLayout() const { return layout_; }
  const Gdk::Rectangle& anchorRect() const { return anchor_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::EventBox::on_size_allocate(allocation);
    // Only a new size asks for a layout. Moving children brings further allocations of the same
    // size, which would otherwise keep the cycle going. The initial -1 makes the first allocation
    // count as new.
    if (allocation.get_width() != width_ || allocation.get_height() != height_) {
      width_ = allocation.get_width();
      height_ = allocation.get_height();
      arrangeSoon();
    }
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    if (anchor_.get_width() > 0 && ring_.options_.lifted) {
      const double p = ring_.pop_->value();
      // The lift may run past 1, the shadow may not: at p = 1.1 the picture grows a tenth beyond
      // its target, while the shadow stays at 0.45 opacity and an offset of 22.
      const double q = std::clamp(p, 0.0, 1.0);
      const double w = anchor_.get_width();
      const double h = anchor_.get_height();
      canvas->save();
      // The origin moves to the picture's middle so that it grows evenly to all sides, and later
      // back by half its size, so that `lifted` draws from (0, 0) as if unscaled.
      canvas->translate(anchor_.get_x() + w / 2, anchor_.get_y() + h / 2);
      const double scale = 1 + (HoverRingMetrics::liftScale - 1) * p;
      canvas->scale(scale, scale);
      ShadowPainter::shared().paint(canvas->cobj(), -w / 2, -h / 2, w, h, kLiftRadius,
                                    {theme::BoxShadow{.color = theme::Color::fromArgb(0xFF000000).withAlpha(0.45 * q),
                                                      .offsetY = 22 * q,
                                                      .blurRadius = 34,
                                                      .spreadRadius = -2}});
      canvas->translate(-w / 2, -h / 2);
      ring_.options_.lifted(canvas, w, h);
      canvas->restore();
    }
    // The buttons' shadows lie under them here: a button's own drawing is clipped close around it.
    for (const auto& button : buttons_) {
      // fixed_ has no window of its own, so a button's allocation is already in the stage's
      // coordinates.
      const auto at = button->get_allocation();
      const double opacity = button->get_opacity();
      if (opacity <= 0) continue;
      ShadowPainter::shared().paint(
          canvas->cobj(), at.get_x(), at.get_y(), at.get_width(), at.get_height(), at.get_width() / 2.0,
          {theme::BoxShadow{.color = theme::Color::fromArgb(0x80000000).withAlphaScaled(opacity), .offsetY = 3,
                            .blurRadius = 10}});
    }
    // Last, so that the children are drawn over the picture and the shadows.
    return Gtk::EventBox::on_draw(canvas);
  }

  bool on_enter_notify_event(GdkEventCrossing* event) override {
    // An inferior crossing only goes between the stage and a window inside it, such as a button's;
    // the pointer is still over the ring.
    if (event->detail != GDK_NOTIFY_INFERIOR) {
      ring_.overRing_ = true;
      ring_.pointerChanged();
    }
    return false;
  }
  bool on_leave_notify_event(GdkEventCrossing* event) override {
    if (event->detail != GDK_NOTIFY_INFERIOR) {
      ring_.overRing_ = false;
      ring_.pointerChanged();
    }
    return false;
  }
  bool on_button_press_event(GdkEventButton* event) override {
    ring_.pressedInRing(event->x, event->y);
    return true;
  }

 private:
  // Rebuilds the buttons only when a label, an icon or an enabled state differs, so that they keep
  // their hover and press state through the animation's steps. A changed onPressed alone needs no
  // rebuild, since pressButton fetches the actions again.
  void syncButtons(const std::vector<RingAction>& actions) {
    bool same = actions.size() == labels_.size();
    for (std::size_t i = 0; same && i < actions.size(); ++i) {
      same = actions[i].label == labels_[i] && actions[i].icon == icons_[i] &&
             static_cast<bool>(actions[i].onPressed) == enabled_[i];
    }
    if (same) return;
    // placed_ is keyed by address: a new button at the address of an old one would take over its
    // position, and moveChild could skip a move it needs.
    for (const auto& b : buttons_) placed_.erase(b.get());
    buttons_.clear();
    labels_.clear();
    icons_.clear();
    enabled_.clear();
    for (std::size_t i = 0; i < actions.size(); ++i) {
      // Captures the index, not the action, so the press runs what the ring offers at that time.
      auto button = std::make_unique<RingButton>(actions[i], [this, i] { ring_.pressButton(static_cast<int>(i)); });
      fixed_.put(*button, 0, 0);
      button->show();
      buttons_.push_back(std::move(button));
      labels_.push_back(actions[i].label);
      icons_.push_back(actions[i].icon);
      enabled_.push_back(static_cast<bool>(actions[i].onPressed));
    }
  }

  void moveChild(Gtk::Widget& child, double x, double y) {
    const int ix = static_cast<int>(std::lround(x));
    const int iy = static_cast<int>(std::lround(y));
    // A child not yet in the map reads as (0, 0), just where put() placed it, so skipping a first
    // move to (0, 0) is right. Steps that round to the same pixel cause no new layout either.
    auto& at = placed_[&child];
    if (at.first == ix && at.second == iy) return;
    at = {ix, iy};
    fixed_.move(child, ix, iy);
  }

  // The ring's area, less the tile: there the tile itself hears the pointer.
  void setInput(const Gdk::Rectangle& tile) {
    if (!entry_) return;
    auto region = Cairo::Region::create();
    for (const auto& r : layout_.area) {
      region->do_union(Cairo::RectangleInt{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                                           static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height))});
    }
    // Taken out after all areas are joined, so that none of them adds the tile back.
    region->subtract(Cairo::RectangleInt{tile.get_x(), tile.get_y(), tile.get_width(), tile.get_height()});
    entry_->setInputRegion(region);
  }

  void arrangeSoon() {
    // Moving children inside the allocation would queue another resize in the middle of this one.
    if (pending_.connected()) return;
    // One waiting run serves several size changes, as arrange reads the sizes when it runs.
    pending_ = Glib::signal_idle().connect([this] {
      arrange();
      return false;
    });
  }

  // The ring owns its stage, the retired one too, and so outlives it.
  HoverRing& ring_;
  OverlayHost::Entry* entry_ = nullptr;
  Gtk::Fixed fixed_;
  std::unique_ptr<Gtk::Widget> caption_;
  std::vector<std::unique_ptr<RingButton>> buttons_;
  // These three lists run parallel to buttons_ and hold what each button was built from, for the
  // comparison in syncButtons.
  std::vector<std::string> labels_;
  std::vector<const IconSpec*> icons_;
  std::vector<bool> enabled_;
  layout::HoverRingLayout layout_;
  Gdk::Rectangle anchor_{0, 0, 0, 0};
  std::map<Gtk::Widget*, std::pair<int, int>> placed_;
  int width_ = -1;
  int height_ = -1;
  ScopedConnection pending_;
};

// delay_ gets the clock as a function because the ring is not yet in a widget tree while it is
// being built.
HoverRing::HoverRing(Options options)
    : options_(std::move(options)),
      delay_(
          HoverRingMetrics::showDelay, HoverRingMetrics::hideDelay, [this] { open(); }, [this] { closeAnimated(); },
          [this]() -> Clock& { return clockOf(*this); }) {
  // A window of its own: the tile's windows lie inside it, so moving between them is no leaving of the tile.
  set_app_paintable(true);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK);
  // Unbounded, so that the opening spring can run past 1 and come back.
  pop_ = makeUnboundedAnimation(*this);
  // The duration for one button is a placeholder; open() sets the one for the real count.
  fan_ = makeAnimation(*this, {.duration = layout::ringFanForward(1), .reverseDuration = layout::ringFanReverse()});
  auto redraw = [this] {
    if (stage_) stage_->arrange();
  };
  animations_.push_back(pop_->onValue(redraw));
  animations_.push_back(fan_->onValue(redraw));
  animations_.push_back(fan_->onStatus([this](animation::AnimationStatus status) {
    // Only a finished close takes the stage away. With open_ set, a fan at 0 belongs to a ring
    // about to open.
    if (status == animation::AnimationStatus::dismissed && !open_) leaveLayer();
  }));
  // A press anywhere on the tile closes the ring and keeps it closed until the pointer has left; the press goes
  // on to the tile.
  press_ = Gtk::GestureMultiPress::create(*this);
  // In the capture phase the press is seen before the tile's children handle it; button 0 stands
  // for any mouse button.
  press_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  press_->set_button(0);
  press_->signal_pressed().connect([this](int, double, double) {
    suppressed_ = true;
    closeAtOnce();
  });
}

// The order matters: first the delay, which could still call open, then the animation connections,
// which would arrange the stage, then the entry that shows the stage, and only then the stage
// itself.
HoverRing::~HoverRing() {
  delay_.cancel();
  if (openRing == this) openRing = nullptr;
  animations_.clear();
  entry_.reset();
  stage_.reset();
  retired_.reset();
}

void HoverRing::closeOpen() {
  if (openRing) openRing->closeAtOnce();
}

std::vector<Gtk::Widget*> HoverRing::buttons() const { return stage_ ? stage_->buttons() : std::vector<Gtk::Widget*>{}; }

// Without an anchor inside, the whole tile serves as one, and placeIn gives the same rectangle
// twice.
Gtk::Widget& HoverRing::anchor() {
  if (auto* found = findAnchor(*this); found && found != static_cast<Gtk::Widget*>(this)) return *found;
  return *this;
}

// Tile and anchor in the layer's coordinates. Without a placement callback they come from the
// widgets. With one they are relative to this widget and get shifted: with the widget at (200,
// 100) in the layer, a tile at (30, 40) lands at (230, 140). Empty when either is unknown.
std::optional<HoverRing::Placement> HoverRing::placeIn(OverlayHost& host) {
  if (!options_.placement) {
    const auto anchorRect = host.rectOf(anchor());
    const auto tileRect = host.rectOf(*this);
    if (!anchorRect || !tileRect) return std::nullopt;
    return Placement{*tileRect, *anchorRect};
  }
  const auto origin = host.rectOf(*this);
  auto placed = options_.placement();
  if (!origin || !placed) return std::nullopt;
  for (Gdk::Rectangle* r : {&placed->tile, &placed->anchor}) {
    r->set_x(r->get_x() + origin->get_x());
    r->set_y(r->get_y() + origin->get_y());
  }
  return placed;
}

// The same tile in screen coordinates, for pressButton. With no tile placed the rectangle is empty
// and contains no point.
Gdk::Rectangle HoverRing::tileOnScreen() {
  Gdk::Rectangle rect = rootRect(*this);
  if (!options_.placement) return rect;
  const auto placed = options_.placement();
  if (!placed) return {0, 0, 0, 0};
  return {rect.get_x() + placed->tile.get_x(), rect.get_y() + placed->tile.get_y(), placed->tile.get_width(),
          placed->tile.get_height()};
}

// Takes the part of the crossing events when there is a placement callback: the caller says
// whether the pointer is over the tile. A repeated value does not reach the delay.
void HoverRing::restOn(bool overTile) {
  if (overTile_ == overTile) return;
  overTile_ = overTile;
  pointerChanged();
}

void HoverRing::tilePressed() {
  // Kept closed only while the pointer stays on the pressed tile.
  suppressed_ = overTile_;
  closeAtOnce();
}

bool HoverRing::on_enter_notify_event(GdkEventCrossing* event) {
  // With a placement callback the tile is only a part of this widget, so crossing the widget's
  // edge says nothing about the tile; restOn does.
  if (options_.placement) return Gtk::EventBox::on_enter_notify_event(event);
  if (event->detail != GDK_NOTIFY_INFERIOR) {
    overTile_ = true;
    pointerChanged();
  }
  return Gtk::EventBox::on_enter_notify_event(event);
}

bool HoverRing::on_leave_notify_event(GdkEventCrossing* event) {
  if (options_.placement) return Gtk::EventBox::on_leave_notify_event(event);
  if (event->detail != GDK_NOTIFY_INFERIOR) {
    overTile_ = false;
    pointerChanged();
  }
  return Gtk::EventBox::on_leave_notify_event(event);
}

void HoverRing::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::EventBox::on_hierarchy_changed(previousToplevel);
  // The scrollable, the navigator and the overlay host are all found through the ancestors, so a
  // move means watching anew.
  watchSurroundings();
  // Moved under another route or pane: the ring no longer belongs where it was drawn.
  closeAtOnce();
}

void HoverRing::on_unmap() {
  closeAtOnce();
  // Cleared by hand, since a leave event need not come for a hidden tile, and it would still count
  // as hovered when shown again.
  overTile_ = false;
  Gtk::EventBox::on_unmap();
}

void HoverRing::pointerChanged() {
  // Either flag keeps the ring open, so the pointer can go from the tile to the buttons. Once it
  // is over neither, a press no longer holds the ring shut.
  const bool over = overTile_ || overRing_;
  if (!over) suppressed_ = false;
  delay_.update(over, open_, !suppressed_);
}

void HoverRing::open() {
  // The delay has passed since the pointer came, so the conditions are checked now: the tile is
  // mapped and placed, there are actions, and no other route lies on top.
  if (!get_mapped() || open_) return;
  if (options_.placement && !options_.placement()) return;
  const auto actions = options_.actions ? options_.actions() : std::vector<RingAction>{};
  if (actions.empty()) return;
  // Above the first route lies a dialog, a sheet or a page: the tile is not what the user looks at.
  if (Navigator* root = Navigator::rootOf(*this); root && root->canPop()) return;
  OverlayHost* host = OverlayHost::of(*this);
  if (!host) return;

  if (openRing && openRing != this) openRing->closeAnimated();
  openRing = this;
  open_ = true;
  // A ring opened again during its closing fade still has its stage, and goes on with it.
  if (!stage_) {
    stage_ = std::make_unique<Stage>(*this);
    entry_ = host->show(*stage_, [](int w, int h, int, int) { return Gdk::Rectangle(0, 0, w, h); });
    // Before the first arrange, which needs the entry to set the input region. The stage covers
    // the whole layer, and without a region it would not be limited to the ring's area.
    stage_->setEntry(entry_.get());
    // Remembered so that a later allocation of the host at this same size does not close the ring.
    layerWidth_ = host->get_allocated_width();
    layerHeight_ = host->get_allocated_height();
  }
  fan_->setDuration(layout::ringFanForward(static_cast<int>(actions.size())));
  // Puts the buttons at their present places before the animations start, so the first frame is
  // already right.
  stage_->arrange();
  pop_->animateWith(layout::ringPopSpring(), 1.0, 0.0);
  fan_->forward();
}

void HoverRing::closeAnimated() {
  delay_.cancel();
  if (!open_) return;
  // Set before the fan moves: its status handler removes the stage only while open_ is false.
  open_ = false;
  overRing_ = false;
  if (openRing == this) openRing = nullptr;
  // A fan already at 0 has no way back to run, so the stage is taken out directly rather than left
  // waiting for the end of a reverse run; the same goes for reduced motion.
  if (reducedMotion() || fan_->value() <= 0) {
    pop_->setValue(0);
    fan_->setValue(0);
    leaveLayer();
    return;
  }
  pop_->animateTo(0.0, HoverRingMetrics::popCloseDuration, animation::Curves::easeInCubic());
  fan_->reverse();
}

// Also finishes a ring that is already fading out: closeAnimated returns early there, and the
// lines after it do the rest. With no stage it is harmless to call.
void HoverRing::closeAtOnce() {
  delay_.cancel();
  closeAnimated();
  pop_->setValue(0);
  fan_->setValue(0);
  leaveLayer();
}

void HoverRing::leaveLayer() {
  if (!stage_) return;
  // No leave event can be counted on once the stage is gone, so the flag is cleared here.
  overRing_ = false;
  // The entry lets go of the stage while the stage is still whole.
  entry_.reset();
  // The stage may be the one handling the event that closed it: it is destroyed once that handler returned.
  retired_ = std::move(stage_);
  reap_ = Glib::signal_idle().connect([this] {
    retired_.reset();
    return false;
  });
}

void HoverRing::pressButton(int index) {
  // The actions are fetched again, and may be fewer than when the button was made; hence the
  // checks of the index against both lists.
  if (!stage_ || !options_.actions) return;
  const auto actions = options_.actions();
  const auto buttons = stage_->buttons();
  if (index < 0 || index >= static_cast<int>(actions.size()) || index >= static_cast<int>(buttons.size())) return;
  const RingAction action = actions[index];
  if (!action.onPressed) return;
  // Measured before the ring closes: with reduced motion the stage is out of the layer as soon as
  // closeAnimated returns.
  const Gdk::Rectangle rect = rootRect(*buttons[index]);
  const Gdk::Rectangle tile = tileOnScreen();
  const int cx = rect.get_x() + rect.get_width() / 2;
  const int cy = rect.get_y() + rect.get_height() / 2;
  // If the button's middle lies over the tile, the ring would open again under the resting
  // pointer, so it is held shut. Right and bottom edges are exclusive: a tile at x 100, 200 wide,
  // contains 299 but not 300.
  suppressed_ = cx >= tile.get_x() && cy >= tile.get_y() && cx < tile.get_x() + tile.get_width() &&
                cy < tile.get_y() + tile.get_height();
  closeAnimated();
  // Comes last, so whatever the action does, nothing here touches the ring afterwards.
  action.onPressed(rect);
}

void HoverRing::pressedInRing(double x, double y) {
  if (!stage_) return;
  const auto& anchor = stage_->anchorRect();
  // The button centres are offsets from the anchor's middle, so the press is turned into one: with
  // an anchor at x 100, 200 wide, a press at 290 becomes 90.
  const layout::RingPoint point{x - (anchor.get_x() + anchor.get_width() / 2.0),
                                y - (anchor.get_y() + anchor.get_height() / 2.0)};
  // A press on a button is left to that button; one between them closes the ring and holds it
  // shut.
  if (layout::ringButtonAt(stage_->lastLayout().centres, point) >= 0) return;
  suppressed_ = true;
  closeAtOnce();
}

void HoverRing::watchSurroundings() {
  // The old watches go first, or a scroll in the former surroundings would still close this ring.
  surroundings_.clear();
  resize_.disconnect();
  // The nearest scrollable: any scroll closes the ring at once.
  for (Gtk::Widget* w = get_parent(); w; w = w->get_parent()) {
    if (auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(w)) {
      for (auto adjustment : {scrolled->get_hadjustment(), scrolled->get_vadjustment()}) {
        if (adjustment) surroundings_.emplace_back(adjustment->signal_value_changed().connect([this] { closeAtOnce(); }));
      }
      break;
    }
  }
  // The route that holds the tile stops being the top route.
  if (Navigator* navigator = Navigator::of(*this)) {
    surroundings_.push_back(navigator->observe([this](const RouteEvent&) {
      Route* route = Navigator::routeOf(*this);
      // Another route on top of the tile's own means the tile is covered.
      if (route && !route->isCurrent()) closeAtOnce();
    }));
  }
  // The window's size changes: the layer is laid out anew.
  if (OverlayHost* host = OverlayHost::of(*this)) {
    surroundings_.emplace_back(host->signal_size_allocate().connect([this](Gtk::Allocation& a) {
      // The host is also allocated without changing size; only a real change goes on. The size is
      // recorded even with no ring shown.
      if (a.get_width() == layerWidth_ && a.get_height() == layerHeight_) return;
      layerWidth_ = a.get_width();
      layerHeight_ = a.get_height();
      if (!stage_ || resize_.connected()) return;
      // Left to an idle run because taking the stage out here would change the host in the middle
      // of its own allocation.
      resize_ = Glib::signal_idle().connect([this] {
        closeAtOnce();
        return false;
      });
    }));
  }
}

}  // namespace zelvo::ui
