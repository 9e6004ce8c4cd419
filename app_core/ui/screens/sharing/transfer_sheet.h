#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/transfer_form.h"
#include "core/models/transfer.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;
class SecondaryButton;
class SettingsGroup;

// Hands one phone over to another account; true once an offer went out.
[[nodiscard]] Task<bool> showTransferSheet(Gtk::Widget& context, std::string phoneId);
// The same for several phones, with a line under the title (who was left out); true once offers went out.
[[nodiscard]] Task<bool> showTransferDevicesSheet(Gtk::Widget& context, std::vector<std::string> phoneIds,
                                                  std::optional<std::string> note = std::nullopt);

// The card of an offer this account made that the receiver has not answered: who, how long it stays open, what it
// keeps and carries, and "Call the offer back".
class OutgoingTransferCard : public Gtk::Box {
 public:
  OutgoingTransferCard(models::OwnershipTransfer offer, Instant now);
  ~OutgoingTransferCard() override;

  const models::OwnershipTransfer& offer() const { return offer_; }
  bool busy() const { return busy_; }
  std::string carryLine() const { return carry_.get_text(); }
  // What "Call the offer back" does.
  void callBack();

 private:
  [[nodiscard]] Task<void> cancel(AppState& state);
  void refreshButton();

  models::OwnershipTransfer offer_;
  bool busy_ = false;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box head_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::unique_ptr<Gtk::Widget> icon_;
  Gtk::Label who_;
  Gtk::Label countdown_;
  Gtk::Label waiting_;
  Gtk::Label carry_;
  Gtk::Box buttonHolder_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<SecondaryButton> button_;
  std::unique_ptr<SettingsGroup> frame_;
  AliveGuard alive_;
};

// How the transfer sheet closed: whether offers went out, and the phones to share instead.
struct TransferSheetEnd {
  bool offered = false;
  std::optional<std::vector<std::string>> shareInstead;
};

// The transfer sheet: who gets the phones, a message, what goes with them, and the send; while an offer for its one
// phone waits, only that offer's card.
class TransferSheet : public Gtk::Box {
 public:
  TransferSheet(AppState& state, std::vector<std::string> phoneIds, std::optional<std::string> note);
  ~TransferSheet() override;

  TextController& recipientText() { return recipient_; }
  TextController& messageText() { return message_; }
  AppTextField& recipientField() { return *field_; }
  const models::TransferCarry& carry() const { return carry_; }
  // A carry switch flipped, as its row does.
  void setCarry(models::TransferCarry::Changes changes);
  // What the "For how long" row does.
  void pickAccessSpan();
  // The "For how long" row's value while shown.
  std::optional<std::string> accessSpanValue() const;

  // What "Send offer" and Enter do.
  void submit();
  void callBackOffer();
  void shareInstead();

  bool sending() const { return sending_; }
  bool callingBack() const { return callingBack_; }
  bool showsCallBack() const { return callBack_ && !many(); }
  bool showsShareInstead() const { return shareInstead_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::vector<std::string>& ids() const { return ids_; }
  std::string title() const { return title_.get_text(); }
  std::string sendLabel() const;
  PrimaryButton& sendButton() { return *send_; }
  // The waiting offer's card while it is shown instead of the form.
  OutgoingTransferCard* card() { return card_.get(); }

 private:
  bool many() const { return ids_.size() > 1; }
  std::optional<std::string> nameOf(const std::string& phoneId) const;
  std::optional<std::string> onlyName() const;
  bool stillOpen() const;
  [[nodiscard]] Task<void> confirmAndSend(devices::TransferRecipient recipient);
  [[nodiscard]] Task<void> sendOne(devices::TransferRecipient recipient, std::optional<std::string> message);
  [[nodiscard]] Task<void> sendMany(devices::TransferRecipient recipient, std::optional<std::string> message);
  [[nodiscard]] Task<void> callBack();
  [[nodiscard]] Task<void> askAccessSpan();
  void showError(std::optional<std::string> error);
  void recipientEdited();
  void follow();
  void refresh();
  void refreshField();
  void rebuildExtras();
  void rebuildCarry();

  AppState& state_;
  std::vector<std::string> ids_;
  std::optional<std::string> note_;
  bool sending_ = false;
  bool asking_ = false;
  bool callingBack_ = false;
  bool shareInstead_ = false;
  bool callBack_ = false;
  std::optional<std::string> error_;
  std::string erroredText_;  // the recipient as it was when the error came
  models::TransferCarry carry_;

  TextController recipient_;
  TextController message_;
  ScopedConnection recipientWatch_;
  ScopedConnection sharingWatch_;
  ScopedConnection phonesWatch_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label noteLabel_;
  std::unique_ptr<AppTextField> field_;
  Gtk::Box extras_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<std::unique_ptr<Gtk::Widget>> extraButtons_;
  std::unique_ptr<AppTextField> messageField_;
  Gtk::Box carryHolder_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> carryRows_;
  std::unique_ptr<SettingsGroup> carryGroup_;
  std::unique_ptr<PrimaryButton> send_;
  std::unique_ptr<OutgoingTransferCard> card_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
