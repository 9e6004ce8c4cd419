/*
 * Checks the plain rules behind sharing several phones with one recipient in a single call. A call
 * is reduced to a text key, its answer is parsed from JSON into lines, and a line is then looked
 * up by phone and recipient. The remaining cases turn a stopped call and the unsent phones into
 * the text a person reads. The tests share no state and can run in any order.
 */
#include "core/devices/share_many.h"

#include <gtest/gtest.h>

#include "core/api/api_exception.h"
#include "core/api/dto/instant_text.h"
#include "core/api/dto/sharing_views.h"

namespace zelvo::devices {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The last three slots hold the duration, and at most one is filled: presets[5] puts 7 in the
// first, presets[2] puts 12 in the second, presets[8] fills none. The indexes tie this test to the
// order of the preset list.
TEST(ShareMany, CallKeysNameEveryPartAndNullForTheAbsentOnes) {
  const auto& presets = ShareDuration::presets();
  EXPECT_EQ(shareCallKey({"ph_a", "ph_b"}, {"sam@zelvo.test"}, presets[5]), "ph_a,ph_b|sam@zelvo.test|7|null|null");
  EXPECT_EQ(shareCallKey({"ph_a"}, {"4028 1593 7477"}, presets[2]), "ph_a|4028 1593 7477|null|12|null");
  EXPECT_EQ(shareCallKey({"ph_a"}, {"x@y.z"}, presets[8]), "ph_a|x@y.z|null|null|null");
  // A fixed end, with "now" given as one hour before it, keeps the key independent of the running
  // clock. The empty recipient leaves its slot blank, not null.
  const Instant end = Instant{} + 86400s * 20000;
  EXPECT_EQ(shareCallKey({"ph_a"}, {}, ShareDuration::until(end, end - 1h, TimeZone::utc())),
            "ph_a||null|null|" + api::formatInstant(end));
}

TEST(ShareMany, AnswerLinesBelongToAPhoneAndToTheRecipient) {
  const std::vector<api::ApiBulkShareLine> lines = api::ApiBulkShare(Json::parse(R"({"results": [
      {"device_id": "ph_a", "account_number": 111111111116, "ok": true},
      {"device_id": "ph_a", "account_number": 402815937477, "ok": false},
      {"device_id": "ph_b", "email": "Sam@Zelvo.test", "ok": true},
      {"device_id": "ph_b", "email": "sam@zelvo.test", "ok": false}
  ]})"))
                                                       .results();
  const api::ApiBulkShareLine* byNumber = shareLineFor(lines, "ph_a", "4028 1593 7477");
  ASSERT_NE(byNumber, nullptr);
  EXPECT_EQ(byNumber, &lines[1]);
  EXPECT_EQ(shareLineFor(lines, "ph_b", " SAM@zelvo.test "), &lines[2]) << "the first line, in any letter case";
  EXPECT_EQ(shareLineFor(lines, "ph_b", "4028 1593 7477"), nullptr);
  EXPECT_EQ(shareLineFor(lines, "ph_c", "sam@zelvo.test"), nullptr);
}

TEST(ShareMany, WhyAWholeCallStopped) {
  const auto capped = [](Json details) {
    return api::ApiException("rate_limited", "Daily limit.", true, 429, std::move(details));
  };
  // What is left is limit minus used: 10 - 10 = 0 here and 25 - 3 = 22 below, where a limit sent
  // as 25.0 still prints as 25.
  EXPECT_EQ(shareStoppedText(capped({{"limit", 10}, {"used", 10}}), "sam@zelvo.test"),
            "You can share up to 10 a day. 0 left today.");
  EXPECT_EQ(shareStoppedText(capped({{"limit", 25.0}, {"used", 3}}), "sam@zelvo.test"),
            "You can share up to 25 a day. 22 left today.");
  // A 429 without limit details gets the general sentence, not the service's own message.
  EXPECT_EQ(shareStoppedText(api::ApiException("unknown", "Slow down.", true, 429), "sam@zelvo.test"),
            "Too many requests, try again shortly.");
  EXPECT_EQ(shareStoppedText(api::ApiException("device_expired", "Expired.", false, 409), "sam@zelvo.test"),
            "Renew it before sharing it.");
  // With an unknown code and a status other than 429, the service's message is shown unchanged.
  EXPECT_EQ(shareStoppedText(api::ApiException("unknown", "Bad gateway.", true, 502), "sam@zelvo.test"),
            "Bad gateway.");
}

TEST(ShareMany, TheLinesLeftInTheSheet) {
  EXPECT_EQ(shareLeftLines(2, {{"Work phone", "That's you."}}, std::nullopt),
            "Sent for 2. Not sent:\nWork phone: That's you.");
  // With nothing sent the "Sent for" heading is dropped. The reason the call stopped comes last
  // and carries no phone name.
  EXPECT_EQ(
      shareLeftLines(0, {{"A phone", kNoShareAnswer}, {"Test bench", "That's you."}},
                     "Too many requests, try again shortly."),
      "A phone: No answer for this phone. Try again.\nTest bench: That's you.\nToo many requests, try again shortly.");
  EXPECT_EQ(shareLeftLines(50, {}, "Not here."), "Sent for 50. Not sent:\nNot here.");
  EXPECT_EQ(sharedManyText("sam@zelvo.test", 3), "Invited sam@zelvo.test to 3 phones");
}

}  // namespace
}  // namespace zelvo::devices
