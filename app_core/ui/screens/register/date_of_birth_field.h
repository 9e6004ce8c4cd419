#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/models/date_bounds.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class AppTextField;
class BoundedCalendar;
class FieldError;

// The date-of-birth field: the chosen date (or "Date of birth"), a calendar mark, and the error line under it.
// A tap opens the picker; a picked date goes to `onChanged`. The owner keeps the date and the error.
class DateOfBirthField : public Gtk::Box {
 public:
  struct Options {
    std::optional<CivilTime> date;
    std::function<void(CivilTime)> onChanged;
    std::optional<std::string> error;
  };

  explicit DateOfBirthField(Options options);
  ~DateOfBirthField() override;

  void setOptions(Options options);
  const Options& options() const { return options_; }
  // The text shown in the field.
  std::string shownText() const;
  // What a tap does: the picker, then the change.
  void pick();
  PressScale& face() { return *surface_; }

 private:
  [[nodiscard]] Task<void> pickFlow();
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);
  void updateError();

  Options options_;
  std::unique_ptr<PressScale> surface_;
  PaintedBox face_;
  std::unique_ptr<FieldError> errorLine_;
  std::optional<std::string> errorShown_;
  AliveGuard alive_;
};

// The picker's content: a typed date labelled "Date of birth" over the bounded calendar, then "Cancel" and "OK".
class DateOfBirthPicker : public Gtk::Box {
 public:
  DateOfBirthPicker(DateBounds bounds, CivilTime start);
  ~DateOfBirthPicker() override;

  // Closes the sheet with the date, when the typed one (or the one picked) is a day within the bounds.
  void confirm();
  const std::optional<CivilTime>& current() const { return current_; }
  const std::optional<std::string>& error() const { return error_; }
  TextController& typed() { return typed_; }
  BoundedCalendar& calendar() { return *calendar_; }

 private:
  void typedChanged(const std::string& text);
  void refreshField();

  DateBounds bounds_;
  std::optional<CivilTime> current_;
  ScopedConnection typedWatch_;
  std::optional<std::string> error_;
  bool settingText_ = false;
  TextController typed_;
  Gtk::Label title_;
  std::unique_ptr<AppTextField> field_;
  std::unique_ptr<BoundedCalendar> calendar_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<Gtk::Widget> cancel_;
  std::unique_ptr<Gtk::Widget> ok_;
  AliveGuard alive_;
};

// Opens the date-of-birth picker over `context`'s window: days from 1 January 1900 to today (local date),
// starting at `chosen`, else the same day 18 years back. None when cancelled.
[[nodiscard]] Task<std::optional<CivilTime>> pickDateOfBirth(Gtk::Widget& context, std::optional<CivilTime> chosen);

}  // namespace zelvo::ui
