/*
 * Lets the user edit one phone's weekly restart time and days in a sheet, then sends the result to
 * the phone store. The controls change a draft copied from the phone at construction, and each
 * accepted change runs one refresh that derives the texts, lit days and button state from that
 * draft. The settings group is remade later from the main loop, as the switch being tapped may sit
 * inside it. Saving marks the sheet busy, awaits the store, then either closes the sheet or leaves
 * the draft open for another try. Code that resumes after a wait checks that the sheet still lives
 * before touching it.
 */
#include "ui/screens/restart_schedule/restart_schedule_sheet.h"

#include <atkmm/object.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/animation/animation_controller.h"
#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_format_scope.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/time_wheel_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Indexed by day - 1 with Monday as day 1, so day 7 reads entry 6. T and S each stand for two
// days, which is why assistive technology gets the full names below.
constexpr std::array<const char*, 7> kLetters{"M", "T", "W", "T", "F", "S", "S"};
constexpr std::array<const char*, 7> kDayNames{"Monday", "Tuesday", "Wednesday", "Thursday",
                                               "Friday", "Saturday", "Sunday"};
constexpr double kDayCircle = 38;

}  // namespace

// ---- DayToggle

DayToggle::DayToggle(int day, std::function<void(int)> onTap)
    : PressScale(PressScale::Options{.onTap = [day, onTap = std::move(onTap)] { onTap(day); },
                                     .semantics = false,  // the toggle publishes its own node
                                     .minSize = 44,
                                     .focusRadius = 22}),
      day_(day) {
  // The face asks for 44 by 44, the same as the press target, so the 38 px circle has 3 px free on
  // each side.
  face_ = std::make_unique<PaintedBox>([](int& w, int& h) { w = h = 44; },
                                       [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width,
                                              double height) { paint(canvas, width, height); });
  light_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(200)});
  lightWatch_ = light_->onValue([this] { face_->queue_draw(); });
  add(*face_);
  face_->show();
  updateAccessible();
}

// Members are destroyed before the base container, so the face is taken out while both still
// exist.
DayToggle::~DayToggle() { remove(); }

// A refresh calls this for all seven days, so an unchanged day returns early and its animation is
// not started again. The accessible state follows lit_ at once, while the colour takes 200 ms to
// arrive.
void DayToggle::setLit(bool lit) {
  if (lit == lit_) return;
  lit_ = lit;
  updateAccessible();
  light_->animateTo(lit ? 1.0 : 0.0);
}

void DayToggle::updateAccessible() {
  auto accessible = get_accessible();
  if (!accessible) return;
  accessible->set_role(Atk::ROLE_TOGGLE_BUTTON);
  accessible->set_name(kDayNames[static_cast<std::size_t>(day_ - 1)]);
}

PressAccessibleFacts DayToggle::accessibleFacts() const {
  const bool live = isActive();
  return {.enabled = live, .checked = lit_, .actionable = live};
}

// The animation value blends fill, border and letter together: 0 gives the unlit colours, 1 the
// accent ones. The radius is 19 - 0.5 = 18.5, so the 1 px stroke, centred on the path, ends
// exactly at the 38 px circle's edge.
void DayToggle::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const double t = light_->value();
  const double x = (width - kDayCircle) / 2, y = (height - kDayCircle) / 2;
  cairo_arc(cr, x + kDayCircle / 2, y + kDayCircle / 2, kDayCircle / 2 - 0.5, 0, 2 * M_PI);
  setSourceColor(cr, mixColor(AppColors::surface2(), AppColors::accent(), t));
  // Keeps the path, which the border stroke below uses again.
  cairo_fill_preserve(cr);
  setSourceColor(cr, mixColor(AppColors::border(), AppColors::accent(), t));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const auto style = AppText::bodyFace(600, 13, 16, {.color = mixColor(AppColors::textSecondary(), AppColors::onAccent(), t)});
  auto layout = lineLayout(*this, kLetters[static_cast<std::size_t>(day_ - 1)], style);
  showLayout(cr, layout, (width - layoutWidth(layout)) / 2, (height - layoutHeight(layout)) / 2);
}

// ---- DayRow

DayRow::DayRow(std::function<void(int)> onTap) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  // Equal cells keep the circles evenly spaced: a row 350 wide gives each day 50, with its toggle
  // centred in it.
  set_homogeneous(true);
  for (int day = 1; day <= 7; ++day) {
    days_.push_back(std::make_unique<DayToggle>(day, onTap));
    days_.back()->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*days_.back(), true, true);
  }
  show_all();
}

DayRow::~DayRow() = default;

// Tests membership for each day, so order and duplicates in the list don't matter, and an empty
// list unlights the whole row.
void DayRow::setLit(const std::vector<int>& days) {
  for (int day = 1; day <= 7; ++day) {
    // The loop variable hides the method of the same name, hence the explicit this.
    this->day(day).setLit(std::find(days.begin(), days.end(), day) != days.end());
  }
}

// ---- RestartScheduleSheet

namespace {

// Empty both for a phone that isn't listed and for one without a schedule; the draft starts the
// same way in either case.
std::optional<models::RestartSchedule> scheduleOf(AppState& state, const std::string& phoneId) {
  const models::CloudPhone* phone = state.phones().deviceOrNull(phoneId);
  return phone ? phone->restartSchedule : std::nullopt;
}

}  // namespace

// The draft's initialiser reads phoneId_, not the moved-from parameter, so phoneId_ must stay
// declared before draft_.
RestartScheduleSheet::RestartScheduleSheet(AppState& state, std::string phoneId, Gtk::Widget& opener)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      state_(state),
      phoneId_(std::move(phoneId)),
      opener_(&opener),
      draft_(scheduleOf(state, phoneId_), state.clock().utcOffsetMinutes(state.clock().now())) {
  setSheetTitle(title_, "Scheduled restart");
  pack_start(title_, false, false);
  setSheetText(text_, "A restart at a set time clears what a long run leaves behind. The phone comes back on its own.");
  applyTextStyle(text_, AppText::bodyFace(400, 13.5, 20, {.color = AppColors::textMuted()}));
  text_.set_margin_top(8);
  pack_start(text_, false, false);

  onSwitch_ = std::make_unique<AppSwitch>(AppSwitch::Options{
      .value = draft_.on(), .onChanged = [this](bool on) { setOn(on); }, .semanticLabel = "Restart on a schedule"});
  groupSlot_.set_margin_top(16);
  pack_start(groupSlot_, false, false);

  daysHeading_.set_text("Days");
  daysHeading_.set_xalign(0);
  applyTextStyle(daysHeading_, AppText::sectionLabel());
  daysHeading_.set_margin_bottom(8);
  onPart_.pack_start(daysHeading_, false, false);
  dayRow_ = std::make_unique<DayRow>([this](int day) { toggleDay(day); });
  onPart_.pack_start(*dayRow_, false, false);
  daysLine_.set_xalign(0);
  daysLine_.set_line_wrap(true);
  daysLine_.set_margin_top(8);
  onPart_.pack_start(daysLine_, false, false);
  onPart_.pack_start(factsBox_, false, false);
  pack_start(onPart_, false, false);

  button_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Save"});
  button_->set_margin_top(20);
  pack_start(*button_, false, false);
  // Must come before the refresh: show_all also reveals the days part, which refresh then hides
  // when the schedule is off.
  show_all();
  refresh();
}

RestartScheduleSheet::~RestartScheduleSheet() {
  // The group's rows borrow the switch: they let go of it before it goes.
  group_.reset();
  rows_.clear();
}

void RestartScheduleSheet::on_map() {
  Gtk::Box::on_map();
  refresh();  // anchored now: the clock format of the window
}

void RestartScheduleSheet::setOn(bool on) {
  if (on == draft_.on()) return;
  draft_.setOn(on);
  refresh();
}

void RestartScheduleSheet::toggleDay(int day) {
  draft_.toggleDay(day);
  refresh();
}

// Safe to repeat, as it derives what is shown from the draft, the clock and the window's clock
// format. On the first run shownOn_ is empty, so the comparison below differs and the group gets
// built.
void RestartScheduleSheet::refresh() {
  const ClockFormat format = clockFormatOf(*this);
  const Instant now = state_.clock().now();
  lines_ = draft_.lines(now, TimeZone::local(), state_.clock().utcOffsetMinutes(now), format);
  onSwitch_->setValue(draft_.on());
  const std::string time = clockText(devices::timeOf(draft_.draft()), format);
  // Toggling a day changes neither value, so the rows stay; moving the time from 03:00 to 04:30
  // remakes them. Several changes before the loop runs share one rebuild, which reads the latest
  // values.
  if (shownOn_ != draft_.on() || shownTime_ != time) {
    shownOn_ = draft_.on();
    shownTime_ = time;
    // From the loop: the rows are remade, and the switch that asked for this may be inside one of them.
    if (!groupQueued_) {
      groupQueued_ = true;
      postToMain(alive_.watch(), [this] {
        // Cleared before the rebuild, so a change arriving during it can queue another.
        groupQueued_ = false;
        rebuildGroup();
      });
    }
  }
  onPart_.set_visible(draft_.on());
  dayRow_->setLit(draft_.lit());
  daysLine_.set_text(lines_.days);
  applyTextStyle(daysLine_, AppText::bodyFace(400, 12.5, 18,
                                              {.color = lines_.daysWarn ? AppColors::warning() : AppColors::textMuted()}));
  // The fact lines hold no controls: remade at once.
  facts_.clear();
  // An empty text adds no line. The icon is passed on by address, so it has to be a lasting
  // object, not a temporary.
  const auto fact = [this](const std::optional<std::string>& text, const IconSpec& icon, theme::Color color,
                           std::optional<theme::Color> textColor = std::nullopt) {
    if (!text) return;
    facts_.push_back(std::make_unique<FactLine>(
        FactLine::Options{.text = *text, .icon = &icon, .iconColor = color, .textColor = textColor}));
    facts_.back()->set_margin_top(8);
    factsBox_.pack_start(*facts_.back(), false, false);
    facts_.back()->show();
  };
  fact(lines_.next, icons::restartArrow, AppColors::accent());
  fact(lines_.last, icons::checkMark, AppColors::online());
  fact(lines_.zoneWarning, icons::warningMark, AppColors::warning(), AppColors::warning());
  fact(lines_.clock, icons::clock, AppColors::textMuted(), AppColors::textMuted());
  button_->setOptions({.label = draft_.buttonLabel(),
                       .onPressed = [this] { save(); },
                       .expand = true,
                       .enabled = draft_.canSave(busy_)});
}

void RestartScheduleSheet::rebuildGroup() {
  // The group holds plain pointers to the rows, and the first row one to the switch, so the group
  // goes first. The switch itself is kept and placed in the new row.
  group_.reset();
  rows_.clear();
  rows_.push_back(std::make_unique<SettingsRow>(
      SettingsRow::Options{.title = "Restart on a schedule", .trailing = onSwitch_.get()}));
  if (draft_.on()) {
    rows_.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = "Time", .value = shownTime_, .onTap = [this] { pickTime(); }, .chevron = true}));
  }
  SettingsGroup::Options options;
  for (auto& row : rows_) options.children.push_back(row.get());
  group_ = std::make_unique<SettingsGroup>(std::move(options));
  groupSlot_.pack_start(*group_, false, false);
  group_->show_all();
}

// Follows the order in which refresh adds the facts. With no last run and no zone warning the
// result is the days, next and clock texts; with the schedule off it is empty.
std::vector<std::string> RestartScheduleSheet::shownLines() const {
  std::vector<std::string> shown;
  if (!onPart_.is_visible()) return shown;
  shown.emplace_back(daysLine_.get_text());
  for (const auto* line : {&lines_.next, &lines_.last, &lines_.zoneWarning}) {
    if (*line) shown.push_back(**line);
  }
  shown.push_back(lines_.clock);
  return shown;
}

void RestartScheduleSheet::pickTime() { spawn("restart schedule", "time", askTime(), alive_.token()); }

// The wheel opens at the draft's time. Closing it without a choice leaves the draft as it was.
Task<void> RestartScheduleSheet::askTime() {
  const AliveWatch alive = alive_.watch();
  const std::optional<TimeOfDay> picked = co_await showTimeWheelSheet(*this, devices::timeOf(draft_.draft()), "Restart at");
  if (!alive || !picked) co_return;
  draft_.setTime(*picked);
  refresh();
}

// Checks canSave again because callers can reach this without the button. busy_ is raised before
// the send starts, so the button reflects the running save from the outset.
void RestartScheduleSheet::save() {
  if (!draft_.canSave(busy_)) return;
  busy_ = true;
  refresh();
  spawn("restart schedule", "save", send());
}

// An API failure lowers busy_ and keeps the sheet open with the user's edits. On success busy_
// stays raised while the sheet closes.
Task<void> RestartScheduleSheet::send() {
  const AliveWatch alive = alive_.watch();
  try {
    co_await state_.phones().setRestartSchedule(phoneId_, draft_.toSend());
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    busy_ = false;
    refresh();
    Toast::show(*this, "Couldn't save: " + error.message(), Toast::warning());
    co_return;
  }
  if (!alive) co_return;
  // The text and the opener are fetched before popModal, since closing may destroy this sheet and
  // its members. Nothing after that call touches them.
  const std::string told = draft_.savedText(clockFormatOf(*this));
  Gtk::Widget* opener = opener_.shown();
  popModal(*this);
  if (opener) Toast::show(*opener, told, {.accent = AppColors::accent(), .icon = &icons::restartArrow});
}

// Without an app state in scope this completes at once and opens nothing. The context widget also
// serves as the opener, on which the saved message appears after the sheet has closed.
Task<void> showRestartScheduleSheet(Gtk::Widget& context, std::string deviceId) {
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  auto closed = showAppSheet<bool>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<RestartScheduleSheet>(*state, deviceId, context));
  });
  co_await std::move(closed);
}

}  // namespace zelvo::ui
