#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/devices/share_lengths.h"
#include "core/models/sharing.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppChip;
class AppTextField;
class PrimaryButton;
class SecondaryButton;
class WrapFlow;

// Opens the share sheet for one phone; gives the share once its invite-sent view is closed with "Done", else none.
[[nodiscard]] Task<std::optional<models::DeviceShare>> showShareDeviceSheet(Gtk::Widget& context, std::string phoneId);
// The same for several phones, with a line under the explanation (who was left out). Sharing several closes the
// sheet without a result.
[[nodiscard]] Task<std::optional<models::DeviceShare>> showShareDevicesSheet(
    Gtk::Widget& context, std::vector<std::string> phoneIds, std::optional<std::string> note = std::nullopt);
// Hands an invite link to the person by other means: the desktop's share channel, else the clipboard. Without a
// link, says it is in the invite e-mail.
[[nodiscard]] Task<void> sendInviteLink(Gtk::Widget& context, std::string phoneName, std::optional<std::string> link);

// What the share sheet shows once one phone was shared: who was invited, until when, and the invite link.
class InviteSentSheet : public Gtk::Box {
 public:
  InviteSentSheet(models::DeviceShare share, std::string phoneName, Instant now);
  ~InviteSentSheet() override;

  const models::DeviceShare& share() const { return share_; }
  std::string title() const { return title_.get_text(); }
  std::string line() const { return line_.get_text(); }
  bool showsLink() const { return static_cast<bool>(copy_); }
  void copyLink();
  void shareLink();
  void done();

 private:
  models::DeviceShare share_;
  std::string phoneName_;
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 10};
  PaintedBox check_;
  Gtk::Label title_;
  Gtk::Label line_;
  std::unique_ptr<PaintedBox> linkBox_;
  Gtk::Box linkButtons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<SecondaryButton> copy_;
  std::unique_ptr<SecondaryButton> shareOut_;
  std::unique_ptr<PrimaryButton> done_;
};

// The share sheet: who to invite, for how long, and the send; for one phone it then shows `InviteSentSheet`.
class ShareDeviceSheet : public Gtk::Box {
 public:
  ShareDeviceSheet(AppState& state, std::vector<std::string> phoneIds, std::optional<std::string> note);
  ~ShareDeviceSheet() override;

  TextController& recipientText() { return recipient_; }
  AppTextField& recipientField() { return *field_; }
  const devices::ShareDuration& selection() const { return selection_; }
  void select(devices::ShareDuration length);
  // What the custom chip does: asks for an end.
  void pickCustomEnd();
  // The chips as shown: the presets, then the custom one.
  const std::vector<AppChip*>& chips() const { return chips_; }
  std::size_t selectedChip() const;
  std::string customChipLabel() const;

  // What the send button and Enter do.
  void submit();
  bool busy() const { return busy_; }
  bool throttled() const { return throttled_; }
  std::size_t progress() const { return progress_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::vector<std::string>& ids() const { return ids_; }
  std::string title() const { return title_.get_text(); }
  std::string sendLabel() const;
  PrimaryButton& sendButton() { return *send_; }
  InviteSentSheet* inviteSent() { return sent_.get(); }

  // A call of the bulk share whose answer may have been lost, kept for the next press with the same call key.
  struct PendingCall {
    std::string idempotencyKey;
    std::optional<Instant> end;
  };
  const std::map<std::string, PendingCall>& pendingCalls() const { return pending_; }

 private:
  [[nodiscard]] Task<void> sendOne(std::string recipient);
  // Several phones (share_many.cpp): the bulk way while the service has it, else one by one.
  using Failures = std::vector<std::pair<std::string, std::string>>;  // phone id, why; in the order they failed
  [[nodiscard]] Task<void> sendMany(std::string recipient);
  // False when the bulk call proved missing before anything was done: the one-by-one way follows.
  [[nodiscard]] Task<bool> sendBulk(std::string recipient);
  [[nodiscard]] Task<bool> bulkCalls(std::string recipient, std::vector<std::string> ids, std::set<std::string>* sent,
                                     Failures* failures);
  [[nodiscard]] Task<void> sendEach(std::string recipient);
  // False when the sheet closed during a wait.
  [[nodiscard]] Task<bool> shareEach(std::string recipient, std::vector<std::string> ids, std::size_t* shared,
                                     Failures* failures);
  // The end of a send of several: the sheet closes with a toast when all went, else stays on those left.
  void manyEnded(const std::string& recipient, std::size_t shared, std::vector<std::string> left,
                 const Failures& failures, std::optional<std::string> stopped);
  [[nodiscard]] Task<void> pickEnd();
  // Still on its navigator's stack: a send stops after any wait once the sheet was closed.
  bool stillOpen() const;
  std::optional<std::string> nameOf(const std::string& phoneId) const;
  std::string subject() const;
  void shareCreated(models::DeviceShare share);
  void showError(std::optional<std::string> error);
  void recipientEdited();
  void rebuildChips();
  void refresh();
  void refreshField();

  AppState& state_;
  std::vector<std::string> ids_;
  std::optional<std::string> note_;
  devices::ShareDuration selection_ = devices::ShareDuration::oneWeek();
  bool busy_ = false;
  bool throttled_ = false;
  std::size_t progress_ = 0;
  std::optional<std::string> error_;
  std::string erroredText_;  // the recipient as it was when the error came
  std::map<std::string, PendingCall> pending_;

  TextController recipient_;
  ScopedConnection recipientWatch_;
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label title_;
  Gtk::Label explanation_;
  Gtk::Label noteLabel_;
  std::unique_ptr<AppTextField> field_;
  Gtk::Label forLabel_;
  Gtk::Box chipHolder_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<WrapFlow> chipRow_;
  std::vector<AppChip*> chips_;
  std::unique_ptr<PrimaryButton> send_;
  std::unique_ptr<InviteSentSheet> sent_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
