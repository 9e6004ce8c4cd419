#include "core/entry/splash_road.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/util/async/completer.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Roles whose restore answers when the test says (or at once), on virtual time.
class SplashFakeRoles final : public SplashRoles {
 public:
  bool signedIn() const override { return signedInNow; }
  bool suspended() const override { return suspendedNow; }
  Task<bool> tryRestore() override {
    ++restores;
    if (restoreAnswer) {
      signedInNow = *restoreAnswer;
      co_return *restoreAnswer;
    }
    const bool restored = co_await pending.future();
    signedInNow = restored;
    co_return restored;
  }
  CancellationToken restoreLife() const override { return life; }
  Task<std::optional<api::PendingPrompt>> readPrompt() override { co_return prompt; }
  Task<void> clearPrompt() override {
    ++clears;
    prompt.reset();
    co_return;
  }
  Task<bool> onboardingSeen() override { co_return seen; }

  bool signedInNow = false;
  bool suspendedNow = false;
  std::optional<bool> restoreAnswer = false;  // none: waits for `pending`
  Completer<bool> pending;
  CancellationToken life;
  std::optional<api::PendingPrompt> prompt;
  bool seen = false;
  int restores = 0;
  int clears = 0;
};

api::PendingPrompt promptOf(const std::string& kind, Instant issuedAt) {
  api::PendingPrompt prompt;
  prompt.kind = kind;
  prompt.issuedAt = issuedAt;
  return prompt;
}

class SplashRoadTest : public testing::Test {
 protected:
  SplashRoad makeRoad() {
    return SplashRoad(roles, {.shown = [this] { return shown; }, .current = [this] { return current; }}, time.clock);
  }
  MonotonicTime now() const { return time.clock.monotonicNow(); }

  test::VirtualTime time;
  SplashFakeRoles roles;
  bool shown = true;
  bool current = true;
};

TEST_F(SplashRoadTest, SignedInGoesToThePhonesWithoutTheMinimum) {
  for (bool alreadySignedIn : {true, false}) {
    SCOPED_TRACE(alreadySignedIn);
    roles = {};
    roles.signedInNow = alreadySignedIn;
    roles.restoreAnswer = true;
    SplashRoad road = makeRoad();
    test::RunningTask running(road.run());
    test::drainLoop();
    ASSERT_TRUE(running.done()) << "no wait for the 1.6 s minimum";
    auto target = running.result();
    ASSERT_TRUE(target);
    auto* shell = std::get_if<SplashToShell>(&*target);
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->tab, 0);
    EXPECT_FALSE(shell->promptPage);
    EXPECT_EQ(roles.restores, alreadySignedIn ? 0 : 1);
  }
}

TEST_F(SplashRoadTest, SignedOutWaitsForTheMinimumOnlyWhenFaster) {
  // At once: the entry shows at 1.6 s after the road was made, not before.
  {
    SplashRoad road = makeRoad();
    test::RunningTask running(road.run());
    time.clock.advance(1599ms);
    EXPECT_FALSE(running.done());
    time.clock.advance(1ms);
    ASSERT_TRUE(running.done());
    auto target = running.result();
    ASSERT_TRUE(target && std::holds_alternative<SplashToEntry>(*target));
    EXPECT_FALSE(std::get<SplashToEntry>(*target).onboardingSeen);
  }
  // A restore of 2.5 s: the entry follows at once, no further wait.
  roles = {};
  roles.restoreAnswer.reset();
  SplashRoad road = makeRoad();
  const MonotonicTime start = now();
  test::RunningTask running(road.run());
  time.clock.advance(2500ms);
  roles.pending.complete(false);
  test::drainLoop();
  ASSERT_TRUE(running.done());
  EXPECT_EQ(now() - start, 2500ms);
  EXPECT_TRUE(std::holds_alternative<SplashToEntry>(*running.result()));
}

TEST_F(SplashRoadTest, ARestorePastItsLimitCountsAsSignedOutAndItsLateSuccessGoesHome) {
  roles.restoreAnswer.reset();
  SplashRoad road = makeRoad();
  test::RunningTask running(road.run());
  time.clock.advance(3999ms);
  EXPECT_FALSE(running.done());
  time.clock.advance(1ms);
  ASSERT_TRUE(running.done());
  EXPECT_TRUE(std::holds_alternative<SplashToEntry>(*running.result()));
  EXPECT_TRUE(road.restoreGaveUp());

  // The restore was not cancelled: when it brings a session later, the hook runs, once.
  int late = 0;
  road.onLateRestore([&late] { ++late; });
  roles.pending.complete(true);
  test::drainLoop();
  EXPECT_EQ(late, 1);
  EXPECT_EQ(roles.restores, 1);
}

TEST_F(SplashRoadTest, ALateRestoreThatFailsGoesNowhere) {
  roles.restoreAnswer.reset();
  SplashRoad road = makeRoad();
  test::RunningTask running(road.run());
  time.clock.advance(4s);
  ASSERT_TRUE(running.done());
  int late = 0;
  road.onLateRestore([&late] { ++late; });
  roles.pending.complete(false);
  test::drainLoop();
  EXPECT_EQ(late, 0);
}

// What each waiting prompt leads to, signed in and out, and whether it stays stored.
TEST_F(SplashRoadTest, PromptKindsLeadWhereTheyBelong) {
  struct Case {
    std::string kind;
    bool restored;
    int tab;            // -1: the entry
    bool promptPage;    // signed in: a page over the shell
    bool keptForEntry;  // signed out: handed to the sign-in page
    int clears;
  };
  const std::vector<Case> cases = {
      {"login_2fa", true, 0, false, false, 1},       {"email_change", true, 3, true, false, 0},
      {"totp_setup", true, 3, true, false, 0},       {"verify_email", true, 3, true, false, 0},
      {"login_2fa", false, -1, false, true, 0},      {"email_change", false, -1, false, false, 1},
      {"email_2fa_off", false, -1, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + (c.restored ? " signed in" : " signed out"));
    roles = {};
    roles.restoreAnswer = c.restored;
    roles.prompt = promptOf(c.kind, time.clock.now());
    SplashRoad road = makeRoad();
    test::RunningTask running(road.run());
    time.clock.advance(2s);
    ASSERT_TRUE(running.done());
    auto target = running.result();
    ASSERT_TRUE(target);
    if (c.tab >= 0) {
      auto& shell = std::get<SplashToShell>(*target);
      EXPECT_EQ(shell.tab, c.tab);
      ASSERT_EQ(shell.promptPage.has_value(), c.promptPage);
      if (c.promptPage) {
        EXPECT_EQ(shell.promptPage->kind, c.kind);
      }
    } else {
      auto& entry = std::get<SplashToEntry>(*target);
      EXPECT_EQ(entry.prompt.has_value(), c.keptForEntry);
      // A kept second factor goes straight to sign-in, even where the slides were never seen.
      EXPECT_EQ(entry.onboardingSeen, c.keptForEntry);
    }
    EXPECT_EQ(roles.clears, c.clears);
  }
}

TEST_F(SplashRoadTest, OnboardingSeenComesFromTheStoreWithoutAPrompt) {
  roles.seen = true;
  SplashRoad road = makeRoad();
  test::RunningTask running(road.run());
  time.clock.advance(2s);
  ASSERT_TRUE(running.done());
  EXPECT_TRUE(std::get<SplashToEntry>(*running.result()).onboardingSeen);
}

// The entry is told ahead, while the minimum runs out, so its page can be made meanwhile: it is the one named after.
TEST_F(SplashRoadTest, TellsTheEntryAheadOnlyWhileTheMinimumRunsOut) {
  struct Case {
    std::optional<std::string> prompt;
    bool seen;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, false}, {std::nullopt, true}, {"login_2fa", false},
                                         {"email_change", true}}) {
    SCOPED_TRACE(c.prompt.value_or("no prompt") + (c.seen ? ", seen" : ""));
    roles = {};
    roles.seen = c.seen;
    if (c.prompt) roles.prompt = promptOf(*c.prompt, time.clock.now());
    std::vector<SplashToEntry> told;
    SplashRoad road(roles,
                    {.shown = [] { return true; },
                     .current = [] { return true; },
                     .early = [&](const SplashToEntry& entry) { told.push_back(entry); }},
                    time.clock);
    test::RunningTask running(road.run());
    test::drainLoop();
    ASSERT_EQ(told.size(), 1u) << "told before the wait";
    EXPECT_FALSE(running.done());
    time.clock.advance(2s);
    ASSERT_TRUE(running.done());
    const auto target = running.result();
    ASSERT_TRUE(target);
    const auto& named = std::get<SplashToEntry>(*target);
    EXPECT_EQ(told[0].prompt.has_value(), named.prompt.has_value());
    EXPECT_EQ(told[0].onboardingSeen, named.onboardingSeen);
    EXPECT_EQ(told.size(), 1u);
  }
  // Making the entry ahead takes time of its own (300 ms on a slow machine): the entry is still named 1.6 s after
  // the road was made, not 1.6 s after it was told.
  {
    roles = {};
    SplashRoad road(roles,
                    {.shown = [] { return true; },
                     .current = [] { return true; },
                     .early = [&](const SplashToEntry&) { time.clock.advance(300ms); }},
                    time.clock);
    test::RunningTask running(road.run());
    test::drainLoop();
    time.clock.advance(1299ms);
    EXPECT_FALSE(running.done());
    time.clock.advance(1ms);
    EXPECT_TRUE(running.done()) << "the making ahead was added to the minimum";
  }
  // Signed in, or signed out after the minimum has passed: nothing to make ahead.
  for (bool restored : {true, false}) {
    roles = {};
    roles.restoreAnswer.reset();
    int told = 0;
    SplashRoad road(roles,
                    {.shown = [] { return true; }, .current = [] { return true; }, .early = [&](const auto&) { ++told; }},
                    time.clock);
    test::RunningTask running(road.run());
    time.clock.advance(2s);
    roles.pending.complete(restored);
    test::drainLoop();
    ASSERT_TRUE(running.done());
    EXPECT_EQ(told, 0);
  }
}

TEST_F(SplashRoadTest, StopsWhereTheSplashIsNoLongerShownOrSuspended) {
  // Gone during the minimum wait: no entry, and a prompt of another kind is not cleared either.
  {
    roles.prompt = promptOf("email_change", time.clock.now());
    SplashRoad road = makeRoad();
    test::RunningTask running(road.run());
    time.clock.advance(1s);
    shown = false;
    time.clock.advance(1s);
    ASSERT_TRUE(running.done());
    EXPECT_FALSE(running.result());
    EXPECT_EQ(roles.clears, 0);
  }
  // No longer the current page after the prompt read.
  shown = true;
  current = false;
  roles = {};
  {
    SplashRoad road = makeRoad();
    test::RunningTask running(road.run());
    time.clock.advance(2s);
    ASSERT_TRUE(running.done());
    EXPECT_FALSE(running.result());
  }
  // Restored into a suspended account: the support-only gate takes over.
  current = true;
  roles = {};
  roles.restoreAnswer = true;
  roles.suspendedNow = true;
  SplashRoad road = makeRoad();
  test::RunningTask running(road.run());
  test::drainLoop();
  ASSERT_TRUE(running.done());
  EXPECT_FALSE(running.result());
}

}  // namespace
}  // namespace zelvo
