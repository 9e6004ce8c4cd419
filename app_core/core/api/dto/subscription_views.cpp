/*
 * Resolves the fields of subscription, renewal, refund and upgrade answers that can come in more
 * than one shape or be missing. A missing value ends in a stated default or in none, while a
 * number or flag of the wrong kind throws.
 */
#include "core/api/dto/subscription_views.h"

namespace zelvo::api {
namespace {

// The "real" reading: a number as a real; absent or null gives the fallback; any other kind is a type error.
double real(const Json* value, std::string_view key, double fallback) {
  if (!value) return fallback;
  if (!value->is_number()) throw JsonTypeError("\"" + std::string(key) + "\"", "number", value);
  return value->get<double>();
}

}  // namespace

std::string ApiSubscription::couponCode() const {
  JsonRef object = coupon();
  return object ? JsonReader(object).readText("code") : std::string();
}

std::string ApiRenewOption::term() const {
  const Json* term = find("term");
  if (term && term->is_string()) return term->get<std::string>();
  // A term of another kind, such as a number, matches neither test and falls through to "term_id".
  if (term && term->is_object()) return JsonReader(JsonRef(shared(), term)).readText("id");
  return readText("term_id");
}

std::optional<ApiSubscription> ApiSubscriptionView::subscription() const {
  if (JsonRef object = readObjectIfAny("subscription")) return ApiSubscription(std::move(object));
  if (has("term")) return ApiSubscription(shared());
  return std::nullopt;
}

double ApiRefundItem::remainingDays() const {
  // As an argument, purchasedDays() is evaluated even when "remaining_days" is present. Without
  // "remaining_days", 30 purchased days give 30.0.
  return real(find("remaining_days"), "remaining_days", static_cast<double>(purchasedDays()));
}

std::optional<bool> ApiRefundQuote::autoRenewAfterRefund() const {
  const Json* value = find("auto_renew_after_refund");
  if (!value) return std::nullopt;
  // A wrong kind must not pass for the "not said" state, so it throws instead of giving none.
  if (!value->is_boolean()) throw JsonTypeError("\"auto_renew_after_refund\"", "truth value", value);
  return value->get<bool>();
}

ApiPlan ApiUpgradeOption::plan() const {
  if (JsonRef object = readObject("plan")) return ApiPlan(std::move(object));
  return ApiPlan(Json{{"id", ""}});
}

double ApiUpgradeQuote::remainingDays() const { return real(find("remaining_days"), "remaining_days", 0); }

}  // namespace zelvo::api
