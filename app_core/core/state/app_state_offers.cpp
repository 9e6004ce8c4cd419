// The signed-in account's special offers and the ones the service refused in this session.
#include "core/state/app_state.h"

namespace zelvo {

// ---- Special offers --------------------------------------------------------------------------------------------

Task<void> AppState::loadSpecialOffers() {
  if (!signedIn_) co_return;
  const std::uint64_t generation = sessionGeneration_;
  std::vector<api::ApiOffer> views;
  try {
    views = co_await api_->offers();
  } catch (const api::ApiException&) {
    co_return;  // the offers shown so far stay
  }
  // An answer for a session that has ended since must not fill the present one.
  if (generation != sessionGeneration_ || disposed_) co_return;
  catalogue_.offers = offersToShow(views, catalogue_.trialRefused, catalogue_.refusedOffers);
  notifyListeners();
}

std::vector<models::SpecialOffer> AppState::specialOffersFor(const models::Plan& plan) const {
  return offersOn(catalogue_.offers, plan, appClock().now());
}

void AppState::offerRefused(const std::string& id) {
  // Recorded as well as erased, because the next load replaces the whole list and hands the
  // refused ids to offersToShow.
  catalogue_.refusedOffers.insert(id);
  std::erase_if(catalogue_.offers, [&id](const models::SpecialOffer& offer) { return offer.id == id; });
  notifyListeners();
}

void AppState::freeTrialRefused() {
  catalogue_.trialRefused = true;
  // A price of 0 is what marks a trial here: of offers at 0 and 499, the one at 499 stays.
  std::erase_if(catalogue_.offers, [](const models::SpecialOffer& offer) { return offer.priceCents == 0; });
  notifyListeners();
}

void AppState::endOffersSession() {
  // Refusals count for one session, so they go with the offers.
  catalogue_.offers.clear();
  catalogue_.trialRefused = false;
  catalogue_.refusedOffers.clear();
}

}  // namespace zelvo
