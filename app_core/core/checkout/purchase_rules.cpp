/*
 * Decides how buying new phones proceeds when a request is refused or goes unanswered, and tracks
 * the check of a typed coupon code. A refusal goes through purchaseRefusal, whose result carries
 * the toast, the follow-up and whether the order's keys must be dropped; the caller has to act on
 * forgetKeys, since nothing here clears PurchaseKeys by itself. Once some phones exist,
 * partialPurchaseText words the stop instead, asking purchaseAnswerLost whether the next phone may
 * exist too. CouponCheck hands out a generation in apply and expects it back in accepted or
 * refused, which ignore an outdated one.
 */
#include "core/checkout/purchase_rules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/api/api_exception.h"
#include "core/util/trim.h"

namespace zelvo::checkout {

PurchaseKeys::PurchaseKeys(std::function<std::string()> newKey) : newKey_(std::move(newKey)) {}

// The list never shrinks here: after an order of 3, a call with 2 still returns 3 keys, so callers
// go by index and not by the list's size.
std::vector<std::string> PurchaseKeys::forOrder(std::size_t count) {
  while (keys_.size() < count) keys_.push_back(newKey_());
  return keys_;
}

namespace {

// The codes whose refusal ends the order itself, so a new attempt is a new order under new keys.
bool endsTheOrder(const api::ApiException& refusal) {
  static constexpr std::array<std::string_view, 5> kOrderLevel = {
      "insufficient_balance", "offer_not_available", "trial_capacity", "free_trial_used", "free_trial_app_only"};
  return refusal.isRegionUnavailable() || refusal.code() == "idempotency_conflict" ||
         std::find(kOrderLevel.begin(), kOrderLevel.end(), refusal.code()) != kOrderLevel.end();
}

std::string refusalToast(const api::ApiException& refusal) {
  // These two codes show the service's own sentence, as does any code without a case below.
  if (refusal.code() == "card_payments_disabled" || refusal.code() == "play_payments_disabled") return refusal.message();
  if (refusal.code() == "device_limit_reached") return "You've reached the phone limit. Contact support";
  if (refusal.code() == "offer_not_available" || refusal.code() == "free_trial_used")
    return "This offer isn't available on your account.";
  if (refusal.code() == "trial_capacity") return "Free phones are paused in this region right now. Try another region or later.";
  if (refusal.code() == "invalid_offer") return "This offer couldn't be claimed. Nothing was made.";
  if (refusal.isRateLimited()) return "Too many requests, try again shortly.";
  if (refusal.isRegionUnavailable()) return "No capacity in that region right now. Nothing was charged. Pick another one";
  return refusal.message();
}

// Every code the purchase tells apart: an answer with one of them is definite whatever its status.
bool namedByPurchase(const api::ApiException& refusal) {
  // isRegionUnavailable is tested apart from this list. A code added to the toasts but not here
  // would count as an unknown outcome when it comes with a 5xx status.
  static constexpr std::array<std::string_view, 11> kNamed = {
      "card_payments_disabled", "play_payments_disabled", "device_limit_reached", "offer_not_available",
      "free_trial_used",        "trial_capacity",         "invalid_offer",        "rate_limited",
      "insufficient_balance",   "idempotency_conflict",   "free_trial_app_only"};
  return refusal.isRegionUnavailable() || std::find(kNamed.begin(), kNamed.end(), refusal.code()) != kNamed.end();
}

}  // namespace

PurchaseRefusal purchaseRefusal(const api::ApiException& refusal) {
  using FollowUp = PurchaseRefusal::FollowUp;
  PurchaseRefusal out;
  out.forgetKeys = endsTheOrder(refusal);
  // Returns before a toast is set, because the add-money sheet takes its place. forgetKeys is
  // already true by now, as this code is one of the order-level ones.
  if (refusal.code() == "insufficient_balance") {
    out.followUp = FollowUp::topUp;
    return out;
  }
  if (refusal.isRegionUnavailable()) {
    out.followUp = FollowUp::refreshRegions;
    out.end = PurchaseEnd::regionSoldOut;
  } else if (refusal.code() == "offer_not_available") {
    out.followUp = FollowUp::offerRefused;
  } else if (refusal.code() == "free_trial_app_only") {
    out.followUp = FollowUp::reloadOffers;
  } else if (refusal.code() == "free_trial_used") {
    out.followUp = FollowUp::freeTrialRefused;
  }
  out.toast = refusalToast(refusal);
  // The other refusals are answers about the order or account, so only this code offers a plain
  // repeat. It does not set forgetKeys, so the repeat can carry the same keys.
  out.tryAgain = refusal.code() == "network";
  return out;
}

bool purchaseAnswerLost(const api::ApiException& stop) {
  // A 503 with "trial_capacity" is a definite no, while a 500 with an unlisted code leaves open
  // whether the phone was made.
  return stop.isOutcomeUnknown() || (stop.status() >= 500 && !namedByPurchase(stop));
}

std::string partialPurchaseText(std::size_t made, std::size_t ordered, const api::ApiException& stop) {
  std::string text = std::to_string(made) + " of " + std::to_string(ordered) + " phones created. ";
  if (purchaseAnswerLost(stop)) return text + "No answer came for the next one, so it may have been made: check the phone list.";
  return text + "Nothing was charged for the rest: " + stop.message();
}

std::string purchaseAnnouncement(const std::vector<std::string>& madeNames) {
  if (madeNames.size() == 1) return "Purchase complete. " + madeNames.front() + " is being set up";
  return "Purchase complete. " + std::to_string(madeNames.size()) + " phones are being set up";
}

// ---- The coupon box ------------------------------------------------------------------------------------------

std::string couponRefusalText(const api::ApiException& refusal) {
  if (refusal.code() == "coupon_invalid") return "That code isn't valid.";
  if (refusal.code() == "coupon_expired") return "That code has expired.";
  if (refusal.code() == "coupon_used") return "That code has already been used.";
  if (refusal.code() == "coupon_not_applicable") return "That code doesn't apply to this plan or term.";
  if (refusal.isRouteMissing()) return "Coupons aren't available on this server yet.";
  return refusal.message();
}

std::optional<CouponCheck::Started> CouponCheck::apply(std::string_view typed) {
  const std::string code(trimWhitespace(typed));
  if (code.empty()) {
    error_ = kEnterCouponCode;
    return std::nullopt;
  }
  checking_ = true;
  error_.reset();
  // Raising the generation outdates an earlier check still under way: if check 1 is answered after
  // check 2 began, current(1) is false and the answer changes nothing.
  return Started{++generation_, code};
}

bool CouponCheck::accepted(std::uint64_t generation) {
  if (!current(generation)) return false;
  checking_ = false;
  return true;
}

bool CouponCheck::refused(std::uint64_t generation, const api::ApiException& refusal) {
  if (!current(generation)) return false;
  checking_ = false;
  error_ = couponRefusalText(refusal);
  return true;
}

void CouponCheck::edited() {
  // With no error shown and no check running, typing leaves the generation as it is.
  if (!error_ && !checking_) return;
  error_.reset();
  forget();
}

// Leaves error_ alone, so edited clears it separately. A late answer then finds checking_ false
// and a newer generation.
void CouponCheck::forget() {
  ++generation_;
  checking_ = false;
}

}  // namespace zelvo::checkout
