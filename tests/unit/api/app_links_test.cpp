/*
 * Checks how link text becomes a typed target and how links reach the app over a method channel.
 * The first two tests feed tables of text to static functions, where an empty optional means the
 * text was refused. The fixture tests go through real channels instead: one side serves or invokes
 * a method, the other asks for the initial link or listens to the stream. Waiting is measured on a
 * virtual clock that a test must advance itself, so a timeout takes no real time.
 */
#include "core/api/app_links.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/util/async/timer.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

TEST(AppLinksTarget, TheGrammarPlacesEachForm) {
  struct Case {
    const char* link;
    std::optional<AppLinkTarget> expected;
  };
  // In the app scheme "open" stands in the host's place, while in a web address it is the first
  // path segment, so both spellings of a device link give the same target. An unknown query value
  // still gives a wallet target with that field empty, but an unknown last path word such as
  // "maybe" refuses the whole link. Invite codes may hold "=" at the end only: "Ab-9_x==" passes
  // and "a=b" does not. "home" becomes the devices section and loses its query.
  const Case cases[] = {
      {"cloudphone://open/device/abc", DeviceLink{"abc"}},
      {"https://anywhere.example/open/device/abc", DeviceLink{"abc"}},
      {"cloudphone:open/device/abc", std::nullopt},  // no host
      {"cloudphone://devices?sort=name&q=a%20b", SectionLink{"devices", {{"sort", "name"}, {"q", "a b"}}}},
      {"cloudphone://devices/p1", PhoneLink{"p1"}},
      {"cloudphone://devices/p1/x", std::nullopt},
      {"cloudphone://open/wallet?topup=done&cards=added", WalletLink{TopUpReturn::done, CardsReturn::added}},
      {"cloudphone://open/wallet?topup=later", WalletLink{std::nullopt, std::nullopt}},
      {"cloudphone://s/Ab-9_x==", InviteLink{"Ab-9_x=="}},
      {"https://zelvo.cloud/share/code1", InviteLink{"code1"}},
      {"cloudphone://s/ab.c", std::nullopt},
      {"cloudphone://s/a=b", std::nullopt},
      {"cloudphone://settings/", SettingsLink{"profile"}},
      {"cloudphone://settings/security", SettingsLink{"security"}},
      {"cloudphone://open/shares/sh1/accept", ShareActionLink{"sh1", true}},
      {"cloudphone://open/transfers/t1/decline", TransferActionLink{"t1", false}},
      {"cloudphone://open/transfers/t1/maybe", std::nullopt},
      {"cloudphone://open/signin/req-1", SignInRequestLink{"req-1"}},
      {"cloudphone://open/tickets/T9", TicketLink{"T9"}},
      {"cloudphone://open/home?x=1", SectionLink{"devices", {}}},
      {"cloudphone://open/notifications", NotificationsLink{}},
      {"https://zelvo.cloud//open//support//", SupportLink{}},
      {"cloudphone://OPEN/support", SupportLink{}},  // hosts compare in lower case
      {"cloudphone://open/device/a%2Fb", std::nullopt},  // a decoded "/" is no plain id
      {"cloudphone://store/extra", std::nullopt},
      {"http://zelvo.cloud/open/support", std::nullopt},
      {"not a link", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(AppLinks::target(c.link), c.expected);
  }
}

// Stricter than target(), which takes a device link from any https host. Here the host must be one
// of the two site names, with no user part and no written port. Blanks around the text are cut
// first, and a link of another kind gives no id even when its last segment looks like one.
TEST(AppLinksTarget, SignInRequestIdsComeOnlyFromTheWebSiteOrTheScheme) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"  https://zelvo.cloud/open/signin/r1\n", "r1"},
      {"https://www.zelvo.cloud/open/signin/r1", "r1"},
      {"https://www.zelvo.cloud:443/open/signin/r1", std::nullopt},  // any written port, the default one too
      {"https://zelvo.cloud:0443/open/signin/r1", std::nullopt},
      {"https://zelvo.cloud:8443/open/signin/r1", std::nullopt},
      {"https://user@zelvo.cloud/open/signin/r1", std::nullopt},
      {"https://evil.example/open/signin/r1", std::nullopt},
      {"cloudphone://open/signin/r1", "r1"},
      {"cloudphone://open/device/r1", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AppLinks::signInRequestId(c.text), c.expected);
  }
}

// Answers after five virtual seconds, far beyond the time initial() is willing to wait.
Task<json> slowAnswer(Clock* clock) {
  co_await sleepFor(5s, *clock);
  co_return "cloudphone://open/support";
}

class AppLinksChannel : public testing::Test {
 protected:
  test::VirtualTime time;
  MethodChannels channels;
  // Built from the two members above, so it has to be declared after them: members are constructed
  // in declaration order.
  AppLinks links{channels, time.clock};
};

TEST_F(AppLinksChannel, InitialAsksTheRunnerAndGivesNoneWithoutOne) {
  EXPECT_EQ(test::runTask(links.initial()), std::nullopt) << "nobody serves the channel: at once, no wait";

  // Each served call takes one answer from the front, so the list must hold at least as many
  // entries as there are calls below; front() on an empty vector is undefined.
  std::vector<json> answers = {"cloudphone://open/support", nullptr, "::"};
  auto served = channels.serveSync(AppLinks::kChannel, "initialLink", [&](const json&) {
    json next = answers.front();
    answers.erase(answers.begin());
    return next;
  });
  auto first = test::runTask(links.initial());
  ASSERT_TRUE(first);
  EXPECT_EQ(AppLinks::target(*first), AppLinkTarget(SupportLink{}));
  EXPECT_EQ(test::runTask(links.initial()), std::nullopt);
  EXPECT_EQ(test::runTask(links.initial()), std::nullopt) << "not an address";
}

TEST_F(AppLinksChannel, ASlowRunnerCountsAsNoLink) {
  auto served = channels.serve(AppLinks::kChannel, "initialLink", [this](json) { return slowAnswer(&time.clock); });
  test::RunningTask running(links.initial());
  // The limit is pinned from both sides: still pending at 799 ms, finished without a link at 800
  // ms, although the answer itself would need 5 s.
  time.clock.advance(799ms);
  EXPECT_FALSE(running.done());
  time.clock.advance(1ms);
  // Advancing the clock does not finish the task by itself here; the loop is run until the result
  // is in.
  ASSERT_TRUE(test::runLoopUntil([&] { return running.done(); }));
  EXPECT_EQ(running.result(), std::nullopt);
}

TEST_F(AppLinksChannel, LaterLinksArriveOnTheStream) {
  std::vector<std::string> heard;
  auto listening = links.links().listen([&](const LinkAddress& link) { heard.push_back(link.text); });
  EXPECT_EQ(test::runTask(channels.invoke(AppLinks::kChannel, "onLink", "cloudphone://open/home")), nullptr);
  // Text that is no address is answered with null like a good link but never reaches the listener,
  // while a value that is not text makes the call throw. That is why only the first link is heard.
  EXPECT_EQ(test::runTask(channels.invoke(AppLinks::kChannel, "onLink", "::")), nullptr);
  EXPECT_THROW(test::runTask(channels.invoke(AppLinks::kChannel, "onLink", 5)), std::invalid_argument);
  EXPECT_EQ(heard, std::vector<std::string>{"cloudphone://open/home"});
  links.links();  // the handler is installed once
}

}  // namespace
}  // namespace zelvo::api
