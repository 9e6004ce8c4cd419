/*
 * Copies a subscription's renewal terms onto the listed phone it belongs to. An empty term or an
 * absent price or auto-renew field leaves the phone's present value standing.
 */
#include "core/state/app_state.h"

namespace zelvo {

void AppState::applySubscription(const std::string& id, const api::ApiSubscription& subscription) {
  if (!signedIn_ || disposed_) return;
  auto at = phoneAt(id);
  if (at == devices_.end()) return;
  if (const std::string term = subscription.term(); !term.empty()) at->term = models::BillingTerm::fromApiId(term);
  if (subscription.json().contains("price_cents")) at->renewalCents = subscription.priceCents();
  if (subscription.json().contains("auto_renew")) at->autoRenew = subscription.autoRenew();
  notifyListeners();
}

}  // namespace zelvo
