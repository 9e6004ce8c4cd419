/*
 * Shows the state of the connection in three widgets: a latency line painted by hand, a wrapped
 * block of statistics and a slow-link note that fades. Each is driven by its set() call, which
 * takes the new state and has GTK redraw, resize or animate what differs. The latency line
 * measures and paints from the same stored look, so that look must be updated before anything is
 * queued. The note also keeps a press position, from which a long enough drag becomes a swipe
 * callback to the owner.
 */
#include "ui/screens/viewer/viewer_stats.h"

#include <cmath>

#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

namespace {

using theme::Color;

constexpr Color kDimBar = Color::fromArgb(0xFFF4F1E8);
constexpr Color kRelayTcp = Color::fromArgb(0xFFE2914A);
constexpr Color kSlowInk = Color::fromArgb(0xFFC6C9B5);
constexpr Color kStatsGround = Color::fromArgb(0xB3101312);
constexpr Color kNoteGround = Color::fromArgb(0xCC141716);
constexpr double kBarsGap = 8;
constexpr double kNoteHeight = 34;
constexpr double kNoteIcon = 16;
// Pointer travel in pixels, in any direction, that turns a press on the note into a swipe.
constexpr double kSwipeAway = 40;

SignalBars::Options barsFor(const viewer::PingLook& look, models::ConnectionQuality grade) {
  return {.level = look.bars, .color = grade.onDeviceColor(), .dimColor = kDimBar.withAlphaScaled(0.15)};
}

theme::TextStyle pingStyle(Color color) { return theme::AppText::meta().withSize(12).withColor(color); }
theme::TextStyle slowStyle() { return theme::AppText::meta().withSize(11).withColor(kSlowInk); }
theme::TextStyle noteStyle() {
  return theme::AppText::meta().withSize(12).withColor(Color::fromArgb(0xFFFFFFFF).withAlphaScaled(0.9));
}

}  // namespace

// ---- PingLine

PingLine::PingLine()
    : PaintedBox([this](int& w, int& h) { measure(w, h); },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) { paint(canvas, w, h); }) {
  set_name("viewer-ping-line");
}

void PingLine::set(int ms, models::ConnectionQuality grade, const std::optional<std::string>& path, bool slow) {
  viewer::PingLook look = viewer::pingLook(ms, grade, path, slow);
  if (look.text == look_.text && look.label == look_.label && look.bars == look_.bars && grade == grade_) return;
  // Compared before look_ is overwritten below. The size is taken to depend on the text and the
  // slow line; a change of bars or grade alone gets a redraw without a new layout.
  const bool resized = look.text != look_.text || look.slow != look_.slow;
  look_ = std::move(look);
  grade_ = grade;
  if (auto accessible = get_accessible()) {
    accessible->set_name(look_.label);
    accessible->set_role(Atk::ROLE_LABEL);
  }
  if (resized) queue_resize();
  queue_draw();
}

// The width is bars, gap and text side by side, or the slow line if that is wider. With bars 18
// wide and text 40, the first row needs 18 + 8 + 40 = 66, and a slow line of 110 makes the box 110
// wide. paint() repeats this arithmetic, so the two must change together.
void PingLine::measure(int& width, int& height) {
  int barsW = 0, barsH = 0;
  SignalBars::measure(barsFor(look_, grade_), barsW, barsH);
  auto text = lineLayout(*this, look_.text, pingStyle(grade_.onDeviceColor()));
  width = barsW + static_cast<int>(kBarsGap) + layoutWidth(text);
  height = std::max(barsH, layoutHeight(text));
  if (look_.slow) {
    auto slow = lineLayout(*this, std::string(viewer::kSlowText), slowStyle());
    width = std::max(width, layoutWidth(slow));
    height += layoutHeight(slow);
  }
}

void PingLine::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double) {
  cairo_t* cr = canvas->cobj();
  const auto bars = barsFor(look_, grade_);
  int barsW = 0, barsH = 0;
  SignalBars::measure(bars, barsW, barsH);
  auto text = lineLayout(*this, look_.text, pingStyle(look_.relayTcp ? kRelayTcp : grade_.onDeviceColor()));
  const double lineHeight = std::max(barsH, layoutHeight(text));
  const double textWidth = layoutWidth(text);
  // Right-aligned in its box, as the tray's title row ends with it.
  const double left = width - (barsW + kBarsGap + textWidth);
  // The y passed here is the bottom edge of a box centred in the row: a row 16 high with bars 12
  // high gives 14, so the bars' box spans 2 to 14.
  SignalBars::paint(cr, bars, left, (lineHeight + barsH) / 2);
  showLayout(cr, text, left + barsW + kBarsGap, (lineHeight - layoutHeight(text)) / 2);
  if (look_.slow) {
    auto slow = lineLayout(*this, std::string(viewer::kSlowText), slowStyle());
    showLayout(cr, slow, width - layoutWidth(slow), lineHeight);
  }
}

// ---- StatsOverlay

StatsOverlay::StatsOverlay() {
  set_name("viewer-stats");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  set_app_paintable(true);
  text_.set_line_wrap(true);
  text_.set_line_wrap_mode(Pango::WRAP_WORD);
  text_.set_xalign(0);
  text_.set_margin_start(8);
  text_.set_margin_end(8);
  text_.set_margin_top(6);
  text_.set_margin_bottom(6);
  add(text_);
  // Connected to run before the default draw handler, so the ground lies under the label;
  // returning false lets that handler go on and draw the label.
  signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& canvas) {
        canvas->set_source_rgba(kStatsGround.red, kStatsGround.green, kStatsGround.blue, kStatsGround.alpha);
        cairo_t* cr = canvas->cobj();
        roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), 6);
        cairo_fill(cr);
        return false;
      },
      false);
  text_.show();
}

// The style is applied on each call, since the grade can change while the lines stay the same. The
// label's text is replaced only when it differs, which spares a new layout.
void StatsOverlay::set(const std::vector<std::string>& lines, models::ConnectionQuality grade) {
  std::string drawn;
  for (const std::string& line : lines) drawn += (drawn.empty() ? "" : "\n") + viewer::statsLineForWrap(line);
  applyTextStyle(text_, theme::AppText::monoFace(10, 14).withColor(grade.onDeviceColor()));
  if (text_.get_text() != drawn) text_.set_text(drawn);
}

// ---- SlowLinkNote

SlowLinkNote::SlowLinkNote(std::function<void()> onSwiped)
    : onSwiped_(std::move(onSwiped)),
      chip_(
          [this](int& w, int& h) {
            auto text = lineLayout(chip_, std::string(viewer::kSlowText), noteStyle());
            // 14 before the icon, 16 for the icon, 8 up to the text and 16 after it: a text 130
            // wide gives 184.
            w = static_cast<int>(14 + kNoteIcon + 8 + layoutWidth(text) + 16);
            h = static_cast<int>(kNoteHeight);
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
            cairo_t* cr = canvas->cobj();
            // fade_ is created in the constructor's body, after chip_, so a painter that runs
            // without it counts as fully transparent.
            const double opacity = fade_ ? fade_->value() : 0;
            if (opacity <= 0) return;
            // The pieces go into one group that is blended once at the fade's value; fading each
            // alone would let the ground show through the icon and text.
            cairo_push_group(cr);
            setSourceColor(cr, kNoteGround);
            roundedRectangle(cr, 0, 0, w, h, h / 2);
            cairo_fill(cr);
            paintIconAt(canvas, icons::signal, kRelayTcp.withAlphaScaled(0.9), 14, (h - kNoteIcon) / 2, kNoteIcon);
            auto text = lineLayout(chip_, std::string(viewer::kSlowText), noteStyle());
            showLayout(cr, text, 14 + kNoteIcon + 8, (h - layoutHeight(text)) / 2);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacity);
          }) {
  set_name("viewer-slow-note");
  set_visible_window(false);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_START);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  add(chip_);
  chip_.show();
  fade_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(200)});
  // The note hides itself once a fade-out reaches 0. The test of on_ keeps a fade-in, which also
  // starts at 0, from hiding it.
  fadeWatch_ = fade_->onValue([this] {
    chip_.queue_draw();
    if (fade_->value() <= 0 && !on_) hide();
  });
  if (auto accessible = get_accessible()) accessible->set_name(std::string(viewer::kSlowText));
  // A show_all() on a parent must not reveal the note; set() decides when it is shown.
  set_no_show_all(true);
}

SlowLinkNote::~SlowLinkNote() = default;

double SlowLinkNote::opacityNow() const { return fade_ ? fade_->value() : 0; }

// The same state with the same identity does nothing. set(true, 1) followed by set(false, 1) fades
// out, while set(true, 1) followed by set(false, 2) removes the note at once. A new note that
// turns on from off starts its fade at 0.
void SlowLinkNote::set(bool on, int identity) {
  const bool newNote = identity != identity_;
  identity_ = identity;
  if (on == on_ && !newNote) return;
  const bool wasOn = on_;
  on_ = on;
  if (on) {
    show();
    fade_->forward(newNote && !wasOn ? std::optional<double>(0.0) : std::nullopt);
  } else if (newNote && wasOn) {
    // Swiped away: gone at once.
    fade_->setValue(0);
    hide();
  } else {
    fade_->reverse();
  }
}

bool SlowLinkNote::on_button_press_event(GdkEventButton* event) {
  if (!on_) return false;
  pressX_ = event->x_root;
  pressY_ = event->y_root;
  return true;
}

// Movement without a held press is ignored. A drag of 24 across and 32 down is 40 of travel and
// counts. The press is forgotten before the callback runs, so one press reports at most one swipe.
bool SlowLinkNote::on_motion_notify_event(GdkEventMotion* event) {
  if (!pressX_ || !on_) return false;
  if (std::hypot(event->x_root - *pressX_, event->y_root - *pressY_) >= kSwipeAway) {
    pressX_.reset();
    pressY_.reset();
    if (onSwiped_) onSwiped_();
  }
  return true;
}

// After a swipe the press is already forgotten, so false is returned and the release travels on to
// other handlers.
bool SlowLinkNote::on_button_release_event(GdkEventButton*) {
  const bool held = pressX_.has_value();
  pressX_.reset();
  pressY_.reset();
  return held;
}

}  // namespace zelvo::ui
