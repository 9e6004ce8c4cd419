#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/subscription_page.h"
#include "core/models/billing_term.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "ui/screens/subscription/paid_time_views.h"

namespace zelvo::ui {

class ActiveCard;
class AppSwitch;
class FactLine;
class GuestSubscription;
class PrimaryButton;
class PressScale;
class SettingsRow;
class SubscriptionHeading;
class TermGroup;

// One phone's subscription page: its time left or its expiry, automatic renewal (turning it off cancels the
// renewal, after asking), the billing term, the way to a bigger plan, its invoices and renewing. A phone shared with
// the user shows the guest view instead; a phone that is not listed leaves the page empty. It follows the phone,
// the account's verified address, the phone's term change and the catalogue.
class SubscriptionScreen : public SubscriptionPageFrame {
 public:
  explicit SubscriptionScreen(std::string phoneId);
  ~SubscriptionScreen() override;

  const std::string& phoneId() const { return phoneId_; }
  // What the page is made of now; null (or none) when absent.
  GuestSubscription* guest() { return guest_.get(); }
  const std::optional<checkout::OwnSubscriptionText>& text() const { return text_; }
  SubscriptionHeading* heading() { return heading_; }
  bool bannerShown() const { return banner_; }
  ActiveCard* activeCard() { return active_; }
  PrimaryButton* expiredRenew() { return expiredRenew_; }
  FactLine* goneLine() { return gone_; }
  TermGroup* termGroup() { return group_.get(); }
  SettingsRow* autoRenewRow() { return autoRenewRow_; }
  AppSwitch* autoRenewSwitch() { return switch_; }
  SettingsRow* termRow() { return termRow_; }
  SettingsRow* upgradeRow() { return upgradeRow_; }
  SettingsRow* invoicesRow() { return invoicesRow_; }
  // The bar's button ("Renew early" or "Renew"); null without a bar.
  PressScale* barButton() { return barButton_; }

  // The page's actions, as its controls run them.
  [[nodiscard]] Task<void> setTerm(models::BillingTerm term);
  // True once the service took the change.
  [[nodiscard]] Task<bool> setAutoRenew(bool on);
  // Asks before turning renewal off; turns it back on without asking.
  [[nodiscard]] Task<void> cancelRenewal();

 private:
  struct Watches;
  void rebuild();
  void clearParts();
  void buildOwn(const models::CloudPhone& phone);
  void flipAutoRenew(bool on);
  void chooseTerm();
  void openRenewPage();
  void openUpgrade();
  void openInvoices();

  std::string phoneId_;
  std::unique_ptr<GuestSubscription> guest_;
  // The term group reads its refund quote once: it stays while the phone stays running (or stays expired).
  std::unique_ptr<TermGroup> group_;
  std::optional<bool> groupRunning_;
  std::optional<checkout::OwnSubscriptionText> text_;
  SubscriptionHeading* heading_ = nullptr;
  bool banner_ = false;
  ActiveCard* active_ = nullptr;
  PrimaryButton* expiredRenew_ = nullptr;
  FactLine* gone_ = nullptr;
  SettingsRow* autoRenewRow_ = nullptr;
  AppSwitch* switch_ = nullptr;
  SettingsRow* termRow_ = nullptr;
  SettingsRow* upgradeRow_ = nullptr;
  SettingsRow* invoicesRow_ = nullptr;
  PressScale* barButton_ = nullptr;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  bool switching_ = false;
  std::unique_ptr<Watches> watches_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
