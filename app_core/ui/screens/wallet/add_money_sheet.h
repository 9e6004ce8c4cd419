#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/add_money.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"

namespace zelvo {
struct WalletChanged;
}

namespace zelvo::api {
class ApiException;
}

namespace zelvo::ui {

class AmountRow;
class CheckoutStatusLine;
class PrimaryButton;
class SettingsRow;
class VerifyEmailBanner;

// Opens the add-money sheet over `from` when the account has a wallet, with the amount a refused payment lacked
// (none or below 1 cent: none); completes when it has closed, at once without a wallet.
[[nodiscard]] Task<void> showTopUpSheet(Gtk::Widget& from, std::optional<std::int64_t> shortfallCents = std::nullopt);

// After a payment of `neededCents` was refused for want of balance: the sheet for what is missing, or, when money
// cannot be added, an error toast with `message` (else the refusal's own).
[[nodiscard]] Task<void> showTopUpForShortfall(Gtk::Widget& from, std::int64_t neededCents, api::ApiException refusal,
                                               std::optional<std::string> message = std::nullopt);

// The sheet's content: the preset amounts, then paying on the provider's page or with a saved card. It follows the
// wallet, the checkout and the account's address as they change.
class AddMoneySheet : public Gtk::Box {
 public:
  explicit AddMoneySheet(std::optional<std::int64_t> shortfallCents);
  ~AddMoneySheet() override;

  // Pay on the provider's page, or charge the chosen saved card.
  [[nodiscard]] Task<void> _submit();
  [[nodiscard]] Task<void> _submitSaved();

  std::int64_t chosenCents() const { return cents_; }
  bool busy() const { return busy_; }
  const std::optional<std::string>& note() const { return note_; }
  bool savedView() const;
  // What the sheet shows: the short note, the line under the amounts (the browser view's, or "Charged to …"), the
  // warning about a charge without an answer, and the main button's label.
  std::optional<std::string> shortNoteShown() const;
  std::optional<std::string> paymentLineShown() const { return paymentLine_; }
  std::optional<std::string> heldLineShown() const { return heldLine_; }
  std::optional<std::string> noteLineShown() const { return noteLine_; }
  const std::string& buttonLabel() const { return buttonLabel_; }
  // The ids of the card rows in their order, and the card a payment uses.
  std::vector<std::string> cardRowIds() const;
  std::optional<std::string> chosenCardId() const;

  AmountRow& amounts() { return *amounts_; }
  PrimaryButton& mainButton() { return *button_; }
  VerifyEmailBanner& banner() { return *banner_; }
  CheckoutStatusLine& statusLine() { return *status_; }
  // The row keyed `name` ("saved-card-<id>", "use-another-card"); null when not shown.
  SettingsRow* row(const std::string& name);

  struct Shown {
    checkout::AddMoneyFacts facts;
    bool operator==(const Shown& other) const;
  };

 private:
  class Mark;

  void update();
  void pickAmount(std::int64_t cents);
  void pickCard(const std::string& id);
  void useAnotherCard();
  // True (after saying so) when a charge still waits for its answer and nothing else may start.
  bool _heldByUnanswered();
  bool verified() const;
  checkout::AddMoneyFacts facts() const;
  // Still in its navigator: not closed or dismissed. Asked only while the watch says it is alive.
  bool inActiveRoute() const;
  void close();
  [[nodiscard]] Task<void> load();

  std::optional<std::int64_t> shortfall_;
  std::int64_t cents_;
  bool busy_ = false;
  std::optional<std::string> note_;
  std::optional<std::string> pickedCardId_;
  bool started_ = false;

  std::optional<std::string> paymentLine_;
  std::optional<std::string> heldLine_;
  std::optional<std::string> noteLine_;
  std::string buttonLabel_;

  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Label shortLabel_;
  std::unique_ptr<CheckoutStatusLine> status_;
  Gtk::Box scrolled_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<AmountRow> amounts_;
  Gtk::Box choices_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::pair<std::string, SettingsRow*>> rows_;
  std::unique_ptr<PrimaryButton> button_;
  std::unique_ptr<VerifyEmailBanner> banner_;
  std::optional<AppScope::Selected<WalletChanged, Shown>> walletWatch_;
  std::optional<AccountWatch> accountWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
