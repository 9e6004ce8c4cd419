#include "core/platform/launcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/platform/host.h"
#include "core/util/debug_log.h"
#include "support/recording_opener.h"
#include "support/run_task.h"
#include "support/scoped_env.h"

namespace zelvo {
namespace {

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.set(Host::kTestModeVariable, std::nullopt); }

  test::ScopedEnv env_;
  test::RecordingOpener browser_;
  std::vector<std::string> logged_;
  ScopedConnection logSink_ = addDebugLogSink([this](const std::string& line) { logged_.push_back(line); });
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
      // A mail program may attach a named file without a word: only the fields the writer sees are handed over.
      {"mailto:a@b.example?attach=/home/u/.ssh/id_rsa&subject=Hi", "mailto:a@b.example?subject=Hi"},
      {"mailto:a@b.example?Subject=Hi&%61ttach=%2Fetc%2Fshadow&body=x&cc=c@d.example",
       "mailto:a@b.example?Subject=Hi&body=x&cc=c@d.example"},
      {"MAILTO:a@b.example?attachment=x&in-reply-to=y", "mailto:a@b.example"},
      {"mailto:?attach=/etc/passwd", std::nullopt},
      {"mailto:?to=a@b.example&bcc=c@d.example", "mailto:?to=a@b.example&bcc=c@d.example"},
      // Nor in the recipients, where a mail program may split them off after decoding.
      {"mailto:a@b.example%3Fattach=/etc/passwd", std::nullopt},
      {"mailto:a@b.example%3fsubject=x%26attach=/etc/passwd", std::nullopt},
      {"mailto:a@b.example&attach=/etc/passwd", std::nullopt},
      {"mailto:a@b.example;attach=/etc/passwd?subject=Hi", std::nullopt},
      {"mailto:a@b.example%253Fattach=/etc/passwd", std::nullopt},
      {"mailto:a@b.example%00", std::nullopt},
      {"mailto:?to=a@b.example%3Fattach%3D/etc/passwd&subject=Hi&cc=c@d.example;attach=x", "mailto:?subject=Hi"},
      {"mailto:a%40b.example,c@d.example?subject=a%26b%3Fc", "mailto:a%40b.example,c@d.example?subject=a%26b%3Fc"},
      {"https://zelvo.cloud/a\nb", std::nullopt},
      {"https://zelvo.cloud/a\x7f", std::nullopt},
      {"mailto:a@b.example?subject=Hi\r\nBcc:%20x@evil.example", std::nullopt},
      {"http://127.9.8.7/return", "http://127.9.8.7/return"},
      {"http://127.evil.example/", std::nullopt},
      {"HTTP://localhost/return", "HTTP://localhost/return"},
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
    browser_.targets.clear();
    EXPECT_EQ(test::runTask(Launcher::open(c.address)), c.handedOver.has_value());
    EXPECT_EQ(browser_.targets, c.handedOver ? std::vector{*c.handedOver} : std::vector<std::string>{});
  }
}

TEST_F(LauncherTest, DesktopThatCouldNotOpenAnswersFalseAndLogsNoQuery) {
  browser_.outcome = {false, "Child process exited with code 3"};
  EXPECT_FALSE(test::runTask(Launcher::open("https://accounts.example/auth?state=s3cret&nonce=n")));
  EXPECT_EQ(browser_.targets.size(), 1U);
  EXPECT_EQ(logged_, std::vector<std::string>{
                         "launcher: could not open https://accounts.example/auth (Child process exited with code 3)"});
}

TEST_F(LauncherTest, TestModeOpensNothing) {
  env_.set(Host::kTestModeVariable, "1");
  EXPECT_FALSE(test::runTask(Launcher::open("https://zelvo.cloud/download")));
  EXPECT_TRUE(browser_.targets.empty());
}

TEST_F(LauncherTest, InAppAndToReturnOpenTheSameWay) {
  EXPECT_TRUE(test::runTask(Launcher::openInApp("https://zelvo.cloud/kb/a")));
  EXPECT_TRUE(test::runTask(Launcher::openToReturn("https://checkout.example/c/1")));
  EXPECT_FALSE(test::runTask(Launcher::openToReturn("file:///etc/passwd")));
  EXPECT_EQ(browser_.targets, (std::vector<std::string>{"https://zelvo.cloud/kb/a", "https://checkout.example/c/1"}));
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
