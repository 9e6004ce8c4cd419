#include "core/platform/launcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/platform/desktop_opener.h"
#include "core/platform/host.h"
#include "support/main_loop.h"
#include "support/scoped_env.h"

namespace zelvo {
namespace {

// Stands in for the browser: records what it was handed and answers the set outcome.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set(Host::kTestModeVariable, std::nullopt);
    previous_ = useDesktopOpener([this](std::string target, std::function<void(OpenOutcome)> done) {
      opened_.push_back(target);
      done(outcome_);
    });
  }
  void TearDown() override { useDesktopOpener(std::move(previous_)); }

  // The launcher's answer, once it came.
  std::optional<bool> open(std::string_view address) {
    std::optional<bool> answer;
    Launcher::open(address, [&answer](bool opened) { answer = opened; });
    test::runLoopUntil([&] { return answer.has_value(); });
    return answer;
  }

  test::ScopedEnv env_;
  DesktopOpener previous_;
  std::vector<std::string> opened_;
  OpenOutcome outcome_{true, {}};
};

TEST_F(LauncherTest, OnlyTheSchemesCallersNeed) {
  struct Case {
    const char* address;
    std::optional<std::string> handedOver;
  };
  const Case cases[] = {
      {"https://zelvo.cloud/download", "https://zelvo.cloud/download"},
      {"  https://zelvo.cloud/kb/a?x=1  ", "https://zelvo.cloud/kb/a?x=1"},
      {"HTTPS://checkout.example/pay/cs_1#frag", "HTTPS://checkout.example/pay/cs_1#frag"},
      {"mailto:support@zelvo.cloud?subject=Help", "mailto:support@zelvo.cloud?subject=Help"},
      {"http://127.0.0.1:8080/return", "http://127.0.0.1:8080/return"},
      {"http://localhost/return", "http://localhost/return"},
      {"http://[::1]:9/return", "http://[::1]:9/return"},
      {"mailto:", std::nullopt},
      {"http://zelvo.cloud/download", std::nullopt},
      {"http://127.0.0.1@evil.example/", std::nullopt},
      {"http://127.0.0.1.evil.example/", std::nullopt},
      {"https:///no-host", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"cloudphone://devices/1", std::nullopt},
      {"zelvo.cloud/download", std::nullopt},
      {"--help", std::nullopt},
      {"-https://zelvo.cloud", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    opened_.clear();
    EXPECT_EQ(open(c.address), c.handedOver.has_value());
    EXPECT_EQ(opened_, c.handedOver ? std::vector{*c.handedOver} : std::vector<std::string>{});
  }
}

TEST_F(LauncherTest, DesktopThatCouldNotOpenAnswersFalse) {
  outcome_ = {false, "Child process exited with code 3"};
  EXPECT_EQ(open("https://zelvo.cloud/download"), false);
  EXPECT_EQ(opened_.size(), 1U);
}

TEST_F(LauncherTest, TestModeOpensNothing) {
  env_.set(Host::kTestModeVariable, "1");
  EXPECT_EQ(open("https://zelvo.cloud/download"), false);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(LauncherTest, InAppAndToReturnOpenTheSameWay) {
  std::vector<bool> answers;
  Launcher::openInApp("https://zelvo.cloud/kb/a", [&](bool opened) { answers.push_back(opened); });
  Launcher::openToReturn("https://checkout.example/c/1", [&](bool opened) { answers.push_back(opened); });
  Launcher::openToReturn("file:///etc/passwd", [&](bool opened) { answers.push_back(opened); });
  test::runLoopUntil([&] { return answers.size() == 3; });
  EXPECT_EQ(answers, (std::vector{true, true, false}));
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://zelvo.cloud/kb/a", "https://checkout.example/c/1"}));
}

TEST(LauncherLogTest, AddressWithoutQueryOrFragment) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://accounts.example/auth?state=s3cret&code_challenge=x", "https://accounts.example/auth"},
      {"https://zelvo.cloud/pay#token=abc", "https://zelvo.cloud/pay"},
      {"mailto:support@zelvo.cloud?body=hi", "mailto:support@zelvo.cloud"},
      {"https://zelvo.cloud/download", "https://zelvo.cloud/download"},
  };
  for (const auto& [address, shown] : cases) {
    EXPECT_EQ(Launcher::forLog(address), shown) << address;
  }
}

}  // namespace
}  // namespace zelvo
