#include "core/models/renewal.h"

#include <algorithm>
#include <cmath>

#include "core/models/catalogue_from_views.h"

namespace zelvo::models {
namespace {

std::string dayCount(std::int64_t days) { return days == 1 ? "1 day" : std::to_string(days) + " days"; }

BillingTerm termOr(const std::string& id, BillingTerm fallback) {
  return id.empty() ? fallback : BillingTerm::fromApiId(id);
}

}  // namespace

std::optional<RenewOption> RenewOption::from(const api::ApiRenewOption& option) {
  std::optional<BillingTerm> term = BillingTerm::exactly(option.term());
  if (!term) return std::nullopt;
  const std::int64_t days = option.days();
  const std::int64_t price = option.priceCents();
  // A list price is worth showing only as a number above the price; any other value is dropped, not an error.
  const api::Json* list = api::JsonReader(option.shared()).find("list_price_cents");
  std::optional<std::int64_t> listPrice;
  if (list && list->is_number() && api::_int(list) > price) listPrice = api::_int(list);
  return RenewOption{
      .term = *term, .days = days >= 1 ? days : term->days(), .priceCents = price, .listPriceCents = listPrice};
}

RefundItem RefundItem::from(const api::ApiRefundItem& item, BillingTerm phoneTerm) {
  return RefundItem{
      .term = termOr(item.term(), phoneTerm),
      .paidCents = item.paidCents(),
      .purchasedDays = item.purchasedDays(),
      .remainingDays = item.remainingDays(),
      .refundCents = item.refundCents(),
      .startsOn = item.startsOn(),
  };
}

double RefundItem::usedDays() const {
  const double purchased = static_cast<double>(purchasedDays);
  return std::clamp(purchased - remainingDays, 0.0, std::max(purchased, 0.0));
}

std::string RefundItem::daysLabel(double days, bool up) {
  if (days >= 1) return dayCount(static_cast<std::int64_t>(up ? std::ceil(days) : std::floor(days)));
  return up && days > 0 ? "1 day" : "less than a day";
}

RefundQuote RefundQuote::from(const api::ApiRefundQuote& quote, const PhoneBilling& phone) {
  RefundQuote record{
      .turnsOffAutoRenew = quote.autoRenewAfterRefund() == false && phone.autoRenew,
      .unusedDaysNotRefundable = quote.unusedDaysNotRefundable(),
      .heldDays = quote.heldDays(),
      .retainedUntilIfEnded = quote.retainedUntilIfEnded(),
      .refundable = quote.refundable(),
      .reason = quote.reason(),
      .endsOn = quote.endsOnIfUnusedRefunded(),
  };
  if (!record.endsOn) record.endsOn = phone.renews;
  if (std::optional<api::ApiRefundItem> current = quote.current()) {
    record.current = RefundItem::from(*current, phone.term);
  }
  for (const api::ApiRefundItem& item : quote.unused()) record.unused.push_back(RefundItem::from(item, phone.term));
  return record;
}

std::int64_t RefundQuote::unusedRefundCents() const {
  std::int64_t sum = 0;
  for (const RefundItem& item : unused) sum += item.refundCents;
  return sum;
}

std::int64_t RefundQuote::totalRefundCents() const {
  return unusedRefundCents() + (current ? current->refundCents : 0);
}

UpgradeOption UpgradeOption::from(const api::ApiUpgradeOption& option, const std::vector<Plan>& catalogue) {
  const api::ApiPlan offered = option.plan();
  const std::string planId = offered.id();
  auto known = std::find_if(catalogue.begin(), catalogue.end(), [&](const Plan& plan) { return plan.id == planId; });
  return UpgradeOption{
      .plan = known != catalogue.end() ? *known : planFrom(offered),
      .creditCents = option.creditCents(),
      .remainingPriceCents = option.remainingPriceCents(),
      .dueCents = option.dueCents(),
      .leftoverCents = option.leftoverCents(),
      .nextPeriodPriceCents = option.nextPeriodPriceCents(),
  };
}

UpgradeQuote UpgradeQuote::from(const api::ApiUpgradeQuote& quote, const std::vector<Plan>& catalogue,
                                const PhoneBilling& phone) {
  UpgradeQuote record{
      .term = termOr(quote.term(), phone.term),
      .periodEnd = quote.renewsOn(),
      .remainingDays = quote.remainingDays(),
      .upgradable = quote.upgradable(),
  };
  if (!record.periodEnd) record.periodEnd = phone.renews;
  for (const api::ApiUpgradeOption& option : quote.options()) {
    record.options.push_back(UpgradeOption::from(option, catalogue));
  }
  return record;
}

std::string UpgradeQuote::remainingDaysLabel() const {
  if (remainingDays >= 1) return dayCount(static_cast<std::int64_t>(std::ceil(remainingDays)));
  return "less than a day";
}

}  // namespace zelvo::models
