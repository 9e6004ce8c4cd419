#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/upgrade_page.h"
#include "core/models/renewal.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/screens/checkout/paying_page_frame.h"

namespace zelvo::ui {

class BalancePanel;
class CheckoutSummaryColumn;
class PrimaryButton;
class SummaryPanel;
class UpgradeFooter;
class UpgradePlanRow;
class UpgradeSum;

// The page on which the user moves one of their phones to a bigger plan, with credit for its unused time, paying
// the difference from the wallet. From 960 wide the order summary stands beside the plans and upgrades at once;
// narrower a bottom bar asks in "Confirm upgrade" first. After the upgrade the upgraded sheet shows, then the page
// closes. It follows the phone, the wallet, the regions and the verified address.
class UpgradeScreen : public PayingPageFrame {
 public:
  explicit UpgradeScreen(std::string phoneId);
  ~UpgradeScreen() override;

  // The page's steps, as its controls run them.
  [[nodiscard]] Task<void> load();
  [[nodiscard]] Task<void> run(models::UpgradeOption option);
  [[nodiscard]] Task<void> confirm(models::UpgradeQuote quote, models::UpgradeOption option);
  void choose(const std::string& planId);

  bool busy() const { return busy_; }
  const std::optional<models::UpgradeQuote>& quote() const { return quote_; }
  const std::optional<checkout::UpgradePageValues>& values() const { return values_; }
  const std::vector<UpgradePlanRow*>& rows() const { return rows_; }
  bool bannerShown() const { return banner_; }
  PrimaryButton* summaryButton() { return summaryButton_; }
  UpgradeFooter* footer() { return footer_.get(); }
  UpgradeSum* sum() { return sum_; }

 protected:
  void rebuild() override;
  void startLoad() override;

 private:
  struct Watches;
  // True once the upgrade went through and its sheet was closed.
  [[nodiscard]] Task<bool> upgrade(models::UpgradeOption option);
  void clearParts();

  std::optional<models::UpgradeQuote> quote_;
  std::optional<std::string> error_;
  std::optional<std::string> chosenPlanId_;
  bool busy_ = false;

  std::optional<checkout::UpgradePageValues> values_;
  std::vector<UpgradePlanRow*> rows_;
  bool banner_ = false;
  UpgradeSum* sum_ = nullptr;
  PrimaryButton* summaryButton_ = nullptr;

  Gtk::Box summaryBody_{Gtk::ORIENTATION_VERTICAL, 12};
  std::vector<std::unique_ptr<Gtk::Widget>> summaryParts_;
  std::unique_ptr<BalancePanel> balance_;
  std::unique_ptr<SummaryPanel> summaryPanel_;
  std::unique_ptr<CheckoutSummaryColumn> summary_;
  std::unique_ptr<UpgradeFooter> footer_;

  std::unique_ptr<Watches> watches_;
};

}  // namespace zelvo::ui
