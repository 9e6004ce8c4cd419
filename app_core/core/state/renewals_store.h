#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/subscription_views.h"
#include "core/models/billing_term.h"
#include "core/models/renewal.h"
#include "core/state/session_scope.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo::api {
class ApiException;
}
namespace zelvo::models {
struct CloudPhone;
}

namespace zelvo {

class CatalogueStore;
class PhonesStore;

// What renewals ask of the service. Every change that moves money carries the given idempotency key.
class RenewalsService {
 public:
  virtual ~RenewalsService() = default;
  [[nodiscard]] virtual Task<api::ApiSubscriptionView> subscriptionView(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<api::ApiSubscription> renewSubscription(std::string phoneId, std::string key) = 0;
  [[nodiscard]] virtual Task<api::ApiSubscription> extendSubscription(std::string phoneId, std::string termId,
                                                                      std::optional<std::string> coupon,
                                                                      std::string key) = 0;
  [[nodiscard]] virtual Task<api::ApiSubscription> setSubscriptionTerm(std::string phoneId, std::string termId,
                                                                       std::string key) = 0;
  [[nodiscard]] virtual Task<api::ApiUpgradeQuote> upgradeQuote(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<void> upgradeSubscription(std::string phoneId, std::string planId, std::string key) = 0;
  [[nodiscard]] virtual Task<api::ApiRefundQuote> refundQuote(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<api::ApiRefundResult> refundSubscription(std::string phoneId, std::string scope,
                                                                      std::string key) = 0;
  [[nodiscard]] virtual Task<api::ApiBulkRenew> bulkRenew(std::vector<std::string> phoneIds, std::string key,
                                                          std::optional<std::string> term,
                                                          std::map<std::string, std::string> terms) = 0;
  virtual std::string newIdempotencyKey() = 0;
};

// What renewals ask of the app around them.
class RenewalsHost {
 public:
  virtual ~RenewalsHost() = default;
  // Settles the phone's notifications about its renewal (expiring, expired, payment failed).
  virtual void resolveRenewal(const std::string& phoneId) = 0;
  // Money moved: the wallet is read again without waiting.
  virtual void reloadWallet() = 0;
};

// A phone's term change started or settled.
struct RenewalsChanged {
  std::string phoneId;
};

// The paid time of phones: renew options, renewing, extending, renewing many at once, changing the term,
// upgrading and refunding. A change shows on the phone at once, is put back when refused, and ends with the phone
// read again from the service.
class RenewalsStore {
 public:
  // The refund sheet's scope.
  static constexpr const char* kUnusedScope = "unused";

  RenewalsStore(SessionScope& scope, RenewalsService& service, RenewalsHost& host, PhonesStore& phones,
                CatalogueStore& catalogue);
  RenewalsStore(const RenewalsStore&) = delete;
  RenewalsStore& operator=(const RenewalsStore&) = delete;

  EventStream<RenewalsChanged>& changes() { return changes_; }

  // The terms the service takes, shortest first.
  static std::vector<models::BillingTerm> supportedTerms();

  // The phone's renew options (and a guest's view of its subscription); nothing for a phone not listed.
  [[nodiscard]] Task<void> loadRenewOptions(std::string phoneId);

  // Each change below takes the idempotency key of the change it repeats; without one a change whose earlier
  // attempt got no answer repeats with that attempt's key, any other gets a fresh one. A phone not listed fails.
  [[nodiscard]] Task<void> renew(std::string phoneId, std::optional<std::string> key = std::nullopt);
  // A guest's expired phone is renewed instead; a guest never sends a coupon.
  [[nodiscard]] Task<void> extendBy(std::string phoneId, models::BillingTerm term, std::string coupon = {},
                                    std::optional<std::string> key = std::nullopt);
  // Per-phone terms without a service id are left out of the request.
  [[nodiscard]] Task<api::ApiBulkRenew> bulkRenew(std::vector<std::string> phoneIds, std::string key,
                                                  std::optional<models::BillingTerm> term = std::nullopt,
                                                  std::map<std::string, models::BillingTerm> terms = {});
  // False once the service said it has no bulk renewal; the sheet then renews phone by phone.
  bool usesBulkRenew() const { return usesBulkRenew_; }
  // False once the service refused different terms in one bulk renewal; the sheet then sends one call per term.
  bool mixedTermsInBulk() const { return mixedTermsInBulk_; }
  [[nodiscard]] Task<void> setTerm(std::string phoneId, models::BillingTerm term,
                                   std::optional<std::string> key = std::nullopt);
  // True until the last overlapping term change of the phone has settled.
  bool changingTerm(const std::string& phoneId) const { return termChanges_.contains(phoneId); }
  [[nodiscard]] Task<models::UpgradeQuote> upgradeQuote(std::string phoneId);
  [[nodiscard]] Task<void> upgrade(std::string phoneId, models::UpgradeOption option,
                                   std::optional<std::string> key = std::nullopt);
  [[nodiscard]] Task<models::RefundQuote> refundQuote(std::string phoneId);
  // The refunded amount in cents.
  [[nodiscard]] Task<std::int64_t> refund(std::string phoneId, std::string scope = kUnusedScope,
                                          std::optional<std::string> key = std::nullopt);

 private:
  Clock& clock() const { return scope_.clock(); }
  bool guest(const std::string& phoneId) const;
  void switchTerm(models::CloudPhone& phone, models::BillingTerm term) const;
  void settleTermChange(const std::string& phoneId);
  [[nodiscard]] Task<void> rereadGuestView(std::string phoneId);
  [[nodiscard]] Task<void> syncQuietly(std::string phoneId);
  // The key of one intended change: the caller's, else the one of its unanswered attempt, else a fresh one.
  std::string keyFor(const std::string& change, const std::optional<std::string>& given);
  // A definite answer ends the change's key; a lost one keeps it for the repeat.
  void answered(const std::string& change, const api::ApiException* error);
  static api::ApiException termWithoutServiceId(models::BillingTerm term);

  SessionScope& scope_;
  RenewalsService& service_;
  RenewalsHost& host_;
  PhonesStore& phones_;
  CatalogueStore& catalogue_;
  EventStream<RenewalsChanged> changes_;

  bool usesBulkRenew_ = true;
  bool mixedTermsInBulk_ = true;
  std::map<std::string, int> termChanges_;
  std::map<std::string, std::string> unansweredKeys_;  // by intended change, for this session
  ScopedConnection sessionEnds_;
};

}  // namespace zelvo
