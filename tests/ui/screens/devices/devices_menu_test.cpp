// The menu over several phones and the bulk runs it starts, in a real window over the local double.
#include <gtest/gtest.h>

#include "../auth/auth_ui_support.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/runtime/motion.h"
#include "ui/screens/devices/batch_actions.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/devices/phone_list_toolbar.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/menu_stage.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using fakecloud::Request;
using nlohmann::json;

// Opens the real phone list, asks for the menu over a set of phone ids or starts a bulk restart
// directly, and checks the texts shown and the requests sent to the bulk power route. `openList()`
// signs in and returns the list that the actions start from, so changes to the double's phones
// belong before it. `stage()` finds the open menu, and `dmRows()` and `dmQuick()` turn its entries
// into short strings that a test can compare. Sheets opened by an action are confirmed, cancelled
// or popped by the test itself.
class DevicesMenuTest : public AppWindowFixture {
 protected:
  DevicesMenuTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    ui::definePages();
  }
  // The pages are replaced and the loop drained before the page table is cleared, so that pending
  // work of the removed list finishes first.
  ~DevicesMenuTest() override {
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  ui::DevicesScreen& openList() {
    signInDemo();
    // Built through the page table, so the tests run on the page the app itself would open.
    openPage(ui::Pages::build(ui::PageKey::devices));
    auto* screen = dynamic_cast<ui::DevicesScreen*>(&navigator.current()->widget());
    // Throws because the function returns a reference, which leaves no value to give back on
    // failure.
    if (!screen) throw std::runtime_error("the devices page is not the phone list");
    drainLoop();
    test::settle(window);
    return *screen;
  }
  // Null unless the top route is a popup holding a menu, so tests can wait on it. `dmRows()` and
  // `dmQuick()` use the result unchecked and must be called with a menu open.
  ui::detail::MenuStage* stage() {
    auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
    return route ? dynamic_cast<ui::detail::MenuStage*>(&route->content()) : nullptr;
  }
  // Writes an entry as its label plus marks: " >" for a submenu, " [off]" when disabled, and the
  // reason in brackets. The label "Start 2 of 3 phones" with a reason gives "Start 2 of 3 phones
  // (Work phone is already on.)". The last two marks need a value, so an entry without one never
  // shows them.
  static std::string dmRead(const ui::detail::MenuItem& item) {
    std::string text = item.label;
    if (item.submenu) text += " >";
    if (item.value.has_value() && !item.enabled) text += " [off]";
    if (item.value.has_value() && item.reason) text += " (" + *item.reason + ")";
    return text;
  }
  std::vector<std::string> dmRows() {
    std::vector<std::string> out;
    for (const auto& item : stage()->surface().content().rows) out.push_back(dmRead(item));
    return out;
  }
  std::vector<std::string> dmQuick() {
    std::vector<std::string> out;
    for (const auto& item : stage()->surface().content().quick) out.push_back(dmRead(item));
    return out;
  }
  // The id must exist in the double. Called before `openList()`, so that the list loads the new
  // name.
  void nameInDouble(const std::string& id, const std::string& name) {
    (*cloud.phones().find(fakecloud::kDemoAccountId, id))["name"] = name;
  }
};

// Four ids go in and "gone" is dropped, so the counts are out of 3. One phone is on and two are
// stopped: Start can take 2, while Restart and Power off can take 1 each.
TEST_F(DevicesMenuTest, CountsWhoCanTakeEachActionAndRunsTheChosenOne) {
  ui::DevicesScreen& list = openList();
  int handedOver = 0;
  ui::Pages::run(ui::ActionKey::showDevicesMenu, {.from = &list,
                                                  .point = std::pair{300.0, 200.0},
                                                  .onOpen = [&] { ++handedOver; },
                                                  .phoneIds = {"ph_work", "gone", "ph_test", "ph_tablet"}});
  ASSERT_TRUE(runLoopUntil([&] { return stage() != nullptr; }, 5s));
  test::settle(window);
  EXPECT_EQ(dmQuick(), (std::vector<std::string>{"Start 2 of 3 phones (Work phone is already on.)",
                                                 "Restart 1 of 3 phones (Test bench is not running. Old tablet is "
                                                 "not running.)",
                                                 "Power off 1 of 3 phones (Test bench is not running. Old tablet is "
                                                 "not running.)"}));
  const auto rows = dmRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "3 phones selected");
  EXPECT_EQ(rows[1], "Renew 3 phones");
  EXPECT_EQ(rows[2], "Groups >");
  // The double offers sharing, and every phone can be shared.
  EXPECT_EQ(rows[3], "Share 3 phones");
  screenshot("devices_menu");

  // Start: the two stopped phones go in one bulk request.
  ui::chooseInAppMenu(stage()->surface(), devices::BatchAction::powerOn);
  ASSERT_TRUE(runLoopUntil([&] { return !cloud.requestsTo("POST", "/v1/devices/bulk/power").empty(); }, 5s));
  const auto sent = cloud.requestsTo("POST", "/v1/devices/bulk/power");
  // The phone that is already on is left out of the request, in line with the "2 of 3" in the
  // menu.
  EXPECT_EQ(sent[0].json()["device_ids"], json({"ph_test", "ph_tablet"}));
  EXPECT_EQ(sent[0].json()["action"], "start");
  EXPECT_TRUE(runLoopUntil([&] { return ui::Toast::current() != nullptr; }, 5s));
  EXPECT_EQ(handedOver, 0);
}

// With no listed phone among the ids there is nothing to act on, so no menu is put up.
TEST_F(DevicesMenuTest, ASelectionThatLeftTheListOpensNoMenu) {
  ui::DevicesScreen& list = openList();
  ui::Pages::run(ui::ActionKey::showDevicesMenu, {.from = &list, .phoneIds = {"gone", "also-gone"}});
  drainLoop();
  EXPECT_EQ(stage(), nullptr);
}

TEST_F(DevicesMenuTest, NothingToDoSaysWhyAndSendsNothing) {
  ui::DevicesScreen& list = openList();
  const std::size_t depth = navigator.depth();
  // Can be run to its end because no sheet opens to wait for an answer. Both phones are stopped,
  // so the action returns false after showing a toast.
  const bool ran = runTask(ui::batchRestart(list, {"ph_test", "ph_tablet"}));
  EXPECT_FALSE(ran);
  EXPECT_NE(ui::Toast::current(), nullptr);
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/devices/bulk/power").empty());
  EXPECT_EQ(navigator.depth(), depth);  // no confirmation asked
}

TEST_F(DevicesMenuTest, FailuresOfTwoPhonesOfOneNameKeepARowEach) {
  nameInDouble("ph_work", "Twin");
  nameInDouble("ph_social", "Twin");
  ui::DevicesScreen& list = openList();
  // Fails every phone named in the request, whichever ids it holds, so the outcome sheet has
  // failures to show.
  cloud.script("POST", "/v1/devices/bulk/power", [](const Request& request) {
    json results = json::array();
    const json body = request.json();
    for (const json& id : body["device_ids"]) {
      results.push_back({{"device_id", id}, {"ok", false}, {"message", "The phone did not answer."}});
    }
    return Answer::json({{"results", results}});
  });
  bool finished = false;
  // The lambda captures nothing and takes parameters instead. A coroutine's captures live in the
  // lambda object, which is gone at the end of this statement, while parameters are kept in the
  // coroutine's frame. The two references stay good because `list` and `finished` last until the
  // test ends.
  spawn("test", "restart", [](Gtk::Widget& context, bool& done) -> Task<void> {
    Task<bool> run = ui::batchRestart(context, {"ph_work", "ph_social", "ph_test"});
    (void)co_await std::move(run);
    done = true;
  }(list, finished));
  auto* confirm = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(confirm, nullptr);
  screenshot("batch_restart_confirm");
  confirm->confirm();
  auto* outcome = waitForSheet<ui::BatchOutcomeSheet>(navigator);
  ASSERT_NE(outcome, nullptr);
  test::settle(window);
  // Rows merged by name would give two entries here. Test bench is a stopped phone and still gets
  // a row of its own.
  EXPECT_EQ(outcome->rowNames(), (std::vector<std::string>{"Twin", "Twin", "Test bench"}));
  screenshot("batch_outcome");
  ui::popModal(*outcome);
  // The task writes to `finished`, a local of this test, so it has to end before the test does.
  EXPECT_TRUE(runLoopUntil([&] { return finished; }, 5s));
}

TEST_F(DevicesMenuTest, ChosenPhonesTheSearchHidesAreCountedApartBeforeAnythingActsOnThem) {
  ui::DevicesScreen& list = openList();
  list.startChoosing();
  for (const char* id : {"ph_work", "ph_social", "ph_test", "gone"}) list.toggleChosen(id);
  // Rebuilds at once, so that the toolbar text read next already reflects the choice.
  list.rebuildNow();
  EXPECT_EQ(list.toolbar().chosenText(), "3 selected") << "a phone no longer listed is not counted";

  // The search keeps only the work phone in sight: the others stay chosen and are said to be hidden.
  list.setQuery("work");
  list.rebuildNow();
  ASSERT_EQ(list.visibleIds(), std::vector<std::string>{"ph_work"});
  // Three are chosen and the search shows one of them, so 3 - 1 = 2 are hidden.
  EXPECT_EQ(list.toolbar().chosenText(), "3 selected, 2 hidden");
  test::settle(window);
  screenshot("devices_chosen_hidden");

  // Hands over the chosen ids, not the visible ones, so the menu covers the hidden phones too.
  ui::Pages::run(ui::ActionKey::showDevicesMenu, {.from = &list, .phoneIds = list.selection().chosen()});
  ASSERT_TRUE(runLoopUntil([&] { return stage() != nullptr; }, 5s));
  ASSERT_FALSE(dmRows().empty());
  EXPECT_EQ(dmRows()[0], "3 phones selected, 2 hidden");

  // Power off acts on the two running phones, one of them out of sight: the confirmation says so, and nothing is
  // sent until it is confirmed.
  ui::chooseInAppMenu(stage()->surface(), devices::BatchAction::powerOff);
  auto* confirm = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(confirm, nullptr);
  test::settle(window);
  // Two chosen phones are hidden, but one of those is stopped and not part of this action. The
  // sentence therefore counts 1, not the 2 shown in the menu.
  EXPECT_TRUE(drawsText(*confirm,
                        "They stop running until you start them again. Apps and data stay where they are. 1 of them "
                        "is hidden by the search or filters."));
  screenshot("devices_power_off_hidden");
  confirm->cancel();
  drainLoop();
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/devices/bulk/power").empty());
}

}  // namespace
}  // namespace zelvo::test
