#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/widget_watch.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class SettingsGroup;
class SettingsRow;

// The handset profiles a phone may present as: one row per profile of the service, the phone's own checked, the
// ones not ready for its Android version muted and inert; last, "Custom label", which leads to the model sheet.
// Picking a profile applies it (the phone restarts), closes the sheet and tells the outcome on the page that
// opened it.
class DeviceProfileSheet : public Gtk::Box {
 public:
  enum class End { applied, customLabel };

  DeviceProfileSheet(AppState& state, std::string phoneId, Gtk::Widget& opener);
  ~DeviceProfileSheet() override;

  void pick(const std::string& profileId);
  void customLabel();

  bool busy() const { return busy_; }
  // The profile rows in the list's order, then "Custom label".
  const std::vector<std::unique_ptr<SettingsRow>>& rows() const { return rows_; }

 private:
  [[nodiscard]] Task<void> apply(std::string profileId, std::string name);
  void rebuild();

  AppState& state_;
  std::string phoneId_;
  WidgetWatch opener_;
  bool busy_ = false;
  bool closing_ = false;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  ScopedConnection phonesWatch_;

  Gtk::Label title_;
  Gtk::Label text_;
  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<SettingsGroup> group_;
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  AliveGuard alive_;
};

// True once a profile was applied; false otherwise, also after "Custom label" (whose model sheet reports to nobody).
[[nodiscard]] Task<bool> showDeviceProfileSheet(Gtk::Widget& context, std::string phoneId);

}  // namespace zelvo::ui
