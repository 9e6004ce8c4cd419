#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "core/util/async/coalesced_idle.h"
#include "core/util/scoped_connection.h"
#include "ui/screens/settings/settings_dialog.h"

namespace zelvo::ui {

class SettingRow;

// A group of rows in a bordered box, with its heading (title and optional subtitle) when shown.
class SettingsRowGroup : public Gtk::Box {
 public:
  SettingsRowGroup(std::optional<std::string> heading, std::optional<std::string> subtitle,
                   std::vector<std::unique_ptr<Gtk::Widget>> rows);
  ~SettingsRowGroup() override;
  const std::vector<std::unique_ptr<Gtk::Widget>>& rows() const { return rows_; }

 private:
  std::vector<std::unique_ptr<Gtk::Widget>> rows_;
  std::unique_ptr<Gtk::Widget> box_;
};

// One row section of the dialog (appearance, notifications, controls, behaviour, help and status, legal): its groups
// in a scrolling list, built again whenever what they show changes.
class SettingsRowsView : public Gtk::ScrolledWindow {
 public:
  SettingsRowsView(SettingsSection section, PreferenceSave save);
  ~SettingsRowsView() override;

  SettingsSection section() const { return section_; }
  // The row titled `title`, or none (tests).
  SettingRow* row(const std::string& title);
  const std::vector<std::unique_ptr<SettingsRowGroup>>& groups() const { return groups_; }
  int builds() const { return builds_; }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void on_map() override;

 private:
  void rebuild();
  std::vector<std::unique_ptr<SettingsRowGroup>> appearance(AppState& state);
  std::vector<std::unique_ptr<SettingsRowGroup>> notifications(AppState& state);
  std::vector<std::unique_ptr<SettingsRowGroup>> controls(AppState& state);
  std::vector<std::unique_ptr<SettingsRowGroup>> behaviour(AppState& state);
  std::vector<std::unique_ptr<SettingsRowGroup>> status();
  std::vector<std::unique_ptr<SettingsRowGroup>> legal(AppState& state);
  void changeNotifications(std::function<void(models::NotificationSettings&)> change);

  SettingsSection section_;
  PreferenceSave save_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<SettingsRowGroup>> groups_;
  std::vector<std::unique_ptr<Gtk::Widget>> extras_;
  std::vector<ScopedConnection> watching_;
  ScopedConnection paletteWatch_;
  bool loadedNotifications_ = false;
  int builds_ = 0;
  // A change may come from a control of this view while it runs its own handler: the view is built again after it.
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { rebuild(); }};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zelvo::ui
