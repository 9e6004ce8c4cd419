#include "core/platform/inert_adapters.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(InertAdaptersTest, AnalyticsSwitchFollowsTheStoredKey) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"0", false}, {"1", true}, {std::nullopt, true}, {"", true}, {"false", true}};
  for (const auto& [stored, enabled] : cases) {
    Analytics::start(stored);
    EXPECT_EQ(Analytics::enabled().value(), enabled) << stored.value_or("<absent>");
  }
  EXPECT_FALSE(FirebaseHost::ensure());
}

TEST(InertAdaptersTest, AudioSessionLetGoOnlyByItsHolderOrByAnyone) {
  int first = 0;
  int second = 0;
  AudioMode::holdSession(&first);
  AudioMode::letSessionGo(&second);
  EXPECT_EQ(AudioMode::holder(), &first) << "another session keeps the holder";
  AudioMode::letSessionGo(&first, true);
  EXPECT_EQ(AudioMode::holder(), nullptr);
  AudioMode::holdSession(&second);
  AudioMode::letSessionGo();
  EXPECT_EQ(AudioMode::holder(), nullptr) << "no session given lets whichever holds go";
}

TEST(InertAdaptersTest, PlatformAnswers) {
  EXPECT_EQ(VolumeKeys::mediaVolume(), std::nullopt);
  EXPECT_EQ(installOffer(), InstallOffer::none);
  EXPECT_TRUE(CrashReports::enabled().value());
}

}  // namespace
}  // namespace zelvo
