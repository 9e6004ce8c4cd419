#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/catalogue_views.h"
#include "core/checkout/renew_page.h"
#include "core/models/billing_term.h"
#include "core/models/renew_length.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"

namespace zelvo::ui {

class CouponBox;
class PrimaryButton;

// What the renew summary hands to the payment.
struct RenewOrder {
  models::BillingTerm term = models::BillingTerm::month;
  std::int64_t dueCents = 0;
  std::optional<std::string> coupon;
  std::optional<bool> autoRenew;  // none: no change
};

// The order summary of one renewal length: in the wide page's side column ("Order summary", paying at once through
// `onPay`) or as the "Confirm renewal" sheet (closing with the order). It follows the phone, the wallet and the
// account's verified address (the sheet's frame draws its close button); it keeps the coupon preview until the length's term or price changes.
class RenewCheckout : public Gtk::Box {
 public:
  struct Options {
    std::string phoneId;
    models::RenewLength length;
    bool panel = true;
    bool canPay = false;  // the page's, read in the panel only
    std::function<void(RenewOrder)> onPay;  // the panel's
  };
  explicit RenewCheckout(Options options);
  ~RenewCheckout() override;

  // The page's rebuild: another length drops the coupon preview when its term or price differs.
  void update(models::RenewLength length, bool canPay);

  // The coupon box's report, under the coupon rule.
  void couponChanged(std::optional<api::ApiCouponPreview> preview);
  void setAutoRenew(bool on);
  // The button's press: hands over the order.
  void pay();

  // What it shows now; none for a phone no longer listed.
  const std::optional<checkout::RenewCheckoutText>& text() const { return text_; }
  const std::optional<api::ApiCouponPreview>& preview() const { return preview_; }
  PrimaryButton* button() { return button_.get(); }
  CouponBox* couponBox() { return coupon_.get(); }

 private:
  struct Watches;
  void rebuild();
  void add(Gtk::Box& into, std::unique_ptr<Gtk::Widget> part);

  Options options_;
  std::optional<api::ApiCouponPreview> preview_;
  std::optional<bool> autoRenew_;
  std::optional<checkout::RenewCheckoutText> text_;
  std::string phoneName_;

  Gtk::Box head_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Label title_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box foot_{Gtk::ORIENTATION_VERTICAL, 12};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<CouponBox> coupon_;
  std::unique_ptr<PrimaryButton> button_;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  std::unique_ptr<Watches> watches_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
