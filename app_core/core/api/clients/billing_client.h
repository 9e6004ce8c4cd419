#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/api/clients/client_forward.h"
#include "core/api/dto/catalogue_views.h"
#include "core/api/dto/subscription_views.h"
#include "core/api/dto/wallet_views.h"
#include "core/api/endpoint_types.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// Money: the catalogue, the wallet and its cards, and each phone's subscription.
class BillingClient {
 public:
  explicit BillingClient(ApiCore& core) : core_(core) {}
  BillingClient(const BillingClient&) = delete;
  BillingClient& operator=(const BillingClient&) = delete;

  // ---- Catalogue, wallet and cards (billing_endpoints.cpp) -----------------------------------------------------
  [[nodiscard]] Task<std::vector<ApiPlan>> plans();
  // Also keeps the answer's ICE servers (taken again from a kept answer on a 304).
  [[nodiscard]] Task<std::vector<ApiRegion>> regions();
  // The ICE server objects of the last regions answer; none when it had no list.
  const std::optional<std::vector<nlohmann::json>>& iceServers() const { return iceServers_; }
  // Empty where the service has no offers route.
  [[nodiscard]] Task<std::vector<ApiOffer>> offers();
  [[nodiscard]] Task<ApiCouponPreview> previewCoupon(std::string code, std::string planId, std::string termId);
  [[nodiscard]] Task<ApiPaymentOptions> paymentOptions();
  [[nodiscard]] Task<ApiWallet> wallet();
  // The first 50 entries and the cursor after them.
  [[nodiscard]] Task<Page<ApiWalletEntry>> walletActivity();
  // The payment provider's page to open; empty when the answer names none.
  [[nodiscard]] Task<std::string> walletCheckout(std::int64_t amountCents, bool saveCard);
  // Charges a saved card: repeat an attempt whose answer was lost with the same key.
  [[nodiscard]] Task<ApiWallet> topUpWallet(std::int64_t amountCents, std::string idempotencyKey,
                                            std::optional<std::string> paymentMethodId);
  [[nodiscard]] Task<std::vector<ApiPaymentMethod>> paymentMethods();
  [[nodiscard]] Task<std::string> paymentMethodSetup();
  [[nodiscard]] Task<std::vector<ApiPaymentMethod>> setDefaultPaymentMethod(std::string paymentMethodId);
  [[nodiscard]] Task<nlohmann::json> deletePaymentMethod(std::string paymentMethodId);
  [[nodiscard]] Task<std::vector<ApiInvoice>> invoices(std::optional<std::string> kind = std::nullopt);

  // ---- Subscriptions (subscription_endpoints.cpp) --------------------------------------------------------------
  // Each change that moves money carries a fresh idempotency key unless the caller passes the key of the attempt
  // it repeats.
  [[nodiscard]] Task<ApiSubscriptionView> subscriptionView(std::string phoneId);
  [[nodiscard]] Task<ApiSubscription> updateSubscription(std::string phoneId, std::optional<bool> autoRenew,
                                                         std::optional<std::string> term,
                                                         std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiSubscription> renewSubscription(std::string phoneId,
                                                        std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiSubscription> extendSubscription(std::string phoneId, std::string termId,
                                                         std::optional<std::string> coupon,
                                                         std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiUpgradeQuote> upgradeQuote(std::string phoneId);
  [[nodiscard]] Task<ApiUpgradeResult> upgradeSubscription(std::string phoneId, std::string planId,
                                                           std::optional<std::string> idempotencyKey = std::nullopt);
  [[nodiscard]] Task<ApiRefundQuote> refundQuote(std::string phoneId);
  [[nodiscard]] Task<ApiRefundResult> refundSubscription(std::string phoneId, std::string scope,
                                                         std::optional<std::string> idempotencyKey = std::nullopt);
  // Waits up to 310 s; `terms` maps a phone id to its term id.
  [[nodiscard]] Task<ApiBulkRenew> bulkRenew(std::vector<std::string> phoneIds, std::string idempotencyKey,
                                             std::optional<std::string> term,
                                             std::map<std::string, std::string> terms = {});

 private:
  ApiCore& core_;
  std::optional<std::vector<nlohmann::json>> iceServers_;
};

}  // namespace zelvo::api
