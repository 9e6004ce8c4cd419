/*
 * Covers who a phone is shared with and how that is shown. Wire text becomes a status, shares and
 * invitations are built from the same ApiShare type, and a filter sorts phones by direction of
 * sharing. Unset or unreadable values fall back to something that can be displayed, but a share
 * without an id is refused.
 */
#include "core/models/sharing.h"

#include <gtest/gtest.h>

namespace zelvo::models {
namespace {

using nlohmann::json;

// Matching is exact: "Active" with a capital is not recognised and, like empty text, reads as
// pending.
TEST(ShareStatus, ReadsWireNamesExactly) {
  const std::tuple<const char*, ShareStatus, const char*> cases[] = {
      {"", ShareStatus::pending, "Invited"},           {"active", ShareStatus::active, "Has access"},
      {"Active", ShareStatus::pending, "Invited"},     {"revoked", ShareStatus::revoked, "Removed"},
      {"left", ShareStatus::left, "Left"},             {"declined", ShareStatus::declined, "Declined"},
      {"expired", ShareStatus::expired, "Expired"},
  };
  for (const auto& [wire, status, shown] : cases) {
    SCOPED_TRACE(wire);
    EXPECT_EQ(parseShareStatus(wire), status);
    EXPECT_EQ(label(status), shown);
  }
}

TEST(DeviceShare, WhoIsShown) {
  struct Case {
    const char* share;
    const char* who;
  };
  // The sources have a fixed rank: a share left from a transfer shows as the previous owner even
  // with an account number, and an account number, grouped in fours, beats the email. The text
  // "TRUE" counts as a true flag.
  const Case cases[] = {
      {R"({"id": "s", "email": "a@example.com"})", "a@example.com"},
      {R"({"id": "s", "email": "a@example.com", "account_number": 123456789015})", "1234 5678 9015"},
      {R"({"id": "s", "account_number": 123456789015, "from_transfer": "TRUE"})", "Previous owner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    EXPECT_EQ(DeviceShare::from(api::ApiShare(json::parse(c.share))).who(), c.who);
  }
  const DeviceShare plain = DeviceShare::from(api::ApiShare(json::parse(R"({"id": "s"})")));
  EXPECT_EQ(plain.status, ShareStatus::pending);
  // The id is the one field that must be there; the share above parses with nothing else.
  EXPECT_THROW(DeviceShare::from(api::ApiShare(json::parse(R"({"email": "a@example.com"})"))), api::JsonTypeError);
}

TEST(ShareInvitation, NamesAnUnnamedPhone) {
  EXPECT_EQ(ShareInvitation::from(api::ApiShare(json::parse(R"({"id": "s", "device_name": ""})"))).deviceName,
            "Cloud Phone");
  const ShareInvitation named =
      ShareInvitation::from(api::ApiShare(json::parse(R"({"id": "s", "device_name": "Work", "status": "active"})")));
  EXPECT_EQ(named.deviceName, "Work");
  EXPECT_EQ(named.status, ShareStatus::active);
}

TEST(ShareFilter, MatchesByTheTwoSharingFacts) {
  struct Case {
    bool sharedFrom;
    std::int64_t shareCount;
    bool withMe;
    bool byMe;
  };
  // A phone received from someone else is never "by me", even with a share count of 2. For one's
  // own phone, a single share is enough.
  const Case cases[] = {{true, 0, true, false}, {true, 2, true, false}, {false, 0, false, false},
                        {false, 1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sharedFrom) + "/" + std::to_string(c.shareCount));
    EXPECT_EQ(matches(ShareFilter::sharedWithMe, c.sharedFrom, c.shareCount), c.withMe);
    EXPECT_EQ(matches(ShareFilter::sharedByMe, c.sharedFrom, c.shareCount), c.byMe);
  }
  EXPECT_EQ(label(ShareFilter::sharedByMe), "Shared by me");
}

}  // namespace
}  // namespace zelvo::models
