#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/renew_page.h"
#include "core/models/billing_term.h"
#include "core/models/cloud_phone.h"
#include "core/models/renew_length.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "ui/screens/checkout/paying_page_frame.h"
#include "ui/screens/renew/renew_checkout.h"

namespace zelvo::ui {

class BalancePanel;
class CheckoutSummaryColumn;
class LengthRow;
class RenewFooter;
class SummaryPanel;
class SummaryWaiting;

// The standing line of the renew page: the time left, the expiry facts or how the phone is shared, redrawn once a
// minute while shown.
class RenewStandingLine : public Gtk::Label {
 public:
  static constexpr std::chrono::seconds kTick{60};
  explicit RenewStandingLine(models::CloudPhone phone);
  ~RenewStandingLine() override;

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void redraw();
  void tickLater();

  models::CloudPhone phone_;
  Timer tick_;
};

// The page on which the user pays from the wallet for more time on one phone: an expired phone is renewed on its
// own term, a running one extended by a chosen length, also a phone shared with the user whose owner lets guests
// renew. From 960 wide the order summary stands beside the lengths and pays at once; narrower a bottom bar asks in
// the "Confirm renewal" sheet first. It follows the phone, the wallet, the verified address and the phone's term
// change; a phone not listed leaves it empty.
class RenewScreen : public PayingPageFrame {
 public:
  explicit RenewScreen(std::string phoneId);
  ~RenewScreen() override;

  // The page's steps, as its controls run them.
  [[nodiscard]] Task<void> load();
  // The bottom bar's action: asks in the sheet, then pays.
  [[nodiscard]] Task<void> renewAfterAsking(models::RenewLength length);
  [[nodiscard]] Task<void> pay(RenewOrder order, bool wasExpired);
  void choose(models::BillingTerm term);

  // What the page shows now.
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  const std::optional<checkout::RenewPageFlags>& flags() const { return flags_; }
  const std::optional<models::RenewLength>& chosen() const { return chosen_; }
  const std::vector<LengthRow*>& rows() const { return rows_; }
  std::optional<std::string> standing() const;
  bool bannerShown() const { return banner_; }
  RenewCheckout* checkout() { return checkout_.get(); }
  SummaryWaiting* waiting() { return waiting_.get(); }
  RenewFooter* footer() { return footer_.get(); }

 protected:
  void rebuild() override;
  void startLoad() override;

 private:
  struct Watches;
  void clearParts();

  std::optional<models::BillingTerm> tapped_;
  bool loading_ = true;
  std::optional<std::string> error_;
  bool busy_ = false;
  bool panelExpired_ = false;  // whether the phone was expired when the panel's order was offered

  std::optional<checkout::RenewPageFlags> flags_;
  std::optional<models::RenewLength> chosen_;
  std::vector<LengthRow*> rows_;
  RenewStandingLine* standing_ = nullptr;
  bool banner_ = false;

  std::unique_ptr<RenewCheckout> checkout_;
  std::unique_ptr<SummaryWaiting> waiting_;
  std::unique_ptr<BalancePanel> balance_;
  std::unique_ptr<SummaryPanel> summaryPanel_;
  std::unique_ptr<CheckoutSummaryColumn> summary_;
  std::unique_ptr<RenewFooter> footer_;

  std::unique_ptr<Watches> watches_;
};

}  // namespace zelvo::ui
