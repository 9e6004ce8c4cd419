/*
 * Runs the animated loading view that stands in until the phone's stream arrives, and builds the
 * card for a stream that could not open. A frame callback moves a timeline forward and paint turns
 * its time into blocks, while two timers feed the slow states of the message card. New parameters
 * come in through set; an arrival either lets the timeline play to its end or, without motion,
 * finishes from an idle call. Both ways lead to finish, which calls onDone at most once. The two
 * views share one row of action buttons.
 */
#include "ui/screens/viewer/preview_loading.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>

#include <algorithm>
#include <cmath>

#include "core/animation/curves.h"
#include "core/layout/wrap_layout.h"
#include "core/theme/app_text.h"
#include "core/theme/color.h"
#include "core/util/debug_log.h"
#include "ui/runtime/frame_pacing.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/retire_later.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/wrap_flow.h"

namespace zelvo::ui {

namespace {

using theme::Color;

constexpr Color kPreviewGround = Color::fromArgb(0xFF0E1309);
// Alpha 0x8C is 140 of 255, about 55% black.
constexpr Color kDim = Color::fromArgb(0x8C000000);
constexpr Color kGlow = Color::fromArgb(0xFFD2B667);
constexpr Color kRetryFill = Color::fromArgb(0xFFD2B667);
constexpr Color kRetryInk = Color::fromArgb(0xFF1B2113);
constexpr Color kSecondFill = Color::fromArgb(0xFF212A16);
constexpr Color kSecondBorder = Color::fromArgb(0xFF616D51);
constexpr Color kLightInk = Color::fromArgb(0xFFF4F1E8);
constexpr Color kProblemFill = Color::fromArgb(0xFF19200F);
constexpr Color kProblemDim = Color::fromArgb(0x99000000);
constexpr double kBlockRadius = 5;
constexpr double kActionHeight = 46;

// One action of the card: a fully rounded button 46 high.
class CardAction : public PressScale {
 public:
  CardAction(std::string label, bool primary, std::function<void()> onTap)
      : PressScale([&] {
          PressScale::Options s;
          s.onTap = std::move(onTap);
          // Copied and not moved: the base class is built first, and label_ takes the string after
          // it.
          s.semanticLabel = label;
          s.focusRadius = 99;
          return s;
        }()),
        label_(std::move(label)), primary_(primary),
        face_(
            [this](int& w, int& h) {
              // 20 of space on each side: a text 60 wide gives a button of 100. It is measured in
              // the same style the painter uses, so the two agree.
              w = layoutWidth(lineLayout(face_, label_, style())) + 40;
              h = static_cast<int>(kActionHeight);
            },
            [this](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
              cairo_t* cr = canvas->cobj();
              setSourceColor(cr, primary_ ? kRetryFill : kSecondFill);
              roundedRectangle(cr, 0, 0, w, h, h / 2);
              cairo_fill(cr);
              if (!primary_) {
                setSourceColor(cr, kSecondBorder);
                cairo_set_line_width(cr, 1);
                // Inset by half the line width, so the outline stays inside the filled shape and
                // falls on whole pixels.
                roundedRectangle(cr, 0.5, 0.5, w - 1, h - 1, (h - 1) / 2);
                cairo_stroke(cr);
              }
              auto layout = lineLayout(face_, label_, style());
              showLayout(cr, layout, (w - layoutWidth(layout)) / 2, (h - layoutHeight(layout)) / 2);
            }) {
    add(face_);
    face_.show();
  }

 private:
  theme::TextStyle style() const {
    return theme::AppText::bodyFace(600, 14, 18).withColor(primary_ ? kRetryInk : kLightInk);
  }
  std::string label_;
  bool primary_;
  // Declared last, so label_ and primary_ are already set when its callbacks measure or paint.
  PaintedBox face_;
};

void liveRegion(Gtk::Widget& widget, const std::string& label) {
  if (auto accessible = widget.get_accessible()) {
    accessible->set_name(label);
    accessible->set_role(Atk::ROLE_NOTIFICATION);
  }
}

// Cover mapping of a picture onto a box: scale and offset.
struct Cover {
  double scale = 1, x = 0, y = 0;
};
// The larger of the two ratios fills the box and the excess hangs over evenly. A picture of 1000
// by 2000 on a box of 500 by 500 has ratios 0.5 and 0.25; 0.5 makes it 500 by 1000, and y is -250.
// The picture must not have a zero side.
Cover coverFor(const Glib::RefPtr<Gdk::Pixbuf>& picture, double width, double height) {
  const double scale = std::max(width / picture->get_width(), height / picture->get_height());
  return {scale, (width - picture->get_width() * scale) / 2, (height - picture->get_height() * scale) / 2};
}

void setPicture(const Cairo::RefPtr<Cairo::Context>& canvas, const Glib::RefPtr<Gdk::Pixbuf>& picture,
                const Cover& cover) {
  canvas->save();
  canvas->translate(cover.x, cover.y);
  canvas->scale(cover.scale, cover.scale);
  Gdk::Cairo::set_source_pixbuf(canvas, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(canvas->cobj()), CAIRO_FILTER_GOOD);
  canvas->restore();
}

}  // namespace

// An empty callback leaves its button out. With both empty the row is empty but still a valid
// widget, so a caller can place it without a test.
std::unique_ptr<WrapFlow> overlayActions(std::function<void()> onRetry, const std::string& secondLabel,
                                         std::function<void()> onSecond) {
  auto flow = std::make_unique<WrapFlow>(10, 10, layout::WrapAlign::center);
  if (onRetry) flow->append(std::make_unique<CardAction>("Try again", true, std::move(onRetry)));
  if (onSecond) flow->append(std::make_unique<CardAction>(secondLabel, false, std::move(onSecond)));
  return flow;
}

// ---- PreviewLoading

PreviewLoading::PreviewLoading(PreviewParams params, Clock& clock) : params_(std::move(params)), clock_(clock) {
  set_name("preview-loading");
  blocks_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& canvas) { return paint(canvas); });
  // The blocks are laid out for one size, so a new allocation drops them and the next paint makes
  // them again.
  blocks_.signal_size_allocate().connect([this](Gtk::Allocation&) { grid_.reset(); });
  add(blocks_);

  card_box_.set_margin_start(22);
  card_box_.set_margin_end(22);
  card_box_.set_margin_top(18);
  card_box_.set_margin_bottom(18);
  for (Gtk::Label* label : {&headline_, &hint_}) {
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(34);
    card_box_.pack_start(*label, Gtk::PACK_SHRINK);
  }
  applyTextStyle(headline_, theme::AppText::bodyFace(600, 16, 21).withColor(kLightInk));
  applyTextStyle(hint_, theme::AppText::meta().withColor(kLightInk.withAlphaScaled(0.7)));
  cardFrame_.add(card_box_);
  cardFrame_.set_halign(Gtk::ALIGN_CENTER);
  cardFrame_.set_valign(Gtk::ALIGN_CENTER);
  cardFrame_.set_margin_start(20);
  cardFrame_.set_margin_end(20);
  cardFrame_.set_app_paintable(true);
  cardFrame_.set_visible_window(false);
  // Connected to run before the default handler, and returning false: the ground is painted first
  // and the labels and buttons are then drawn on top of it.
  cardFrame_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& canvas) {
        cairo_t* cr = canvas->cobj();
        setSourceColor(cr, kPreviewGround.withAlphaScaled(0.82));
        roundedRectangle(cr, 0, 0, cardFrame_.get_allocated_width(), cardFrame_.get_allocated_height(), 18);
        cairo_fill(cr);
        return false;
      },
      false);
  // Keeps a show_all on a parent from revealing the card; updateCard alone decides when it is
  // visible. Its content is therefore shown separately below.
  cardFrame_.set_no_show_all(true);
  add_overlay(cardFrame_);
  blocks_.show();
  card_box_.show_all();

  // Counted from the view's creation; they survive rebuilds because the view does.
  slowTimer_ = clock_.startTimer(kSlow, [this] {
    slow_ = true;
    updateCard();
  });
  verySlowTimer_ = clock_.startTimer(kVerySlow, [this] {
    verySlow_ = true;
    updateCard();
  });
  // The timeline must exist before clockRule, since starting the ticker reads its time. The
  // starting progress is capped: 0.9 is handed on as 0.75, so the view does not open nearly full.
  timeline_ = std::make_unique<viewer::LoaderTimeline>(viewer::LoaderPace::forExpected(params_.expected, params_.progress),
                                                       std::min(params_.progress, 0.75));
  loadPicture();
  updateCard();
  // Arrived before the view was even made: there is nothing to animate, so it goes straight to the
  // end.
  if (params_.arrived) {
    finishSoon();
  } else {
    clockRule();
  }
}

// The tick callback and the queued finish both refer to this view; the one is removed here and the
// other finds alive_ gone or false.
PreviewLoading::~PreviewLoading() {
  *alive_ = false;
  stopTicker();
}

bool PreviewLoading::reduced() const { return reducedMotion(); }

void PreviewLoading::set(PreviewParams params) {
  // Both comparisons need the old parameters, so they come before the assignment. Only the step
  // from not arrived to arrived starts the ending; a repeated set with arrived still true does
  // not.
  const bool arriving = params.arrived && !params_.arrived;
  const bool animateChanged = params.animate != params_.animate;
  params_ = std::move(params);
  loadPicture();
  updateCard();
  if (arriving) {
    // The timeline is asked to finish only when motion is allowed. If it answers false there is no
    // ending to play, and the view finishes from the idle call.
    if (!reduced() && params_.animate && timeline_->finish()) {
      startTicker();
    } else {
      finishSoon();
    }
  } else if (animateChanged) {
    clockRule();
  }
  blocks_.queue_draw();
}

// Brings the ticker in line with the animate flag and the motion setting. With motion off no frame
// will ever reach the end of the timeline, so a stream that has already arrived must be finished
// from here.
void PreviewLoading::clockRule() {
  if (!reduced() && params_.animate) {
    if (!tick_ && !finished_ && !finishingSoon_) startTicker();
    return;
  }
  stopTicker();
  if (params_.arrived) finishSoon();
}

void PreviewLoading::startTicker() {
  if (tick_) return;
  // Time goes on from where the timeline stood, and a pause is not counted: stopped at 800 ms and
  // started again, it reads 850 after 50 ms.
  base_ = timeline_->t();
  tickStarted_ = clock_.monotonicNow();
  tick_ = blocks_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    onFrame(displayKeepsUp(clock->gobj()));
    return true;
  });
}

void PreviewLoading::stopTicker() {
  if (!tick_) return;
  blocks_.remove_tick_callback(tick_);
  tick_ = 0;
}

// The time comes from the clock and not from a count of frames, so skipped frames do not slow the
// animation.
void PreviewLoading::onFrame(bool drawn) {
  double t = base_ + std::chrono::duration<double, std::milli>(clock_.monotonicNow() - tickStarted_).count();
  std::optional<double> end = timeline_->finishEnd();
  const bool over = end && t >= *end;
  // Behind a display still drawing earlier frames only the last frame is sent; the time catches up by itself.
  if (!drawn && !over) return;
  // Held at the end: with an end at 1500 and a frame at 1512, the last drawing is made for 1500
  // exactly.
  if (over) t = *end;
  timeline_->setT(t);
  blocks_.queue_draw();
  if (over) {
    stopTicker();
    finish();
  }
}

// Reached from the constructor and from set, so onDone is put off to the loop and never runs
// inside either of them. finishingSoon_ keeps a second call from queuing again and clockRule from
// restarting the ticker meanwhile.
void PreviewLoading::finishSoon() {
  if (finishingSoon_ || finished_) return;
  finishingSoon_ = true;
  stopTicker();
  // After the next frame, when still shown.
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
    if (auto held = alive.lock(); held && *held) finish();
  });
}

void PreviewLoading::finish() {
  if (finished_) return;
  // Set before the callback, so a call back into this view from onDone cannot report the end
  // twice.
  finished_ = true;
  stopTicker();
  if (params_.onDone) params_.onDone();
}

// Decodes only when the picture differs from the last one tried. decoded_ marks that a first try
// was made, and the source is noted before decoding, so a picture that fails is not tried again at
// each set.
void PreviewLoading::loadPicture() {
  if (decoded_ && params_.picture == decodedFrom_) return;
  decoded_ = true;
  decodedFrom_ = params_.picture;
  if (!params_.picture || params_.picture->empty()) {
    picture_.reset();
    return;
  }
  try {
    auto loader = Gdk::PixbufLoader::create();
    // Decoded no larger than it is ever drawn: a big screen picture never costs its full size.
    loader->signal_size_prepared().connect([loader](int width, int height) {
      const int longest = std::max(width, height);
      if (longest <= kPictureLimit) return;
      // Shrinks by the longer side and keeps the proportions: under a limit of 1000, a picture of
      // 2000 by 500 becomes 1000 by 250. The floor of 1 keeps a very thin picture from ending up
      // with a zero side.
      const double scale = static_cast<double>(kPictureLimit) / longest;
      loader->set_size(std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale)));
    });
    loader->write(params_.picture->data(), params_.picture->size());
    // Closing tells the loader that the data has ended, so a picture cut short is reported here as
    // an error and not taken as whole.
    loader->close();
    picture_ = loader->get_pixbuf();
  } catch (const Glib::Error& error) {
    debugLog("viewer[open]", "the last screen could not be read (" + std::string(error.what()) + ")");
    // A failed picture also clears an earlier one, and the view goes on with plain coloured
    // blocks.
    picture_.reset();
  }
  blocks_.queue_draw();
}

void PreviewLoading::updateCard() {
  const viewer::LoaderCard card = viewer::loaderCard({.reconnecting = params_.reconnecting,
                                                      .note = params_.note,
                                                      .region = params_.region,
                                                      .slow = slow_,
                                                      .verySlow = verySlow_,
                                                      .canRetry = static_cast<bool>(params_.onRetry),
                                                      .canSaver = static_cast<bool>(params_.onSaver)});
  // Set before the early return, because the note can change the spoken label while the card looks
  // the same.
  liveRegion(*this, viewer::loaderLabel(params_.note, params_.reconnecting));
  // An unchanged card keeps its widgets, so a frequent set does not take the focus from a button.
  // cardBuilt_ lets the first call through even when the card equals the default one.
  if (cardBuilt_ && card.shown == card_.shown && card.headline == card_.headline && card.hint == card_.hint &&
      card.retry == card_.retry && card.saver == card_.saver) {
    return;
  }
  cardBuilt_ = true;
  card_ = card;
  headline_.set_text(card.headline);
  hint_.set_text(card.hint.value_or(""));
  hint_.set_visible(card.hint.has_value());
  // The row may be running the tap that changed the card.
  retireLater(card_box_, actions_);
  if (card.retry || card.saver) {
    actions_ = overlayActions(card.retry ? params_.onRetry : nullptr, "Start in Data saver",
                              card.saver ? params_.onSaver : nullptr);
    actions_->set_margin_top(8);
    card_box_.pack_start(*actions_, Gtk::PACK_SHRINK);
    actions_->show();
  }
  cardFrame_.set_visible(card.shown);
}

// Paints from back to front, and the order matters: ground and picture, then the dimming, then the
// blocks. With animate off it stops before the dimming.
bool PreviewLoading::paint(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double width = blocks_.get_allocated_width();
  const double height = blocks_.get_allocated_height();
  if (width < 1 || height < 1) return true;
  cairo_t* cr = canvas->cobj();
  setSourceColor(cr, kPreviewGround);
  cairo_paint(cr);
  std::optional<Cover> cover;
  if (picture_) {
    cover = coverFor(picture_, width, height);
    setPicture(canvas, picture_, *cover);
    cairo_paint(cr);
  }
  if (!params_.animate) return true;
  setSourceColor(cr, kDim);
  cairo_paint(cr);
  if (!grid_) grid_ = viewer::LoaderGrid::forSize(width, height);
  const bool still = reduced();
  const animation::Curve easeOut = animation::Curves::easeOut();
  const animation::Curve easeIn = animation::Curves::easeIn();
  for (const viewer::LoaderBlock& block : grid_->blocks) {
    double opacity = 0;
    double scale = 1;
    double lift = 0;
    double glow = 0;
    // With reduced motion every block has the same fixed opacity and its full size, and the
    // timeline is not asked.
    if (still) {
      opacity = picture_ ? 0.18 : 0.5;
    } else {
      const viewer::BlockPhase phase = timeline_->at(block.delay);
      if (phase.kind == viewer::BlockPhase::Kind::nothing) continue;
      if (phase.kind == viewer::BlockPhase::Kind::filling) {
        const double p = phase.progress;
        // Fully opaque after 60% of the filling: progress 0.3 is halfway along the curve, and from
        // 0.6 on the clamp holds it at 1.
        opacity = easeOut(std::clamp(p / 0.6, 0.0, 1.0));
        const double q = viewer::overshoot(p);
        // The block grows from 0.55 of its size and sinks into place from 0.22 of its height
        // above. At q 0 both are at their start and at q 1 it rests. A q of 1.1 gives scale 1.045
        // and a lift of -0.022 heights, so it swings slightly past.
        scale = 0.55 + 0.45 * q;
        lift = (1 - q) * 0.22 * block.height;
        // Fades quickly: 1 at the start, 0.25 at half the filling and 0 at the end.
        glow = (1 - p) * (1 - p);
      } else {
        // The way out: the block fades to nothing while it shrinks to 0.92 of its size.
        opacity = 1 - easeIn(phase.progress);
        scale = 1 - 0.08 * phase.progress;
      }
    }
    if (opacity <= 0) continue;
    const double w = block.width * scale;
    const double h = block.height * scale;
    // Scaling keeps the centre in place: a block 100 wide at scale 0.55 is 55 wide and starts 22.5
    // further right.
    const double x = block.x + (block.width - w) / 2;
    const double y = block.y + (block.height - h) / 2 - lift;
    roundedRectangle(cr, x, y, w, h, kBlockRadius);
    if (picture_) {
      setPicture(canvas, picture_, *cover);
      cairo_save(cr);
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, opacity);
      cairo_restore(cr);
    } else {
      setSourceColor(cr, block.color.withAlphaScaled(opacity));
      cairo_fill(cr);
    }
    if (glow > 0) {
      // Painting the block used up the path, so the glow needs the shape again.
      roundedRectangle(cr, x, y, w, h, kBlockRadius);
      setSourceColor(cr, picture_ ? Color::fromArgb(0xFFFFFFFF).withAlphaScaled(glow * 0.14 * opacity)
                                  : kGlow.withAlphaScaled(glow * 0.22 * opacity));
      cairo_fill(cr);
    }
  }
  return true;
}

// ---- StreamProblemCard

StreamProblemCard::StreamProblemCard(std::string message, std::function<void()> onRetry, std::function<void()> onSaver)
    : message_(std::move(message)) {
  set_name("stream-problem");
  set_app_paintable(true);
  // Runs before the default handler, which draws the panel; the other way round the dimming would
  // lie over the panel too.
  signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& canvas) {
        setSourceColor(canvas->cobj(), kProblemDim);
        cairo_paint(canvas->cobj());
        return false;
      },
      false);
  title_.set_text("Couldn't open the phone");
  applyTextStyle(title_, theme::AppText::bodyFace(600, 17, 22).withColor(kLightInk));
  text_.set_text(message_);
  text_.set_line_wrap(true);
  text_.set_justify(Gtk::JUSTIFY_CENTER);
  text_.set_max_width_chars(36);
  applyTextStyle(text_, theme::AppText::body().withColor(kLightInk.withAlphaScaled(0.8)));
  panel_.pack_start(title_, Gtk::PACK_SHRINK);
  panel_.pack_start(text_, Gtk::PACK_SHRINK);
  // Made once, for the life of the card; unlike the loading card, its row is not rebuilt.
  actions_ = overlayActions(std::move(onRetry), "Try in Data saver", std::move(onSaver));
  actions_->set_margin_top(8);
  panel_.pack_start(*actions_, Gtk::PACK_SHRINK);
  panel_.property_margin() = 22;
  frame_.add(panel_);
  frame_.set_halign(Gtk::ALIGN_CENTER);
  frame_.set_valign(Gtk::ALIGN_CENTER);
  frame_.set_margin_start(20);
  frame_.set_margin_end(20);
  frame_.set_visible_window(false);
  frame_.set_app_paintable(true);
  frame_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& canvas) {
        cairo_t* cr = canvas->cobj();
        roundedRectangle(cr, 0.5, 0.5, frame_.get_allocated_width() - 1, frame_.get_allocated_height() - 1, 18);
        setSourceColor(cr, kProblemFill);
        // The path is kept for the outline, so the fill and the border follow exactly the same
        // shape.
        cairo_fill_preserve(cr);
        setSourceColor(cr, kSecondBorder);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        return false;
      },
      false);
  add(frame_);
  // Title and message are joined into one accessible name, so a screen reader gets the reason
  // together with the failure.
  liveRegion(*this, "Couldn't open the phone. " + message_);
  show_all();
}

StreamProblemCard::~StreamProblemCard() = default;

}  // namespace zelvo::ui
