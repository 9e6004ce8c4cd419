// The stage page: the status bar over the phone's viewer, kept live from the app state, empty without the phone.
#include "ui/screens/device_stage/device_stage.h"

#include <gtest/gtest.h>

#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "support/phone_on_loopback.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/indicators.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// Checks the stage page: what its status bar says, how the dot follows the phone's status, and
// that nothing is drawn without a phone. openStage() puts a stage for one id into the window, and
// a phone served on loopback gives its viewer frames to draw. Teardown has an order: the whole
// stack is replaced first so that the viewer goes, then the loop runs and the test clock jumps
// ahead so that timed work can end while the fixture still stands. The palette returns to dark for
// the next test.
class DeviceStageTest : public AppWindowFixture {
 protected:
  ~DeviceStageTest() override {
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    runLoopFor(400ms);
    time.clock.advance(11s);
    runLoopFor(200ms);
    ui::applyPalette(theme::AppPalette::dark());
  }

  ui::DeviceStage& openStage(const std::string& id) {
    auto page = std::make_unique<ui::DeviceStage>(id);
    // Bound before the move, because openPage() takes the page over.
    ui::DeviceStage& stage = *page;
    openPage(std::move(page));
    test::settle(window);
    return stage;
  }

  // Built after the base fixture's cloud and client, which it needs, and destroyed only after the
  // destructor's body has taken the viewer away.
  PhoneOnLoopback phone{cloud, client->streaming()};
};

TEST_F(DeviceStageTest, TheBarNamesThePhoneOverItsViewerInBothPalettes) {
  signInDemo();
  resize(1240, 860);
  auto& stage = openStage("ph_work");
  ASSERT_NE(stage.bar(), nullptr);
  ASSERT_NE(stage.viewer(), nullptr);
  EXPECT_TRUE(ui::StagePageScope::present(*stage.viewer())) << "the viewer knows it stands on the stage";
  const auto& work = state->phones().device("ph_work");
  EXPECT_EQ(stage.bar()->name().get_text(), "Work phone");
  // Two blanks lead the facts, then model, code and Android version are joined by middle dots.
  EXPECT_EQ(stage.bar()->facts().get_text(), "  " + work.model + " · " + work.code + " · " + work.android);
  EXPECT_EQ(stage.bar()->dotLabel(), "Online");
  EXPECT_FALSE(stage.bar()->dot().isPulsing());
  // A second frame shows that the picture keeps coming, and the long limit leaves time for the
  // stream to start.
  ASSERT_TRUE(runLoopUntil([&] { return stage.viewer()->picture().framesDrawn() >= 2; }, 30s));
  screenshot("device_stage_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("device_stage_light");
}

TEST_F(DeviceStageTest, TheDotShowsCheckingThenTheLiveStatus) {
  resize(900, 200);
  models::CloudPhone record{.id = "ph_x", .name = "Spare", .model = "", .code = "ZC-7"};
  record.android = "Android 14";
  record.status = models::DeviceStatus::starting;
  // A stored status may be out of date, so the bar says "Checking" and does not show `starting`.
  record.fromSnapshot = true;
  auto bar = std::make_unique<ui::StageStatusBar>(record);
  ui::StageStatusBar& shown = *bar;
  openPage(std::move(bar));
  EXPECT_EQ(shown.dotLabel(), "Checking");
  EXPECT_FALSE(shown.dot().isPulsing()) << "a stored record's dot stands still";
  EXPECT_EQ(shown.facts().get_text(), "  ZC-7 · Android 14") << "no model, no empty fact";
  screenshot("device_stage_bar_checking");

  record.fromSnapshot = false;
  shown.setPhone(record);
  EXPECT_EQ(shown.dotLabel(), std::string(models::DeviceStatus(models::DeviceStatus::starting).label()));
  EXPECT_TRUE(shown.dot().isPulsing()) << "a starting phone's dot pulses";

  record.status = models::DeviceStatus::online;
  shown.setPhone(record);
  EXPECT_FALSE(shown.dot().isPulsing());
}

TEST_F(DeviceStageTest, AnUnknownPhoneGivesAnEmptyPageAndAPhoneLeavingTheListEmptiesIt) {
  signInDemo();
  auto& unknown = openStage("ph_nobody");
  EXPECT_EQ(unknown.bar(), nullptr);
  EXPECT_EQ(unknown.viewer(), nullptr);
  EXPECT_EQ(unknown.get_child(), nullptr) << "nothing drawn";

  auto& stage = openStage("ph_social");
  ASSERT_NE(stage.viewer(), nullptr);
  // Only the app state is changed; the open stage has to notice by itself.
  state->phones().forget("ph_social");
  ASSERT_TRUE(runLoopUntil([&] { return stage.viewer() == nullptr; }));
  EXPECT_EQ(stage.bar(), nullptr);
  EXPECT_EQ(stage.get_child(), nullptr);
}

}  // namespace
}  // namespace zelvo::test
