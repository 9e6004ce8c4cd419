/*
 * Checks how a token's lifetime is read from its JWT claims and how CloudPhoneApi judges its age
 * from that. Unsigned tokens are built here with chosen iat and exp, adopted by the api, and a
 * virtual clock is advanced second by second or in jumps. Ageing comes before stale; both depend
 * on the share of life used up and on the time left.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/api/cloud_phone_api.h"
#include "core/api/token_lifetime.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using std::chrono::seconds;

// GLib writes standard Base64 with padding, while JWT parts use the URL alphabet without it, hence
// the two replacements and the erased equals signs. The text is copied before g_free releases
// GLib's buffer.
std::string base64Url(const std::string& text) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string out(encoded);
  g_free(encoded);
  std::ranges::replace(out, '+', '-');
  std::ranges::replace(out, '/', '_');
  std::erase(out, '=');
  return out;
}

std::string jwt(const nlohmann::json& claims) {
  return base64Url(R"({"alg":"none"})") + "." + base64Url(claims.dump()) + ".sig";
}

long long epochSeconds(Instant instant) {
  return std::chrono::duration_cast<seconds>(instant.time_since_epoch()).count();
}

TEST(TokenLifetime, ReadsExpiryAndIssueFromTheMiddlePart) {
  auto lifetime = tokenLifetime(jwt({{"iat", 1000}, {"exp", 1600.5}}));
  ASSERT_TRUE(lifetime);
  EXPECT_EQ(lifetime->issuedAt, Instant(seconds(1000)));
  EXPECT_EQ(lifetime->expiresAt, Instant(std::chrono::milliseconds(1600500)));
  EXPECT_FALSE(tokenLifetime(jwt({{"exp", 50}}))->issuedAt);
  // In turn: one, two and four parts, no exp, exp as text, a payload that is an array, and a
  // middle part that is not Base64. A missing iat alone is no obstacle, as the check above shows.
  const std::string unreadable[] = {
      "opaque-token", "a.b", "a.b.c.d", jwt({{"iat", 1}}), jwt({{"exp", "1600"}}), "x." + base64Url("[1]") + ".y",
      "x.!!!.y",
  };
  for (const auto& token : unreadable) {
    SCOPED_TRACE(token);
    EXPECT_FALSE(tokenLifetime(token));
  }
}

class Freshness : public ::testing::Test {
 protected:
  // Passing false for arrived stands for a token read back from the store, whose time of arrival
  // is unknown.
  void take(const std::string& accessToken, bool arrived = true) {
    test::runTask(api.adopt(AuthTokens{accessToken, "rt", std::string("acc")}, arrived));
  }
  long long now() const { return epochSeconds(time.clock.now()); }

  static CloudPhoneApi::Options on(Clock& clock) {
    CloudPhoneApi::Options options;
    options.clock = &clock;
    return options;
  }

  // Must stay declared before api, whose initializer takes the address of this clock.
  test::VirtualTime time;
  CloudPhoneApi api{on(time.clock)};
};

// Whichever limit comes first wins. With 600 s, 70 % is 420 s, when 180 s are still left, so the
// share decides. With 100 s, fewer than 120 s are left from the start, and at second 41 the 59 s
// left fall under 60, well before 80 % is reached.
TEST_F(Freshness, AgeingAndStaleFollowTheLifeSinceArrival) {
  struct Case {
    const char* name;
    long long life;
    long long ageingAfter;
    long long staleAfter;
  };
  const Case cases[] = {
      {"600 s: 70 % and 80 %", 600, 420, 480},
      {"100 s: under 120 s left at once, under 60 s after 40 s", 100, 0, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    take(jwt({{"iat", now()}, {"exp", now() + c.life}}));
    for (long long second = 0; second <= c.life; ++second) {
      ASSERT_EQ(api.accessAgeing(), second >= c.ageingAfter) << second;
      ASSERT_EQ(api.accessStale(), second >= c.staleAfter) << second;
      time.clock.advance(seconds(1));
    }
  }
}

TEST_F(Freshness, WithoutArrivalOrIssueOnlyTheTimeLeftCounts) {
  // Read from the store at start: no arrival, so 60 s and 120 s before expiry.
  take(jwt({{"iat", now() - 3000}, {"exp", now() + 200}}), false);
  time.clock.advance(seconds(80));
  EXPECT_FALSE(api.accessAgeing());  // 120 s left
  time.clock.advance(seconds(1));
  EXPECT_TRUE(api.accessAgeing());
  EXPECT_FALSE(api.accessStale());
  time.clock.advance(seconds(60));
  EXPECT_TRUE(api.accessStale());
  // This one did arrive, but has no iat; 59 s left is under the limit of 60.
  take(jwt({{"exp", now() + 59}}));
  EXPECT_TRUE(api.accessStale());
}

TEST_F(Freshness, UnreadableTokensAreNeverStale) {
  take("opaque");
  time.clock.advance(seconds(1000000));
  EXPECT_FALSE(api.accessStale());
  EXPECT_FALSE(api.accessAgeing());
  EXPECT_FALSE(api.accessNeedsRenewing());
}

TEST_F(Freshness, ATriedTokenIsNotStaleOrAgeingAgain) {
  take(jwt({{"iat", now()}, {"exp", now() + 30}}));
  EXPECT_TRUE(api.accessAgeing());
  // Noting the try silences ageing only. With 30 s left the token stays stale.
  api.noteAgeingTried();
  EXPECT_FALSE(api.accessAgeing());
  EXPECT_TRUE(api.accessStale());
}

}  // namespace
}  // namespace zelvo::api
