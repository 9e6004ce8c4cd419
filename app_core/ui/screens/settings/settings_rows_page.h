#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models/preferences.h"
#include "core/util/async/task.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/scoped_connection.h"
#include "ui/screens/account/account_page_frame.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppSwitch;
class ScreenHeader;
class SectionLabel;

// A full settings page of grouped rows under a titled header, built again from the app state whenever what it
// shows changes (and when the palette changes). The page says what to watch and how to build; the rows, switches
// and groups it makes here are owned here.
class SettingsRowsPage : public AccountPageFrame {
 public:
  ~SettingsRowsPage() override;

  // A row by its title, or none (tests).
  SettingsRow* row(const std::string& title) const;
  // The line a row shows under its title or as its value, or none (tests).
  std::optional<std::string> lineOf(const std::string& title) const;
  // A switch by its accessible name, or none (tests).
  AppSwitch* switchNamed(const std::string& name) const;

  // Saves one change of the account's preferences (`_change`): a refusal is told while the page is shown.
  [[nodiscard]] Task<void> change(std::function<void(models::Preferences&)> apply);

 protected:
  explicit SettingsRowsPage(std::string title);

  // Once the page is under an app state: the page subscribes to what it shows (posting `rebuildSoon_`).
  virtual void watch(AppState& state, std::vector<ScopedConnection>& watching) = 0;
  // Fills `body()` from the state; what it made before is gone by then.
  virtual void build(AppState& state) = 0;
  // Before the old rows go: children the page keeps across builds leave their groups here.
  virtual void releaseKept() {}

  // Builds again once the handlers running now have returned (a switch that changed what the page shows).
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { rebuild(); }};

  template <class W>
  W* keep(std::unique_ptr<W> made) {
    W* raw = made.get();
    parts_.push_back(std::move(made));
    return raw;
  }
  SectionLabel* heading(std::string text, int top);
  SettingsRow* addRow(SettingsRow::Options options);
  AppSwitch* addSwitch(const std::string& name, bool value, std::function<void(bool)> onChanged);
  // A switch that saves `set` with its new value through `change`.
  AppSwitch* addPreferenceSwitch(const std::string& name, bool value,
                                 std::function<void(models::Preferences&, bool)> set);
  void packGroup(SettingsGroup::Options group);

  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void rebuild();
  void clear();

  bool started_ = false;
  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> headings_;   // section labels and rows go before the
  std::vector<std::unique_ptr<SettingsRow>> ownedRows_;  // controls they show and the groups that hold them
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::pair<std::string, SettingsRow*>> rows_;
  std::vector<std::pair<std::string, std::optional<std::string>>> lines_;
  std::vector<std::pair<std::string, AppSwitch*>> switches_;
  std::vector<ScopedConnection> watching_;
  ScopedConnection paletteWatch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zelvo::ui
