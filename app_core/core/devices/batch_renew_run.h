#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/devices/batch_renew.h"
#include "core/util/async/task.h"

namespace zelvo {
class Clock;
class PhonesStore;
class RenewalsStore;
class WalletStore;
}  // namespace zelvo

namespace zelvo::devices {

// The payment of the bulk renew sheet: the due phones paid part after part through the bulk renewal, each part
// under one idempotency key kept until a definite answer, or one by one where the service has no bulk renewal. It
// outlives its sheet: a payment through parts stops after the part under way once the sheet is gone, a one-by-one
// pass goes on to its last phone.
class BatchRenewRun {
 public:
  struct Hooks {
    std::function<void()> redraw;
    // Every phone renewed: the sheet closes with the toast's text.
    std::function<void(std::string toast)> finished;
  };
  BatchRenewRun(RenewalsStore& renewals, WalletStore& wallet, PhonesStore& phones, Clock& clock, Hooks hooks);

  const BatchRenewState& state() const { return state_; }
  // The sheet is gone: nothing is shown any more.
  void detach();
  bool detached() const { return gone_; }

  // Pays for what is due of `shown` (frozen at the first payment). Runs on `self`, so it may outlive the sheet.
  [[nodiscard]] static Task<void> pay(std::shared_ptr<BatchRenewRun> self, std::vector<RenewalCharge> shown);
  // The shortfall the service reported is forgotten (money was added meanwhile).
  void clearShortfall();

 private:
  enum class PartEnd { paid, missing, split, stopped };
  [[nodiscard]] static Task<PartEnd> payPart(std::shared_ptr<BatchRenewRun> self, RenewalPart part);
  [[nodiscard]] static Task<void> payEach(std::shared_ptr<BatchRenewRun> self, std::vector<RenewalCharge> charges);
  void finish();
  void redraw();

  RenewalsStore& renewals_;
  WalletStore& wallet_;
  PhonesStore& phones_;
  Clock& clock_;
  Hooks hooks_;
  BatchRenewState state_;
  bool gone_ = false;
};

}  // namespace zelvo::devices
