#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/bulk_views.h"
#include "core/api/dto/catalogue_views.h"
#include "core/api/dto/json_view.h"

namespace zelvo::api {

// The subscription of one phone.
class ApiSubscription : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
  std::string term() const { return readText("term"); }
  std::int64_t priceCents() const { return readInt("price_cents"); }
  bool autoRenew() const { return readFlag("auto_renew"); }
  std::optional<Instant> renewsOn() const { return readInstant("renews_on"); }
  std::optional<std::int64_t> purchasedDays() const { return readIntOrNone("purchased_days"); }
  std::optional<Instant> graceUntil() const { return readInstant("grace_until"); }
  std::optional<Instant> retainedUntil() const { return readInstant("retained_until"); }
  JsonRef coupon() const { return readObject("coupon"); }
  std::string couponCode() const;
};

// One term offered for renewing.
class ApiRenewOption : public JsonView {
 public:
  using JsonView::JsonView;

  // "term" as a text, or the "id" of a "term" object; else "term_id".
  std::string term() const;
  std::int64_t days() const { return readInt("days"); }
  std::int64_t priceCents() const { return readInt("price_cents"); }
  std::optional<std::int64_t> listPriceCents() const { return readNumberOrNone("list_price_cents"); }
};

// The answer to asking for one phone's subscription.
class ApiSubscriptionView : public JsonView {
 public:
  using JsonView::JsonView;

  // The "subscription" object, else the whole answer when it holds "term", else none.
  std::optional<ApiSubscription> subscription() const;
  std::vector<ApiRenewOption> renewOptions() const {
    return ApiBulkLine::_linesAs<ApiRenewOption>(readRaw("renew_options"));
  }
};

// One paid term of a refund quote (also the form of each of its legs).
class ApiRefundItem : public JsonView {
 public:
  using JsonView::JsonView;

  std::string invoiceId() const { return readText("invoice_id"); }
  std::string term() const { return readText("term"); }
  std::int64_t paidCents() const { return readInt("paid_cents"); }
  std::int64_t refundCents() const { return readInt("refund_cents"); }
  std::int64_t purchasedDays() const { return readInt({"purchased_days", "days"}); }
  double remainingDays() const;
  std::optional<Instant> startsOn() const { return readInstant("starts_on"); }
  std::vector<ApiRefundItem> legs() const { return readEachView<ApiRefundItem>("legs"); }
};

// What refunding a phone's unused paid time would give.
class ApiRefundQuote : public JsonView {
 public:
  using JsonView::JsonView;

  std::optional<ApiRefundItem> current() const { return readViewIfAny<ApiRefundItem>("current"); }
  std::vector<ApiRefundItem> unused() const { return readEachView<ApiRefundItem>("unused"); }
  bool refundable() const { return readFlag("refundable", true); }
  std::optional<std::string> reason() const { return readTextOrNone("reason"); }
  std::optional<Instant> endsOnIfUnusedRefunded() const { return readInstant("ends_on_if_unused_refunded"); }
  // Three states: none when the service did not say.
  std::optional<bool> autoRenewAfterRefund() const;
  bool endAllowed() const { return readFlag("end_allowed", true); }
  std::optional<std::string> endReason() const { return readTextOrNone("end_reason"); }
  std::optional<Instant> retainedUntilIfEnded() const { return readInstant("retained_until_if_ended"); }
  std::int64_t unusedDaysNotRefundable() const { return readInt("unused_days_not_refundable"); }
  std::int64_t heldDays() const { return readInt("held_days"); }
};

class ApiRefundResult : public JsonView {
 public:
  using JsonView::JsonView;

  std::int64_t refundedCents() const { return readInt("refunded_cents"); }
};

// One plan a phone can move to.
class ApiUpgradeOption : public JsonView {
 public:
  using JsonView::JsonView;

  // Never none: without "plan" a plan over an object whose "id" is the empty text.
  ApiPlan plan() const;
  std::int64_t creditCents() const { return readInt("credit_cents"); }
  std::int64_t remainingPriceCents() const { return readInt("remaining_price_cents"); }
  std::int64_t dueCents() const { return readInt("due_cents"); }
  std::int64_t leftoverCents() const { return readInt("leftover_cents"); }
  std::int64_t nextPeriodPriceCents() const { return readInt("next_period_price_cents"); }
};

// What moving a phone to a bigger plan would cost.
class ApiUpgradeQuote : public JsonView {
 public:
  using JsonView::JsonView;

  bool upgradable() const { return readFlag("upgradable", true); }
  std::vector<ApiUpgradeOption> options() const { return readEachView<ApiUpgradeOption>("options"); }
  std::string term() const { return readText("term"); }
  std::optional<Instant> renewsOn() const { return readInstant("renews_on"); }
  double remainingDays() const;
  std::int64_t purchasedDays() const { return readInt("purchased_days"); }
  std::int64_t spentCents() const { return readInt("spent_cents"); }
  std::int64_t creditCents() const { return readInt("credit_cents"); }
  std::int64_t walletBalanceCents() const { return readInt("wallet_balance_cents"); }
};

// Marks a completed upgrade; keeps nothing of the answer.
class ApiUpgradeResult {
 public:
  ApiUpgradeResult() = default;
  explicit ApiUpgradeResult(const JsonRef&) {}
};

// One phone's line of a bulk renewal.
class ApiBulkRenewLine : public ApiBulkLine {
 public:
  using ApiBulkLine::ApiBulkLine;

  // "restore": an ended phone is being brought back.
  std::string kind() const { return readText("kind"); }
  std::optional<std::int64_t> priceCents() const { return readIntOrNone("price_cents"); }
  std::optional<ApiSubscription> subscription() const { return readViewIfAny<ApiSubscription>("subscription"); }

  // The lines of a "results" value (of an answer, or of the details of a refused bulk renewal).
  static std::vector<ApiBulkRenewLine> listOf(const JsonRef& value) { return _linesAs<ApiBulkRenewLine>(value); }
  static std::vector<ApiBulkRenewLine> listOf(const Json& value) { return listOf(shareJson(value)); }
};

class ApiBulkRenew : public JsonView {
 public:
  using JsonView::JsonView;

  std::vector<ApiBulkRenewLine> results() const { return ApiBulkRenewLine::listOf(readRaw("results")); }
  std::int64_t totalCents() const { return readInt("total_cents"); }
};

}  // namespace zelvo::api
