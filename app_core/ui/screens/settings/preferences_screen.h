#pragma once

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/screens/settings/settings_rows_page.h"

namespace zelvo::ui {

// "Controls": how an open phone is controlled. The control button (through the sheet of animated styles), what the
// Back key does, keeping the screen awake and haptics: fields of the account's preferences, shown at once and put
// back with "Couldn't save: " when the service refuses them while the page is shown.
class PreferencesScreen : public SettingsRowsPage {
 public:
  PreferencesScreen();
  ~PreferencesScreen() override;

  bool notSyncedNoteShown() const { return noteShown_; }

  // The control-button sheet; a style it gives back is saved while the page is shown.
  [[nodiscard]] Task<void> pickControlStyle();
  // The Back key's picker.
  [[nodiscard]] Task<void> pickBackAction();

 protected:
  void watch(AppState& state, std::vector<ScopedConnection>& watching) override;
  void build(AppState& state) override;

 private:
  bool noteShown_ = false;
  AliveGuard guard_;
};

}  // namespace zelvo::ui
