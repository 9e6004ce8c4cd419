#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <vector>

#include "core/api/transfer_control.h"
#include "core/files/apk_sheet.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// The sheet that installs an APK from this computer on one phone. The install runs in the app state and goes on
// when the sheet closes; the sheet follows the one it started (or retried) and lists the phone's other installs.
// It closes by itself once that install is done, and when the phone leaves the list.
class InstallApkSheet : public Gtk::Box {
 public:
  enum class Body { dropZone, upload, failed };

  InstallApkSheet(AppState& state, std::string phoneId);
  ~InstallApkSheet() override;

  [[nodiscard]] Task<void> chooseFile();
  // Starts installing a file (chosen, or handed in) and follows it.
  void startInstall(api::UploadSource source);
  void cancel();
  void chooseAnother();
  void retry(const files::ApkRow& install);

  const files::ApkRow& current() const { return current_; }
  Body body() const;
  int stepReached() const { return files::apkStepReached(current_.get()); }
  const std::vector<files::ApkRow>& history() const { return history_; }
  bool picking() const { return picking_; }

 private:
  void rebuild();
  void closeSoon(std::string toast);
  void add(std::unique_ptr<Gtk::Widget> part, int top = 0);
  std::unique_ptr<Gtk::Widget> dropZone();
  std::unique_ptr<Gtk::Widget> uploadCard(const models::ApkInstall& install);
  std::unique_ptr<Gtk::Widget> failedCard(const models::ApkInstall& install);
  std::unique_ptr<Gtk::Widget> historyRow(const files::ApkRow& install);

  AppState& state_;
  std::string phoneId_;
  std::string phoneName_;
  files::ApkRow current_;
  bool closing_ = false;
  bool picking_ = false;
  // Notices come while a row or a button of this sheet may still be running its tap.
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  std::vector<files::ApkRow> history_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  ScopedConnection installs_;
  ScopedConnection phones_;
  AliveGuard alive_;
};

// Opens the sheet for the phone; done when it closes.
[[nodiscard]] Task<void> showInstallApkSheet(Gtk::Widget& context, std::string phoneId);

// The settings row that offers to install this client itself. On this platform there is no such offer, and the row
// takes no space at all, with or without the rule above it.
class InstallAppRow : public Gtk::Box {
 public:
  explicit InstallAppRow(bool ruleAbove);
};

}  // namespace zelvo::ui
