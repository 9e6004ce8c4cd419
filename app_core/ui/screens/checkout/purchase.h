#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/catalogue_views.h"
#include "core/checkout/purchase_rules.h"
#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/models/special_offer.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// One order of new phones as a checkout describes it.
struct PurchaseOrder {
  models::Plan plan;
  models::Region region;
  models::BillingTerm term = models::BillingTerm::month;  // ignored by the service with an offer
  std::optional<models::SpecialOffer> offer;
  std::optional<api::ApiCouponPreview> coupon;  // only its code is sent
  std::vector<std::string> names;               // one per ordered phone; never empty
  std::string androidVersion;
  bool autoRenew = true;
  // The checkout is a route of its own that the result may replace or close (false when embedded in a page).
  bool replace = true;
  std::function<void()> retry;  // what the toast's "Try again" runs
};

// Buys the phones of one checkout's order one after another, each through the e-mail gate under its own
// idempotency key, kept across submissions of the same order so that a repeat never buys a phone twice. It turns
// refusals into their follow-ups and leads to the new phone, or to the phone list for several.
class Purchase {
 public:
  Purchase();
  ~Purchase();
  Purchase(const Purchase&) = delete;
  Purchase& operator=(const Purchase&) = delete;

  // `context` is the checkout and `view` its life: messages and pages for a checkout that has gone are dropped,
  // except the partial-success and auto-renew toasts, shown in the window's overlay found at the start.
  [[nodiscard]] Task<checkout::PurchaseEnd> submit(Gtk::Widget& context, AliveWatch view, PurchaseOrder order);
  // The order changed (plan, term, offer, region, version, quantity, names): the next submission gets new keys.
  void orderChanged();
  const std::vector<std::string>& keptKeys() const { return keys_->kept(); }

 private:
  // Shared with running submissions, which may outlive the checkout.
  std::shared_ptr<checkout::PurchaseKeys> keys_;
};

}  // namespace zelvo::ui
