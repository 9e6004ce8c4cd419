// The viewer's sentences and its maintenance warnings, and the process-wide keep-awake count.

#include <gtest/gtest.h>

#include "core/util/local_time.h"
#include "core/viewer/keep_awake.h"
#include "core/viewer/viewer_texts.h"

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;

// Checks the viewer's wording and two small objects that remember what they have already said. The
// text functions turn codes, steps and raw error text into short sentences. The maintenance
// warnings depend on the order of calls, because an object that has given a warning does not
// repeat it, and the keep-awake count reports only when it leaves or returns to zero.
TEST(ViewerTexts, BusyStepSentencesAndCutCauses) {
  EXPECT_EQ(busyTexts("phone_busy").loaderNote, "Phone is busy, retrying…");
  EXPECT_EQ(busyTexts("phone_starting").problem, "The phone is still starting. Try again in a moment");
  EXPECT_EQ(busyTexts("busy").problem, "The phone still isn't ready. Try again in a moment");
  EXPECT_EQ(stepSentence(StreamStep::dial, ""), "Could not reach the gateway");
  EXPECT_EQ(stepSentence(StreamStep::dial, "gw.test:443"), "Could not reach gw.test:443");
  EXPECT_EQ(stepSentence(StreamStep::session, ""), "Could not start a stream session");

  EXPECT_EQ(causeOf(std::string("  first line  \nsecond")), "first line");
  const std::string exact(120, 'x');
  EXPECT_EQ(causeOf(exact), exact);
  // Each é takes two bytes in UTF-8, so a cut by bytes would give a different length or split one.
  // 130 characters are over the limit of 120, and 119 plus the ellipsis make exactly 120.
  std::string longer;
  for (int i = 0; i < 130; ++i) longer += "é";
  const std::string cut = causeOf(longer);
  std::string expected;
  for (int i = 0; i < 119; ++i) expected += "é";
  EXPECT_EQ(cut, expected + "…") << "cut at 119 characters, never inside one";
}

TEST(ViewerMaintenance, AWindowWarnsTwiceAtMost) {
  const Instant start = Instant(std::chrono::sys_days(std::chrono::year{2026} / 3 / 1)) + 12h;
  const models::MaintenanceWindow window{start, start + 1h, "Disk upgrade", std::nullopt};
  MaintenanceWarnings warnings;
  EXPECT_EQ(warnings.due(window, "Work", start - 6min), std::nullopt) << "more than five minutes ahead";
  // Inside five minutes the first warning is given, and the call at three minutes stays silent
  // because of it. The second comes inside the last minute, where 59 seconds reads as "1 minute".
  const auto first = warnings.due(window, "Work", start - 4min);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->starts_with("Maintenance: Disk upgrade. Work closes in 4 minutes, at ")) << *first;
  EXPECT_EQ(warnings.due(window, "Work", start - 3min), std::nullopt);
  EXPECT_NE(warnings.due(window, "Work", start - 59s).value_or("").find("Work closes in 1 minute, at "), std::string::npos);
  EXPECT_EQ(warnings.due(window, "Work", start - 30s), std::nullopt);

  // A fresh object is needed, as the first has used up both warnings. Asked first at 50 seconds,
  // it goes straight to the last one.
  MaintenanceWarnings late;
  models::MaintenanceWindow plain = window;
  plain.message.clear();
  EXPECT_TRUE(late.due(plain, "Work", start - 50s).value_or("").starts_with("Maintenance. Work closes in 1 minute"));
  EXPECT_EQ(late.due(plain, "Work", start - 40s), std::nullopt) << "no five-minute warning after the last one";
}

TEST(ViewerKeepAwake, OnlyTheFirstHoldAndTheLastReleaseAreTold) {
  std::vector<bool> told;
  KeepAwake count([&](bool on) { told.push_back(on); });
  {
    KeepAwake::Hold first = count.hold();
    KeepAwake::Hold second = count.hold();
    EXPECT_EQ(told, (std::vector<bool>{true}));
    first.release();
    EXPECT_EQ(told, (std::vector<bool>{true})) << "the other viewer still holds it";
    // Moving hands the hold over without counting again. At the closing brace only this one still
    // counts: the released and the moved-from holds give nothing back, so a single false is told.
    KeepAwake::Hold moved = std::move(second);
    EXPECT_EQ(count.count(), 1);
  }
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_EQ(count.count(), 0);
}

}  // namespace
}  // namespace zelvo::viewer
