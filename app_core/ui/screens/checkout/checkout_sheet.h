#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/catalogue_views.h"
#include "core/checkout/creation_sheet.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/widgets/app_text_field.h"
#include "ui/screens/checkout/purchase.h"

namespace zelvo::ui {

class CouponBox;
class PrimaryButton;

// Where new phones are ordered: how many and what to call them, what is due today, auto-renew, the wallet, and the
// create button that runs the order's `Purchase`. A modal sheet ("Confirm order") or, embedded in the store's wide
// layout, the card "Order summary" that reports a sold-out region to its maker.
class CheckoutSheet : public Gtk::Box {
 public:
  struct Options {
    checkout::CreationInputs inputs;
    bool embedded = false;
    std::function<void()> onSoldOut;  // embedded only
  };
  explicit CheckoutSheet(Options options);
  ~CheckoutSheet() override;

  // The maker's rebuild with other choices: equal inputs change nothing; others are a new order.
  void setInputs(checkout::CreationInputs inputs);
  // Takes `quantity` when it lies within 1 and the maximum.
  void setQuantity(int quantity);
  // The create button's press.
  void create();

  int quantity() const { return quantity_; }
  int maxQuantity() const;
  bool busy() const { return busy_; }
  bool canCreate() const;
  bool isShort() const;
  std::int64_t totalCents() const;
  std::vector<std::string> names() const;
  std::optional<std::string> namesLine() const;
  std::string buttonLabel() const;
  std::optional<std::string> regionCard() const { return regionCard_; }
  const std::optional<api::ApiCouponPreview>& coupon() const { return coupon_; }
  void setCoupon(std::optional<api::ApiCouponPreview> coupon);
  TextController& nameText() { return name_; }
  const std::string& defaultName() const { return defaultName_; }
  Purchase& purchase() { return purchase_; }
  CouponBox* couponBox() { return couponBox_.get(); }
  PrimaryButton* createButton() { return button_; }
  const checkout::CreationInputs& inputs() const { return options_.inputs; }

 private:
  struct Watches;
  struct Shown;

  Shown shown() const;
  void setUpOrder();
  AppTextField::Options nameFieldOptions();
  void rebuild();
  void fillTitle(const Shown& at);
  void fillQuantity(const Shown& at);
  void fillLines(const Shown& at);
  void fillRenewal(const Shown& at);
  void fillFooter(const Shown& at);
  [[nodiscard]] Task<void> runPurchase();

  Options options_;
  int quantity_ = 1;
  std::optional<api::ApiCouponPreview> coupon_;
  bool autoRenew_ = true;
  TextController name_;
  std::string defaultName_;
  bool busy_ = false;
  Purchase purchase_;
  std::optional<std::string> regionCard_;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};

  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box footer_{Gtk::ORIENTATION_VERTICAL, 10};
  std::unique_ptr<Gtk::Widget> header_;
  std::unique_ptr<Gtk::Widget> banner_;
  Gtk::Box titleSlot_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box quantitySlot_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label nameLabel_;
  std::unique_ptr<AppTextField> nameField_;
  Gtk::Label namesLine_;
  Gtk::Box linesSlot_{Gtk::ORIENTATION_VERTICAL, 8};
  std::unique_ptr<CouponBox> couponBox_;
  Gtk::Box cardSlot_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box renewalSlot_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label singleDay_;
  Gtk::Box footerSlot_{Gtk::ORIENTATION_VERTICAL, 10};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  PrimaryButton* button_ = nullptr;
  std::unique_ptr<Watches> watches_;
  AliveGuard alive_;
};

// Opens the checkout as a modal sheet; completes when the sheet closes.
[[nodiscard]] Task<void> showCheckoutSheet(Gtk::Widget& context, std::optional<std::string> androidVersion,
                                           std::optional<models::SpecialOffer> offer, models::Plan plan,
                                           models::Region region, models::BillingTerm term);

}  // namespace zelvo::ui
