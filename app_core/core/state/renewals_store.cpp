// Renewing, extending, changing the term of, upgrading and refunding phones.
#include "core/state/renewals_store.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "core/api/api_exception.h"
#include "core/models/catalogue_from_views.h"
#include "core/state/catalogue_store.h"
#include "core/state/phones_store.h"
#include "core/util/async/spawn.h"

namespace zelvo {

using models::BillingTerm;
using models::CloudPhone;
using models::DeviceStatus;

namespace {

constexpr std::chrono::hours kDay{24};

}  // namespace

RenewalsStore::RenewalsStore(SessionScope& scope, RenewalsService& service, RenewalsHost& host, PhonesStore& phones,
                             CatalogueStore& catalogue)
    : scope_(scope), service_(service), host_(host), phones_(phones), catalogue_(catalogue) {
  // Kept keys end with the session, so the next one does not repeat a change of the previous one.
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { unansweredKeys_.clear(); });
}

std::vector<BillingTerm> RenewalsStore::supportedTerms() {
  std::vector<BillingTerm> terms;
  for (BillingTerm term : BillingTerm::all()) {
    if (term.apiId()) terms.push_back(term);
  }
  return terms;
}

bool RenewalsStore::guest(const std::string& phoneId) const {
  const CloudPhone* phone = phones_.deviceOrNull(phoneId);
  return phone && phone->sharedFrom.has_value();
}

// Made here without asking the service: extendBy and setTerm throw it before they edit the phone
// or take a key.
api::ApiException RenewalsStore::termWithoutServiceId(BillingTerm term) {
  return api::ApiException("invalid_term",
                           "A term of " + std::string(term.label()) + " can't be chosen here. Pick another term.",
                           false, 0);
}

// Gives the idempotency key for a change, described by a text such as "renew p1". A non-empty
// given key wins and replaces the kept one; otherwise a kept key is used again, and only then is a
// new one made. When a renewal of p1 ends with its outcome unknown, the next press sends the same
// key, so the service can tell it is the same renewal.
std::string RenewalsStore::keyFor(const std::string& change, const std::optional<std::string>& given) {
  if (given && !given->empty()) {
    unansweredKeys_[change] = *given;
    return *given;
  }
  auto kept = unansweredKeys_.find(change);
  if (kept != unansweredKeys_.end()) return kept->second;
  std::string key = service_.newIdempotencyKey();
  unansweredKeys_[change] = key;
  return key;
}

// A null error means success. Success and a clear refusal both drop the key, so the next press is
// a new change.
void RenewalsStore::answered(const std::string& change, const api::ApiException* error) {
  // The service may have done it: a press again must repeat it under the same key.
  if (error && error->isOutcomeUnknown()) return;
  unansweredKeys_.erase(change);
}

// Failures are swallowed so that a failed re-read neither hides the refusal a caller is about to
// throw nor turns a done change into an error.
Task<void> RenewalsStore::syncQuietly(std::string phoneId) {
  try {
    co_await phones_.syncDevice(std::move(phoneId));
  } catch (const std::exception&) {
    // the list shows what it had; the next refresh corrects it
  }
}

// ---- Renew options -------------------------------------------------------------------------------------------------

Task<void> RenewalsStore::loadRenewOptions(std::string phoneId) {
  // Reads the renewal options of a listed phone and, for a shared one, its subscription figures
  // too. Refusals reach the caller; rereadGuestView is the variant that drops them.
  if (!phones_.deviceOrNull(phoneId)) co_return;
  const AliveWatch alive = scope_.watch();
  const api::ApiSubscriptionView view = co_await service_.subscriptionView(phoneId);
  // During the wait the store, the phone or the session may have gone. alive comes first because
  // the other tests use members of the store.
  if (!alive || !phones_.deviceOrNull(phoneId) || !scope_.signedIn() || scope_.disposed()) co_return;
  std::vector<models::RenewOption> options;
  for (const api::ApiRenewOption& option : view.renewOptions()) {
    if (std::optional<models::RenewOption> read = models::RenewOption::from(option)) options.push_back(*read);
  }
  const std::optional<api::ApiSubscription> subscription = view.subscription();
  const Instant now = clock().now();
  phones_.editDevice(phoneId, [&](CloudPhone& phone) {
    phone.renewOptions = std::move(options);
    if (!phone.sharedFrom || !subscription) return;
    if (const std::string term = subscription->term(); !term.empty()) phone.term = BillingTerm::fromApiId(term);
    const api::Json& answer = subscription->json();
    // A missing field keeps the shown value, and so does a "renews_on" that gives no date.
    if (answer.contains("renews_on")) {
      if (std::optional<Instant> renews = subscription->renewsOn()) {
        phone.renews = *renews;
        phone.daysLeft = models::wholeDaysLeft(*renews, now);
      }
    }
    if (answer.contains("auto_renew")) phone.autoRenew = subscription->autoRenew();
    phone.retainedUntil = subscription->retainedUntil();
  });
}

Task<void> RenewalsStore::rereadGuestView(std::string phoneId) {
  try {
    co_await loadRenewOptions(std::move(phoneId));
  } catch (const api::ApiException&) {
    // the re-read of the phone stands
  }
}

// ---- Renew and extend ----------------------------------------------------------------------------------------------

Task<void> RenewalsStore::renew(std::string phoneId, std::optional<std::string> key) {
  // Shows the phone as being set up at once, then asks the service and puts the old state back on
  // a refusal. The old values are copied first, since the edit changes the phone that this
  // reference names.
  const CloudPhone& phone = phones_.device(phoneId);
  const bool guestPhone = phone.sharedFrom.has_value();
  const DeviceStatus status = phone.status;
  const std::optional<Instant> retained = phone.retainedUntil;
  phones_.editDevice(phoneId, [](CloudPhone& shown) {
    shown.status = DeviceStatus::provisioning;
    shown.provisionProgress = 0;
    shown.retainedUntil.reset();
  });
  const std::string change = "renew " + phoneId;
  const std::string idempotencyKey = keyFor(change, key);
  const AliveWatch alive = scope_.watch();
  // C++ allows no co_await inside a catch block, so the refusal is kept and handled after it.
  std::optional<api::ApiException> refusal;
  try {
    (void)co_await service_.renewSubscription(phoneId, idempotencyKey);
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  if (!alive) {  // a renewal outlives its app state
    if (refusal) throw *refusal;
    co_return;
  }
  answered(change, refusal ? &*refusal : nullptr);
  if (refusal) {
    // "retention_elapsed": the phone's data is gone, so there is no retention to show again.
    const bool keepRetention = refusal->code() != "retention_elapsed";
    phones_.editDevice(phoneId, [&](CloudPhone& shown) {
      shown.status = status;
      if (keepRetention) shown.retainedUntil = retained;
    });
    co_await syncQuietly(phoneId);
    throw *refusal;
  }
  host_.resolveRenewal(phoneId);
  co_await syncQuietly(phoneId);
  if (guestPhone && alive) co_await rereadGuestView(phoneId);
}

Task<void> RenewalsStore::extendBy(std::string phoneId, BillingTerm term, std::string coupon,
                                   std::optional<std::string> key) {
  // Extends a phone by a term and shows the new end date right away. An expired shared phone goes
  // through renew() instead, which sends neither term nor coupon.
  const CloudPhone& phone = phones_.device(phoneId);
  const bool guestPhone = phone.sharedFrom.has_value();
  if (guestPhone && phone.status == DeviceStatus::expired) {
    co_await renew(std::move(phoneId), std::move(key));
    co_return;
  }
  // Showing the added days without sending anything would be a success that never happened.
  const std::optional<std::string_view> termId = term.apiId();
  if (!termId) throw termWithoutServiceId(term);
  // For a shared phone the days of its matching renew option win: with an option of 28 days, 28
  // are added even if the term counts 30.
  std::int64_t days = term.days();
  if (guestPhone && phone.renewOptions) {
    for (const models::RenewOption& option : *phone.renewOptions) {
      if (option.term == term) {
        days = option.days;
        break;
      }
    }
  }
  // With 5 days left and 30 to add, the phone shows 35 and an end date 720 hours later. A shared
  // phone keeps its shown term.
  phones_.editDevice(phoneId, [&](CloudPhone& shown) {
    shown.daysLeft += days;
    shown.renews += kDay * days;
    if (!guestPhone) switchTerm(shown, term);
  });
  std::optional<std::string> sentCoupon;
  if (!guestPhone && !coupon.empty()) sentCoupon = coupon;
  // Term and coupon are part of the text, so extending with another coupon gets its own key
  // instead of repeating the earlier request.
  const std::string change = "extend " + phoneId + " " + std::string(*termId) + " " + sentCoupon.value_or("");
  const std::string idempotencyKey = keyFor(change, key);
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiException> refusal;
  try {
    (void)co_await service_.extendSubscription(phoneId, std::string(*termId), sentCoupon, idempotencyKey);
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  if (!alive) {
    if (refusal) throw *refusal;
    co_return;
  }
  answered(change, refusal ? &*refusal : nullptr);
  if (refusal) {
    co_await syncQuietly(phoneId);
    if (guestPhone && alive) co_await rereadGuestView(phoneId);
    throw *refusal;
  }
  host_.resolveRenewal(phoneId);
  co_await syncQuietly(phoneId);
  if (guestPhone && alive) co_await rereadGuestView(phoneId);
}

// ---- Bulk renewal --------------------------------------------------------------------------------------------------

Task<api::ApiBulkRenew> RenewalsStore::bulkRenew(std::vector<std::string> phoneIds, std::string key,
                                                 std::optional<BillingTerm> term,
                                                 std::map<std::string, BillingTerm> terms) {
  // Renews several phones in one request and applies the answer line by line. The key comes from
  // the caller and is not kept in unansweredKeys_, so repeating a request under the same key is up
  // to the caller.
  std::map<std::string, std::string> perPhone;
  for (const auto& [id, phoneTerm] : terms) {
    if (std::optional<std::string_view> termId = phoneTerm.apiId()) perPhone.emplace(id, std::string(*termId));
  }
  std::optional<std::string> termId;
  if (term && term->apiId()) termId = std::string(*term->apiId());
  // Must be read before perPhone is moved into the request.
  const bool mixed = !perPhone.empty();
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiBulkRenew> answer;
  std::optional<api::ApiException> refusal;
  try {
    answer = co_await service_.bulkRenew(std::move(phoneIds), std::move(key), std::move(termId), std::move(perPhone));
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  if (refusal) {
    if (!alive) throw *refusal;
    // Remembers that this service has no bulk renewal; the refusal still reaches the caller.
    if (refusal->isRouteMissing() || refusal->isBulkUnavailable()) usesBulkRenew_ = false;
    // Blamed on per-phone terms only when some were sent; the same code for a request without them
    // leaves the flag alone.
    if (refusal->code() == "invalid_body" && mixed) mixedTermsInBulk_ = false;
    throw *refusal;
  }
  if (!alive || scope_.disposed()) co_return std::move(*answer);
  const Instant now = clock().now();
  for (const api::ApiBulkRenewLine& line : answer->results()) {
    const std::string id = line.deviceId();
    if (!line.ok() || !phones_.deviceOrNull(id)) continue;
    // A restored phone is shown as being set up, as in renew(); for other lines the new
    // subscription gives the dates.
    if (line.kind() == "restore") {
      phones_.editDevice(id, [](CloudPhone& shown) {
        shown.status = DeviceStatus::provisioning;
        shown.provisionProgress = 0;
        shown.retainedUntil.reset();
      });
    } else if (std::optional<api::ApiSubscription> subscription = line.subscription()) {
      phones_.applySubscription(id, *subscription);
      if (std::optional<Instant> renews = subscription->renewsOn()) {
        phones_.editDevice(id, [&](CloudPhone& shown) {
          shown.renews = *renews;
          shown.daysLeft = models::wholeDaysLeft(*renews, now);
        });
      }
    }
    host_.resolveRenewal(id);
  }
  scope_.spawn("renewals", "list after a bulk renewal", phones_.refreshDevices());
  host_.reloadWallet();
  co_return std::move(*answer);
}

// ---- Term changes --------------------------------------------------------------------------------------------------

void RenewalsStore::switchTerm(CloudPhone& phone, BillingTerm term) const {
  phone.term = term;
  // A negative renewalCents is left as it is. Rounding matters: 19.99 times 100 can land just
  // under 1999, and cutting it off would lose a cent.
  if (phone.renewalCents >= 0) phone.renewalCents = std::llround(term.priceIn(phone.plan) * 100);
}

Task<void> RenewalsStore::setTerm(std::string phoneId, BillingTerm term, std::optional<std::string> key) {
  // Shows the new term and price at once, and puts both back on a refusal. Between the count below
  // and settleTermChange the phone has a term change under way.
  const CloudPhone& phone = phones_.device(phoneId);
  // Showing a term the service was never told of would be a change that never happened.
  const std::optional<std::string_view> termId = term.apiId();
  if (!termId) throw termWithoutServiceId(term);
  const BillingTerm termBefore = phone.term;
  const std::int64_t priceBefore = phone.renewalCents;
  phones_.editDevice(phoneId, [&](CloudPhone& shown) { switchTerm(shown, term); });
  // A count and not a flag, because changes of one phone can overlap: two running give 2, the
  // first to end leaves 1, and the second removes the entry.
  ++termChanges_[phoneId];
  changes_.emit(RenewalsChanged{phoneId});

  const std::string change = "term " + phoneId + " " + std::string(*termId);
  const std::string idempotencyKey = keyFor(change, key);
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiSubscription> subscription;
  std::optional<api::ApiException> refusal;
  try {
    subscription = co_await service_.setSubscriptionTerm(phoneId, std::string(*termId), idempotencyKey);
  } catch (const api::ApiException& error) {
    refusal = error;
  } catch (...) {
    if (!alive) throw;  // a change outlives its app state
    // Without this the phone would stay counted as changing. The key is kept, since answered()
    // isn't called.
    settleTermChange(phoneId);
    throw;
  }
  if (!alive) {
    if (refusal) throw *refusal;
    co_return;
  }
  answered(change, refusal ? &*refusal : nullptr);
  if (refusal) {
    phones_.editDevice(phoneId, [&](CloudPhone& shown) {
      shown.term = termBefore;
      shown.renewalCents = priceBefore;
    });
    co_await syncQuietly(phoneId);
    if (alive) settleTermChange(phoneId);
    throw *refusal;
  }
  phones_.applySubscription(phoneId, *subscription);
  settleTermChange(phoneId);
}

// Pairs with the one increment in setTerm and must run once for each. Listeners are told even
// while another change of the phone is still running.
void RenewalsStore::settleTermChange(const std::string& phoneId) {
  auto at = termChanges_.find(phoneId);
  if (at != termChanges_.end() && --at->second <= 0) termChanges_.erase(at);
  if (!scope_.disposed()) changes_.emit(RenewalsChanged{phoneId});
}

// ---- Upgrades ------------------------------------------------------------------------------------------------------

Task<models::UpgradeQuote> RenewalsStore::upgradeQuote(std::string phoneId) {
  const CloudPhone& phone = phones_.device(phoneId);
  // The billing values are copied too, so nothing of the store is read once the quote arrives.
  const models::PhoneBilling billing{phone.term, phone.autoRenew, phone.renews};
  // The plans are read before the wait: the catalogue goes with the app state.
  const std::vector<models::Plan> plans = catalogue_.plans();
  const api::ApiUpgradeQuote quote = co_await service_.upgradeQuote(phoneId);
  co_return models::UpgradeQuote::from(quote, plans, billing);
}

Task<void> RenewalsStore::upgrade(std::string phoneId, models::UpgradeOption option, std::optional<std::string> key) {
  // Shows the new plan and the upgrading status at once; a refusal puts both back and clears the
  // flag. On success the flag is not cleared here: applyState looks for the end of an upgrade when
  // state events come in.
  const CloudPhone& phone = phones_.device(phoneId);
  const models::Plan planBefore = phone.plan;
  const DeviceStatus statusBefore = phone.status;
  phones_.editDevice(phoneId, [&](CloudPhone& shown) {
    shown.plan = option.plan;
    shown.upgrading = true;
    shown.status = DeviceStatus::upgrading;
  });
  const std::string change = "upgrade " + phoneId + " " + option.plan.id;
  const std::string idempotencyKey = keyFor(change, key);
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiException> refusal;
  try {
    co_await service_.upgradeSubscription(phoneId, option.plan.id, idempotencyKey);
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  if (!alive) {
    if (refusal) throw *refusal;
    co_return;
  }
  answered(change, refusal ? &*refusal : nullptr);
  if (refusal) {
    phones_.editDevice(phoneId, [&](CloudPhone& shown) {
      shown.plan = planBefore;
      shown.status = statusBefore;
      shown.upgrading = false;
    });
    co_await syncQuietly(phoneId);
    throw *refusal;
  }
  co_await syncQuietly(phoneId);
  if (alive) host_.reloadWallet();
}

// ---- Refunds -------------------------------------------------------------------------------------------------------

Task<models::RefundQuote> RenewalsStore::refundQuote(std::string phoneId) {
  const CloudPhone& phone = phones_.device(phoneId);
  const models::PhoneBilling billing{phone.term, phone.autoRenew, phone.renews};
  const api::ApiRefundQuote quote = co_await service_.refundQuote(phoneId);
  co_return models::RefundQuote::from(quote, billing);
}

Task<std::int64_t> RenewalsStore::refund(std::string phoneId, std::string scope, std::optional<std::string> key) {
  (void)phones_.device(phoneId);
  // The scope is part of the text, so refunds of different scopes get separate keys. Built before
  // scope is moved into the request.
  const std::string change = "refund " + phoneId + " " + scope;
  const std::string idempotencyKey = keyFor(change, key);
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiRefundResult> result;
  std::optional<api::ApiException> refusal;
  try {
    result = co_await service_.refundSubscription(phoneId, std::move(scope), idempotencyKey);
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  if (refusal) {
    // The refusal is thrown either way; only dropping the key needs a living store.
    if (alive) answered(change, &*refusal);
    throw *refusal;
  }
  // The refund went through even if the store is gone, so its amount is still returned.
  if (!alive) co_return result->refundedCents();
  answered(change, nullptr);
  co_await syncQuietly(phoneId);
  if (alive) host_.reloadWallet();
  co_return result->refundedCents();
}

}  // namespace zelvo
