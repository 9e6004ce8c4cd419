/*
 * Runs a RenewalPanel inside the app window against a fake cloud account and checks which rows it
 * shows, how they are arranged and what is stored. A test calls open(), which signs in, puts the
 * panel on a page and waits for its snoozes, and then acts on the panel, the shared state or the
 * fake account. Some effects are there as soon as the call returns; others arrive through the main
 * loop, so the tests drain it or wait on a condition before checking them.
 */
#include "ui/widgets/renewal_panel.h"

#include <gtest/gtest.h>

#include "cloud/seed.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/dto/instant_text.h"
#include "core/api/realtime/realtime_event.h"
#include "core/state/app_state.h"
#include "core/store/renewal_snooze.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/motion.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using ui::RenewalPanel;

// The panel over the demo account's phones (one of them expired, the wallet empty), on a page of its own.
class RenewalPanelTest : public AppWindowFixture {
 protected:
  // The override is global to the process, so the destructor takes it back by setting it to
  // nullopt.
  RenewalPanelTest() { ui::overrideReducedMotion(true); }
  ~RenewalPanelTest() override {
    ui::Toast::dismiss();
    ui::overrideReducedMotion(std::nullopt);
    // A derived destructor runs before the base's, so replacing the routes here destroys the panel
    // while the state it was given a reference to still exists.
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
  }

  RenewalPanel& open(int width) {
    signInDemo();
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto panel = std::make_unique<RenewalPanel>(*state);
    // The reference is taken before release() empties the pointer. From then on the page's box
    // owns the managed panel, so the reference is valid only while that page is open.
    RenewalPanel& shown = *panel;
    panel->set_size_request(width, -1);
    // Aligned to the start, the panel keeps the width asked for; filling the page would stretch it
    // and the width passed to open() would no longer decide the layout.
    panel->set_halign(Gtk::ALIGN_START);
    panel->set_margin_start(20);
    panel->set_margin_top(20);
    page->pack_start(*Gtk::manage(panel.release()), Gtk::PACK_SHRINK);
    openPage(std::move(page));
    // The snoozes are filled in through the loop, so a test gets the panel back after this wait
    // and not straight after construction.
    runLoopUntil([&] { return shown.snoozes().has_value(); });
    test::settle(window);
    return shown;
  }

  std::optional<std::string> stored() { return runTask(state->api().localStore().read(store::kRenewalSnoozeKey)); }
};

TEST_F(RenewalPanelTest, NotNowHidesTheRowForADayAndUndoBringsItBack) {
  RenewalPanel& panel = open(720);
  ASSERT_FALSE(panel.rows().empty());
  EXPECT_FALSE(panel.columns());
  screenshot("renewal_panel_stacked");
  // A copy, because snoozing changes the rows and a reference to the front one would not survive
  // that.
  const models::CloudPhone first = panel.rows().front().phone;
  const std::string key = store::renewalRowKey(first);

  panel.snoozeRow(first);
  // No loop runs between the call and this check: the row has to be gone when snoozeRow returns.
  // Only the stored text, read further down, needs the loop drained.
  for (const ui::RenewalRow& row : panel.rows()) EXPECT_NE(row.phone.id, first.id);
  EXPECT_EQ(shownToastText(), first.name + " is hidden until tomorrow");
  drainLoop();
  ASSERT_TRUE(stored());
  // The quotes around the key make it match as a whole JSON string, not as part of a longer key.
  EXPECT_NE(stored()->find("\"" + key + "\""), std::string::npos);

  test::settle(window);
  const auto rect = root->overlay().rectOf(*ui::Toast::current());
  ASSERT_TRUE(rect.has_value());
  // Clicks the toast's undo, 46 in from its right edge and 40 below its top. For a toast at x 100,
  // y 500 and 400 wide that is the point 454, 540. The settle above lets the toast reach its place
  // before it is measured.
  clickAt(window, rect->get_x() + rect->get_width() - 16 - 30, rect->get_y() + 16 + 24);
  ASSERT_TRUE(runLoopUntil([&] { return !panel.rows().empty() && panel.rows().front().phone.id == first.id; }));
  drainLoop();
  // Undo removes the entry itself, leaving an empty map and not a key with a blank or past time.
  EXPECT_EQ(*stored(), R"({"rows":{}})");
}

TEST_F(RenewalPanelTest, NeverHidesThePhoneUntilUndone) {
  RenewalPanel& panel = open(720);
  ASSERT_FALSE(panel.rows().empty());
  const models::CloudPhone first = panel.rows().front().phone;
  panel.hideForGood(first);
  EXPECT_TRUE(state->phones().hiddenRenewals().contains(first.id));
  EXPECT_EQ(shownToastText(), first.name + "'s renewals won't show here");
  // The shared state changes at once, but the rows follow through the loop, so this waits. The
  // empty check comes first because front() on an empty vector is undefined.
  ASSERT_TRUE(runLoopUntil([&] { return panel.rows().empty() || panel.rows().front().phone.id != first.id; }));
  test::settle(window);
  const auto rect = root->overlay().rectOf(*ui::Toast::current());
  ASSERT_TRUE(rect.has_value());
  clickAt(window, rect->get_x() + rect->get_width() - 16 - 30, rect->get_y() + 16 + 24);
  ASSERT_TRUE(runLoopUntil([&] { return !state->phones().hiddenRenewals().contains(first.id); }));
}

TEST_F(RenewalPanelTest, OneRowStaysStackedAtAThousandWideInBothPalettes) {
  RenewalPanel& panel = open(1100);
  ASSERT_EQ(panel.rows().size(), 1u);  // the demo account's expired phone
  EXPECT_FALSE(panel.columns());
  screenshot("renewal_panel_wide_dark");
  ui::applyPalette(theme::AppPalette::light());
  drainLoop();
  test::settle(window);
  screenshot("renewal_panel_wide_light");
  // The palette is set for the whole process and outlasts the test, so dark is put back for those
  // that follow.
  ui::applyPalette(theme::AppPalette::dark());
}

TEST_F(RenewalPanelTest, TwoRowsOrMoreStandInThreeColumnsFromAThousandWide) {
  // Two more of the demo account's phones end within three days, and the empty wallet cannot renew them.
  for (const auto& [id, left] : {std::pair{"ph_work", 26h}, std::pair{"ph_social", 50h}}) {
    // The pointer leads into the fake cloud's own data, so the new end dates are set before open()
    // signs in. 26 and 50 hours both lie within three days, that is 72 hours.
    nlohmann::json* phone = cloud.phones().find(fakecloud::kDemoAccountId, id);
    ASSERT_NE(phone, nullptr) << id;
    (*phone)["renews_on"] = api::formatInstant(time.clock.now() + left);
  }
  RenewalPanel& panel = open(1100);
  runTask(state->wallet().loadWallet());
  // Three rows are the expired phone and the two changed above.
  ASSERT_TRUE(runLoopUntil([&] { return panel.rows().size() == 3; })) << panel.rows().size() << " rows";
  test::settle(window);
  EXPECT_TRUE(panel.columns());
  screenshot("renewal_panel_columns_dark");
  ui::applyPalette(theme::AppPalette::light());
  drainLoop();
  test::settle(window);
  screenshot("renewal_panel_columns_light");
  ui::applyPalette(theme::AppPalette::dark());
}

TEST_F(RenewalPanelTest, AChangeOfAnotherPhoneKeepsTheRowsAsTheyAre) {
  RenewalPanel& panel = open(720);
  ASSERT_FALSE(panel.rows().empty());
  // Widget addresses are compared, in order: rows rebuilt with the same content would still be
  // different widgets.
  const std::vector<Gtk::Widget*> before = panel.get_children();
  state->handleRealtimeEvent(
      api::parseRealtimeEvent({{"type", "device.state"}, {"device_id", "ph_work"}, {"state", "offline"}}));
  drainLoop();
  EXPECT_EQ(panel.get_children(), before) << "rows made again, their rings starting over";
}

TEST_F(RenewalPanelTest, TheMinuteTimerRunsOnlyWhileAPhoneCountsDownInHours) {
  RenewalPanel& panel = open(720);
  bool counting = false;
  for (const ui::RenewalRow& row : panel.rows())
    counting = counting || store::countsMinutes(row.phone, time.clock.now());
  EXPECT_EQ(panel.ticking(), counting);
  // Every counting phone snoozed: no phone left to count, no timer.
  for (const ui::RenewalRow& row : std::vector<ui::RenewalRow>(panel.rows())) {
    // The loop walks a copy of the rows, since snoozeRow changes the panel's own list while it
    // runs.
    if (store::countsMinutes(row.phone, time.clock.now())) panel.snoozeRow(row.phone);
  }
  bool left = false;
  for (const ui::RenewalRow& row : panel.rows()) left = left || store::countsMinutes(row.phone, time.clock.now());
  EXPECT_EQ(panel.ticking(), left);
}

}  // namespace
}  // namespace zelvo::test
