/*
 * Works out order prices in whole cents and applies coupon codes to them. The term price builds on
 * the plan's month, and the percentage and yearly coupons build on the term price. Nothing is
 * remembered between calls, so the same code gives the same answer each time.
 */
#include "cloud/order_prices.h"

#include <map>

namespace zelvo::fakecloud {

std::int64_t monthCents(const std::string& plan) {
  if (plan == "max") return 3999;
  return plan == "pro" ? 1999 : 999;
}

std::int64_t termPriceCents(const std::string& plan, const std::string& term) {
  const std::int64_t month = monthCents(plan);
  static const std::map<std::string, std::int64_t> kDays{{"day", 1},   {"3days", 3},    {"week", 7},
                                                         {"2weeks", 14}, {"quarter", 90}, {"halfyear", 180}};
  if (term == "year") return month * 10;
  auto days = kDays.find(term);
  // Multiplied before dividing, so only the last fraction is cut: a "pro" week is 1999 * 7 / 30 =
  // 466, where 1999 / 30 * 7 would give 462. "month" is not in the map and takes the full month.
  return days == kDays.end() ? month : month * days->second / 30;
}

CouponAnswer couponFor(const std::string& code, const std::string& plan, const std::string& term) {
  if (code == "SAVE10") {
    return {.preview = {{"code", "SAVE10"}, {"description", "10 % off"}, {"discount_cents", 100}, {"total_cents", 899}}};
  }
  const std::int64_t price = termPriceCents(plan, term);
  if (code == "FOREVER") {
    // Rounded down, with the total taken by subtraction so the two add up: 999 gives 199 off and
    // 800 due.
    const std::int64_t off = price / 5;
    return {.preview = {{"code", "FOREVER"}, {"description", "20 % off every renewal"}, {"duration", "lifetime"},
                        {"discount_cents", off}, {"total_cents", price - off}}};
  }
  if (code == "YEARLY") {
    if (term != "year") return {422, nullptr, "coupon_not_applicable", "This coupon is for yearly plans."};
    return {.preview = {{"code", "YEARLY"}, {"description", ""}, {"discount_cents", 500}, {"total_cents", price - 500}}};
  }
  if (code == "EXPIRED") return {410, nullptr, "coupon_expired", "This coupon has expired."};
  if (code == "USED") return {409, nullptr, "coupon_used", "This coupon was used already."};
  return {400, nullptr, "coupon_invalid", "This coupon does not exist."};
}

}  // namespace zelvo::fakecloud
