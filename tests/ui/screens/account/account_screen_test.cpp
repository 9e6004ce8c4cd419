/*
 * Opens the account page in a window against a fake cloud and checks what it shows and where its
 * parts lead. The fixture replaces the app's actions with recorders, so opening a settings section
 * or leaving for the entry only adds to a list or a counter. A test that needs a special account
 * changes the cloud's record before signing in, because the page is built from what the state has
 * read. Others change the cloud afterwards and check that the page catches up. Requests finish in
 * the main loop and are waited for by their visible effect.
 */
#include <gtest/gtest.h>

#include <gtkmm/clipboard.h>

#include "core/state/app_state.h"
#include "support/recording_opener.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/transition.h"
#include "ui/screens/account/account_number_group.h"
#include "ui/screens/account/account_page_parts.h"
#include "ui/screens/account/account_screen.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/sidebar/account_avatar.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

class AccountScreenTest : public AppWindowFixture {
 protected:
  AccountScreenTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    // Both handlers hold this and write to the fixture's members, so they must not stay defined
    // after it is gone.
    ui::Pages::define(ui::ActionKey::openSettings, [this](const ui::PageArgs& args) { sections.push_back(args.tab); });
    ui::Pages::define(ui::ActionKey::goToEntry, [this](const ui::PageArgs&) { ++entries; });
  }
  // Clearing the pages drops the handlers that point at this fixture. Motion and the toast are
  // shared by the process too, so they are reset for the next test.
  ~AccountScreenTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  // Hands the page to the window and returns a reference that lasts while the page is open. The
  // layout is settled first, so a click aimed at the middle of a row lands on it.
  ui::AccountScreen& openAccount() {
    auto page = std::make_unique<ui::AccountScreen>();
    ui::AccountScreen& made = *page;
    openPage(std::move(page));
    test::settle(window);
    return made;
  }
  // Changes the cloud's record only. The state keeps what it last read until a later read or
  // answer, which lets a test make the two disagree.
  void setEmailVerified(const std::string& account, bool verified) {
    cloud.accounts().find(account)->extra["email_verified"] = verified;
  }
  // The first widget of type T on the top route, or null.
  template <class T>
  T* onTop() {
    // Looks at the tree as it stands and does not run the main loop, so a sheet still on its way
    // is found only by polling or after draining.
    ui::Route* route = navigator.current();
    return route ? findWidget<T>(route->widget()) : nullptr;
  }
  // The section named by each openSettings action, in the order they were asked for.
  std::vector<std::string> sections;
  int entries = 0;
};

TEST_F(AccountScreenTest, HeaderNamesTheAccountAndTheNumberIsCopiedAsDigits) {
  signIn("bo@x.test", "bo-password");
  auto& page = openAccount();
  EXPECT_EQ(page.header().nameShown(), "Bo Second");
  EXPECT_EQ(page.header().lineShown(), "bo@x.test");
  EXPECT_FALSE(page.header().loadingShown());
  EXPECT_EQ(page.numberGroup().shownNumber(), std::optional<std::int64_t>(100000000002));
  EXPECT_TRUE(page.numberGroup().get_visible());
  EXPECT_EQ(page.reminder(), nullptr) << "the address is confirmed";
  EXPECT_EQ(page.subtitleOf("Sign-in and security"), "Password only");
  EXPECT_EQ(page.valueOf("Appearance"), "Dark");
  EXPECT_EQ(page.subtitleOf("Controls"), "Floating button · Back opens controls");
  EXPECT_EQ(page.subtitleOf("Support"), std::nullopt);
  EXPECT_FALSE(page.supportDotShown());
  screenshot("account_page");

  clickMiddleOf(window, *page.numberGroup().row());
  test::settle(window);
  // The clipboard must hold bare digits, with no grouping, however the row displays the number.
  // wait_for_text runs the main loop until the text arrives.
  EXPECT_EQ(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(), "100000000002");
  EXPECT_EQ(test::shownToastText(), "Account number copied");
}

TEST_F(AccountScreenTest, AnUnnamedAccountShowsItsAddressAndAsksForAName) {
  signIn("cara@x.test", "cara-password");
  auto& page = openAccount();
  // Without a name the address moves up into the name's place, and the line it leaves free asks
  // for one.
  EXPECT_EQ(page.header().nameShown(), "cara@x.test");
  EXPECT_EQ(page.header().lineShown(), "Add your name");
}

TEST_F(AccountScreenTest, WhileTheAccountLoadsThereIsNoNumberAndSecurityWaits) {
  // Starts a session from the id alone and opens the page straight away, so the page is met before
  // the account has been read.
  state->beginSession(std::string(fakecloud::kDemoAccountId));
  auto& page = openAccount();
  EXPECT_TRUE(page.header().loadingShown());
  EXPECT_EQ(findWidget<ui::AccountAvatar>(page.header())->look(), shell::AvatarLook::shimmer);
  EXPECT_EQ(page.numberGroup().shownNumber(), std::nullopt);
  EXPECT_FALSE(page.numberGroup().get_visible()) << "takes no space";
  EXPECT_EQ(page.subtitleOf("Sign-in and security"), "Loading…");
  screenshot("account_page_loading");
}

TEST_F(AccountScreenTest, SecuritySummaryFollowsTheAccountsSecondFactors) {
  signInDemo();
  auto& page = openAccount();
  // Turned on elsewhere; the page follows the next read of the account.
  auto* demo = cloud.accounts().find(fakecloud::kDemoAccountId);
  demo->extra["twofactor_enabled"] = true;
  demo->extra["twofactor_email_enabled"] = true;
  runTask(state->account().loadAccount());
  // The page updates its text in the main loop, so that work has to run before the summary is
  // read.
  drainLoop();
  // The expected text is built from the count in the state, so the test holds whatever passkeys
  // the demo account has: 0 adds nothing, 1 adds "1 passkey" and 2 adds "2 passkeys".
  const std::int64_t passkeys = state->account().passkeyCount();
  std::string expected = "Authenticator · Email codes";
  if (passkeys > 0) expected += " · " + std::to_string(passkeys) + (passkeys == 1 ? " passkey" : " passkeys");
  EXPECT_EQ(page.subtitleOf("Sign-in and security"), expected);
}

TEST_F(AccountScreenTest, RowsLeadIntoTheirSettingsSections) {
  signInDemo();
  auto& page = openAccount();
  for (const char* title : {"Sign-in and security", "Where you're signed in", "Appearance", "Controls",
                            "Notifications", "Privacy", "System status", "Legal"}) {
    // Calls each row's handler directly, so rows outside the visible part of the page are reached
    // as well.
    page.row(title)->surface()->options().onTap();
  }
  // The header leads into settings too. It is tapped last, so "profile" ends the list compared
  // below.
  page.header().options().onTap();
  EXPECT_EQ(sections, (std::vector<std::string>{"security", "sessions", "appearance", "controls", "notifications",
                                                "privacy", "status", "legal", "profile"}));
}

TEST_F(AccountScreenTest, ReminderSendsACodeThenOpensTheCodeSheet) {
  // Has to come before the sign-in: the reminder is there only because the account was read as
  // unconfirmed.
  setEmailVerified(kBo, false);
  signIn("bo@x.test", "bo-password");
  auto& page = openAccount();
  ASSERT_NE(page.reminder(), nullptr);
  screenshot("account_page_reminder");
  clickMiddleOf(window, page.reminder()->confirmButton());
  ui::TwoFactorCodeSheet* sheet = nullptr;
  // The sheet opens once the request has been answered, so by then the reminder must no longer be
  // sending.
  ASSERT_TRUE(runLoopUntil([&] { return (sheet = onTop<ui::TwoFactorCodeSheet>()) != nullptr; }));
  EXPECT_FALSE(page.reminder()->sending());
  // Exactly one request: opening the sheet must not send a second code.
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/account/verify-email/resend").size(), 1u);
}

TEST_F(AccountScreenTest, ReminderLeavesWhenTheServiceSaysTheAddressIsConfirmed) {
  setEmailVerified(kBo, false);
  signIn("bo@x.test", "bo-password");
  auto& page = openAccount();
  ASSERT_NE(page.reminder(), nullptr);
  setEmailVerified(kBo, true);  // confirmed meanwhile on another device: "already_verified"
  clickMiddleOf(window, page.reminder()->confirmButton());
  // The state still held the address as unconfirmed, so the reminder was there to click. The
  // answer to that click is what removes it.
  ASSERT_TRUE(runLoopUntil([&] { return page.reminder() == nullptr; }));
  // Gives a sheet opened late the chance to appear, so that the check for its absence means
  // something.
  drainLoop();
  EXPECT_EQ(onTop<ui::TwoFactorCodeSheet>(), nullptr);
  // The answer must correct the account in the state as well, not just hide the reminder on this
  // page.
  EXPECT_TRUE(state->account().emailVerified());
}

TEST_F(AccountScreenTest, ReminderFailuresToastAndLeaveItUsable) {
  setEmailVerified(kBo, false);
  signIn("bo@x.test", "bo-password");
  auto& page = openAccount();
  struct Case {
    const char* what;
    fakecloud::Answer answer;
    const char* toast;
  };
  const Case cases[] = {
      {"a refusal shows the service's message", fakecloud::Answer::error(429, "too_many", "Slow down a little."),
       "Slow down a little."},
      {"a lost connection", fakecloud::Answer::dropped(), "Could not reach Zelvo Cloud. Check your connection."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The wait below ends at any non-empty toast, so the one from the last round has to go first.
    ui::Toast::dismiss();
    cloud.script("POST", "/v1/account/verify-email/resend", c.answer, 1);
    // The second round clicks the same reminder again, which works only if the first failure left
    // it in place and able to send.
    clickMiddleOf(window, page.reminder()->confirmButton());
    ASSERT_TRUE(runLoopUntil([&] { return !test::shownToastText().empty(); }));
    EXPECT_FALSE(page.reminder()->sending());
    EXPECT_EQ(test::shownToastText(), c.toast);
    EXPECT_EQ(onTop<ui::TwoFactorCodeSheet>(), nullptr);
  }
}

TEST_F(AccountScreenTest, LogOutAsksAndLeavesForTheEntry) {
  signInDemo();
  auto& page = openAccount();
  page.logOutButton().options().onTap();  // below the fold of the test window
  ui::ConfirmationSheet* confirm = nullptr;
  ASSERT_TRUE(runLoopUntil([&] { return (confirm = onTop<ui::ConfirmationSheet>()) != nullptr; }));
  // The sheet has only just entered the tree. It must be laid out before a click can be aimed at
  // the middle of its button.
  test::settle(window);
  clickMiddleOf(window, confirm->confirmButton());
  // Leaving is seen through the recorder for goToEntry, and the count of 1 means it was asked for
  // once.
  ASSERT_TRUE(runLoopUntil([&] { return entries == 1; }));
  EXPECT_FALSE(state->signedIn());
}

TEST_F(AccountScreenTest, TheMakersAddressIsToastedWhenNoBrowserOpensIt) {
  signInDemo();
  auto& page = openAccount();
  // The opener is not passed to the page, yet it receives the target, so it has to exist before
  // the tap and live until the checks are done.
  RecordingOpener desktop;
  // Reports the opening as failed, which is the case where the address is shown in a toast
  // instead.
  desktop.outcome = {false, "no browser"};
  page.makerCredit().surface().options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return !test::shownToastText().empty(); }));
  EXPECT_EQ(test::shownToastText(), "https://quillora.com");
  // The address must have been tried in the desktop's opener, and just once, before the toast took
  // over.
  EXPECT_EQ(desktop.targets, std::vector<std::string>{"https://quillora.com"});
}

}  // namespace
}  // namespace zelvo::test
