#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/notification_settings.h"
#include "core/util/async/task.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/scoped_connection.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppSwitch;
class ScreenHeader;
class SettingsRow;

// "Notifications": what the service may send, push and e-mail per category, quiet hours for pushes, and the phones
// whose renewal reminders were hidden from Home. Every flip goes through the state at once; a refused save comes
// back with "Couldn't save: " while the page is shown.
class NotificationSettingsScreen : public AccountPageFrame {
 public:
  NotificationSettingsScreen();
  ~NotificationSettingsScreen() override;

  bool loading() const { return loading_; }
  bool notKeptNoteShown() const { return noteShown_; }
  // A switch by its accessible name, or none (tests).
  AppSwitch* switchNamed(const std::string& name) const;
  // A row by its title, or none (tests).
  SettingsRow* row(const std::string& title) const;
  const std::optional<std::string>& hiddenLine() const { return hiddenLine_; }

  [[nodiscard]] Task<void> change(std::function<void(models::NotificationSettings&)> apply);
  // Opens the time wheel for the start (or end) of quiet hours; a picked time is stored.
  [[nodiscard]] Task<void> pickTime(bool start);
  // The stored time as this desktop writes times of day.
  std::string label(const std::string& stored) const;

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void rebuild();
  [[nodiscard]] Task<void> load();

  bool loading_ = true;
  bool started_ = false;
  bool noteShown_ = false;
  std::optional<std::string> hiddenLine_;
  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::unique_ptr<Gtk::Widget>> headings_;   // section labels and rows go first: they
  std::vector<std::unique_ptr<SettingsRow>> ownedRows_;  // let go of what they show
  std::vector<AppSwitch*> switches_;
  std::vector<std::string> switchNames_;
  std::vector<SettingsRow*> rows_;
  std::vector<std::string> rowTitles_;
  std::vector<ScopedConnection> watching_;
  ScopedConnection paletteWatch_;
  // A change may come from a control of this view while it runs its own handler: the view is built again after it.
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { rebuild(); }};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zelvo::ui
