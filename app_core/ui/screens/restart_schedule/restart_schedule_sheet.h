#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/devices/restart_schedule_rules.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/widget_watch.h"
#include "ui/widgets/press_scale.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppSwitch;
class FactLine;
class PaintedBox;
class PrimaryButton;
class SettingsGroup;
class SettingsRow;

// One weekday of the day row: a 38 px circle with the day's letter, lit in the accent, a toggle button named for
// the day for assistive technology.
class DayToggle : public PressScale {
 public:
  DayToggle(int day, std::function<void(int)> onTap);
  ~DayToggle() override;

  void setLit(bool lit);
  bool lit() const { return lit_; }

 protected:
  void updateAccessible() override;
  PressAccessibleFacts accessibleFacts() const override;

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  int day_;
  bool lit_ = false;
  std::unique_ptr<PaintedBox> face_;
  std::unique_ptr<animation::AnimationController> light_;  // 0 unlit … 1 lit
  ScopedConnection lightWatch_;
};

// The seven days, Monday first, spread across the width.
class DayRow : public Gtk::Box {
 public:
  explicit DayRow(std::function<void(int)> onTap);
  ~DayRow() override;

  void setLit(const std::vector<int>& days);
  DayToggle& day(int day) { return *days_[static_cast<std::size_t>(day - 1)]; }

 private:
  std::vector<std::unique_ptr<DayToggle>> days_;
};

// A phone's scheduled restart: its switch, the time, the days and what follows from them, and the button that
// saves or clears it. Reads the phone's schedule once, when it is made.
class RestartScheduleSheet : public Gtk::Box {
 public:
  RestartScheduleSheet(AppState& state, std::string phoneId, Gtk::Widget& opener);
  ~RestartScheduleSheet() override;

  const devices::RestartDraft& draft() const { return draft_; }
  bool busy() const { return busy_; }
  void setOn(bool on);
  void toggleDay(int day);
  void pickTime();
  void save();

  AppSwitch& onSwitch() { return *onSwitch_; }
  DayRow& dayRow() { return *dayRow_; }
  PrimaryButton& button() { return *button_; }
  // The texts shown under the days now, in order (hidden lines left out).
  std::vector<std::string> shownLines() const;
  // Whether the days line shows the warning.
  bool daysWarn() const { return lines_.daysWarn; }

 protected:
  void on_map() override;

 private:
  [[nodiscard]] Task<void> send();
  [[nodiscard]] Task<void> askTime();
  void refresh();
  void rebuildGroup();

  AppState& state_;
  std::string phoneId_;
  WidgetWatch opener_;
  devices::RestartDraft draft_;
  devices::RestartDraft::Lines lines_;
  bool busy_ = false;

  Gtk::Label title_;
  Gtk::Label text_;
  Gtk::Box groupSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<AppSwitch> onSwitch_;
  std::unique_ptr<PaintedBox> timeValue_;
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  std::unique_ptr<SettingsGroup> group_;
  Gtk::Box onPart_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label daysHeading_;
  std::unique_ptr<DayRow> dayRow_;
  Gtk::Label daysLine_;
  Gtk::Box factsBox_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<FactLine>> facts_;
  std::unique_ptr<PrimaryButton> button_;
  bool groupQueued_ = false;
  std::string shownTime_;
  std::optional<bool> shownOn_;
  AliveGuard alive_;
};

// Opens the restart sheet for the phone; completes when it closes.
[[nodiscard]] Task<void> showRestartScheduleSheet(Gtk::Widget& context, std::string deviceId);

}  // namespace zelvo::ui
