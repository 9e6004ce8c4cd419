#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <vector>

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextButton;
class PaintedBox;
class PressScale;
class SettingsGroup;
class SettingsRow;
class UpdateCheckRow;

// The reminder to confirm the account's e-mail address, with its "Confirm" button (a new code, then the code sheet).
class VerifyEmailCard : public Gtk::Box {
 public:
  explicit VerifyEmailCard(AppState& state);
  ~VerifyEmailCard() override;

  bool sending() const { return sending_; }
  AppTextButton& confirmButton() { return *confirm_; }
  // The press of "Confirm"; ignored while a code is being sent.
  [[nodiscard]] Task<void> confirm();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void showSending(bool sending);

  AppState& state_;
  bool sending_ = false;
  std::unique_ptr<PaintedBox> mark_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label line_;
  std::unique_ptr<AppTextButton> confirm_;
  Gtk::Label sendingLabel_;
  AliveGuard alive_;
};

// The app's version (with the developer settings' door), the update check and the install row (nothing here).
class VersionRow : public Gtk::Box {
 public:
  explicit VersionRow(bool developerUnlocked);
  ~VersionRow() override;

  SettingsRow& versionRow() { return *version_; }
  UpdateCheckRow& updateRow() { return *update_; }

 private:
  std::unique_ptr<SettingsRow> version_;
  std::unique_ptr<UpdateCheckRow> update_;
  std::unique_ptr<SettingsGroup> group_;
};

// Opens the maker's site in the browser; when none takes it and `context` is still shown, toasts its address.
[[nodiscard]] Task<void> openMakerSite(Gtk::Widget* context);

// "Created by Quillora": opens the maker's site, or toasts its address when no browser takes it.
class MakerCredit : public Gtk::Box {
 public:
  MakerCredit();
  ~MakerCredit() override;

  PressScale& surface() { return *surface_; }
  [[nodiscard]] Task<void> open();

 private:
  std::unique_ptr<PressScale> surface_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label lead_;
  Gtk::Label maker_;
};

}  // namespace zelvo::ui
