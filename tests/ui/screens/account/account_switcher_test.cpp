/*
 * Checks the account switcher at two levels: the plain list of menu entries, built from a display
 * name, the parked accounts and a flag, and the real popup and accounts sheet driven by clicks in
 * a window. The window tests first bring the session into a known state, then open the menu from
 * an anchor button, choose a row by its index and run the main loop until the account state, the
 * home messages or a page counter shows the result. Row indexes follow the entry order that the
 * table test pins, so a change of that order also moves the clicks.
 */
#include "ui/screens/account/account_switcher.h"

#include <gtest/gtest.h>

#include "core/api/cloud_phone_api.h"
#include "core/util/async/spawn.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/transition.h"
#include "ui/screens/account/account_moves.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/menu_stage.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using ui::SwitcherAction;
using ui::SwitcherChoice;

// Only the id, address and name differ between cases; the remaining fields are fillers that no
// expectation here reads.
api::ParkedAccount switcherParked(std::string id, std::string email, std::string name) {
  return {std::move(id), std::move(email), std::move(name), {"a", "r", std::nullopt}, std::nullopt};
}

TEST(AccountSwitcherEntries, RowsByParkedCountAndTheLimit) {
  struct Case {
    const char* what;
    std::vector<api::ParkedAccount> parked;
    // Handed in beside the list, so each case sets the flag itself. Four parked accounts and the
    // one in use make five, the number in the last case's label.
    bool canAdd;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases{
      {"none parked", {}, true, {"Accounts", "Ada", "Add account"}},
      {"one parked, listed by address when its name is blank",
       {switcherParked("b", "bo@x.test", "  ")},
       true,
       {"Accounts", "Ada", "bo@x.test", "Add account", "Manage accounts"}},
      {"four parked: the limit",
       {switcherParked("b", "b@x", "B"), switcherParked("c", "c@x", "C"), switcherParked("d", "d@x", "D"),
        switcherParked("e", "e@x", "E")},
       false,
       {"Accounts", "Ada", "B", "C", "D", "E", "Up to 5 accounts", "Manage accounts"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entries = ui::switcherEntries({.displayName = "Ada", .parked = c.parked, .canAdd = c.canAdd});
    std::vector<std::string> labels;
    for (const auto& entry : entries) labels.push_back(entry.label);
    EXPECT_EQ(labels, c.labels);
    EXPECT_FALSE(entries[0].enabled) << "the heading";
    EXPECT_FALSE(entries[0].value.has_value());
    EXPECT_EQ(entries[1].hint, "In use");
    // A choice is built from an action here and from an account id for the parked rows below, so
    // one value type covers both kinds of row.
    EXPECT_EQ(entries[1].value, SwitcherChoice(SwitcherAction::current));
    for (std::size_t i = 0; i < c.parked.size(); ++i) {
      EXPECT_EQ(entries[2 + i].value, SwitcherChoice(c.parked[i].id));
      EXPECT_EQ(entries[2 + i].hint, "Switch");
    }
    // The heading and the account in use take entries 0 and 1 and the parked ones start at 2, so
    // the add row moves with their number: entry 2 with none parked, entry 6 with four.
    const auto& add = entries[2 + c.parked.size()];
    EXPECT_EQ(add.enabled, c.canAdd);
    // At the limit the row keeps its place and its value; the label and the enabled flag are what
    // change.
    EXPECT_EQ(add.value, SwitcherChoice(SwitcherAction::add));
  }
}

class AccountSwitcherTest : public AppWindowFixture {
 protected:
  AccountSwitcherTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    // A counter stands in for the sign-in entry, so a test can see that it was asked for without
    // building that page.
    ui::Pages::define(ui::ActionKey::goToEntry, [this](const ui::PageArgs&) { ++entries; });
    cloud.accounts().add({"acc_dee", "dee@x.test", "dee-password", "Dee Fourth", 100000000004});
    cloud.accounts().add({"acc_eve", "eve@x.test", "eve-password", "Eve Fifth", 100000000005});
  }
  // Toast, page table and motion are reached through static or free functions and outlive a single
  // test. The page callback also captures this, so it must leave the table before the fixture is
  // gone.
  ~AccountSwitcherTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  // Bo parked, the demo account in use.
  void boParkedDemoInUse() {
    signIn("bo@x.test", "bo-password");
    // The order matters: Bo signs in first, this call parks that account, and the demo sign-in
    // then takes the free place.
    runTask(state->account().beginAddAccount());
    signInDemo();
    ASSERT_EQ(state->account().others().size(), 1u);
  }
  void openPageWithAnchor() {
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // Managed, so the page owns the button and the pointer is good only while that page exists.
    anchor = Gtk::make_managed<Gtk::Button>("Switch");
    anchor->set_halign(Gtk::ALIGN_START);
    anchor->set_margin_start(40);
    anchor->set_margin_top(40);
    page->pack_start(*anchor, false, false);
    page->show_all();
    openPage(std::move(page));
  }
  void openSwitcher() {
    openPageWithAnchor();
    // Spawned instead of run to its end, because the menu has to stay up while the test clicks in
    // it.
    spawn("test", "switcher", ui::showAccountSwitcher(*anchor));
    test::settle(window);
    ASSERT_NE(stage(), nullptr);
  }
  // Null when the top route is no popup or holds something other than a menu, so it also serves as
  // the check that the menu has closed.
  ui::detail::MenuStage* stage() {
    auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
    return route ? dynamic_cast<ui::detail::MenuStage*>(&route->content()) : nullptr;
  }
  // Counts from 0 with the heading included. With one account parked, 1 is the account in use, 2
  // the parked one, 3 the add row and 4 "Manage accounts".
  void chooseRow(int row) {
    clickMiddleOf(window, *stage()->surface().rowWidget(row));
    test::settle(window);
  }
  ui::AccountsSheet* accountsSheet() { return onTop<ui::AccountsSheet>(); }
  // The manage row comes after the heading, the account in use, the parked accounts and the add
  // row, so its index is 3 plus the number parked: 4 with one.
  void openAccountsSheet(int manageRow) {
    openSwitcher();
    chooseRow(manageRow);
    ASSERT_TRUE(runLoopUntil([&] { return accountsSheet() != nullptr; }));
    test::settle(window);
  }
  // The first widget of type T on the top route, or null.
  template <class T>
  T* onTop() {
    ui::Route* route = navigator.current();
    return route ? findWidget<T>(route->widget()) : nullptr;
  }
  Gtk::Button* anchor = nullptr;
  int entries = 0;
};

TEST_F(AccountSwitcherTest, MenuSwitchesToTheParkedAccount) {
  boParkedDemoInUse();
  openSwitcher();
  screenshot("account_switcher_menu");
  chooseRow(2);  // Bo
  // The switch goes on after the click, so the account state is read only once the home message
  // has arrived.
  ASSERT_TRUE(runLoopUntil([&] { return !homes.empty(); }));
  EXPECT_EQ(homes.front(), "Switched to Bo Second");
  EXPECT_EQ(state->account().accountId(), std::optional<std::string>(kBo));
  ASSERT_EQ(state->account().others().size(), 1u);
  EXPECT_EQ(state->account().others().front().id, fakecloud::kDemoAccountId)
      << "the account left is parked, not signed out";
}

TEST_F(AccountSwitcherTest, ChoosingTheAccountInUseChangesNothing) {
  boParkedDemoInUse();
  openSwitcher();
  chooseRow(1);
  // Nothing is expected to happen, so there is no condition to wait for. Draining the loop lets a
  // switch started by mistake show itself before the checks.
  drainLoop();
  EXPECT_TRUE(homes.empty());
  EXPECT_EQ(state->account().accountId(), std::optional<std::string>(fakecloud::kDemoAccountId));
  EXPECT_EQ(stage(), nullptr);
}

TEST_F(AccountSwitcherTest, AddParksTheAccountAndOpensSignInThenBackReturns) {
  signInDemo();
  openSwitcher();
  chooseRow(2);  // "Add account"
  ASSERT_TRUE(runLoopUntil([&] { return entries == 1; }));
  EXPECT_FALSE(state->signedIn());
  EXPECT_EQ(state->account().addingFrom(), std::optional<std::string>(fakecloud::kDemoAccountId));
  EXPECT_EQ(parkedIds(), std::vector<std::string>{std::string(fakecloud::kDemoAccountId)});

  // Cancelling goes back to the account noted in addingFrom, which is why that value is checked
  // before this call.
  runTask(state->account().cancelAddAccount());
  settle();
  ASSERT_EQ(homes.size(), 1u);
  EXPECT_EQ(homes.front(), "Back to Demo User");
  EXPECT_EQ(state->account().accountId(), std::optional<std::string>(fakecloud::kDemoAccountId));
}

TEST_F(AccountSwitcherTest, AddStaysWhenTheAccountInUseCannotBeParked) {
  signInDemo();
  // A borrowed session has no refresh token, so nothing can be parked.
  client->adoptBorrowedSession(client->currentTokens()->accessToken);
  openPageWithAnchor();
  // Run directly and to its end, so the checks below see a finished attempt and not one still
  // under way.
  runTask(ui::addAnotherAccount(*anchor));
  drainLoop();
  EXPECT_EQ(entries, 0) << "a sign-in now would drop the live account";
  EXPECT_TRUE(state->signedIn());
  EXPECT_TRUE(parkedIds().empty());
  EXPECT_EQ(test::shownToastText(), "Something went wrong.");
}

TEST_F(AccountSwitcherTest, FourParkedAccountsReachTheLimitEverywhere) {
  for (const auto& [id, email, name] : {std::tuple{kBo, "bo@x.test", "Bo Second"},
                                        std::tuple{kCara, "cara@x.test", ""},
                                        std::tuple{"acc_dee", "dee@x.test", "Dee Fourth"},
                                        std::tuple{"acc_eve", "eve@x.test", "Eve Fifth"}}) {
    // Written straight into the vault, past the account state, which is why reloadOthers is called
    // before others() is read.
    runTask(vault.park(parkedFor(id, email, name)));
  }
  signInDemo();
  runTask(state->account().reloadOthers());
  ASSERT_EQ(state->account().others().size(), 4u);
  EXPECT_FALSE(state->account().canAddAccount());

  openSwitcher();
  // Belongs to the open menu, so it is read only before the click that closes the menu.
  const auto& rows = stage()->surface().content().rows;
  // Heading, account in use, four parked accounts, the limit row at 6 and "Manage accounts" at 7.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[6].label, "Up to 5 accounts");
  EXPECT_FALSE(rows[6].enabled);
  chooseRow(7);  // "Manage accounts"
  ASSERT_TRUE(runLoopUntil([&] { return accountsSheet() != nullptr; }));
  test::settle(window);
  screenshot("account_switcher_sheet_full");
  EXPECT_FALSE(accountsSheet()->addEnabled());
  // The sheet's own answer and the state of its last row are checked apart, so the two cannot
  // disagree unnoticed.
  EXPECT_FALSE(accountsSheet()->tapRows().back()->options().enabled);
  navigator.maybePop();
  test::settle(window);

  // Goes past the disabled rows, which shows that the move itself also keeps the limit.
  runTask(ui::addAnotherAccount(*anchor));
  drainLoop();
  EXPECT_EQ(test::shownToastText(), "Up to 5 accounts can be signed in here. Sign one out first.");
  EXPECT_EQ(entries, 0);
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(state->account().others().size(), 4u);
}

TEST_F(AccountSwitcherTest, SheetSignsAnotherAccountOutAndTellsTheService) {
  boParkedDemoInUse();
  // Drops the requests made while signing in, so a logout found below comes from the sheet.
  cloud.clearRequests();
  openAccountsSheet(4);
  screenshot("account_switcher_sheet");
  ASSERT_EQ(accountsSheet()->signOutButtons().size(), 1u);
  clickMiddleOf(window, *accountsSheet()->signOutButtons().front());
  ui::ConfirmationSheet* confirm = nullptr;
  // The condition stores the sheet in confirm while testing for it, so the pointer is set once the
  // wait succeeds.
  ASSERT_TRUE(runLoopUntil([&] { return (confirm = onTop<ui::ConfirmationSheet>()) != nullptr; }));
  test::settle(window);
  clickMiddleOf(window, confirm->confirmButton());
  ASSERT_TRUE(runLoopUntil([&] { return state->account().others().empty(); }));
  // The local list and the request to the service are awaited one after the other. Both conditions
  // stay true once met, so it does not matter which happens first.
  ASSERT_TRUE(runLoopUntil([&] { return !cloud.requestsTo("POST", "/v1/auth/logout").empty(); }));
  drainLoop();
  EXPECT_TRUE(parkedIds().empty());
  EXPECT_EQ(state->account().accountId(), std::optional<std::string>(fakecloud::kDemoAccountId))
      << "the account in use stays";
  ASSERT_NE(accountsSheet(), nullptr) << "the sheet follows the app state and stays open";
  EXPECT_TRUE(accountsSheet()->signOutButtons().empty());
  EXPECT_EQ(test::shownToastText(), "Signed out of Bo Second");
}

TEST_F(AccountSwitcherTest, SheetRowSwitchesAfterClosing) {
  boParkedDemoInUse();
  openAccountsSheet(4);
  clickMiddleOf(window, *accountsSheet()->tapRows().front());
  ASSERT_TRUE(runLoopUntil([&] { return !homes.empty(); }));
  EXPECT_EQ(homes.front(), "Switched to Bo Second");
  // Needs no wait of its own: the sheet has to be gone by the time the home message arrives.
  EXPECT_EQ(accountsSheet(), nullptr);
}

}  // namespace
}  // namespace zelvo::test
