/*
 * Leads the user through a list of steps, each on a card over a dimmed viewer, with a hole and a
 * ring around the on-screen control where the step asks for it. build() makes the card for the
 * current index, then measure() asks the control callback for its rectangle and puts the card at
 * the top or bottom. Later allocations and frames compare that rectangle with the stored one and
 * measure again from an idle callback when it has moved. "Skip" and the last step share one flag,
 * so the finish callback runs at most once.
 */
#include "ui/screens/viewer/viewer_tour.h"

#include <glibmm/main.h>

#include <algorithm>

#include "core/theme/app_text.h"
#include "core/theme/icons/icon_spec.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/motion.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

namespace {

using theme::Color;

constexpr Color kScrim = Color::fromArgb(0xD40A0C0C);
constexpr Color kGold = Color::fromArgb(0xFFD2B667);
constexpr Color kDotOff = Color::fromArgb(0xFFB0B69F);
constexpr Color kCardGround = Color::fromArgb(0xFF141A0C);
constexpr Color kCardBorder = Color::fromArgb(0xFF1F2714);
constexpr Color kCardText = Color::fromArgb(0xFFF4F1E8);
constexpr Color kCardSecondary = Color::fromArgb(0xFFC6C9B5);
// Both sizes are diameters and are halved where they are drawn: the hole has a radius of 40, the
// pulsing ring 34 times its present scale.
constexpr double kHole = 80;
constexpr double kPulse = 68;

const IconSpec kSparkle{{iconPath(IconPaint::stroke,
                                  "M12 3.5c.9 4.2 2.3 5.6 6.5 6.5-4.2.9-5.6 2.3-6.5 6.5-.9-4.2-2.3-5.6-6.5-6.5 4.2-.9 "
                                  "5.6-2.3 6.5-6.5Z"),
                         iconPath(IconPaint::stroke,
                                  "M18.5 16.5c.4 1.7 1 2.3 2.7 2.7-1.7.4-2.3 1-2.7 2.7-.4-1.7-1-2.3-2.7-2.7 1.7-.4 "
                                  "2.3-1 2.7-2.7Z")},
                        24, 1.7};

// `alpha` multiplies the colour's own alpha, so a translucent colour stays translucent at 1.
void setColour(const Cairo::RefPtr<Cairo::Context>& canvas, Color color, double alpha = 1) {
  canvas->set_source_rgba(color.red, color.green, color.blue, color.alpha * alpha);
}

// The card's ground: dark, bordered, with a soft shadow.
class TourCardGround : public Gtk::Box {
 public:
  TourCardGround() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) { set_app_paintable(true); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    roundedRectangle(canvas->cobj(), 0, 0, w, h, 18);
    setColour(canvas, Color{0, 0, 0, 0.35});
    canvas->fill();
    // The card is inset by 4 on each side, which leaves a rim of the translucent black shape
    // visible as its shadow. The path is kept after the fill so that the border follows the same
    // outline.
    roundedRectangle(canvas->cobj(), 4, 4, w - 8, h - 8, 16);
    setColour(canvas, kCardGround);
    canvas->fill_preserve();
    canvas->set_line_width(1);
    setColour(canvas, kCardBorder);
    canvas->stroke();
    return Gtk::Box::on_draw(canvas);
  }
};

}  // namespace

ViewerTour::ViewerTour(models::ControlStyle style, models::BackAction back, ControlBox control,
                       std::function<void()> onDone)
    : control_(std::move(control)), onDone_(std::move(onDone)), steps_(viewer::tourSteps(style, back)) {
  set_name("viewer-tour");
  set_app_paintable(true);
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK);
  card_.set_halign(Gtk::ALIGN_FILL);
  card_.set_margin_start(20);
  card_.set_margin_end(20);
  add(card_);
  // The pulse is set up before build(). Its watcher asks for a redraw only while a spot is shown,
  // so steps without one cost no repainting. With reduced motion it is not started, and the ring
  // is drawn at the value the animation rests at.
  pulse_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(1600)});
  pulseWatch_ = pulse_->onValue([this] {
    if (spot()) queue_draw();
  });
  if (!reducedMotion()) pulse_->repeat();
  build();
}

ViewerTour::~ViewerTour() {
  *alive_ = false;
  // Takes card_ out of this container while both still exist. The flag cleared just before tells
  // waiting idle callbacks to leave this object alone.
  remove();
}

// The new list may be shorter: index 4 with three steps left becomes 2. The list must hold at
// least one step, because size() - 1 wraps round on an empty one and build() reads steps_[index_]
// unchecked.
void ViewerTour::setPreferences(models::ControlStyle style, models::BackAction back) {
  steps_ = viewer::tourSteps(style, back);
  index_ = std::min(index_, steps_.size() - 1);
  build();
}

void ViewerTour::next() {
  if (done_) return;
  if (index_ + 1 < steps_.size()) {
    ++index_;
    build();
    return;
  }
  // Set before the callback, so a call to next() from inside it, or a later tap, does nothing.
  done_ = true;
  if (onDone_) onDone_();
}

// Answers from the rectangle stored by the last measure(), not from the control itself. It is
// empty when the step has no spotlight or the control gave no box.
std::optional<layout::Rect> ViewerTour::spot() const {
  if (index_ >= steps_.size() || !steps_[index_].spotlight) return std::nullopt;
  return controlRect_;
}

// Replaces the whole card. The old ground leaves card_ before parts_ frees it; the managed labels
// and boxes inside go with their parent, while the two buttons and the ground belong to parts_.
void ViewerTour::build() {
  for (Gtk::Widget* child : card_.get_children()) card_.remove(*child);
  parts_.clear();
  const viewer::TourStep& step = steps_[index_];
  const std::size_t count = steps_.size();
  get_accessible()->set_name(viewer::tourLabel(index_, count));

  auto ground = std::make_unique<TourCardGround>();
  auto inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
  inner->set_margin_start(22);
  inner->set_margin_end(22);
  inner->set_margin_top(20);
  inner->set_margin_bottom(18);

  // The header: sparkle, "Getting started" and one dot per step.
  const std::size_t index = index_;
  auto* header = Gtk::manage(new PaintedBox(
      [](int& w, int& h) {
        w = 200;
        h = 20;
      },
      nullptr));
  // The painter needs the header itself for its text layout, so it is set after construction. The
  // index and count are copied, so the dots belong to the step this card was built for.
  header->setPainter([header, index, count](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
    paintIconAt(canvas, kSparkle, kGold, 0, (h - 16) / 2, 16);
    auto eyebrow = lineLayout(*header, "Getting started", theme::AppText::eyebrow().withColor(kGold));
    showLayout(canvas->cobj(), eyebrow, 22, (h - layoutHeight(eyebrow)) / 2);
    double x = w;
    // Dots are laid from the right edge leftwards, 14 wide for the present step and 5 for the
    // others, 4 apart. With w = 200, three steps and index 1 they span 195 to 200, 177 to 191 and
    // 168 to 173. At width 5 the two half circles share a centre and form a plain dot.
    for (std::size_t i = count; i-- > 0;) {
      const double dot = i == index ? 14 : 5;
      x -= dot;
      canvas->begin_new_sub_path();
      canvas->arc(x + 2.5, h / 2, 2.5, G_PI / 2, 3 * G_PI / 2);
      canvas->arc(x + dot - 2.5, h / 2, 2.5, -G_PI / 2, G_PI / 2);
      canvas->close_path();
      setColour(canvas, i == index ? kGold : kDotOff, i == index ? 1 : 0.5);
      canvas->fill();
      x -= 4;
    }
  });
  inner->pack_start(*header, Gtk::PACK_SHRINK);

  auto* title = Gtk::manage(new Gtk::Label(step.title));
  title->set_xalign(0);
  title->set_line_wrap(true);
  applyTextStyle(*title, theme::AppText::bodyFace(600, 16, 21).withColor(kCardText));
  inner->pack_start(*title, Gtk::PACK_SHRINK);
  auto* body = Gtk::manage(new Gtk::Label(step.body));
  body->set_xalign(0);
  body->set_line_wrap(true);
  applyTextStyle(*body, theme::AppText::bodyFace(400, 13.5, 13.5 * 1.45).withColor(kCardSecondary));
  inner->pack_start(*body, Gtk::PACK_SHRINK);

  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  buttons->set_margin_top(6);
  auto skip = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Skip", .onTap = [this] {
        if (done_) return;
        done_ = true;
        if (onDone_) onDone_();
      },
      .color = kCardSecondary});
  skip->set_valign(Gtk::ALIGN_CENTER);
  buttons->pack_start(*skip, Gtk::PACK_SHRINK);
  auto nextButton = std::make_unique<PrimaryButton>(PrimaryButton::Options{
      .label = index_ + 1 == count ? "Got it" : "Next", .onPressed = [this] {
        // After the press has finished with its button: the step's rebuild replaces it.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
          // The tour may have been destroyed while the idle callback waited, so `this` is used
          // only after the flag is found alive and true.
          if (auto held = alive.lock(); held && *held) next();
        });
      },
      .height = 40, .radius = 12, .fillColor = kGold});
  buttons->pack_end(*nextButton, Gtk::PACK_SHRINK);
  inner->pack_start(*buttons, Gtk::PACK_SHRINK);
  ground->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
  card_.pack_start(*ground, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(skip));
  parts_.push_back(std::move(nextButton));
  parts_.push_back(std::move(ground));
  card_.show_all();
  // Comes last because the card's place depends on whether the new step has a spotlight.
  measure();
}

void ViewerTour::measure() {
  controlRect_ = control_ ? control_() : std::nullopt;
  const int height = get_allocated_height();
  // A widget not yet allocated reports a height of 1, so 800 is assumed in that case.
  const viewer::TourCardPlace place = viewer::tourCardPlace(spot(), height > 1 ? height : 800);
  cardAtTop_ = place.top;
  card_.set_valign(place.top ? Gtk::ALIGN_START : Gtk::ALIGN_END);
  // The margin on the other side is put back to 0, or it would remain from the last placement when
  // the card changes ends.
  card_.set_margin_top(place.top ? static_cast<int>(place.inset) : 0);
  card_.set_margin_bottom(place.top ? 0 : static_cast<int>(place.inset));
  queue_draw();
}

void ViewerTour::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  // The control is laid out in the same pass: measure after it.
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
    if (auto held = alive.lock(); held && *held) {
      const std::optional<layout::Rect> now = control_ ? control_() : std::nullopt;
      // measure() changes the card's margins, which can cause another allocation; measuring only
      // on a difference keeps the two from calling each other for ever.
      if (now != controlRect_) measure();
    }
  });
}

bool ViewerTour::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The control is placed by its own margins and may move after the tour's last allocation (the viewer puts it in
  // its spot once it knows its size): every frame looks again, so the spot never stays where the control first
  // stood. The card moves after the frame, never inside it.
  if (control_ && control_() != controlRect_) {
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
      // Several frames can queue this before the first one runs. Checking again makes the later
      // ones do nothing once the rectangle is up to date.
      if (auto held = alive.lock(); held && *held && (control_ ? control_() : std::nullopt) != controlRect_) {
        measure();
      }
    });
  }
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const std::optional<layout::Rect> at = spot();
  canvas->save();
  // Under the even-odd rule the circle inside the rectangle is covered twice and stays unfilled,
  // which makes the hole. The new sub-path keeps cairo from joining the rectangle to the arc with
  // a line.
  canvas->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  canvas->rectangle(0, 0, w, h);
  if (at) {
    const double cx = at->x + at->width / 2;
    const double cy = at->y + at->height / 2;
    canvas->begin_new_sub_path();
    canvas->arc(cx, cy, kHole / 2, 0, 2 * G_PI);
  }
  setColour(canvas, kScrim);
  canvas->fill();
  canvas->restore();
  if (at) {
    const double cx = at->x + at->width / 2;
    const double cy = at->y + at->height / 2;
    canvas->set_line_width(1.4);
    setColour(canvas, kGold, 0.7);
    canvas->arc(cx, cy, kHole / 2, 0, 2 * G_PI);
    canvas->stroke();
    const viewer::TourPulse pulse = viewer::tourPulse(pulse_ ? pulse_->value() : 0);
    setColour(canvas, kGold, pulse.opacity);
    canvas->arc(cx, cy, kPulse / 2 * pulse.scale, 0, 2 * G_PI);
    canvas->stroke();
  }
  // The base class draws the card last, so it lies over the scrim and the ring.
  return Gtk::EventBox::on_draw(canvas);
}

bool ViewerTour::on_button_press_event(GdkEventButton* event) {
  // A double click also sends a GDK_2BUTTON_PRESS event, which the type test leaves out, so it
  // counts as two taps and not three. Other buttons are swallowed without effect.
  if (event->type == GDK_BUTTON_PRESS && event->button == 1) next();
  return true;
}

}  // namespace zelvo::ui
