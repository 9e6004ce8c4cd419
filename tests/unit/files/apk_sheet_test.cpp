// The install sheet's rules: the step an install reached, its card's lines and the history it lists.
#include <gtest/gtest.h>

#include "core/files/apk_sheet.h"

namespace zelvo::files {
namespace {

using models::ApkInstall;
using models::ApkState;

// Every case starts from the same name and size, so only the state can change the result.
ApkInstall inState(ApkState state) {
  ApkInstall install = ApkInstall::started("game.apk", 2048);
  install.state = state;
  return install;
}

TEST(ApkSheet, TheRailStepAndTheCardFollowTheInstallsState) {
  EXPECT_EQ(apkStepReached(nullptr), 0);
  struct Case {
    ApkState state;
    int step;
    const char* word;
  };
  // A failed install stays at step 2, the step it stopped in, and only an installed one reaches 3.
  // The upload word has just two values, so it still says "Installing…" for both.
  const Case cases[] = {
      {ApkState::queued, 1, "Uploading…"},     {ApkState::uploading, 1, "Uploading…"},
      {ApkState::installing, 2, "Installing…"}, {ApkState::failed, 2, "Installing…"},
      {ApkState::installed, 3, "Installing…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const ApkInstall install = inState(c.state);
    EXPECT_EQ(apkStepReached(&install), c.step);
    EXPECT_EQ(apkUploadWord(install), c.word);
  }
  // 1024 of 2048 bytes gives 50%. Once everything is sent the percentage is dropped and only the
  // size remains.
  ApkInstall sending = ApkInstall::started("game.apk", 2048).withSent(1024, 2048);
  EXPECT_EQ(apkUploadDetail(sending), sending.size + " · 50% sent");
  EXPECT_EQ(apkUploadDetail(sending.withSent(2048, 2048)), sending.size);
}

TEST(ApkSheet, TheHistoryLeavesOutTheFollowedInstallAndKeepsTheNewestThree) {
  std::vector<ApkRow> installs;
  // Rows are shared pointers and compare by identity, so five installs with equal content can
  // still be told apart below.
  for (int i = 0; i < 5; ++i) installs.push_back(std::make_shared<ApkInstall>(inState(ApkState::installed)));
  EXPECT_EQ(apkHistory(installs, nullptr), (std::vector<ApkRow>{installs[0], installs[1], installs[2]}));
  // The followed install is skipped before counting to three, so installs[3] moves up to fill the
  // gap.
  EXPECT_EQ(apkHistory(installs, installs[1]), (std::vector<ApkRow>{installs[0], installs[2], installs[3]}));
  EXPECT_TRUE(apkHistory({}, nullptr).empty());

  ApkInstall failed = inState(ApkState::failed);
  // A failure without a message reads "Install failed"; a message of its own replaces that further
  // down.
  EXPECT_EQ(apkHistoryLook(failed, true), (ApkHistoryLook{ApkRowTone::failed, "Install failed", ""}));
  EXPECT_EQ(apkHistoryLook(failed, false), (ApkHistoryLook{ApkRowTone::failed, "Install failed", "Failed"}));
  failed.message = "Not an app.";
  EXPECT_EQ(apkHistoryLook(failed, true).message, "Not an app.");
  EXPECT_EQ(apkHistoryLook(inState(ApkState::installed), false),
            (ApkHistoryLook{ApkRowTone::installed, "", "Installed · just now"}));
  // A running install has no failure text and borrows the upload card's wording.
  EXPECT_EQ(apkHistoryLook(inState(ApkState::uploading), false), (ApkHistoryLook{ApkRowTone::running, "", "Uploading…"}));
  EXPECT_EQ(apkHistoryLook(inState(ApkState::installing), false),
            (ApkHistoryLook{ApkRowTone::running, "", "Installing…"}));
}

}  // namespace
}  // namespace zelvo::files
