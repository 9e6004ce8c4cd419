#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/models/wallet_words.h"
#include "core/util/async/task.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/wallet/wallet_shown.h"

namespace zelvo::ui {

class CheckoutStatusLine;
class HelpLink;
class PaintedBox;
class PrimaryButton;
class SettingsGroup;
class SettingsRow;
class VerifyEmailBanner;
class WidgetWatch;

// The wallet's balance in a sheet over `from`, with whether it covers `plan` for `term` (when both are given), the
// way to add money and the way to the activity; both leave the sheet first and go on from `from`. Reads the wallet
// again in the background. Does nothing without a wallet; completes when the sheet has closed.
[[nodiscard]] Task<void> showWalletSheet(Gtk::Widget& from, std::optional<models::Plan> plan,
                                         std::optional<models::BillingTerm> term);

// The sheet's content; it follows the wallet, the checkout and the account's address as they change.
class WalletSheet : public Gtk::Box {
 public:
  WalletSheet(std::shared_ptr<WidgetWatch> opener, std::optional<models::Plan> plan,
              std::optional<models::BillingTerm> term);
  ~WalletSheet() override;

  // "$12.50", or "…" while the balance is unread.
  std::string balanceText() const;
  const std::optional<models::WalletCoverNote>& coverNote() const { return note_; }
  PrimaryButton& loadButton() { return *load_; }
  VerifyEmailBanner& banner() { return *banner_; }
  SettingsRow& activityRow() { return *activity_; }
  CheckoutStatusLine& statusLine() { return *status_; }

 private:
  class Card;

  void update();
  // Closes the sheet, then runs `step` from the place that opened it, if that is still there.
  void leaveFor(std::function<void(Gtk::Widget& opener)> step);

  std::shared_ptr<WidgetWatch> opener_;
  std::optional<models::Plan> plan_;
  std::optional<models::BillingTerm> term_;
  std::optional<models::WalletCoverNote> note_;
  bool verified_ = false;

  Gtk::Label title_;
  std::unique_ptr<Card> card_;
  Gtk::Box cardColumn_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label balanceLabel_;
  Gtk::Label balance_;
  Gtk::Box noteRow_{Gtk::ORIENTATION_HORIZONTAL, 7};
  std::unique_ptr<PaintedBox> noteIcon_;
  Gtk::Label noteText_;
  std::unique_ptr<CheckoutStatusLine> status_;
  std::unique_ptr<PrimaryButton> load_;
  std::unique_ptr<VerifyEmailBanner> banner_;
  std::unique_ptr<SettingsRow> activity_;
  std::unique_ptr<SettingsGroup> group_;
  std::unique_ptr<HelpLink> help_;
  std::optional<WalletWatch> walletWatch_;
  std::optional<AccountWatch> accountWatch_;
};

}  // namespace zelvo::ui
