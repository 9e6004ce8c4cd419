/*
 * Checks how a failed call becomes one exception type and what callers can learn from it. A status
 * and a JSON body go into fromBody, which fills in a code, message, retry flag and details, with
 * fallbacks where the body is of no use. Errors raised on the client's side come from named
 * factories instead. The predicates and detail readers then answer from those stored fields, and
 * the tables here fix the borders between answers that are easily confused.
 */
#include "core/api/api_exception.h"

#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

using nlohmann::json;

// A null body stands for a response without usable JSON. The details flag records only whether
// details survive, not what they contain.
struct MappingCase {
  const char* name;
  int status;
  json body;
  const char* code;
  const char* message;
  bool retryable;
  bool details;
};

TEST(ApiException, FromBody) {
  // Each field is judged by itself: a code of 7 becomes "unknown", and a retryable of "yes" counts
  // as absent. Details that are a list are dropped. Without an error object the status decides, so
  // 429, 500 and 503 may be retried while 404 and 413 may not, and 429 and 413 also get their own
  // code and message.
  const MappingCase cases[] = {
      {"full error object", 409,
       json::parse(R"({"error": {"code": "device_busy", "message": "Busy.", "retryable": true,
                                 "details": {"device_id": "d1"}}})"),
       "device_busy", "Busy.", true, true},
      {"empty error object", 400, json::parse(R"({"error": {}})"), "unknown", "Something went wrong.", false, false},
      {"nulls in the error object", 400, json::parse(R"({"error": {"code": null, "message": null}})"), "unknown",
       "Something went wrong.", false, false},
      {"details as a list", 400, json::parse(R"({"error": {"code": "x", "details": [1]}})"), "x",
       "Something went wrong.", false, false},
      {"malformed fields read as absent", 400,
       json::parse(R"({"error": {"code": 7, "message": ["m"], "retryable": "yes"}})"), "unknown",
       "Something went wrong.", false, false},
      {"429 without body", 429, nullptr, "rate_limited", "Too many requests. Wait a moment and try again.", true,
       false},
      {"413 without body", 413, nullptr, "body_too_large", "That is too large to send.", false, false},
      {"503 without object", 503, json::parse(R"({"error": "down"})"), "unknown", "Something went wrong.", true,
       false},
      {"500 with a list body", 500, json::parse("[1]"), "unknown", "Something went wrong.", true, false},
      {"404 without body", 404, nullptr, "unknown", "Something went wrong.", false, false},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ApiException e = ApiException::fromBody(c.status, c.body);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.retryable(), c.retryable);
    EXPECT_EQ(e.status(), c.status);
    EXPECT_EQ(e.details().has_value(), c.details);
  }
}

TEST(ApiException, ClientMadeErrorsAndText) {
  ApiException network = ApiException::network();
  EXPECT_EQ(network.code(), "network");
  EXPECT_EQ(network.message(), "Could not reach Zelvo Cloud. Check your connection.");
  EXPECT_TRUE(network.retryable());
  // Status 0 means that no HTTP answer arrived, which keeps these errors apart from those the
  // service sent.
  EXPECT_EQ(network.status(), 0);
  EXPECT_TRUE(network.isAnswerLost());

  ApiException cancelled = ApiException::cancelled();
  EXPECT_TRUE(cancelled.isCancelled());
  EXPECT_FALSE(cancelled.retryable());
  EXPECT_EQ(cancelled.status(), 0);

  // The text holds status, code and message in that order. The code here was derived from the
  // status, since the body is null.
  EXPECT_STREQ(ApiException::fromBody(429, nullptr).what(),
               "ApiException(429 rate_limited: Too many requests. Wait a moment and try again.)");
  EXPECT_TRUE(ApiException::sessionChanged().isUnauthorized());
  EXPECT_TRUE(ApiException::invalidRefresh().isInvalidRefresh());
  // The status passed in is kept, so an error can carry 200 when the request succeeded but the
  // image was empty.
  EXPECT_EQ(ApiException::emptyImage(200).status(), 200);
}

TEST(ApiException, Predicates) {
  auto error = [](int status, const char* body) { return ApiException::fromBody(status, json::parse(body)); };
  // Two meanings of 404: with the code not_found the service answered that the item doesn't exist,
  // and without a body the route itself is missing. Mixing them up would make a deleted item look
  // like an unsupported feature.
  const ApiException notFound = error(404, R"({"error": {"code": "not_found"}})");
  const ApiException noRoute = ApiException::fromBody(404, nullptr);
  const ApiException shareCap =
      error(429, R"({"error": {"code": "rate_limited", "details": {"limit": 5, "used": 7}}})");
  const ApiException plain429 = ApiException::fromBody(429, nullptr);
  // Recognised by its message, in any letter case, since the code "x" says nothing. The next error
  // has a fitting code but status 422, and must not match.
  const ApiException unknownField400 = error(400, R"({"error": {"code": "x", "message": "Unknown Field: foo"}})");
  const ApiException unknownField422 = error(422, R"({"error": {"code": "unknown_field"}})");
  const ApiException oldApp = ApiException::fromBody(426, nullptr);
  const ApiException busy = error(409, R"({"error": {"code": "device_busy"}})");
  const ApiException duplicate = error(409, R"({"error": {"code": "operation_in_progress"}})");
  const ApiException badGateway = ApiException::fromBody(502, nullptr);
  const ApiException notAllowed = ApiException::fromBody(405, nullptr);
  const ApiException attachment = error(413, R"({"error": {"code": "attachment_too_large"}})");

  const struct {
    const char* name;
    bool actual;
    bool expected;
  } cases[] = {
      {"not_found is isNotFound", notFound.isNotFound(), true},
      {"not_found is not isRouteMissing", notFound.isRouteMissing(), false},
      {"bare 404 is isRouteMissing", noRoute.isRouteMissing(), true},
      {"bare 404 is isBulkUnavailable", noRoute.isBulkUnavailable(), true},
      {"405 is isFileOpUnavailable", notAllowed.isFileOpUnavailable(), true},
      {"bare 429 is rate limited", plain429.isRateLimited(), true},
      {"bare 429 is no share cap", plain429.isDailyShareCap(), false},
      {"limit in details is share cap", shareCap.isDailyShareCap(), true},
      {"unknown field by message at 400", unknownField400.isUnknownField(), true},
      {"unknown field needs 400", unknownField422.isUnknownField(), false},
      {"426 needs an update", oldApp.isUpdateRequired(), true},
      {"device_busy", busy.isDeviceBusy(), true},
      {"device_busy is not in use", busy.isDeviceInUse(), false},
      {"operation_in_progress is a duplicate", duplicate.isDuplicateAction(), true},
      {"502 lost the answer", badGateway.isAnswerLost(), true},
      {"attachment too many bytes", attachment.attachmentTooManyBytes(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// An idempotency key lets the service recognise a repeated request. While the outcome is unknown,
// a retry must reuse the key, or a payment that did go through could be made twice. Once the
// outcome is known, the key has done its work and a new attempt is a new action.
TEST(ApiException, AMoneyChangeKeepsItsKeyOnlyWhileItsOutcomeIsUnknown) {
  const auto error = [](int status, const char* code) {
    // The nested braces build {"error": {"code": …, "message": "x"}}: nlohmann::json turns a list
    // of pairs that start with strings into an object.
    return ApiException::fromBody(status, json{{"error", {{"code", code}, {"message", "x"}}}});
  };
  // Neither status nor code is enough alone. A 500 with the code internal leaves the outcome open,
  // but a 500 with payment_failed states it. The code cancelled means unknown when the client gave
  // up waiting, yet is a final answer when it comes with 409. Status 0 is no proof either, because
  // a request refused before sending changed nothing.
  const struct {
    const char* name;
    ApiException error;
    bool unknown;
  } cases[] = {
      {"no answer", ApiException::network(), true},
      {"a cancelled wait", ApiException::cancelled(), true},
      {"503 without a body", ApiException::fromBody(503, json()), true},
      {"500 without an error object", ApiException::fromBody(500, json{{"error", "down"}}), true},
      {"500 internal", error(500, "internal"), true},
      {"502 bad gateway", error(502, "bad_gateway"), true},
      {"504 gateway timeout", error(504, "gateway_timeout"), true},
      {"the same key still at work", error(409, "idempotency_in_flight"), true},
      {"a refusal", error(402, "insufficient_balance"), false},
      {"a conflict", error(409, "renew_conflict"), false},
      {"another key's conflict", error(409, "idempotency_conflict"), false},
      {"a 5xx naming its outcome", error(503, "card_payments_disabled"), false},
      {"a 500 naming its outcome", error(500, "payment_failed"), false},
      {"a bare 404", ApiException::fromBody(404, json()), false},
      {"a cancelled share from the service", error(409, "cancelled"), false},
      {"refused before it was sent", ApiException("invalid_term", "Pick another term.", false, 0), false},
      {"the session changed before it was sent", ApiException::sessionChanged(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.isOutcomeUnknown(), c.unknown) << c.name;
}

TEST(ApiException, DetailReaders) {
  ApiException e = ApiException::fromBody(402, json::parse(R"({"error": {"code": "insufficient_balance", "details": {
      "short_cents": 1250.7, "action_url": "", "field": "name", "missing": ["terms", 3, "privacy"],
      "supported": "x", "limit": 10, "used": 4, "min_version": "1.14.0"}}})"));
  // The fraction is cut off, not rounded: 1250.7 gives 1250, where rounding would give 1251.
  EXPECT_EQ(e.shortCents(), 1250);
  // An empty address counts as none, so a caller need not test for both.
  EXPECT_EQ(e.actionUrl(), std::nullopt);
  EXPECT_EQ(e.invalidField(), "name");
  // Entries that are not strings are skipped and the rest keep their order, so the 3 disappears. A
  // value that is no list at all, such as "x" below, reads as an empty list.
  EXPECT_EQ(e.missingAgreements(), (std::vector<std::string>{"terms", "privacy"}));
  EXPECT_TRUE(e.supportedFields().empty());
  // Limit minus used, 10 − 4. Without details the result is 0, as checked on the bare error below,
  // not a missing value.
  EXPECT_EQ(e.sharesLeftToday(), 6);
  EXPECT_EQ(e.updateMinimum(), "1.14.0");
  // An absent version reads as empty text, while an absent amount or address reads as nullopt;
  // callers have to test each reader in its own way.
  EXPECT_EQ(e.updateLatest(), "");

  ApiException bare = ApiException::network();
  EXPECT_EQ(bare.shortCents(), std::nullopt);
  EXPECT_EQ(bare.sharesLeftToday(), 0);
  EXPECT_TRUE(bare.unsupportedFields().empty());
}

}  // namespace
}  // namespace zelvo::api
