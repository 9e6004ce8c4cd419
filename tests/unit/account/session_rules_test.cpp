/*
 * Checks the wording and the order of the account's signed-in sessions. Sessions are built from
 * JSON as the service would send it, with times set relative to one fixed moment that is also
 * passed in as the present, so no result depends on the real clock. Fields left out stand for
 * things the service did not tell, and the rules must cope with that in both text and sorting.
 */
#include "core/account/session_rules.h"

#include <gtest/gtest.h>

#include "core/api/dto/instant_text.h"

namespace zelvo::account {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The parse result is dereferenced unchecked, so the text must stay a valid instant.
const Instant kSessionNow = *api::parseInstant("2026-12-15T12:00:00Z");

// No value for ago leaves last_seen_at out altogether, and a negative one puts it in the future:
// -3min gives 12:03. Keys in extra are merged last and win over those set here.
api::ApiAccountSession sessionSeen(std::optional<std::chrono::minutes> ago, Json extra = Json::object()) {
  Json json = {{"id", "s"}};
  if (ago) json["last_seen_at"] = api::formatInstant(kSessionNow - *ago);
  json.update(extra);
  return api::ApiAccountSession(json);
}

TEST(SessionRules, LastSeenAtItsThresholds) {
  // Up to 5 minutes, and any time in the future, counts as active now. Beyond that the largest
  // whole unit is used and the rest dropped: 23h 59min is 23 h, and 9 days 23 hours is 9 d.
  const struct {
    std::optional<std::chrono::minutes> ago;
    const char* text;
  } cases[] = {
      {std::nullopt, ""},
      {-3min, "Active now"},
      {0min, "Active now"},
      {5min, "Active now"},
      {6min, "Last active 6 min ago"},
      {59min, "Last active 59 min ago"},
      {60min, "Last active 1 h ago"},
      {23h + 59min, "Last active 23 h ago"},
      {24h, "Last active 1 d ago"},
      {24h * 9 + 23h, "Last active 9 d ago"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lastSeenText(sessionSeen(c.ago), kSessionNow), c.text);
  }
  // Seconds short of a minute do not count.
  const api::ApiAccountSession almost(Json{{"last_seen_at", api::formatInstant(kSessionNow - 6min + 1s)}});
  EXPECT_EQ(lastSeenText(almost, kSessionNow), "Active now");
}

TEST(SessionRules, TheActivityLineJoinsWhatIsKnown) {
  EXPECT_EQ(activityLine(sessionSeen(std::nullopt, {{"sign_ins", 3}}), kSessionNow), "Signed in 3 times");
  // A fractional count is cut, not rounded, so 3.9 reads as 3. A single sign-in is left out, and
  // the dot appears only between two known parts.
  EXPECT_EQ(activityLine(sessionSeen(2h, {{"sign_ins", 3.9}}), kSessionNow), "Last active 2 h ago · Signed in 3 times");
  EXPECT_EQ(activityLine(sessionSeen(2h, {{"sign_ins", 1}}), kSessionNow), "Last active 2 h ago");
  EXPECT_EQ(activityLine(sessionSeen(std::nullopt), kSessionNow), "");
}

TEST(SessionRules, TheSortIsTotalAndKeepsUndatedSessionsInTheServicesOrder) {
  auto at = [](const char* id, std::optional<std::chrono::hours> seen, std::optional<std::chrono::hours> created,
               bool current = false) {
    Json json = {{"id", id}, {"current", current}};
    if (seen) json["last_seen_at"] = api::formatInstant(kSessionNow - *seen);
    if (created) json["created_at"] = api::formatInstant(kSessionNow - *created);
    return api::ApiAccountSession(json);
  };
  // The current session comes first even undated. The rest go by last seen, or by creation when
  // that is missing, so created-only at 5h falls between 1h and 48h. The two seen 1h ago tie and
  // keep the service's order, although their creation times differ.
  std::vector<api::ApiAccountSession> sessions = {
      at("undated-1", std::nullopt, std::nullopt),  at("old", 48h, 100h),
      at("created-only", std::nullopt, 5h),          at("undated-2", std::nullopt, std::nullopt),
      at("here", std::nullopt, std::nullopt, true), at("fresh", 1h, 100h),
      at("undated-3", std::nullopt, std::nullopt),  at("same-as-fresh", 1h, 2h),
  };
  std::vector<std::string> ids;
  for (const auto& session : sortedSessions(sessions)) ids.push_back(session.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"here", "fresh", "same-as-fresh", "created-only", "old", "undated-1",
                                           "undated-2", "undated-3"}));

  // Many undated sessions among dated ones: the old comparison called them equal to everything.
  std::vector<api::ApiAccountSession> many;
  for (int i = 0; i < 200; ++i) {
    Json json = {{"id", std::to_string(i)}};
    // Every third id is dated, 0 to 198, which makes 67, and a larger id was seen longer ago.
    // Sorted place i must therefore hold id 3i, place 66 holding 198; the other 133 follow in
    // rising order.
    if (i % 3 == 0) json["last_seen_at"] = api::formatInstant(kSessionNow - std::chrono::minutes(i));
    many.emplace_back(json);
  }
  const auto sorted = sortedSessions(many);
  ASSERT_EQ(sorted.size(), 200u);
  int lastUndated = -1;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const int id = std::stoi(sorted[i].id());
    if (i < 67) {
      EXPECT_EQ(id, static_cast<int>(i) * 3) << "dated, latest first";
    } else {
      EXPECT_NE(id % 3, 0);
      EXPECT_GT(id, lastUndated) << "undated keep their order";
      lastUndated = id;
    }
  }
}

TEST(SessionRules, HeaderAndToastWords) {
  // No count yet gives no subtitle at all, unlike a count of 0, which is worded as a plural.
  EXPECT_EQ(sessionsSubtitle(std::nullopt), std::nullopt);
  EXPECT_EQ(sessionsSubtitle(1), "Only this device");
  EXPECT_EQ(sessionsSubtitle(0), "0 devices");
  EXPECT_EQ(sessionsSubtitle(4), "4 devices");
  EXPECT_EQ(othersSignedOutText(1), "1 device signed out");
  EXPECT_EQ(othersSignedOutText(0), "0 devices signed out");
  EXPECT_EQ(othersSignedOutText(7), "7 devices signed out");
}

}  // namespace
}  // namespace zelvo::account
