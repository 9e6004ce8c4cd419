// How long a share lasts: the lengths sheet, and the day and time sheets of a custom end.
#include "ui/screens/sharing/share_lengths.h"

#include <functional>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/fmt.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/sharing/sharing_text.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/bounded_calendar.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using devices::ShareDuration;
using theme::AppColors;
using theme::AppText;

namespace {

// Asks how long a share lasts through up to three modal sheets in a row. The first offers fixed
// lengths and a custom row; the custom row leads to a day sheet and then a time sheet, whose
// answers are joined into one instant. Each sheet hands its value to the awaiting coroutine
// through popModal, and closing without a value ends the whole question with none. The coroutines
// watch the calling widget across the waits, since it may go away while a sheet is open.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// "3:05 PM" for a time of day, in the app's clock format.
std::string clockReading(const ShareEndTime& time) {
  // UTC is used both to build the instant and to print it, so the hour and minute come back
  // unshifted: 15:05 stays 15:05 whatever the local zone or its clock changes.
  const TimeZone utc = TimeZone::utc();
  return Fmt::clock(utc.instant({.hour = time.hour, .minute = time.minute}), utc);
}

// "Cancel" closing with nothing, and "OK".
void addAnswerButtons(Gtk::Box& into, Gtk::Box& row, std::unique_ptr<Gtk::Widget>& cancel,
                      std::unique_ptr<Gtk::Widget>& ok, std::function<void()> confirm) {
  Gtk::Widget* self = &into;
  // The buttons are handed back through `cancel` and `ok` because the caller's members own them;
  // packing them into the row only places them. "Cancel" pops without a value, which the awaiting
  // coroutine sees as an empty optional.
  cancel = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "Cancel", .onPressed = [self] { popModal(*self); }, .expand = true});
  ok = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = "OK", .onPressed = std::move(confirm), .height = 48, .expand = true});
  row.pack_start(*cancel, true, true);
  row.pack_start(*ok, true, true);
  into.pack_start(row, false, false);
}

}  // namespace

// ---- The lengths

ShareDurationSheet::ShareDurationSheet(std::vector<ShareDuration> lengths, const std::string& note)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), lengths_(std::move(lengths)) {
  setShareTitle(title_, "How long?");
  pack_start(title_, false, false);
  setShareText(note_, note, AppColors::textSecondary());
  pack_start(note_, false, false);

  SettingsGroup::Options group;
  for (std::size_t i = 0; i < lengths_.size(); ++i) {
    // The row captures its index, not the length, and choose() looks it up in `lengths_`, so that
    // list must keep its order while the rows exist.
    rows_.push_back(std::make_unique<SettingsRow>(
        SettingsRow::Options{.title = lengths_[i].label, .onTap = [this, i] { choose(i); }, .chevron = true}));
  }
  rows_.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Pick a date and time", .icon = &icons::clock, .onTap = [this] { pickCustom(); }, .chevron = true}));
  // The group gets plain pointers while `rows_` keeps ownership. `group_` is declared after
  // `rows_` in the class, so it is destroyed before the rows it points to.
  for (const auto& row : rows_) group.children.push_back(row.get());
  group_ = std::make_unique<SettingsGroup>(std::move(group));
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  // The list takes its natural height up to 460 and scrolls vertically beyond that, which keeps
  // the title and note in view.
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(460);
  scroller_.set_margin_top(8);
  scroller_.add(*group_);
  pack_start(scroller_, true, true);
  show_all();
}

ShareDurationSheet::~ShareDurationSheet() = default;

// An index past the end throws from at() instead of reading outside the list.
void ShareDurationSheet::choose(std::size_t index) { popModal(*this, ShareLengthChoice{lengths_.at(index)}); }

// Pops a choice with no length inside, which differs from a dismissed sheet, where there is no
// choice at all. pickShareDuration() relies on that difference to go on to the custom end.
void ShareDurationSheet::pickCustom() { popModal(*this, ShareLengthChoice{}); }

Task<std::optional<ShareDuration>> pickShareDuration(Gtk::Widget& context, bool hours, std::string note) {
  const WidgetWatch watch(&context);
  std::vector<ShareDuration> lengths = hours ? ShareDuration::presets() : ShareDuration::dayOptions();
  // The builder moves `lengths` into the sheet, so it can give a filled sheet only once.
  auto closed = showAppSheet<ShareLengthChoice>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<ShareDurationSheet>(std::move(lengths), note));
  });
  const std::optional<ShareLengthChoice> choice = co_await std::move(closed);
  if (!choice) co_return std::nullopt;
  if (choice->length) co_return choice->length;
  Gtk::Widget* still = watch.shown();
  if (!still) co_return std::nullopt;
  // Any cancel in the day or time sheet gives none here and ends the question; the lengths sheet
  // is not shown again.
  const std::optional<Instant> end = co_await pickShareEnd(*still);
  if (!end || !watch.get()) co_return std::nullopt;
  // The clock is read again because time has passed while the sheets were open, so the length is
  // worked out from the present moment.
  co_return ShareDuration::until(*end, clockOf(*watch.get()).now());
}

// ---- A custom end

ShareEndDaySheet::ShareEndDaySheet(DateBounds days, CivilTime first) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  setShareTitle(title_, "Shared until");
  pack_start(title_, false, false);
  calendar_ = std::make_unique<BoundedCalendar>(BoundedCalendar::Options{.bounds = days, .start = first});
  // Straight on the days: a share mostly ends within weeks.
  calendar_->showDay(days.clamp(first));
  pack_start(*calendar_, true, true);
  addAnswerButtons(*this, buttons_, cancel_, ok_, [this] { confirm(); });
  show_all();
}

ShareEndDaySheet::~ShareEndDaySheet() = default;

void ShareEndDaySheet::confirm() { popModal(*this, calendar_->chosen()); }

ShareEndTimeSheet::ShareEndTimeSheet(std::string day, ShareEndTime start)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), time_(start) {
  setShareTitle(title_, "Shared until");
  pack_start(title_, false, false);
  setShareText(day_, day, AppColors::textSecondary());
  pack_start(day_, false, false);
  // Tabular digits share one width, so the face does not shift sideways as the values are stepped.
  const auto digits = AppText::bodyFace(600, 34, 40, {.color = AppColors::textPrimary(), .tabular = true});
  for (Gtk::Label* label : {&hour_, &colon_, &minute_}) applyTextStyle(*label, digits);
  colon_.set_text(":");
  face_.set_halign(Gtk::ALIGN_CENTER);
  face_.pack_start(stepper(hour_, [this](int by) { stepHour(by); }), false, false);
  face_.pack_start(colon_, false, false);
  face_.pack_start(stepper(minute_, [this](int by) { stepMinute(by); }), false, false);
  pack_start(face_, false, false);
  applyTextStyle(reading_, AppText::bodyFace(400, 13, 18).withColor(AppColors::textSecondary()));
  pack_start(reading_, false, false);
  addAnswerButtons(*this, buttons_, cancel_, ok_, [this] { confirm(); });
  refresh();
  show_all();
}

ShareEndTimeSheet::~ShareEndTimeSheet() = default;

// Builds a column with "+" above the value and "−" below it. The value label stays a member of the
// sheet, while the buttons and the column are kept alive in `parts_`. Moving the column's pointer
// into that vector leaves the widget where it is, so the returned reference stays valid.
Gtk::Widget& ShareEndTimeSheet::stepper(Gtk::Label& value, std::function<void(int)> step) {
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  auto later = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "+", .onPressed = [step] { step(1); }, .height = 36});
  auto earlier = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "−", .onPressed = [step] { step(-1); }, .height = 36});
  column->pack_start(*later, false, false);
  column->pack_start(value, false, false);
  column->pack_start(*earlier, false, false);
  parts_.push_back(std::move(later));
  parts_.push_back(std::move(earlier));
  Gtk::Widget& made = *column;
  parts_.push_back(std::move(column));
  return made;
}

void ShareEndTimeSheet::stepHour(int by) {
  // The added 24 handles C++ remainders that keep the sign: from 0 a step of -1 gives -1, then 23,
  // while from 23 a step of 1 gives 24, then 0. The picked day does not change on wrapping.
  time_.hour = ((time_.hour + by) % 24 + 24) % 24;
  refresh();
}

void ShareEndTimeSheet::stepMinute(int by) {
  // Wraps within the hour without carrying: 59 plus 1 gives 0 and the hour stays as it was.
  time_.minute = ((time_.minute + by) % 60 + 60) % 60;
  refresh();
}

// Must follow every change of `time_`, as the labels hold only copies of it. The digits are in
// 24-hour form, and the line beneath repeats the time in the app's clock format.
void ShareEndTimeSheet::refresh() {
  hour_.set_text(twoDigits(time_.hour));
  minute_.set_text(twoDigits(time_.minute));
  reading_.set_text(clockReading(time_));
}

void ShareEndTimeSheet::confirm() { popModal(*this, time_); }

Task<std::optional<Instant>> pickShareEnd(Gtk::Widget& context) {
  // The time and zone are read once, before the first sheet, and serve both the range of days
  // offered and the final end, so the two are worked out on the same basis.
  const Instant now = clockOf(context).now();
  const TimeZone zone = TimeZone::local();
  const devices::ShareEndQuestion question = devices::shareEndQuestion(now, zone);
  const WidgetWatch watch(&context);
  auto dayAsked = showAppSheet<CivilTime>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<ShareEndDaySheet>(question.days, question.firstDay));
  });
  const std::optional<CivilTime> day = co_await std::move(dayAsked);
  Gtk::Widget* still = watch.shown();
  if (!day || !still) co_return std::nullopt;
  // Only the date is filled in, as this instant serves just for the text shown above the time
  // steppers.
  const std::string dayText =
      Fmt::dateLong(zone.instant({.year = day->year, .month = day->month, .day = day->day}), zone);
  auto timeAsked = showAppSheet<ShareEndTime>(*still, [&] {
    return std::make_unique<AppSheet>(
        std::make_unique<ShareEndTimeSheet>(dayText, ShareEndTime{question.hour, question.minute}));
  });
  const std::optional<ShareEndTime> time = co_await std::move(timeAsked);
  // Looked up again because the second sheet was another wait, and the pointer from before it may
  // no longer be valid.
  still = watch.shown();
  if (!time || !still) co_return std::nullopt;
  // Joins day and time in the local zone. `raised` tells that the pick was too early and was
  // moved, so the toast explains why the end differs from what the user chose.
  const devices::PickedShareEnd picked = devices::pickedShareEnd(*day, time->hour, time->minute, now, zone);
  if (picked.raised) Toast::show(*still, "A share lasts at least an hour", {.icon = &icons::clock});
  co_return picked.end;
}

}  // namespace zelvo::ui
