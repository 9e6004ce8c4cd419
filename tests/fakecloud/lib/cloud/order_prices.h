#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace zelvo::fakecloud {

// What a coupon code does to one order of a plan and term: the preview (`status` 200) or a refusal with its
// status, code and message. "SAVE10" takes $1.00 off once (always $8.99 due), "FOREVER" 20 % off every renewal
// ("duration": "lifetime"), "YEARLY" only applies to a year, "EXPIRED" and "USED" are refused as such; any other
// code is not valid.
struct CouponAnswer {
  int status = 200;
  nlohmann::json preview;
  std::string code;
  std::string message;
};
CouponAnswer couponFor(const std::string& code, const std::string& plan, const std::string& term);
// A plan's month in cents: 999 (basic), 1999 (pro), 3999 (max); an unknown plan is priced as basic.
std::int64_t monthCents(const std::string& plan);
// What one phone of a plan costs for a term before any coupon: its month, ten months for a year, other terms by
// days.
std::int64_t termPriceCents(const std::string& plan, const std::string& term);

}  // namespace zelvo::fakecloud
