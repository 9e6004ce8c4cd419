/*
 * Checks the identity menu and the log out that starts from it. The plain tests look at the
 * entries and the sign-out message without a window; the fixture tests open the real menu, click
 * rows by index and go through the confirmation sheet. A log out can end in two ways: with a
 * parked account the app moves on to it and a home message arrives, without one the sign-in entry
 * is asked for and the counter goes up. The indexes count from the name row, so 3 is Settings and
 * 6 is Log out as long as the name and balance rows are both there.
 */
#include <gtest/gtest.h>

#include "core/util/async/spawn.h"
#include "core/util/fmt.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/runtime/transition.h"
#include "ui/screens/account/account_moves.h"
#include "ui/screens/account/identity_menu.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/menu_stage.h"

namespace zelvo::test {
namespace {

using ui::IdentityAction;

std::vector<std::string> labelsOf(const std::vector<ui::AppMenuEntry<IdentityAction>>& entries) {
  std::vector<std::string> labels;
  for (const auto& entry : entries) labels.push_back(entry.label);
  return labels;
}

// An empty result alone could mean a row without a hint or no such row, so a missing row is also
// recorded as a failure.
std::optional<std::string> hintOf(const std::vector<ui::AppMenuEntry<IdentityAction>>& entries,
                                  const std::string& label) {
  for (const auto& entry : entries) {
    if (entry.label == label) return entry.hint;
  }
  ADD_FAILURE() << "no row " << label;
  return std::nullopt;
}

TEST(IdentityMenuEntries, RowsFollowWhatIsKnown) {
  const std::vector<std::string> all{"Ada", "Balance", "Account", "Settings", "Support", "Legal", "Log out"};
  auto entries = ui::identityMenuEntries({.displayName = " Ada "});
  // The name was passed with a blank on either side and is listed without them.
  EXPECT_EQ(labelsOf(entries), all);
  EXPECT_FALSE(entries.front().enabled) << "the name row cannot be chosen";
  EXPECT_EQ(hintOf(entries, "Balance"), "-") << "unknown until the wallet answers";
  EXPECT_EQ(hintOf(entries, "Support"), std::nullopt);
  EXPECT_TRUE(entries.back().destructive);

  // A blank name drops the name row and an unsupported wallet drops the balance row, so seven rows
  // become five and the later ones move up by two.
  entries = ui::identityMenuEntries({.displayName = "   ", .walletSupported = false, .supportUnread = 3});
  EXPECT_EQ(labelsOf(entries), (std::vector<std::string>{"Account", "Settings", "Support", "Legal", "Log out"}));
  EXPECT_EQ(hintOf(entries, "Support"), "3 new");

  entries = ui::identityMenuEntries({.displayName = "Ada", .balanceCents = -1250});
  // The expected text comes from the shared formatter, so this checks that the negative amount is
  // passed on whole, not how it is written.
  EXPECT_EQ(hintOf(entries, "Balance"), Fmt::priceCents(-1250));
}

TEST(SignOutMessage, NamesTheNextAccount) {
  EXPECT_EQ(ui::signOutMessage(std::nullopt),
            "Your phones keep running. You will need to sign in again to reach them.");
  EXPECT_EQ(ui::signOutMessage("Bo"),
            "Your phones keep running. Bo stays signed in here, and the app moves on to it.");
}

class IdentityMenuTest : public AppWindowFixture {
 protected:
  IdentityMenuTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    ui::Pages::define(ui::ActionKey::goToEntry, [this](const ui::PageArgs&) { ++entries; });
  }
  // The page table and the motion setting outlive a test. The callback in the table captures this,
  // so it is cleared before the fixture is gone.
  ~IdentityMenuTest() override {
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  void openMenu() {
    openPage(std::make_unique<Gtk::EventBox>());
    int x = 0, y = 0;
    // The menu is placed in screen coordinates: the window's origin plus 40 each way lands inside
    // the page.
    window.get_window()->get_origin(x, y);
    // Spawned, because the menu must stay open while the test goes on to click in it.
    spawn("test", "identity menu", ui::showIdentityMenu(navigator.current()->widget(), x + 40, y + 40));
    test::settle(window);
    ASSERT_NE(stage(), nullptr);
  }
  ui::detail::MenuStage* stage() {
    auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
    return route ? dynamic_cast<ui::detail::MenuStage*>(&route->content()) : nullptr;
  }
  // Takes the middle of the widget and turns it into window coordinates, which the click is given
  // in.
  void clickOn(Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
    clickAt(window, x, y);
  }
  // Walks the popup's widget tree with a stack of its own until it meets the sheet. Null when the
  // top route is no popup or has no such sheet, so it works as a wait condition for both opening
  // and closing.
  ui::ConfirmationSheet* sheet() {
    auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
    if (!route) return nullptr;
    std::vector<Gtk::Widget*> todo{&route->content()};
    while (!todo.empty()) {
      Gtk::Widget* widget = todo.back();
      todo.pop_back();
      if (auto* found = dynamic_cast<ui::ConfirmationSheet*>(widget)) return found;
      if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
        for (Gtk::Widget* child : container->get_children()) todo.push_back(child);
      }
    }
    return nullptr;
  }
  // Chooses "Log out" and confirms.
  void logOut() {
    openMenu();
    clickOn(*stage()->surface().rowWidget(6));
    ASSERT_TRUE(runLoopUntil([&] { return sheet() != nullptr; }));
    // Lets the sheet come to rest before a click is aimed at the button's position.
    test::settle(window);
    screenshot("identity_menu_log_out_sheet");
    // Returns right after the click, while the log out may still be running; each caller waits for
    // the outcome it expects.
    clickOn(sheet()->confirmButton());
  }

  int entries = 0;
};

TEST_F(IdentityMenuTest, LogOutWithoutAnotherAccountLeavesForTheEntry) {
  signInDemo();
  openMenu();
  screenshot("identity_menu");
  // This menu was opened for the screenshot only and is closed again because logOut opens its own.
  navigator.maybePop();
  test::settle(window);
  logOut();
  ASSERT_TRUE(runLoopUntil([&] { return entries == 1; }));
  EXPECT_FALSE(state->signedIn());
  EXPECT_TRUE(homes.empty());
}

TEST_F(IdentityMenuTest, LogOutMovesOnToTheParkedAccount) {
  signIn("bo@x.test", "bo-password");
  // Parks Bo before the demo sign-in, so that the log out has an account to move on to.
  runTask(state->account().beginAddAccount());
  signInDemo();
  ASSERT_EQ(state->account().others().size(), 1u);
  logOut();
  ASSERT_TRUE(runLoopUntil([&] { return !homes.empty(); }));
  EXPECT_EQ(entries, 0);
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(state->account().accountId(), std::optional<std::string>(kBo));
  EXPECT_NE(homes.front().find("Now Bo Second"), std::string::npos) << homes.front();
}

TEST_F(IdentityMenuTest, CancelledLogOutKeepsTheSession) {
  signInDemo();
  openMenu();
  clickOn(*stage()->surface().rowWidget(6));
  ASSERT_TRUE(runLoopUntil([&] { return sheet() != nullptr; }));
  test::settle(window);
  clickOn(sheet()->cancelControl());
  runLoopUntil([&] { return sheet() == nullptr; });
  test::settle(window);
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(entries, 0);
}

// A choice whose area is not built yet still leads to a page.
TEST_F(IdentityMenuTest, SettingsOpensThroughThePageTable) {
  signInDemo();
  openMenu();
  clickOn(*stage()->surface().rowWidget(3));
  // The menu is a route as well, so a depth of 2 alone could be the menu over the first page; the
  // second condition rules that out.
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2 && stage() == nullptr; }));
}

}  // namespace
}  // namespace zelvo::test
