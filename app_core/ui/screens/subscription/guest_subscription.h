#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkout/paid_time.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/screens/subscription/paid_time_views.h"

namespace zelvo::ui {

class ActiveCard;
class GuestExpiredCard;
class PrimaryButton;
class SubscriptionHeading;

// The subscription of a phone shared with the user: its time left or its expiry, the owner's term and auto-renew,
// whether the user may renew it from their own balance, and the way to the renew page. It reads the renew options
// once, after its first frame, and follows the phone and the account after that.
class GuestSubscription : public SubscriptionPageFrame {
 public:
  explicit GuestSubscription(std::string phoneId);
  ~GuestSubscription() override;

  bool loading() const { return loading_; }
  const std::optional<std::string>& error() const { return error_; }
  const checkout::GuestFlags& flags() const { return flags_; }
  // What the page is made of now; null when absent.
  SubscriptionHeading* heading() { return heading_; }
  ActiveCard* activeCard() { return active_; }
  GuestExpiredCard* expiredCard() { return expired_; }
  PrimaryButton* renewButton() { return renew_; }
  // The texts of the page's notes, in order.
  std::vector<std::string> notes() const { return notes_; }
  bool bannerShown() const { return banner_; }

  static bool canStart(const models::CloudPhone& phone, bool emailVerified, Instant now);

 protected:
  void on_map() override;

 private:
  struct Watches;
  Task<void> load();
  void rebuild();
  void openRenewPage();

  std::string phoneId_;
  bool loading_ = true;
  std::optional<std::string> error_;
  bool started_ = false;
  checkout::GuestFlags flags_;
  SubscriptionHeading* heading_ = nullptr;
  ActiveCard* active_ = nullptr;
  GuestExpiredCard* expired_ = nullptr;
  PrimaryButton* renew_ = nullptr;
  std::vector<std::string> notes_;
  bool banner_ = false;
  std::unique_ptr<Watches> watches_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
