// The upgrade page over the service double: upgrading from the side column, then the upgraded sheet and the page
// closing; the narrow bar's confirmation declined and answered after the page closed; refusals and the ones that
// read the offer again; a lost answer repeated under its key and charged once; the trial note; and the upgraded
// sheet following the phone as it settles.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/route.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/upgrade/upgrade_pages.h"
#include "ui/screens/upgrade/upgrade_pieces.h"
#include "ui/screens/upgrade/upgrade_screen.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using nlohmann::json;

const std::string kUpgradeOwner(fakecloud::kDemoAccountId);
// The double groups requests by this pattern, not by the phone's id. A GET here reads the quote
// and a POST asks for the upgrade.
constexpr const char* kUpgradeRoute = "/v1/devices/{phone}/subscription/upgrade";

// Opens the upgrade page through its action, with only the upgrade pages in the page table, and
// looks at results from both ends: the widgets on screen and the requests and balance at the
// double.
class UpgradeScreenTest : public AppWindowFixture {
 protected:
  UpgradeScreenTest() {
    ui::Pages::clear();
    ui::defineUpgradePages();
  }
  // Toast, page table and palette are reached through static or free functions and outlast the
  // fixture, so each is put back for the next test.
  ~UpgradeScreenTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
    ui::applyPalette(theme::AppPalette::dark());
  }

  // Looks at the top route only. While a sheet stands over the page this gives null, even though
  // the page is still open beneath.
  ui::UpgradeScreen* currentUpgradePage() const {
    ui::Route* route = navigator.current();
    return route ? dynamic_cast<ui::UpgradeScreen*>(&route->widget()) : nullptr;
  }
  ui::UpgradeScreen& open(const std::string& id, std::int64_t balance = 10000) {
    // Credits the difference, so the account ends at exactly `balance`: with 2500 cents held and
    // 10000 asked for, 7500 are added. A higher balance makes the amount negative.
    cloud.billing().credit(kUpgradeOwner, balance - cloud.billing().balance(kUpgradeOwner));
    signInDemo();
    runTask(state->catalogue().ensureCatalogue());
    auto from = std::make_unique<Gtk::Box>();
    // The action is told which widget it starts from, so the box is kept by reference before its
    // ownership moves to the page.
    Gtk::Box& opener = *from;
    openPage(std::move(from));
    ui::Pages::run(ui::ActionKey::showPhoneUpgrade, {.phoneId = id, .from = &opener});
    ui::UpgradeScreen* screen = nullptr;
    // A phone that cannot be upgraded may show notes and no quote, so either one counts as loaded.
    EXPECT_TRUE(runLoopUntil([&] {
      screen = currentUpgradePage();
      return screen && navigator.current()->isShown() &&
             (screen->quote().has_value() || !screen->notes().empty());
    }));
    // The wallet's balance is waited for separately, as a loaded quote does not show that it has
    // arrived.
    EXPECT_TRUE(runLoopUntil([&] { return state->wallet().balanceCents().has_value(); }));
    drainLoop();
    ::zelvo::test::settle(window);
    drainLoop();
    return *screen;
  }
  void clickOn(Gtk::Widget& widget) {
    // GTK 3 gives a widget a 1 by 1 allocation until its first real layout, and the middle of that
    // would be the wrong place to click. A failed wait ends this helper only; the test carries on
    // to its next check.
    ASSERT_TRUE(runLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }, 5s));
    ::zelvo::test::settle(window);
    clickMiddleOf(window, widget);
    drainLoop();
  }
  // Empty when no toast is up, so it can be compared while waiting without a null check.
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  std::vector<fakecloud::Request> upgrades() const { return cloud.requestsTo("POST", kUpgradeRoute); }
  std::size_t quoteReads() const { return cloud.requestsTo("GET", kUpgradeRoute).size(); }
};

TEST_F(UpgradeScreenTest, AWidePageUpgradesAtOnceShowsTheSheetAndCloses) {
  ui::UpgradeScreen& screen = open("ph_work");
  ASSERT_TRUE(screen.wide());
  ASSERT_EQ(screen.rows().size(), 1u);
  EXPECT_TRUE(screen.rows()[0]->selected());
  // The spec line is taken from the quote, so only the plan's name and the price are fixed here.
  EXPECT_EQ(screen.rows()[0]->text().spokenLabel, "Pro, " + screen.quote()->options[0].plan.specLine() + ", $4.00 now");
  ASSERT_NE(screen.summaryButton(), nullptr);
  EXPECT_EQ(screen.values()->label, "Upgrade for $4.00");
  EXPECT_TRUE(screen.values()->enabled);
  // The wide layout has its button in the side column, so there must be no bar at the bottom as
  // well.
  EXPECT_EQ(screen.footer(), nullptr);
  screenshot("upgrade_wide");
  ui::applyPalette(theme::AppPalette::light());
  drainLoop();
  screenshot("upgrade_wide_light");
  ui::applyPalette(theme::AppPalette::dark());
  drainLoop();

  const std::int64_t before = cloud.billing().balance(kUpgradeOwner);
  // On a wide page this click sends the upgrade straight away; no confirmation sheet comes first.
  clickOn(*screen.summaryButton());
  ui::UpgradedSheet* sheet = waitForSheet<ui::UpgradedSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(upgrades().size(), 1u);
  EXPECT_EQ(upgrades()[0].json(), (json{{"plan_id", "pro"}}));
  ASSERT_TRUE(sheet->text().has_value());
  EXPECT_EQ(sheet->text()->title, "Work phone is now a Pro.");
  EXPECT_TRUE(currentUpgradePage() == nullptr) << "the sheet stands over the page";
  // The artwork is animated, so the picture waits for its last frame.
  ASSERT_TRUE(runLoopUntil([&] { return sheet->artwork() && sheet->artwork()->progress() >= 1.0; }));
  ::zelvo::test::settle(window);
  screenshot("upgrade_upgraded_sheet");
  // The $4.00 on the button is 400 cents at the double.
  EXPECT_EQ(cloud.billing().balance(kUpgradeOwner), before - 400);
  clickOn(*sheet->doneButton());
  // Done has to close the sheet and the page under it; either one left behind keeps this waiting
  // until it fails.
  ASSERT_TRUE(runLoopUntil([&] { return topSheetOf<ui::UpgradedSheet>(navigator) == nullptr && !currentUpgradePage(); }));
}

TEST_F(UpgradeScreenTest, TheNarrowBarConfirmsFirstAndAnAnswerAfterThePageClosedStartsNothing) {
  ui::UpgradeScreen& screen = open("ph_work");
  // The page opened wide. Resizing the window while it is open also checks that the layout changes
  // over without opening the page again.
  resize(959, 900);
  ASSERT_TRUE(runLoopUntil([&] { return !screen.wide() && screen.footer() != nullptr; }));
  ASSERT_NE(screen.sum(), nullptr);
  EXPECT_NE(screen.sum()->spendRow(), nullptr) << "the boxed breakdown carries the balance row";
  EXPECT_EQ(screen.footer()->dueText(), "$4.00");
  EXPECT_EQ(screen.footer()->line().rfind("Until ", 0), 0u);
  screenshot("upgrade_narrow");

  // Declined: nothing is sent.
  clickOn(screen.footer()->button());
  ui::UpgradeCheckout* asked = waitForSheet<ui::UpgradeCheckout>(navigator);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->text()->buttonLabel, "Pay $4.00");
  screenshot("upgrade_confirm_sheet");
  // Goes back without pressing the sheet's button, which has to count as a no.
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return topSheetOf<ui::UpgradeCheckout>(navigator) == nullptr; }));
  drainLoop();
  EXPECT_TRUE(upgrades().empty());

  // Answered after the page has gone.
  clickOn(screen.footer()->button());
  asked = waitForSheet<ui::UpgradeCheckout>(navigator);
  ASSERT_NE(asked, nullptr);
  // Found from the screen itself, since the navigator's current route is now the sheet.
  ui::Route* page = ui::Navigator::routeOf(screen);
  ASSERT_NE(page, nullptr);
  // Takes the page out from under the open sheet. `screen` must not be used after this.
  navigator.remove(*page);
  drainLoop();
  // The sheet still takes the payment click, but the page that asked is gone, so the answer must
  // lead to no request.
  clickOn(*asked->button());
  ASSERT_TRUE(runLoopUntil([&] { return topSheetOf<ui::UpgradeCheckout>(navigator) == nullptr; }));
  drainLoop();
  EXPECT_TRUE(upgrades().empty());
}

TEST_F(UpgradeScreenTest, RefusalsToastAndTheOnesThatChangeTheOfferReadItAgain) {
  // `reloads` marks the refusals after which the quote on the page no longer holds and has to be
  // read again. The other two ask something of the user first and leave the offer as it was.
  const struct {
    const char* code;
    std::string toast;
    bool reloads;
  } cases[] = {
      {"not_an_upgrade", "That plan is not on offer for this phone any more", true},
      {"device_busy", "Wait until Work phone is online or off, then try again", false},
      {"capacity_unavailable", "That plan is out of stock in this region right now", true},
      {"unused_time_first", "Refund the unused time on Work phone first, under Unused time, then upgrade", false},
  };
  ui::UpgradeScreen& screen = open("ph_work");
  for (const auto& c : cases) {
    // Taken anew on each turn, because the count goes on growing over the cases.
    const std::size_t reads = quoteReads();
    cloud.script("POST", kUpgradeRoute, Answer::error(409, c.code, "Not now."), 1);
    // Clears the toast of the case before, so the text waited for below belongs to this refusal.
    ui::Toast::dismiss();
    ASSERT_NE(screen.summaryButton(), nullptr) << c.code;
    clickOn(*screen.summaryButton());
    // The toast alone is not enough: the next turn's click needs a page that is no longer busy.
    ASSERT_TRUE(runLoopUntil([&] { return toastText() == c.toast && !screen.busy(); })) << c.code << ": " << toastText();
    drainLoop();
    EXPECT_EQ(currentUpgradePage(), &screen) << c.code;
    // Asks only whether there were more reads, not how many, so a reload may read the quote more
    // than once.
    EXPECT_EQ(quoteReads() > reads, c.reloads) << c.code;
    // The phone must not keep the plan that was refused; after each case it is on basic again.
    EXPECT_EQ(state->phones().device("ph_work").plan.id, "basic") << "put back: " << c.code;
  }
}

TEST_F(UpgradeScreenTest, ALostAnswerRepeatsUnderItsKeyAndChargesOnce) {
  ui::UpgradeScreen& screen = open("ph_work");
  const std::int64_t before = cloud.billing().balance(kUpgradeOwner);
  // Lets the double carry out the upgrade and take the money, then drops the answer. The page sees
  // only a lost connection and cannot tell that it was charged.
  cloud.script("POST", kUpgradeRoute, [this](const fakecloud::Request& request) {
    cloud.routedAnswer(request);
    return Answer::dropped();
  }, 1);
  clickOn(*screen.summaryButton());
  ASSERT_TRUE(runLoopUntil([&] { return upgrades().size() == 1u && !screen.busy(); }));
  drainLoop();
  EXPECT_EQ(toastText(), "Could not reach Zelvo Cloud. Check your connection.");
  // The double moved the phone meanwhile; the page offers the same plan again from its kept quote.
  ui::Toast::dismiss();
  ASSERT_NE(screen.summaryButton(), nullptr);
  ASSERT_TRUE(screen.values()->chosen.has_value());
  // Started on the page directly instead of by a click, with the plan still chosen, so that it is
  // the same upgrade asked for a second time.
  spawn("test", "again", screen.run(*screen.values()->chosen));
  ASSERT_NE(waitForSheet<ui::UpgradedSheet>(navigator), nullptr);
  const auto sent = upgrades();
  ASSERT_EQ(sent.size(), 2u);
  // The equal key is what lets the double see the second request as the first one repeated.
  EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
  // Two charges would have taken 800 cents.
  EXPECT_EQ(cloud.billing().balance(kUpgradeOwner), before - 400) << "charged once";
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return currentUpgradePage() == nullptr && !topSheetOf<ui::UpgradedSheet>(navigator); }));
}

TEST_F(UpgradeScreenTest, AFreeTrialShowsOnlyItsNote) {
  // No quote is needed for this phone: the wait in open() ends as soon as the note is there.
  ui::UpgradeScreen& screen = open("ph_social");
  EXPECT_EQ(screen.notes(), std::vector<std::string>{
                                "Not during the free trial. The plan stays as it is until the first renewal is paid."});
  EXPECT_TRUE(screen.rows().empty());
  EXPECT_EQ(screen.summaryButton(), nullptr);
  EXPECT_EQ(screen.footer(), nullptr);
  EXPECT_FALSE(screen.bannerShown());
  screenshot("upgrade_trial");
}

TEST_F(UpgradeScreenTest, TheUpgradedSheetFollowsThePhone) {
  open("ph_work");
  // Set before the sheet is built, so that it starts out with the phone being rebuilt.
  state->phones().editDevice("ph_work", [](models::CloudPhone& phone) { phone.status = models::DeviceStatus::upgrading; });
  // The option is put together by hand and no upgrade is sent, so only the edits to the phone's
  // status move the sheet.
  models::UpgradeOption option;
  option.plan = state->catalogue().plans().back();
  option.creditCents = 400;
  option.dueCents = 0;
  // A copy, so later edits to the phone do not reach the plan given to the sheet.
  const models::Plan previous = state->phones().device("ph_work").plan;
  auto shown = ui::showAppSheet<std::monostate>(navigator.current()->widget(), [&]() -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<ui::AppSheet>(std::make_unique<ui::UpgradedSheet>("ph_work", previous, option));
  });
  ui::UpgradedSheet* sheet = waitForSheet<ui::UpgradedSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->text()->status, "Rebuilding…");
  state->phones().editDevice("ph_work", [](models::CloudPhone& phone) { phone.status = models::DeviceStatus::online; });
  ASSERT_TRUE(runLoopUntil([&] { return sheet->text() && sheet->text()->status == "Back online"; }));
  // Offline after online must leave the text alone. There is no change to wait for, so the loop is
  // drained to let a wrong one show before the check.
  state->phones().editDevice("ph_work", [](models::CloudPhone& phone) { phone.status = models::DeviceStatus::offline; });
  drainLoop();
  EXPECT_EQ(sheet->text()->status, "Back online") << "off counts as settled too";
  navigator.maybePop();
  drainLoop();
}

}  // namespace
}  // namespace zelvo::test
