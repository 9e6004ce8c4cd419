#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/batch_renew.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
}
namespace zelvo::devices {
class BatchRenewRun;
}

namespace zelvo::ui {

class PrimaryButton;
class SecondaryButton;
class WalletPayment;

// Renews the phones of `ids` that can be renewed, each for one more of its term, paid from the wallet; a toast says
// so when none can. True when the sheet closed after renewing at least one phone.
[[nodiscard]] Task<bool> showBatchRenewSheet(Gtk::Widget& context, std::vector<std::string> ids);

// The bulk renew sheet: every phone with its price, the total against the wallet, and the payment in parts. Until
// the first payment it follows the phone list and the wallet; from then on it shows the payment's outcome.
class BatchRenewSheet : public Gtk::Box {
 public:
  BatchRenewSheet(std::vector<std::string> ids, std::optional<std::string> note);
  ~BatchRenewSheet() override;

  // The button's press.
  void press();
  // The charges as the sheet shows them now.
  std::vector<devices::RenewalCharge> shownCharges() const;
  const devices::BatchRenewState& state() const;
  const std::optional<devices::BatchRenewView>& view() const { return view_; }
  PrimaryButton* button() { return button_.get(); }
  SecondaryButton* loadWalletButton() { return loadWallet_.get(); }
  WalletPayment* walletPayment() { return wallet_.get(); }

 private:
  struct Watches;
  void ensureRun(AppState& state);
  void rebuild();
  void add(std::unique_ptr<Gtk::Widget> part);
  void topUp(std::optional<std::int64_t> cents);

  std::vector<std::string> ids_;
  std::optional<std::string> note_;
  std::shared_ptr<devices::BatchRenewRun> run_;
  std::optional<devices::BatchRenewView> view_;

  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box foot_{Gtk::ORIENTATION_VERTICAL, 12};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<WalletPayment> wallet_;
  std::unique_ptr<SecondaryButton> loadWallet_;
  std::unique_ptr<PrimaryButton> button_;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  std::unique_ptr<Watches> watches_;
  AliveGuard alive_;
};

// Fills the table's entry for renewing several phones.
void defineBatchRenewPages();

}  // namespace zelvo::ui
