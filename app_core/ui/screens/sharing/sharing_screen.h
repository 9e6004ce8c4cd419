#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/sharing_page.h"
#include "core/models/sharing.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class ScreenHeader;
class SettingsGroup;
class SettingsRow;

// What can be done with one share: its rows, in the order of `devices::shareOptions`. Closes with the action.
class ShareOptionsSheet : public Gtk::Box {
 public:
  ShareOptionsSheet(models::DeviceShare share, bool fingerprintOffered, Instant now);
  ~ShareOptionsSheet() override;

  const std::vector<devices::ShareOption>& options() const { return options_; }
  void choose(devices::ShareAction action);

 private:
  std::vector<devices::ShareOption> options_;
  Gtk::Label title_;
  Gtk::Label line_;
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  std::unique_ptr<SettingsGroup> group_;
};

// A phone's sharing page: who it is shared with and for how long, the waiting hand-over, new shares, and each
// share's options. It leaves by itself when the phone leaves the list.
class SharingScreen : public AccountPageFrame {
 public:
  explicit SharingScreen(std::string phoneId);
  ~SharingScreen() override;

  const std::string& phoneId() const { return phoneId_; }
  bool loading() const { return loading_; }
  bool unsupported() const { return unsupported_; }
  const std::optional<std::string>& error() const { return error_; }
  // The shares listed, as shown.
  const std::vector<models::DeviceShare>& shares() const { return shares_; }
  const std::optional<devices::FingerprintFacts>& fingerprint() const { return fingerprint_; }
  // The count beside "People"; none while loading.
  std::optional<std::string> peopleCount() const;
  bool showsInviteButton() const { return invite_ != nullptr; }
  bool canInvite() const;
  bool showsTransferCard() const { return hasCard_; }

  [[nodiscard]] Task<void> load();
  void invite();
  // What a tap on a share's row does: the options sheet, then the chosen action.
  void options(const std::string& shareId);
  // The chosen action on a listed share, as if chosen in its options sheet.
  [[nodiscard]] Task<void> act(std::string shareId, devices::ShareAction action);

 private:
  [[nodiscard]] Task<void> loadFingerprint();
  [[nodiscard]] Task<void> showOptions(std::string shareId);
  [[nodiscard]] Task<void> inviteFlow();
  [[nodiscard]] Task<void> changeLength(models::DeviceShare share);
  [[nodiscard]] Task<void> setFingerprint(models::DeviceShare share);
  [[nodiscard]] Task<void> resend(models::DeviceShare share);
  [[nodiscard]] Task<void> removeShare(models::DeviceShare share);
  void started();
  void fail(const std::string& text);
  // The listed share with that id, or null.
  models::DeviceShare* listed(const std::string& shareId);
  std::string phoneName() const;
  bool fingerprintOffered(const models::DeviceShare& share) const;
  void refresh();

  std::string phoneId_;
  AppState* state_ = nullptr;
  std::vector<models::DeviceShare> shares_;
  bool loading_ = true;
  bool unsupported_ = false;
  std::optional<std::string> error_;
  std::optional<devices::FingerprintFacts> fingerprint_;
  bool hasCard_ = false;
  bool gone_ = false;

  std::unique_ptr<ScreenHeader> header_;
  Gtk::Widget* invite_ = nullptr;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  ScopedConnection phonesWatch_;
  ScopedConnection sharingWatch_;
  CoalescedIdle refreshSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { refresh(); }};
  AliveGuard alive_;
};

}  // namespace zelvo::ui
