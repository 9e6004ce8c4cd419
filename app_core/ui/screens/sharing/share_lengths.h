#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/share_lengths.h"
#include "core/util/async/task.h"
#include "core/util/time.h"

namespace zelvo::ui {

class BoundedCalendar;
class SettingsGroup;
class SettingsRow;

// Asks how long a share lasts: the presets (`hours` false leaves out the hour lengths) and "Pick a date and time",
// which asks for a custom end. None when dismissed or no end was picked.
[[nodiscard]] Task<std::optional<devices::ShareDuration>> pickShareDuration(Gtk::Widget& context, bool hours = true,
                                                                            std::string note = "Counted from now.");
// Asks for a custom end: a day (today to ten years ahead), then a time of day. An end under an hour away becomes
// an hour from now, with a toast. None on any cancel, or once `context` has gone.
[[nodiscard]] Task<std::optional<Instant>> pickShareEnd(Gtk::Widget& context);

// "How long?": one row per length, then "Pick a date and time". Closes with a `ShareLengthChoice`.
struct ShareLengthChoice {
  std::optional<devices::ShareDuration> length;  // none: a custom end is wanted
};
class ShareDurationSheet : public Gtk::Box {
 public:
  ShareDurationSheet(std::vector<devices::ShareDuration> lengths, const std::string& note);
  ~ShareDurationSheet() override;

  const std::vector<devices::ShareDuration>& lengths() const { return lengths_; }
  // The lengths' rows, then the custom row.
  const std::vector<std::unique_ptr<SettingsRow>>& rows() const { return rows_; }
  void choose(std::size_t index);
  void pickCustom();

 private:
  std::vector<devices::ShareDuration> lengths_;
  Gtk::Label title_;
  Gtk::Label note_;
  Gtk::ScrolledWindow scroller_;
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  std::unique_ptr<SettingsGroup> group_;
};

// "Shared until": the days a share may end on, with "Cancel" and "OK". Closes with the day.
class ShareEndDaySheet : public Gtk::Box {
 public:
  ShareEndDaySheet(DateBounds days, CivilTime first);
  ~ShareEndDaySheet() override;

  BoundedCalendar& calendar() { return *calendar_; }
  void confirm();

 private:
  Gtk::Label title_;
  std::unique_ptr<BoundedCalendar> calendar_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<Gtk::Widget> cancel_;
  std::unique_ptr<Gtk::Widget> ok_;
};

// The time of day on the picked day: hour and minute, each stepped up and down, with "Cancel" and "OK". Closes
// with a `ShareEndTime`.
struct ShareEndTime {
  int hour = 0;
  int minute = 0;
};
class ShareEndTimeSheet : public Gtk::Box {
 public:
  ShareEndTimeSheet(std::string day, ShareEndTime start);
  ~ShareEndTimeSheet() override;

  const ShareEndTime& time() const { return time_; }
  // Moves the hour or the minute by `by`, round the clock face.
  void stepHour(int by);
  void stepMinute(int by);
  void confirm();

 private:
  Gtk::Widget& stepper(Gtk::Label& value, std::function<void(int)> step);
  void refresh();

  ShareEndTime time_;
  Gtk::Label title_;
  Gtk::Label day_;
  Gtk::Box face_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label hour_;
  Gtk::Label colon_;
  Gtk::Label minute_;
  Gtk::Label reading_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<Gtk::Widget> cancel_;
  std::unique_ptr<Gtk::Widget> ok_;
};

}  // namespace zelvo::ui
