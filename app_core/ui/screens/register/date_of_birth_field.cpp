/*
 * Shows a date of birth as a tappable field and runs the sheet in which it is typed or picked from
 * a calendar. A tap starts pickFlow, which waits for pickDateOfBirth and passes a chosen day to
 * onChanged; the field's own text changes only when setOptions brings the date back. Inside the
 * picker the text and the calendar steer each other, with settingText_ keeping a calendar pick
 * from returning as typing. The text has the last word: confirm parses it again and closes the
 * sheet only with a day inside the bounds.
 */
#include "ui/screens/register/date_of_birth_field.h"

#include <utility>

#include "core/models/date_of_birth.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/clock_scope.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/bounded_calendar.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/modal_stage.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kFieldHeight = 52;
constexpr double kFieldRadius = 14;
constexpr double kFieldInset = 16;
constexpr double kFieldIconSize = 18;
constexpr const char* kFieldLabel = "Date of birth";
constexpr const char* kNotADay = "Enter a date such as 5 March 1990";
constexpr const char* kOutside = "Pick a date between 1 January 1900 and today";

PressScale::Options fieldSurface(std::function<void()> onTap) {
  PressScale::Options surface;
  surface.onTap = std::move(onTap);
  surface.focusRadius = kFieldRadius;
  return surface;
}

}  // namespace

// ---- DateOfBirthField

DateOfBirthField::DateOfBirthField(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      options_(std::move(options)),
      face_([](int& w, int& h) {
              w = 120;
              h = kFieldHeight;
            },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  surface_ = std::make_unique<PressScale>(fieldSurface([this] { pick(); }));
  // The surface holds the painted face, so the whole field is one press target; the error line is
  // packed outside it.
  surface_->add(face_);
  pack_start(*surface_, false, false);
  show_all();
  // The parameter is taken by value, so options_ is copied before it is assigned to itself. The
  // call gives the surface its spoken label and adds the error line if the first options carry
  // one.
  setOptions(options_);
}

// face_ is declared after surface_ and so is destroyed first; it has to leave the surface before
// that.
DateOfBirthField::~DateOfBirthField() { surface_->remove(); }

std::string DateOfBirthField::shownText() const {
  return options_.date ? DateOfBirth::label(*options_.date) : std::string(kFieldLabel);
}

void DateOfBirthField::setOptions(Options options) {
  options_ = std::move(options);
  // The surface gets a full new set of options, so the tap handler is passed again along with the
  // label.
  PressScale::Options surface = fieldSurface([this] { pick(); });
  surface.semanticLabel = options_.date ? std::string(kFieldLabel) + ", " + shownText() : std::string(kFieldLabel);
  surface_->setOptions(std::move(surface));
  face_.queue_draw();
  updateError();
}

void DateOfBirthField::updateError() {
  // An unchanged error keeps its line, so repeated setOptions calls do not build and present the
  // same message again.
  if (options_.error == errorShown_) return;
  errorShown_ = options_.error;
  // The old line leaves the box while it still exists, and only then is it destroyed.
  if (errorLine_) remove(*errorLine_);
  errorLine_.reset();
  if (!options_.error) return;
  // The kit's error line presents itself to assistive technology when it appears.
  errorLine_ = std::make_unique<FieldError>(FieldError::Options{.text = *options_.error});
  pack_start(*errorLine_, false, false);
  errorLine_->show_all();
}

void DateOfBirthField::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  setSourceColor(cr, AppColors::surface1());
  roundedRectangle(cr, 0, 0, width, height, kFieldRadius);
  cairo_fill(cr);
  setSourceColor(cr, options_.error ? AppColors::error() : AppColors::border());
  cairo_set_line_width(cr, 1);
  // Half a pixel in, the one-pixel stroke covers whole pixels: at height 52 the path runs from 0.5
  // to 51.5 and the line stays inside the face.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, kFieldRadius - 0.5);
  cairo_stroke(cr);
  const auto ink = options_.date ? AppColors::textPrimary() : AppColors::textMuted();
  // Three insets are left, text to icon and right. At width 300 the text may take 300 - 48 - 18 =
  // 234, from 16 to 250, and the icon stands from 266 to 284.
  auto layout = lineLayout(face_, shownText(), AppText::bodyFace(500, 15, 20).withColor(ink),
                           static_cast<int>(width - 3 * kFieldInset - kFieldIconSize));
  showLayout(cr, layout, kFieldInset, (height - layoutHeight(layout)) / 2);
  paintIconAt(canvas, icons::calendar, AppColors::textSecondary(), width - kFieldInset - kFieldIconSize,
              (height - kFieldIconSize) / 2, kFieldIconSize);
}

void DateOfBirthField::pick() { spawn("registration", "date of birth", pickFlow()); }

Task<void> DateOfBirthField::pickFlow() {
  // Taken before the wait, because `this` may be gone afterwards; `alive` is therefore tested
  // before options_ is touched. An empty date means the picker was cancelled, and the old date
  // stays.
  const AliveWatch alive = alive_.watch();
  const std::optional<CivilTime> date = co_await pickDateOfBirth(*this, options_.date);
  // The field may have gone with its page while the picker was open.
  if (alive && date && options_.onChanged) options_.onChanged(*date);
}

// ---- DateOfBirthPicker

DateOfBirthPicker::DateOfBirthPicker(DateBounds bounds, CivilTime start)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), bounds_(bounds), current_(bounds.clamp(start)) {
  title_.set_text(kFieldLabel);
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::bodyFace(700, 19, 24));
  pack_start(title_, false, false);

  // current_ was set from the clamped start, so it holds a day here. The text goes in before the
  // listener is attached and does not count as typing.
  typed_.setText(DateOfBirth::label(*current_));
  // The controller, not the field: a date set from outside counts as typed too.
  typedWatch_ = typed_.addListener([this] { typedChanged(typed_.text()); });
  field_ = std::make_unique<AppTextField>(typed_, AppTextField::Options{});
  pack_start(*field_, false, false);
  calendar_ = std::make_unique<BoundedCalendar>(BoundedCalendar::Options{
      .bounds = bounds_, .start = *current_, .onPicked = [this](CivilTime day) {
        current_ = day;
        error_.reset();
        // The flag makes typedChanged ignore this text, which would otherwise send showDay back to
        // the calendar while it is still reporting the pick.
        settingText_ = true;
        typed_.setText(DateOfBirth::label(day));
        settingText_ = false;
        postToMain(alive_.watch(), [this] { refreshField(); });
      }});
  pack_start(*calendar_, true, true);

  cancel_ = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "Cancel", .onPressed = [this] { popModal(*this); }, .expand = true});
  ok_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = "OK", .onPressed = [this] { confirm(); }, .height = 48, .expand = true});
  buttons_.pack_start(*cancel_, true, true);
  buttons_.pack_start(*ok_, true, true);
  pack_start(buttons_, false, false);
  // The text field was built with empty options; this gives it its label, hint and submit handler.
  refreshField();
  show_all();
}

DateOfBirthPicker::~DateOfBirthPicker() = default;

void DateOfBirthPicker::refreshField() {
  // A full set each time: whatever is left out here falls back to its default, so Enter and the
  // label must be repeated whenever the error changes.
  field_->setOptions({.hint = std::string(kFieldLabel),
                      .label = std::string(kFieldLabel),
                      .onSubmitted = [this](const std::string&) { confirm(); },
                      .error = error_});
}

void DateOfBirthPicker::typedChanged(const std::string& text) {
  if (settingText_ || !calendar_) return;
  const std::optional<CivilTime> day = parseTypedDay(text);
  // current_ is empty while the text names no day within the bounds. The calendar then keeps
  // showing the last good day.
  current_ = day && bounds_.contains(*day) ? day : std::nullopt;
  if (current_) calendar_->showDay(*current_);
  // A shown error goes as soon as the text names a good day; a new one waits for OK.
  if (error_ && current_) {
    error_.reset();
    postToMain(alive_.watch(), [this] { refreshField(); });
  }
}

void DateOfBirthPicker::confirm() {
  // The typed text always names the day picked last, so it alone decides.
  const std::optional<CivilTime> day = parseTypedDay(typed_.text());
  if (!day || !bounds_.contains(*day)) {
    // Text that is no day and a real day out of range get different messages: a day in 1890 is
    // understood but lies before the first allowed one, so it gives kOutside.
    error_ = day ? kOutside : kNotADay;
    refreshField();
    return;
  }
  popModal(*this, *day);
}

Task<std::optional<CivilTime>> pickDateOfBirth(Gtk::Widget& context, std::optional<CivilTime> chosen) {
  // Read once, so that the bounds and the starting day come from the same date even around
  // midnight.
  const CivilTime today = localToday(clockOf(context));
  // The lambda refers to `chosen` and `today` in this coroutine's frame, which lasts until the
  // sheet has answered. `context` is only a reference and must outlive the opening of the sheet.
  auto picked = showAppSheet<CivilTime>(context, [&] {
    return std::make_unique<AppSheet>(
        std::make_unique<DateOfBirthPicker>(DateOfBirth::bounds(today), DateOfBirth::pickerStart(chosen, today)));
  });
  co_return co_await std::move(picked);
}

}  // namespace zelvo::ui
