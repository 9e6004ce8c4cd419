/*
 * Reads small JSON answers through the bulk, subscription, upgrade and transfer views and checks
 * what each getter makes of missing, null or wrongly typed values. A view wraps the parsed object
 * and interprets a field when its getter is called. Most faults turn into a default or an empty
 * optional, but some getters throw JsonTypeError, so the tests pin which fields are lenient.
 */
#include <gtest/gtest.h>

#include "core/api/dto/sharing_views.h"
#include "core/api/dto/subscription_views.h"

namespace zelvo::api {
namespace {

// A line without error fields still yields a usable exception: code "unknown", a general message,
// not retryable and status 0.
TEST(ApiBulkLine, ErrorOfAFailedLine) {
  const ApiException bare = ApiBulkLine(Json::parse(R"({"device_id": "d", "ok": false})")).error();
  EXPECT_EQ(bare.code(), "unknown");
  EXPECT_EQ(bare.message(), "Something went wrong.");
  EXPECT_FALSE(bare.retryable());
  EXPECT_EQ(bare.status(), 0);
  const ApiException told =
      ApiBulkLine(Json::parse(R"({"code": "device_busy", "message": "Busy", "retryable": true})")).error();
  EXPECT_TRUE(told.isDeviceBusy());
  EXPECT_EQ(told.message(), "Busy");
  EXPECT_TRUE(told.retryable());
}

TEST(ApiBulkLine, ResultsKeepOnlyObjects) {
  // An object where the list should be counts as no results instead of an error.
  EXPECT_TRUE(ApiBulkPower(Json::parse(R"({"results": {"device_id": "d"}})")).results().empty());
  const auto lines = ApiBulkPower(Json::parse(R"({"results": ["x", 3, {"device_id": "d", "state": "on"}]})")).results();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].state(), "on");

  // The text "true" is not the boolean, so the first line is not ok. A price of 0 stays distinct
  // from a missing price, and the total of 999 is not used to fill the gap.
  const auto renewed = ApiBulkRenew(Json::parse(R"({"total_cents": 999, "results": [
      {"device_id": "a", "ok": "true"}, {"device_id": "b", "ok": true, "price_cents": 0, "kind": "restore",
       "subscription": {"term": "week"}}]})")).results();
  ASSERT_EQ(renewed.size(), 2u);
  EXPECT_FALSE(renewed[0].ok());
  EXPECT_EQ(renewed[0].priceCents(), std::nullopt);
  EXPECT_EQ(renewed[1].priceCents(), 0);
  EXPECT_EQ(renewed[1].subscription()->term(), "week");
  EXPECT_EQ(ApiBulkRenewLine::listOf(Json::parse(R"([{"device_id": "z"}])")).size(), 1u);

  // Twelve digits do not fit in 32 bits, so the number must stay 64 bits wide all the way.
  const auto shared = ApiBulkShare(Json::parse(R"({"results": [{"account_number": 123456789015}]})")).results();
  EXPECT_EQ(shared[0].accountNumber(), 123456789015);
}

TEST(ApiSubscriptionView, FindsTheSubscription) {
  // The presence of a "term" key, even a null one, marks the answer itself as the subscription.
  // With an id alone there is none.
  EXPECT_EQ(ApiSubscriptionView(Json::parse(R"({"term": null, "id": "s1"})")).subscription()->id(), "s1");
  EXPECT_EQ(ApiSubscriptionView(Json::parse(R"({"id": "s1"})")).subscription(), std::nullopt);
  const ApiSubscriptionView view(Json::parse(R"({"subscription": {"purchased_days": 30.5},
      "renew_options": [{"term": 7, "term_id": "week"}, "x", {"term": {"id": "year"}}]})"));
  const ApiSubscription subscription = *view.subscription();
  // The fraction is cut off, so 30.5 days read as 30.
  EXPECT_EQ(subscription.purchasedDays(), 30);
  EXPECT_EQ(subscription.couponCode(), "");
  EXPECT_FALSE(subscription.autoRenew());
  const auto options = view.renewOptions();
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].term(), "week");  // a number falls through to "term_id"
  EXPECT_EQ(options[1].term(), "year");
  EXPECT_EQ(ApiSubscription(Json::parse(R"({"purchased_days": null})")).purchasedDays(), std::nullopt);
  EXPECT_EQ(ApiSubscription(Json::parse(R"({"coupon": {"code": "SAVE"}})")).couponCode(), "SAVE");
}

TEST(ApiUpgradeOption, AlwaysHasAPlan) {
  EXPECT_EQ(ApiUpgradeOption(Json::parse(R"({"due_cents": 5})")).plan().id(), "");
  // Days given as text throw here, unlike the lenient getters above.
  EXPECT_THROW(ApiUpgradeQuote(Json::parse(R"({"remaining_days": "3"})")).remainingDays(), JsonTypeError);
  EXPECT_DOUBLE_EQ(ApiUpgradeQuote(Json::parse(R"({"remaining_days": 3})")).remainingDays(), 3);
}

TEST(ApiTransfer, SenderAccountNumber) {
  // Blanks and dashes are removed before the digits are read, and one letter spoils the whole
  // text. " - " leaves no digits and so gives nothing. Twenty nines exceed the 64-bit maximum of
  // about 9.2e18 and give nothing rather than a wrapped value. A JSON number is accepted too, with
  // its fraction cut.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {R"({"from_account_number": "1234 5678 9015"})", 123456789015},
      {R"({"from_account_number": "1234-5678-9015"})", 123456789015},
      {R"({"from_account_number": "12a4"})", std::nullopt},
      {R"({"from_account_number": " - "})", std::nullopt},
      {R"({"from_account_number": 123456789015.7})", 123456789015},
      {R"({"from_account_number": "99999999999999999999"})", std::nullopt},
      {R"({"from_account_number": true})", std::nullopt},
  };
  for (const auto& [text, number] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ApiTransfer(Json::parse(text)).fromAccountNumber(), number);
  }
  EXPECT_EQ(ApiTransfer(Json::parse(R"({"to_account_number": null})")).toAccountNumber(), std::nullopt);
  EXPECT_EQ(ApiTransfer(Json::parse(R"({})")).status(), "pending");
}

}  // namespace
}  // namespace zelvo::api
