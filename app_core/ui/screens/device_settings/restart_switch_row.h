#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "core/models/restart_schedule.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class AppIconButton;
class AppSwitch;
class SettingsRow;

// The settings page's "Scheduled restart" row for one of the user's own phones: the schedule's summary, a pencil
// into the restart sheet and a switch that turns the schedule off and back on. Gone while the service offers no
// restart schedules or the phone is not in the list.
class RestartSwitchRow : public Gtk::Box {
 public:
  explicit RestartSwitchRow(std::string deviceId);
  ~RestartSwitchRow() override;

  // What the row shows, read from the app state.
  struct Shown {
    bool offered = false;
    std::optional<models::RestartSchedule> schedule;
    bool operator==(const Shown&) const = default;
  };

  bool busy() const { return busy_; }
  // The row as built now; null while it is gone.
  SettingsRow* row() { return row_.get(); }
  AppSwitch& onSwitch() { return *switch_; }
  AppIconButton* pencil() { return pencil_.get(); }
  void set(bool on);
  void openSheet();

 protected:
  void on_map() override;

 private:
  struct Watch;

  [[nodiscard]] Task<void> send(std::optional<models::RestartSchedule> schedule);
  void rebuild();

  std::string deviceId_;
  bool busy_ = false;
  // From the loop: a change may come from inside the switch's own tap.
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  std::unique_ptr<AppSwitch> switch_;
  std::unique_ptr<AppIconButton> pencil_;
  std::unique_ptr<Gtk::Box> end_;
  std::unique_ptr<SettingsRow> row_;
  std::unique_ptr<Watch> watch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
