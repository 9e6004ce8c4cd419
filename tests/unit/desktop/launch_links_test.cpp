/*
 * Checks how a link given to the process reaches the app over a method channel. Until the app asks
 * for initialLink, only the newest link is held, and the ask returns and clears it. From then on
 * each link is pushed as onLink and nothing is held, even if nobody takes the push.
 */
#include "core/desktop/launch_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_task.h"

namespace zelvo {
namespace {

using nlohmann::json;

class LaunchLinksTest : public testing::Test {
 protected:
  json askInitialLink() { return test::runTask(channels.invoke(LaunchLinks::kChannel, "initialLink")); }
  // The app's side: it serves "onLink" before it asks.
  void serveOnLink() {
    onLink = channels.serveSync(LaunchLinks::kChannel, "onLink", [this](const json& link) {
      pushed.push_back(link);
      return json(nullptr);
    });
  }

  // Declared first because links is built on it. Members are destroyed in reverse, so the
  // registration and links go before the channels.
  MethodChannels channels;
  LaunchLinks links{channels};
  MethodRegistration onLink;
  std::vector<json> pushed;
};

TEST_F(LaunchLinksTest, NewestPendingLinkWinsAndTheAskClearsIt) {
  links.receive("cloudphone://first");
  links.receive("cloudphone://second");
  serveOnLink();
  EXPECT_EQ(askInitialLink(), "cloudphone://second");
  EXPECT_FALSE(links.pending());
  EXPECT_EQ(askInitialLink(), nullptr);
  // onLink was already served, yet nothing was pushed: serving alone does not start the pushes,
  // asking does.
  EXPECT_TRUE(pushed.empty());
}

TEST_F(LaunchLinksTest, NoLinkAnswersNull) {
  EXPECT_EQ(askInitialLink(), nullptr);
  EXPECT_TRUE(links.initialLinkAsked());
}

TEST_F(LaunchLinksTest, AfterTheAskLinksArePushedAtOnceAndNotKept) {
  serveOnLink();
  EXPECT_EQ(askInitialLink(), nullptr);
  links.receive("cloudphone://a");
  links.receive("https://zelvo.cloud/b");
  // Lets pushes still waiting in the main loop arrive before they are compared.
  test::drainLoop();
  EXPECT_EQ(pushed, (std::vector<json>{"cloudphone://a", "https://zelvo.cloud/b"}));
  EXPECT_FALSE(links.pending());
  EXPECT_EQ(askInitialLink(), nullptr);
}

TEST_F(LaunchLinksTest, APushNobodyTakesIsDroppedQuietly) {
  EXPECT_EQ(askInitialLink(), nullptr);
  links.receive("cloudphone://lost");
  test::drainLoop();
  EXPECT_FALSE(links.pending());
}

TEST_F(LaunchLinksTest, UnknownMethodsAreNotImplemented) {
  EXPECT_THROW(test::runTask(channels.invoke(LaunchLinks::kChannel, "getLink")), MethodNotImplemented);
  // An unknown call must not count as the ask, or the next link would be pushed and not held.
  EXPECT_FALSE(links.initialLinkAsked());
}

}  // namespace
}  // namespace zelvo
