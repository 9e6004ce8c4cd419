/*
 * Draws a small round "i" button whose card, a title over a text, floats in the window's overlay
 * layer. Pointer crossings on the button and on the card feed one hover delay, which calls
 * openCard or closeCard; a tap goes through toggle and pins the card. openCard builds the Card,
 * hands it to the OverlayHost with a placement function and keeps the returned entry, which is
 * what counts as showing. closeCard drops that entry at once but destroys the card later, from an
 * idle. InfoHost lays the button over the InfoMark found in its child, and the mark takes up room
 * only inside such a host.
 */
#include "ui/widgets/info_tip.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "core/layout/info_card_layout.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/shadows.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/clock_scope.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/theme/shadow_painter.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using layout::InfoCardMetrics;
using theme::AppColors;
using theme::AppText;
using std::chrono::milliseconds;

namespace {

constexpr int kBox = 20;
// Centred in the 20 px box, this leaves (20 - 15.5) / 2 = 2.25 px on each side.
constexpr double kGlyph = 15.5;
constexpr int kTipMark = 16;
constexpr int kTipLabelGap = 5;
constexpr milliseconds kShowDelay{250};
constexpr milliseconds kHideDelay{150};
constexpr milliseconds kFadeIn{120};
// Room around the card for its shadow (blur 24, offset 8).
constexpr int kShadowRoom = 34;
constexpr double kTipRadius = 12;
constexpr double kPadLeft = 14, kPadTop = 11, kPadRight = 14, kPadBottom = 12;
constexpr double kTitleGap = 4;

const IconSpec& infoGlyph() {
  static const IconSpec glyph{{iconCircle(IconPaint::stroke, 12, 12, 8.6), iconPath(IconPaint::stroke, "M12 11v5.2"),
                               iconCircle(IconPaint::fill, 12, 7.9, 1.05)},
                              24,
                              1.8};
  return glyph;
}

// The button whose card shows, or null. openCard closes the card of another button found here
// before it takes the place; closeCard and the destructor clear it, so no destroyed button stays
// behind. It has no lock: it belongs to the GTK thread.
InfoButton* openTip = nullptr;

theme::TextStyle titleStyle() { return AppText::bodyFace(600, 12.5, 17).withColor(AppColors::textPrimary()); }
theme::TextStyle textStyle() { return AppText::bodyFace(400, 12.5, 12.5 * 1.44).withColor(AppColors::textSecondary()); }

// Searches depth first and tests the widget itself before its children, so the first match in
// child order wins. Null when there is none.
template <class T>
T* findBelow(Gtk::Widget& widget) {
  if (auto* found = dynamic_cast<T*>(&widget)) return found;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (auto* found = findBelow<T>(*child)) return found;
    }
  }
  return nullptr;
}

// Tests a point given in top's coordinates. The right and bottom edges are outside: a card 268
// wide at wx 100 with inset 34 takes x from 134 up to, but not including, 334. An unmapped widget
// contains no point.
bool insideWidget(Gtk::Widget& widget, Gtk::Widget& top, double x, double y, int inset = 0) {
  int wx = 0, wy = 0;
  if (!widget.get_mapped() || !widget.translate_coordinates(top, 0, 0, wx, wy)) return false;
  return x >= wx + inset && y >= wy + inset && x < wx + widget.get_allocated_width() - inset &&
         y < wy + widget.get_allocated_height() - inset;
}

}  // namespace

// ---- InfoMark, InfoLabel

InfoMark::InfoMark() { set_has_window(false); }

void InfoMark::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = inHost_ ? kTipMark : 0; }
void InfoMark::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = inHost_ ? kTipMark : 0; }

// The mark's size depends on its ancestors, so the walk up to the nearest InfoHost is repeated
// when the hierarchy changes. A resize is queued only when the answer flips, between 0 and 16 px.
void InfoMark::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Widget::on_hierarchy_changed(previousToplevel);
  bool inHost = false;
  for (Gtk::Widget* w = get_parent(); w && !inHost; w = w->get_parent()) inHost = dynamic_cast<InfoHost*>(w) != nullptr;
  if (inHost != inHost_) {
    inHost_ = inHost;
    queue_resize();
  }
}

InfoLabel::InfoLabel(std::unique_ptr<Gtk::Widget> label, const theme::TextStyle& style)
    : InfoLabel(*label, style) {
  // The other constructor packs the label by reference while the parameter still owns it; a
  // delegating constructor can take over ownership only here, in its body.
  owned_ = std::move(label);
}

InfoLabel::InfoLabel(Gtk::Widget& label, const theme::TextStyle& style)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, kTipLabelGap) {
  set_halign(Gtk::ALIGN_START);
  mark_.set_valign(Gtk::ALIGN_START);
  // The padding follows the scaled text size and is rounded because GTK margins are whole pixels.
  mark_.set_margin_top(
      static_cast<int>(std::lround(layout::infoMarkTopPadding(style.size * textScale(), style.height))));
  pack_start(label, Gtk::PACK_SHRINK);
  pack_start(mark_, Gtk::PACK_SHRINK);
  label.show();
  mark_.show();
}

// ---- The card

class InfoButton::Card : public Gtk::EventBox {
 public:
  Card(InfoButton& button, double maxWidth, double maxHeight)
      : button_(button), maxWidth_(maxWidth), maxHeight_(maxHeight) {
    // With no visible window the event box still receives input, while the card and its shadow are
    // painted over what lies beneath.
    set_visible_window(false);
    set_app_paintable(true);
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK);
    auto accessible = get_accessible();
    // Read out when it appears, as a live region is.
    atk_object_set_role(accessible->gobj(), ATK_ROLE_NOTIFICATION);
    accessible->set_name(button_.title_);
    accessible->set_description(button_.text_);
    fade_ = makeAnimation(*this, {.duration = kFadeIn});
    fading_ = fade_->onValue([this] { set_opacity(fade_->value()); });
    fade_->forward();
    // Applies the starting value now, so the default full opacity does not last until the
    // animation next reports a value.
    set_opacity(fade_->value());
  }

  // The card's own rectangle inside the room left for its shadow.
  Gdk::Rectangle body() const {
    // Measures anew on each call, which also fills title_ and text_: on_draw depends on this call
    // before it shows them. Sizes are rounded up, so 231.2 becomes 232 and no fraction of the text
    // is lost.
    measure();
    return {kShadowRoom, kShadowRoom, static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(height_))};
  }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    // A body 200 px wide asks for 200 + 2 * 34 = 268; the placement function in openCard takes the
    // 68 off again.
    minimum = natural = body().get_width() + 2 * kShadowRoom;
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = natural = body().get_height() + 2 * kShadowRoom;
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    const auto box = body();
    const double x = box.get_x(), y = box.get_y(), w = box.get_width(), h = box.get_height();
    ShadowPainter::shared().paint(cr, x, y, w, h, kTipRadius, theme::Shadows::orb());
    setSourceGradient(cr, AppColors::sheen(AppColors::surface2(), 0.03), y, h);
    roundedRectangle(cr, x, y, w, h, kTipRadius);
    cairo_fill(cr);
    setSourceColor(cr, AppColors::border());
    cairo_set_line_width(cr, 1);
    // A 1 px line is centred on its path, so moving the path in by half a pixel makes it cover
    // whole pixels just inside the edge. The radius shrinks by the same half to stay parallel to
    // the fill.
    roundedRectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1, kTipRadius - 0.5);
    cairo_stroke(cr);
    // Text taller than the capped height is cut at the card's rounded edge instead of running out
    // over the shadow.
    cairo_save(cr);
    roundedRectangle(cr, x, y, w, h, kTipRadius);
    cairo_clip(cr);
    showLayout(cr, title_, x + kPadLeft, y + kPadTop);
    showLayout(cr, text_, x + kPadLeft, y + kPadTop + layoutHeight(title_) + kTitleGap);
    cairo_restore(cr);
    return false;
  }

  bool on_enter_notify_event(GdkEventCrossing* event) override {
    // An inferior crossing is between this window and one inside it: the pointer is still within
    // the card, so the flag must not change.
    if (event->detail != GDK_NOTIFY_INFERIOR) {
      button_.overCard_ = true;
      button_.pointerChanged();
    }
    return false;
  }
  bool on_leave_notify_event(GdkEventCrossing* event) override {
    if (event->detail != GDK_NOTIFY_INFERIOR) {
      button_.overCard_ = false;
      button_.pointerChanged();
    }
    return false;
  }
  // The card takes presses: nothing beneath it hears them.
  bool on_button_press_event(GdkEventButton*) override { return true; }

 private:
  // As small as the text fits, at most the layer allows.
  void measure() const {
    // The size requests are const but making a layout needs a mutable widget. Only the mutable
    // members are written here.
    auto& self = const_cast<Card&>(*this);
    // With maxWidth_ at 320 the text gets 320 - 14 - 14 = 292 px. The floor at 0 matters because
    // Pango takes a negative width as no wrapping at all.
    const int room = std::max(0, static_cast<int>(maxWidth_ - kPadLeft - kPadRight));
    title_ = styledLayout(self, button_.title_, titleStyle());
    text_ = styledLayout(self, button_.text_, textStyle());
    for (auto* layout : {&title_, &text_}) {
      (*layout)->set_width(room * PANGO_SCALE);
      (*layout)->set_wrap(Pango::WRAP_WORD_CHAR);
    }
    const double content = std::max(layoutWidth(title_), layoutWidth(text_));
    // The card shrinks to its widest line: 180 px of text gives 208. In height, a 17 px title and
    // 36 px of text give 11 + 17 + 4 + 36 + 12 = 80, unless the limit is lower.
    width_ = std::min(maxWidth_, content + kPadLeft + kPadRight);
    height_ = std::min(maxHeight_, kPadTop + layoutHeight(title_) + kTitleGap + layoutHeight(text_) + kPadBottom);
  }

  InfoButton& button_;
  double maxWidth_;
  double maxHeight_;
  mutable Glib::RefPtr<Pango::Layout> title_;
  mutable Glib::RefPtr<Pango::Layout> text_;
  mutable double width_ = 0;
  mutable double height_ = 0;
  std::unique_ptr<animation::AnimationController> fade_;
  ScopedConnection fading_;
};

// ---- InfoButton

PressScale::Options InfoButton::surface(InfoButton* self) {
  PressScale::Options o;
  // Only the pointer is stored: this runs while the base is being built, before the button's own
  // members exist, so nothing may be called through self yet.
  o.onTap = [self] { self->toggle(); };
  o.pressedScale = 0.9;
  o.hoverTint = true;
  o.semantics = false;
  o.minSize = 34;
  o.focusRadius = 10;
  o.tabStop = true;
  return o;
}

// The glyph painter and the delay keep this and run later. The clock is passed as a function
// because a button under construction has no parent yet through which one could be found.
InfoButton::InfoButton(std::string title, std::string text)
    : PressScale(surface(this)),
      title_(std::move(title)),
      text_(std::move(text)),
      glyph_([](int& w, int& h) { w = h = kBox; },
             [this](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
               // The ink depends on isShowing(), which is why opening and closing both queue a
               // redraw of the glyph.
               const auto ink = isShowing() ? AppColors::textSecondary() : AppColors::textMuted();
               paintIconAt(canvas, infoGlyph(), ink, (w - kGlyph) / 2, (h - kGlyph) / 2, kGlyph);
             }),
      delay_(
          kShowDelay, kHideDelay, [this] { openCard(false); }, [this] { closeCard(); },
          [this]() -> Clock& { return clockOf(*this); }) {
  glyph_.set_halign(Gtk::ALIGN_CENTER);
  glyph_.set_valign(Gtk::ALIGN_CENTER);
  add(glyph_);
  glyph_.show();
  signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        // Escape is consumed only when it closes a card, so that the same press does not also
        // dismiss a surrounding dialog. Without a card it travels on.
        if (event->keyval != GDK_KEY_Escape || !isShowing()) return false;
        closeCard();
        return true;
      },
      false);
  describe();
}

// The delay is cancelled first so that it cannot call into a button being torn down, and the
// overlay entry goes before the card it shows. The card is destroyed here directly, without the
// idle that closeCard uses.
InfoButton::~InfoButton() {
  delay_.cancel();
  if (openTip == this) openTip = nullptr;
  outside_.reset();
  entry_.reset();
  card_.reset();
  retired_.reset();
  // Take the glyph out while this widget is whole; removing it from a half-destroyed container is an error.
  remove();
}

Gtk::Widget* InfoButton::card() const { return card_.get(); }

void InfoButton::setInSemantics(bool inSemantics) {
  inSemantics_ = inSemantics;
  describe();
}

// Runs from the constructor, on realize and from setInSemantics, so it must be repeatable. Out of
// semantics, the role marks the object as redundant and the naming is skipped; otherwise a title
// "Sync" is announced as "About Sync".
void InfoButton::describe() {
  auto accessible = get_accessible();
  if (!accessible) return;
  if (!inSemantics_) {
    atk_object_set_role(accessible->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
    return;
  }
  accessible->set_role(Atk::ROLE_PUSH_BUTTON);
  accessible->set_name("About " + title_);
  accessible->set_description(text_);
}

void InfoButton::on_realize() {
  PressScale::on_realize();
  describe();
}

// The base handles the crossing first and its answer is the one returned; the hover flag is kept
// alongside.
bool InfoButton::on_enter_notify_event(GdkEventCrossing* event) {
  const bool handled = PressScale::on_enter_notify_event(event);
  if (event->detail != GDK_NOTIFY_INFERIOR) {
    overButton_ = true;
    pointerChanged();
  }
  return handled;
}

bool InfoButton::on_leave_notify_event(GdkEventCrossing* event) {
  const bool handled = PressScale::on_leave_notify_event(event);
  if (event->detail != GDK_NOTIFY_INFERIOR) {
    overButton_ = false;
    pointerChanged();
  }
  return handled;
}

// Only a pinned card is tied to the focus. One opened by hovering stays until the pointer leaves.
bool InfoButton::on_focus_out_event(GdkEventFocus* event) {
  if (pinned_ && isShowing()) closeCard();
  return PressScale::on_focus_out_event(event);
}

// The anchor, the overlay and the watched ancestors belong to the old place in the tree, so the
// card closes before the watches are rebuilt for the new one.
void InfoButton::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  PressScale::on_hierarchy_changed(previousToplevel);
  closeCard();
  watchSurroundings();
}

// A hidden button may get no leave event. If overButton_ stayed true, the next pointerChanged
// would still count the pointer as resting here.
void InfoButton::on_unmap() {
  closeCard();
  overButton_ = false;
  PressScale::on_unmap();
}

// Button and card count as one hover area. Crossing from one to the other reports false for a
// moment, and the 150 ms hide delay gives the pointer time to arrive before the card closes.
void InfoButton::pointerChanged() { delay_.update(overButton_ || overCard_, isShowing()); }

// A card opened by hovering is pinned by the first tap, not closed; only a tap on a pinned card
// closes it.
void InfoButton::toggle() {
  if (isShowing() && pinned_) {
    closeCard();
  } else {
    openCard(true);
  }
}

// Opens the card, or pins one that already shows. It does nothing on an unmapped button, or when
// there is no overlay host or the glyph has no area in it.
void InfoButton::openCard(bool pinned) {
  if (!get_mapped()) return;
  delay_.cancel();
  // Focus makes Escape and leaving with Tab work after a click.
  if (pinned && !has_focus()) grab_focus();
  // A card that shows is kept as it is. A call with pinned false does not unpin it.
  if (isShowing()) {
    if (pinned) pinned_ = true;
    return;
  }
  OverlayHost* host = OverlayHost::of(*this);
  const auto box = host ? host->rectOf(glyph_) : std::nullopt;
  if (!box || box->get_width() <= 0 || box->get_height() <= 0) return;
  // The other card must close while openTip still leads to it; its closeCard then clears the
  // pointer before this button takes it.
  if (openTip && openTip != this) openTip->closeCard();
  openTip = this;
  anchor_ = *box;
  pinned_ = pinned;

  const auto limits = layout::infoCardLimits(host->get_allocated_width(), host->get_allocated_height(), 0, 0);
  card_ = std::make_unique<Card>(*this, limits.maxWidth, limits.maxHeight);
  const layout::CardRect anchor{double(anchor_.get_x()), double(anchor_.get_y()), double(anchor_.get_width()),
                                double(anchor_.get_height())};
  // The natural size includes the shadow room, but the placement is worked out for the body alone.
  // A natural 268 x 148 gives a 200 x 80 body; placed at (50, 60), the whole card starts at (16,
  // 26). The anchor is captured by value, so it stays as it was at opening.
  entry_ = host->show(*card_, [anchor](int layerWidth, int layerHeight, int naturalWidth, int naturalHeight) {
    const double w = naturalWidth - 2 * kShadowRoom;
    const double h = naturalHeight - 2 * kShadowRoom;
    const auto at = layout::infoCardPlacement(layerWidth, layerHeight, 0, 0, anchor, w, h);
    return Gdk::Rectangle(static_cast<int>(std::lround(at.x)) - kShadowRoom,
                          static_cast<int>(std::lround(at.y)) - kShadowRoom, naturalWidth, naturalHeight);
  });
  const auto body = card_->body();
  // Only the body takes input. The shadow room around it lets events through to the widgets below,
  // which matches the inset used in pressedOutside.
  entry_->setInputRegion(Cairo::Region::create(
      Cairo::RectangleInt{body.get_x(), body.get_y(), body.get_width(), body.get_height()}));
  // Remembered so that a later allocation of the host at this same size does not close the card.
  layerWidth_ = host->get_allocated_width();
  layerHeight_ = host->get_allocated_height();

  // A press outside the button and the card closes it.
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    outside_ = Gtk::GestureMultiPress::create(*top);
    // In the capture phase the window's gesture sees a press before the widgets below it can
    // consume it; button 0 stands for any button.
    outside_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    outside_->set_button(0);
    outside_->signal_pressed().connect([this](int, double x, double y) { pressedOutside(x, y); });
  }
  glyph_.queue_draw();
}

// Returns whether the press will close the card. The button itself counts as inside: otherwise the
// press would close a pinned card and the tap that follows would open it again.
bool InfoButton::pressedOutside(double x, double y) {
  auto* top = get_toplevel();
  if (!top || !card_) return false;
  if (insideWidget(*this, *top, x, y) || insideWidget(*card_, *top, x, y, kShadowRoom)) return false;
  // Not inside the gesture's own handler: closing drops the gesture.
  if (!outsideClose_.connected()) {
    outsideClose_ = Glib::signal_idle().connect([this] {
      closeCard();
      return false;
    });
  }
  return true;
}

// Safe to call with no card: the pending delay, overCard_ and openTip are cleared in any case.
// Dropping entry_ first makes isShowing() false, so a nested call returns early. overCard_ is
// reset by hand because a card on its way out cannot be relied on for a leave event.
void InfoButton::closeCard() {
  delay_.cancel();
  overCard_ = false;
  if (openTip == this) openTip = nullptr;
  if (!isShowing()) return;
  pinned_ = false;
  entry_.reset();
  outside_.reset();
  // The card may be the widget whose handler closed it: it is destroyed once that handler returned.
  retired_ = std::move(card_);
  reap_ = Glib::signal_idle().connect([this] {
    retired_.reset();
    return false;
  });
  glyph_.queue_draw();
}

// Starts afresh for the current ancestors. The nearest scrolled window is watched because
// scrolling moves the button away from the anchor taken at opening.
void InfoButton::watchSurroundings() {
  surroundings_.clear();
  resize_.disconnect();
  for (Gtk::Widget* w = get_parent(); w; w = w->get_parent()) {
    if (auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(w)) {
      for (auto adjustment : {scrolled->get_hadjustment(), scrolled->get_vadjustment()}) {
        if (adjustment) surroundings_.emplace_back(adjustment->signal_value_changed().connect([this] { closeCard(); }));
      }
      break;
    }
  }
  if (OverlayHost* host = OverlayHost::of(*this)) {
    surroundings_.emplace_back(host->signal_size_allocate().connect([this](Gtk::Allocation& a) {
      // Repeated allocations at an unchanged size are ignored. A new size is stored even with no
      // card; with one, closing waits for an idle, since widgets should not be taken away in the
      // middle of an allocation.
      if (a.get_width() == layerWidth_ && a.get_height() == layerHeight_) return;
      layerWidth_ = a.get_width();
      layerHeight_ = a.get_height();
      if (!isShowing() || resize_.connected()) return;
      resize_ = Glib::signal_idle().connect([this] {
        closeCard();
        return false;
      });
    }));
  }
}

// ---- InfoHost

InfoHost::InfoHost(std::string title, std::string text, std::unique_ptr<Gtk::Widget> child, bool inSemantics)
    : InfoHost(std::move(title), std::move(text), *child, inSemantics) {
  owned_ = std::move(child);
}

InfoHost::InfoHost(std::string title, std::string text, Gtk::Widget& child, bool inSemantics)
    : child_(child), button_(std::move(title), std::move(text)) {
  add(child_);
  child_.show();
  add_overlay(button_);
  button_.setInSemantics(inSemantics);
  // Without a mark there is nowhere to draw the button.
  button_.set_no_show_all(true);
  // Looked up once, so the mark must already be inside the child when the host is built.
  button_.set_visible(findBelow<InfoMark>(child_) != nullptr);
  signal_get_child_position().connect([this](Gtk::Widget* w, Gdk::Rectangle& rect) { return placeButton(w, rect); },
                                      false);
}

// Centres the button, a square of its natural width, on the mark. For a 16 px mark at (100, 8) and
// a 34 px button, x = 100 + 8 - 17 = 91 and y = 8 + 8 - 17 = -1, so it may reach past the row.
// Returning false leaves the position to the overlay.
bool InfoHost::placeButton(Gtk::Widget* widget, Gdk::Rectangle& rect) {
  if (widget != &button_) return false;
  InfoMark* mark = findBelow<InfoMark>(child_);
  if (!mark) return false;
  int x = 0, y = 0;
  if (!mark->translate_coordinates(*this, 0, 0, x, y)) {
    // Before realization: the row's widgets share the host's window, so allocations compare directly.
    x = mark->get_allocation().get_x() - get_allocation().get_x();
    y = mark->get_allocation().get_y() - get_allocation().get_y();
  }
  int minimum = 0, natural = 0;
  button_.get_preferred_width(minimum, natural);
  const int size = natural;
  rect = Gdk::Rectangle(x + mark->get_allocated_width() / 2 - size / 2, y + mark->get_allocated_height() / 2 - size / 2,
                        size, size);
  return true;
}

}  // namespace zelvo::ui
