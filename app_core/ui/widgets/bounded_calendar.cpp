/*
 * Shows a date picker as one grid that is rebuilt for whichever level is on view: years, months or
 * days. The chosen day, the year and month on show and the view together decide what rebuild()
 * makes, so the pick methods set them first and rebuild afterwards. Taps on cells come back
 * through those same methods, which check the bounds again before they act. Cells replaced by a
 * rebuild are destroyed later from the main loop, and the year list keeps a pending scroll
 * position until its layout can reach it.
 */
#include "ui/widgets/bounded_calendar.h"

#include <gtkmm/adjustment.h>

#include <array>
#include <utility>

#include "core/models/date_of_birth.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/main_context.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kYearColumns = 4;
constexpr int kMonthColumns = 3;
// Height asked for the scrolling area. Year rows take 40 plus a gap of 4, so six of them fit: 6 x
// 44 = 264.
constexpr int kGridHeight = 264;
constexpr int kYearHeight = 40;
constexpr int kSpacing = 4;
constexpr std::array<const char*, 12> kShortMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

// 0 for Monday … 6 for Sunday (Zeller's rule on the proleptic Gregorian calendar).
int weekdayOf(int year, int month, int day) {
  // The rule counts January and February as months 13 and 14 of the year before, which puts the
  // leap day at the end of the counted year.
  if (month < 3) {
    month += 12;
    year -= 1;
  }
  const int k = year % 100;
  const int j = year / 100;
  // Adding 5 * j equals subtracting 2 * j modulo 7 and keeps the sum from going negative, where %
  // would give a negative result. For 1 March 1990 the sum is 1 + 10 + 90 + 22 + 4 + 95 = 222, so
  // h is 5 and the result 3, a Thursday.
  const int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 Saturday
  return (h + 5) % 7;
}

std::string monthTitle(int year, int month) {
  // The label of the first of the month without its day: "March 1990".
  const std::string label = DateOfBirth::label(CivilTime{year, month, 1});
  // If the label had no space, find() would give npos, and npos + 1 wraps to 0, so the whole label
  // would be returned.
  return label.substr(label.find(' ') + 1);
}

PressScale::Options cellSurface(std::string label, bool enabled, bool chosen, std::function<void()> onTap) {
  PressScale::Options surface;
  surface.onTap = std::move(onTap);
  surface.enabled = enabled;
  surface.semanticLabel = std::move(label);
  surface.selected = chosen;
  surface.focusRadius = 10;
  return surface;
}

}  // namespace

// ---- CalendarCell

CalendarCell::CalendarCell(std::string text, std::string semanticLabel, bool enabled, bool chosen,
                           std::function<void()> onTap, int width, int height)
    : PressScale(cellSurface(std::move(semanticLabel), enabled, chosen, std::move(onTap))),
      text_(std::move(text)),
      enabled_(enabled),
      chosen_(chosen),
      face_(
          [width, height](int& w, int& h) {
            // The face asks for the fixed size given to the cell. The drawing callback below holds
            // this, so a cell has to stay at one address; the calendar keeps its cells behind
            // unique_ptr.
            w = width;
            h = height;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  add(face_);
  face_.show();
}

// Members are destroyed before the base class, so face_ is taken out of its container while both
// still exist.
CalendarCell::~CalendarCell() { remove(); }

void CalendarCell::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  // Being chosen wins over hovering, and a disabled cell shows no hover. The face is 2 units in
  // from the edges with a radius of half its height: a year cell 40 high gets a face of 36 with
  // fully rounded ends.
  if (chosen_ || (enabled_ && hovered())) {
    setSourceColor(cr, chosen_ ? AppColors::accent() : AppColors::surface2());
    roundedRectangle(cr, 2, 2, width - 4, height - 4, (height - 4) / 2);
    cairo_fill(cr);
  }
  const auto ink = chosen_ ? AppColors::onAccent() : enabled_ ? AppColors::textPrimary() : AppColors::textDisabled();
  auto layout = lineLayout(face_, text_, AppText::bodyFace(chosen_ ? 700 : 500, 13.5, 18).withColor(ink));
  showLayout(cr, layout, (width - layoutWidth(layout)) / 2, (height - layoutHeight(layout)) / 2);
}

// ---- BoundedCalendar

BoundedCalendar::BoundedCalendar(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      options_(std::move(options)),
      chosen_(options_.bounds.clamp(options_.start)),
      shownYear_(chosen_.year),
      shownMonth_(chosen_.month) {
  PressScale::Options titleSurface;
  titleSurface.onTap = [this] { showYears(); };
  titleSurface.semanticLabel = "Choose the year";
  title_ = std::make_unique<PressScale>(std::move(titleSurface));
  titleText_.set_xalign(0);
  applyTextStyle(titleText_, AppText::bodyFace(600, 14.5, 20));
  title_->add(titleText_);
  header_.pack_start(*title_, false, false);
  pack_start(header_, false, false);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.set_size_request(-1, kGridHeight);
  pack_start(scroller_, true, true);
  // Connected before the first rebuild, so that the changes made by the first layout already reach
  // the pending scroll.
  yearsWatch_ = scroller_.get_vadjustment()->signal_changed().connect([this] { keepChosenYearInView(); });
  rebuild();
  show_all();
}

BoundedCalendar::~BoundedCalendar() = default;

void BoundedCalendar::showYears() {
  view_ = View::years;
  rebuild();
}

// Moves the calendar without calling onPicked, so a caller that passes on a typed date does not
// get it back as a pick.
void BoundedCalendar::showDay(const CivilTime& day) {
  chosen_ = options_.bounds.clamp(day);
  shownYear_ = chosen_.year;
  shownMonth_ = chosen_.month;
  view_ = View::days;
  rebuild();
}

// An out-of-bounds year is ignored. The year and the view are set before choose(), because
// choose() rebuilds the grid from them.
void BoundedCalendar::pickYear(int year) {
  if (!options_.bounds.hasYear(year)) return;
  shownYear_ = year;
  view_ = View::months;
  choose(options_.bounds.moved(chosen_, year, chosen_.month));
}

void BoundedCalendar::pickMonth(int month) {
  if (!options_.bounds.hasMonth(shownYear_, month)) return;
  shownMonth_ = month;
  view_ = View::days;
  choose(options_.bounds.moved(chosen_, shownYear_, month));
}

void BoundedCalendar::choose(const CivilTime& day) {
  // A year or a month picked alone is a choice too: OK takes it without a day being tapped.
  const bool changed = compareDays(day, chosen_) != 0;
  chosen_ = day;
  rebuild();
  if (changed && options_.onPicked) options_.onPicked(day);
}

void BoundedCalendar::pickDay(int day) {
  const CivilTime picked{shownYear_, shownMonth_, day};
  // Rules out days the month does not have before asking about the bounds. A tapped day is
  // reported even when it was already the chosen one, unlike in choose().
  if (!realDay(shownYear_, shownMonth_, day) || !options_.bounds.contains(picked)) return;
  chosen_ = picked;
  rebuild();
  if (options_.onPicked) options_.onPicked(picked);
}

void BoundedCalendar::addCell(std::unique_ptr<CalendarCell> cell, int column, int row) {
  grid_->attach(*cell, column, row);
  // cells_ only points at what owned_ keeps alive, so the pointer is taken before the move and the
  // two lists must be cleared together.
  cells_.push_back(cell.get());
  owned_.push_back(std::move(cell));
}

void BoundedCalendar::rebuild() {
  // Detaches the old grid while grid_ still owns it; the first rebuild has none.
  if (grid_) scroller_.remove();
  // The old cells go from the loop: the tap that rebuilt the grid is still running inside one of them.
  postToMain([old = std::make_shared<std::vector<std::unique_ptr<CalendarCell>>>(std::move(owned_)),
              grid = std::shared_ptr<Gtk::Grid>(std::move(grid_))] {});
  owned_.clear();
  cells_.clear();
  grid_ = std::make_unique<Gtk::Grid>();
  grid_->set_row_spacing(kSpacing);
  grid_->set_column_spacing(kSpacing);
  grid_->set_halign(Gtk::ALIGN_CENTER);
  const DateBounds& bounds = options_.bounds;

  int scrollRow = 0;
  if (view_ == View::years) {
    titleText_.set_text("Choose the year");
    int index = 0;
    for (int year = bounds.first.year; year <= bounds.last.year; ++year, ++index) {
      const bool chosen = year == chosen_.year;
      // chosen_ supplies the row to scroll to. If the list began at 1920 and 1990 were chosen, the
      // index would be 70 and the row 17.
      if (chosen) scrollRow = index / kYearColumns;
      addCell(std::make_unique<CalendarCell>(std::to_string(year), std::to_string(year), true, chosen,
                                             [this, year] { pickYear(year); }, 76, kYearHeight),
              index % kYearColumns, index / kYearColumns);
    }
  } else if (view_ == View::months) {
    titleText_.set_text(std::to_string(shownYear_));
    for (int month = 1; month <= 12; ++month) {
      // The month is marked only when the year on show is also the chosen one.
      const bool chosen = shownYear_ == chosen_.year && month == chosen_.month;
      addCell(std::make_unique<CalendarCell>(kShortMonths[static_cast<std::size_t>(month - 1)],
                                             monthTitle(shownYear_, month), bounds.hasMonth(shownYear_, month),
                                             chosen, [this, month] { pickMonth(month); }, 96, 48),
              (month - 1) % kMonthColumns, (month - 1) / kMonthColumns);
    }
  } else {
    titleText_.set_text(monthTitle(shownYear_, shownMonth_));
    for (int column = 0; column < 7; ++column) {
      // The weekday heads are managed by the grid and go with it; they are not counted among
      // cells_.
      auto* head = Gtk::make_managed<Gtk::Label>(kWeekdays[static_cast<std::size_t>(column)]);
      applyTextStyle(*head, AppText::bodyFace(500, 12, 16, {.color = AppColors::textMuted()}));
      grid_->attach(*head, column, 0);
    }
    // Number of empty places before the first. In March 1990 it is 3, so day 1 goes to column 3 of
    // row 1, and day 31, in slot 33, to column 5 of row 5. Row 0 belongs to the weekday heads.
    const int offset = weekdayOf(shownYear_, shownMonth_, 1);
    for (int day = 1; day <= daysInMonth(shownYear_, shownMonth_); ++day) {
      const CivilTime date{shownYear_, shownMonth_, day};
      const int slot = offset + day - 1;
      addCell(std::make_unique<CalendarCell>(std::to_string(day), DateOfBirth::label(date), bounds.contains(date),
                                             compareDays(date, chosen_) == 0, [this, day] { pickDay(day); }, 40, 36),
              slot % 7, 1 + slot / 7);
    }
  }
  scroller_.add(*grid_);
  grid_->show_all();
  // The chosen year in view, a couple of rows from the top.
  yearsTop_.reset();
  // For row 17 the target is (17 - 2) x 44 = 660. A chosen year in the first three rows gives 0,
  // the top of the list.
  if (view_ == View::years) yearsTop_ = std::max(0, scrollRow - 2) * (kYearHeight + kSpacing);
  keepChosenYearInView();
}

// Runs after a rebuild and again whenever the adjustment's bounds change. yearsTop_ doubles as the
// sign that work is pending; without a reset, later layout changes would pull the list back from
// where the user scrolled it.
void BoundedCalendar::keepChosenYearInView() {
  if (!yearsTop_ || !grid_) return;
  const auto adjustment = scroller_.get_vadjustment();
  const double room = std::max(0.0, adjustment->get_upper() - adjustment->get_page_size());
  // Setting the value emits value_changed rather than changed, so this does not call itself again.
  adjustment->set_value(std::min(*yearsTop_, room));
  // The list grows to its full height only once laid out (and the dialog shown); until then the adjustment cannot
  // reach the row, so each change of its bounds tries again.
  int minimum = 0;
  int natural = 0;
  grid_->get_preferred_height(minimum, natural);
  // Finished once the target can be reached, or once the list has its natural height. In the
  // second case a year near the end may lie beyond the last scroll position, and waiting longer
  // would not help.
  if (room >= *yearsTop_ || adjustment->get_upper() >= natural) yearsTop_.reset();
}

}  // namespace zelvo::ui
