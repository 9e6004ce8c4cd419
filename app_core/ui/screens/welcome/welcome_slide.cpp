/*
 * Draws one of the three welcome slides: an animated picture above a title and a text, in a column
 * that scrolls when the window is low. A repeating loop supplies a value from 0 to 1; each new
 * value queues a redraw, and paint() turns it into the picture of this slide's index. The pictures
 * are laid out on a fixed 320 by 250 area that paint() scales and centres. setActive() starts and
 * stops the loop, so slides out of view do not animate.
 */
#include "ui/screens/welcome/welcome_slide.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/artwork/device_artwork.h"
#include "core/state/app_state.h"
#include "core/state/catalogue_store.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/fmt.h"
#include "core/welcome/welcome_carousel.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/motion.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kDrawingWidth = 320;
constexpr double kDrawingHeight = 250;
// One loop of each slide in milliseconds, by index. The beat on the second slide and the lighting
// of days on the third are reckoned from these lengths.
constexpr double kPeriodsMs[3] = {6000, 7000, 8000};

// One full swing as t goes from 0 to 1: 0, up to 1 at 0.25, down to -1 at 0.75 and back to 0, so a
// repeating loop has no jump.
double wave(double t) { return std::sin(2 * std::numbers::pi * t); }

// Adds a rounded base and three circles to the path, shifted sideways by d. The centres follow w
// and h but the radii are fixed, so the shape holds together near the 300 by 250 it is painted at
// here. Each circle opens its own sub-path, or a line would join it to the shape before.
void cloudPath(cairo_t* cr, double w, double h, double d) {
  const double x0 = 0.18 * w + d, x1 = 0.82 * w + d, y0 = 0.66 * h, y1 = 0.86 * h;
  roundedRectangle(cr, x0, y0, x1 - x0, y1 - y0, 0.1 * h);
  const double circles[3][3] = {{0.32 * w + d, 0.66 * h, 40}, {0.5 * w + d, 0.56 * h, 58}, {0.68 * w + d, 0.67 * h, 42}};
  for (const auto& c : circles) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, c[0], c[1], c[2], 0, 2 * std::numbers::pi);
  }
}

}  // namespace

// The cloud drifts up to 8 to either side as progress runs its loop. It is painted in two passes,
// a fading fill and then an outline. The outline is made in a group of its own, so that clearing
// its inside does not erase the fill.
void paintWelcomeCloud(cairo_t* cr, double width, double height, double progress, theme::Color color) {
  const double d = 8 * wave(progress);
  cairo_save(cr);
  cloudPath(cr, width, height, d);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The gradient spans the shape itself, not the whole area: at a height of 250 it runs from about
  // 82, the top of the middle circle, to 215, the bottom of the base.
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, y1, 0, y2);
  cairo_pattern_add_color_stop_rgba(fill, 0, color.red, color.green, color.blue, color.alpha);
  cairo_pattern_add_color_stop_rgba(fill, 1, color.red, color.green, color.blue, color.alpha / 4);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  // The outline of the union alone: every shape stroked twice as wide, then the inside cleared.
  cairo_push_group(cr);
  cloudPath(cr, width, height, d);
  cairo_set_line_width(cr, 2);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, std::min(1.0, color.alpha * 1.8));
  cairo_stroke(cr);
  cloudPath(cr, width, height, d);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr);
  // Ending the group also brings back the drawing state from before it, so the paint that follows
  // blends normally instead of clearing.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The index must be 0 to 2: it picks the text, the loop length and the picture without a check.
// The drawing asks for no width of its own and takes its height from drawingHeight_, which
// on_size_allocate() sets.
WelcomeSlide::WelcomeSlide(int index)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      index_(index),
      drawing_([this](int& width, int& height) { width = 0, height = drawingHeight_; },
               [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                 paint(canvas, width, height);
               }),
      phone_(drawing_, [this] { drawing_.queue_draw(); }) {
  const auto& slide = welcome::kSlides[static_cast<std::size_t>(index)];
  title_.set_text(std::string(slide.title));
  applyTextStyle(title_, AppText::title().withSize(26).withLineHeight(32));
  body_.set_text(std::string(slide.body));
  applyTextStyle(body_, AppText::bodySm().withLineHeight(AppText::bodySm().size * 1.45).withColor(AppColors::textSecondary()));
  for (Gtk::Label* label : {&title_, &body_}) {
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    label->set_max_width_chars(34);
    label->set_halign(Gtk::ALIGN_CENTER);
  }
  title_.set_margin_top(26);
  body_.set_margin_top(10);
  body_.set_margin_bottom(12);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_margin_start(24);
  column_.set_margin_end(24);
  column_.pack_start(drawing_, Gtk::PACK_SHRINK);
  column_.pack_start(title_, Gtk::PACK_SHRINK);
  column_.pack_start(body_, Gtk::PACK_SHRINK);
  // In a low window the column scrolls instead of holding the window at its own height.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.add(column_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  // Only the first two slides paint the phone. The sizes here are repeated as numbers in
  // paintFloatingPhone() and paintNeverSleeps(), and both places must change together.
  if (index_ < 2) {
    artwork::DeviceArtwork look;
    look.width = index_ == 0 ? 104 : 96;
    look.height = index_ == 0 ? 194 : 180;
    look.detail = artwork::ArtworkDetail::clockAndDots;
    look.clock = index_ == 0 ? "21:42" : welcome::nightClock(0);
    look.tier = index_ == 0 ? artwork::ArtworkTier::polished : artwork::ArtworkTier::lifted;
    phone_.setArtwork(look);
  }
  loop_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(static_cast<int>(kPeriodsMs[index_]))});
  ticking_ = loop_->onValue([this] {
    if (index_ == 1) {
      // The phone's clock runs from 4:00 to 4:59 over one loop.
      const std::string clock = welcome::nightClock(loop_->value());
      // The artwork is set again only when the clock's text differs, not at each value of the
      // loop.
      if (clock != phone_.artwork().clock) {
        auto look = phone_.artwork();
        look.clock = clock;
        phone_.setArtwork(look);
      }
    }
    drawing_.queue_draw();
  });
}

// The callback touches the phone and the drawing, so it is disconnected before the loop it listens
// to and before those members go.
WelcomeSlide::~WelcomeSlide() {
  ticking_ = {};
  loop_.reset();
}

double WelcomeSlide::loopValue() const { return loop_->value(); }

// Reduced motion is looked at only when the slide becomes active or inactive; a change of that
// setting while it shows takes effect at the next switch.
void WelcomeSlide::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active && !reducedMotion()) {
    loop_->repeat();
  } else {
    loop_->stop();
  }
}

// A slide 400 high gives the drawing 200, one 600 high gives 250 and one 200 high gives 140. A
// resize is queued only when that height changes, or every layout would ask for another.
void WelcomeSlide::on_size_allocate(Gtk::Allocation& allocation) {
  // The drawing takes half the height, between 140 and 250.
  // Measured again within this allocation, so the drawing takes its share at once.
  const int height = std::clamp(allocation.get_height() / 2, 140, 250);
  if (height != drawingHeight_) {
    drawingHeight_ = height;
    drawing_.queue_resize();
  }
  Gtk::Box::on_size_allocate(allocation);
}

void WelcomeSlide::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  // Shrinks to fit but does not enlarge. In a space 300 by 140 the height decides: 140 / 250 =
  // 0.56, so the picture is 179.2 wide and starts 60.4 from the left.
  const double scale = std::min({1.0, width / kDrawingWidth, height / kDrawingHeight});
  cairo_save(cr);
  cairo_translate(cr, (width - kDrawingWidth * scale) / 2, (height - kDrawingHeight * scale) / 2);
  cairo_scale(cr, scale, scale);
  const double t = loop_->value();
  switch (index_) {
    case 0:
      paintFloatingPhone(cr, t);
      break;
    case 1:
      paintNeverSleeps(cr, t);
      break;
    default:
      paintPayForDays(cr, t);
      break;
  }
  cairo_restore(cr);
}

void WelcomeSlide::paintFloatingPhone(cairo_t* cr, double t) {
  const double s = wave(t);
  cairo_save(cr);
  cairo_translate(cr, (kDrawingWidth - 300) / 2, 0);
  paintWelcomeCloud(cr, 300, 250, t, AppColors::accent().withAlpha(0.10));
  cairo_restore(cr);
  // The shadow on the ground, shrinking as the phone rises.
  const double shadowY = kDrawingHeight - 22 - 7;
  cairo_save(cr);
  cairo_translate(cr, kDrawingWidth / 2, shadowY);
  // A unit circle stretched to an ellipse 7 high each way and 39.6 to 50.4 wide each way,
  // narrowest when the phone is highest. The path survives the restore that follows, so the fill
  // comes after it.
  cairo_scale(cr, 45 * (1 - 0.12 * s), 7);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
  setSourceColor(cr, AppColors::textPrimary().withAlpha(0.08));
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, (kDrawingWidth - 104) / 2, shadowY - 194 - (10 + 9 * s));
  // The phone's top moves between 8 and 26: 221 - 194 - (10 + 9 * s), with s from 1 to -1. Its
  // lower edge stays 1 to 19 above the middle of the shadow.
  phone_.paint(cr);
  cairo_restore(cr);
}

// Expects progress from 0 to 1, because the meter's fill is not clamped to its track. At 1 the
// icon and the meter turn to the online colour and a check mark appears.
void WelcomeSlide::paintActivityRow(cairo_t* cr, double x, double y, double width, const IconSpec& icon,
                                    const char* label, double progress) {
  const bool done = progress >= 1;
  constexpr double height = 38;
  setSourceColor(cr, AppColors::surface1());
  roundedRectangle(cr, x, y, width, height, 14);
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The wrapper takes a reference of its own and drops it at the end, leaving the caller's context
  // alive.
  auto canvas = Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cr, false));
  paintIconAt(canvas, icon, done ? AppColors::online() : AppColors::textMuted(), x + 10, y + 8, 12);
  auto text = lineLayout(drawing_, label, AppText::bodyFace(500, 11, 13).withColor(AppColors::textMuted()),
                         static_cast<int>(width - 44));
  showLayout(cr, text, x + 27, y + 7);
  if (done) paintIconAt(canvas, icons::checkMark, AppColors::online(), x + width - 21, y + 8, 11);
  // The meter under the label.
  const double barX = x + 10, barY = y + height - 11, barWidth = width - 20;
  setSourceColor(cr, AppColors::track());
  roundedRectangle(cr, barX, barY, barWidth, 4, 2);
  cairo_fill(cr);
  // In a row 150 wide the track is 130 long, so half done fills 65. At zero the fill is skipped
  // and the bare track shows.
  if (progress > 0) {
    setSourceColor(cr, done ? AppColors::online() : AppColors::accent());
    roundedRectangle(cr, barX, barY, barWidth * progress, 4, 2);
    cairo_fill(cr);
  }
}

// The phone and the column beside it are centred as one block: 96 + 18 + 150 = 264 of 320 leaves
// 28 on each side, so the rows start at 142.
void WelcomeSlide::paintNeverSleeps(cairo_t* cr, double t) {
  constexpr double phoneWidth = 96, phoneHeight = 180, gap = 18, columnWidth = 150;
  const double left = (kDrawingWidth - (phoneWidth + gap + columnWidth)) / 2;
  const double top = (kDrawingHeight - phoneHeight) / 2;
  cairo_save(cr);
  cairo_translate(cr, left, top);
  phone_.paint(cr);
  cairo_restore(cr);

  const double x = left + phoneWidth + gap;
  double y = top + 4;
  paintActivityRow(cr, x, y, columnWidth, icons::download, "Download", welcome::activityProgress(t, 0.05, 0.4));
  // 38 is the row height set inside paintActivityRow(); the two must agree or the rows drift
  // apart. The rows start at 39, 87 and 135.
  y += 38 + 10;
  paintActivityRow(cr, x, y, columnWidth, icons::sparkles, "Daily reward", welcome::activityProgress(t, 0.3, 0.4));
  y += 38 + 10;
  paintActivityRow(cr, x, y, columnWidth, icons::lock, "Signed in", welcome::activityProgress(t, 0.55, 0.35));
  y += 38 + 14;
  // A dot that beats every 1.4 s while the slide shows (five beats a loop of 7 s).
  const double beat = active_ ? 0.5 + 0.5 * wave(5 * t) : 0;
  setSourceColor(cr, AppColors::online().withAlpha(0.25 * beat));
  cairo_arc(cr, x + 3.5, y + 7, 3.5 + 3 * beat, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  setSourceColor(cr, AppColors::online());
  cairo_arc(cr, x + 3.5, y + 7, 3.5, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  auto text = lineLayout(drawing_, "Online, all night",
                         AppText::bodyFace(600, 11.5, 14).withColor(AppColors::online()),
                         static_cast<int>(columnWidth - 14));
  showLayout(cr, text, x + 13, y);
}

// Paints a card with a count of days, a grid of 28 cells and, when a charge can be worked out, a
// row with its price.
void WelcomeSlide::paintPayForDays(cairo_t* cr, double t) {
  const int days = welcome::dayCount(t);
  std::optional<std::int64_t> charged;
  // Looked up at each paint, so the price can appear on a later frame once the catalogue gives
  // one. Without a state, charged stays empty.
  if (AppState* state = AppScope::read(*this)) {
    const auto& catalogue = state->catalogue();
    charged = welcome::chargedForCents(catalogue.plans(), catalogue.catalogLoaded(), days);
  }
  constexpr double cardWidth = 250, padding = 16, gap = 6;
  // Seven cells and six gaps fill the inside of the card: (250 - 32 - 36) / 7 = 26, which makes
  // the four rows 122 high.
  const double cell = (cardWidth - 2 * padding - 6 * gap) / 7;
  const double gridHeight = 4 * cell + 3 * gap;
  // 182 high without the price and 210 with it. As the card is centred, its top moves from 34 to
  // 20 when the row is added.
  const double cardHeight = padding + 16 + 12 + gridHeight + (charged ? 12 + 16 : 0) + padding;
  const double x = (kDrawingWidth - cardWidth) / 2;
  const double y = (kDrawingHeight - cardHeight) / 2;
  setSourceColor(cr, AppColors::surface1());
  roundedRectangle(cr, x, y, cardWidth, cardHeight, 18);
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  auto canvas = Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cr, false));
  paintIconAt(canvas, icons::clock, AppColors::textMuted(), x + padding, y + padding + 1, 14);
  showLayout(cr, lineLayout(drawing_, "This month", AppText::eyebrow()), x + padding + 20, y + padding);
  auto count = lineLayout(drawing_, std::to_string(days) + (days == 1 ? " day" : " days"),
                          AppText::metaXs().withColor(AppColors::textPrimary()));
  showLayout(cr, count, x + cardWidth - padding - layoutWidth(count), y + padding);

  // Each day lights up over 200 ms of the loop once the count reaches it.
  const double loopMs = kPeriodsMs[2];
  const double gridTop = y + padding + 16 + 12;
  for (int i = 0; i < 28; ++i) {
    // Spreads twelve starting points over the first 66% of the loop, from 0.0275 for the first
    // cell to 0.6325 for the last. 200 of 8000 ms is 0.025 of the loop, so the sixth cell starts
    // at 0.3025 and is fully lit at 0.3275. Cells from the thirteenth on stay unlit.
    const double litAt = (i + 0.5) / 12.0 * 0.66;
    const double lit = i < 12 ? std::clamp((t - litAt) * loopMs / 200.0, 0.0, 1.0) : 0.0;
    // A cell needs both its moment in the loop and a count that has passed it, so the grid does
    // not run ahead of the number shown above.
    setSourceColor(cr, mixColor(AppColors::surface3(), AppColors::accent(), i < days ? std::max(lit, 0.0) : 0.0));
    // Seven cells to a row, 32 apart: cell 11 lands in the fifth column of the second row, at 35 +
    // 16 + 4 * 32 = 179 across.
    roundedRectangle(cr, x + padding + (i % 7) * (cell + gap), gridTop + (i / 7) * (cell + gap), cell, cell, 5);
    cairo_fill(cr);
  }
  if (charged) {
    const double rowY = gridTop + gridHeight + 12;
    showLayout(cr, lineLayout(drawing_, "Charged for", AppText::metaXs()), x + padding, rowY);
    auto price = lineLayout(drawing_, Fmt::priceCents(*charged), AppText::metaXs().withColor(AppColors::textPrimary()));
    showLayout(cr, price, x + cardWidth - padding - layoutWidth(price), rowY);
  }
}

}  // namespace zelvo::ui
