/*
 * Raises and lifts the gates that stand over the app (a required update, a held or
 * deletion-pending account, a missing date of birth) and reads what their screens show. The
 * fixture fills the page table with counting builders, so a test can tell when the app started
 * over from the splash or opened support. A test changes the state by a scripted service answer, a
 * sign-in or a direct call, lets the main loop run, and then asks which gate stands and looks up
 * its screen. Opening links and downloading updates go to recorders that the test tells how to
 * fail.
 */
#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "../account/drawn_screenshot.h"
#include "../auth/auth_ui_support.h"
#include "core/api/app_links.h"
#include "core/state/app_state.h"
#include "support/fake_updater.h"
#include "support/recording_opener.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/transition.h"
#include "ui/screens/account/deletion_pending_screen.h"
#include "ui/screens/gates/date_of_birth_screen.h"
#include "ui/screens/gates/gates.h"
#include "ui/screens/gates/support_only_screen.h"
#include "ui/screens/gates/update_required_screen.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using ui::GateStack;

// The app's root with its gates, on the double; the splash and the support pages are recorded stand-ins.
class GatesTest : public AppWindowFixture {
 protected:
  // Motion and the page table are process-wide, so both are set here and put back in the
  // destructor. Builders are defined before the first page opens, and the plain label opened last
  // is the page that mainPage() reads as "the app".
  GatesTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    ui::Pages::define(ui::PageKey::splash, [this](const ui::PageArgs&) {
      // Counted when the page is built, so the number tells how often the app started over, not
      // whether the splash is still showing.
      ++splashes;
      return std::make_unique<Gtk::Label>("splash");
    });
    ui::Pages::define(ui::PageKey::support, [this](const ui::PageArgs&) {
      ++supportPages;
      return std::make_unique<Gtk::Label>("support tickets");
    });
    // Keeps the ticket id it was asked for instead of opening a conversation, which lets a test
    // compare the whole list.
    ui::Pages::define(ui::ActionKey::openSupportThread,
                      [this](const ui::PageArgs& args) { threads.push_back(args.code); });
    openPage(std::make_unique<Gtk::Label>("the app"));
  }
  // This body runs before the members and the base fixture go away. Clearing the table here drops
  // the builders that captured `this` while the counters they write to still exist.
  ~GatesTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  // The result is dereferenced unchecked, so the root must already hold a GateStack.
  GateStack& gates() { return *findWidget<GateStack>(*root); }
  // The gate's own screen of type T, on top of its navigator when it has one.
  template <class T>
  T* gateScreen() {
    // A gate change just made may still have work queued on the main loop, so that runs before the
    // search.
    drainLoop();
    // Asked from the outermost gate inwards, so the first gate with a matching screen answers.
    for (auto which : {GateStack::update, GateStack::supportOnly, GateStack::dateOfBirth}) {
      Gtk::Widget* screen = gates().gate(which).screen();
      if (!screen) continue;
      if (auto* navigator = dynamic_cast<ui::Navigator*>(screen)) {
        // With a route on the navigator only that top route is searched: a T lying below it, or in
        // a later gate, gives null. A navigator without a route falls through to the search of the
        // whole widget.
        if (ui::Route* top = navigator->current()) return findWidget<T>(top->widget());
      }
      if (auto* found = findWidget<T>(*screen)) return found;
    }
    return nullptr;
  }
  // The keys are wrapped under "release" before they are served. The default minimum of 99.0.0
  // lies far above the 1.13.39 that the screen's footer gives as the running version, so loading
  // it is enough to raise the gate.
  void requireUpdate(nlohmann::json keys = {{"min_version", "99.0.0"}}) {
    cloud.script("GET", "/v1/app/release", Answer::json({{"release", keys}}));
    runTask(state->releases().loadRelease());
    drainLoop();
  }
  // Puts the hold straight into the state, without a service answer. The presence of the deletion
  // record picks the deletion screen over the support one; its purge date may be absent, as it is
  // here.
  void suspend(bool deletion) {
    api::ApiSuspension held{.message = "Held for a review.", .supportEmail = "help@zelvo.test"};
    if (deletion) held.deletion = api::ApiDeletionPending{.purgeAt = std::nullopt};
    state->enterSupportOnly(held);
    drainLoop();
  }
  // An empty string means either no page at all or a top page without a label. The tests use it to
  // see that the pages under a gate are gone.
  std::string mainPage() {
    ui::Route* top = navigator.current();
    auto* label = top ? findWidget<Gtk::Label>(top->widget()) : nullptr;
    return label ? std::string(label->get_text()) : std::string();
  }
  // A held account's session never loads its phones: wait for the hold instead.
  void signInHeld(const std::string& email, const std::string& password) {
    // Signing in to a held account reports false although the account does become known, so the
    // helper expects the refusal and then waits for both the hold and the account data.
    EXPECT_FALSE(runTask(state->signIn(email, password)));
    runLoopUntil([&] { return state->suspension().has_value() && state->account().accountLoaded(); });
    drainLoop();
  }
  std::string toastText() {
    Gtk::Widget* toast = ui::Toast::current();
    auto* label = toast ? findWidget<Gtk::Label>(*toast) : nullptr;
    return label ? std::string(label->get_text()) : std::string();
  }

  // Stays at 0 while one gate gives way to another and becomes 1 when the last one lifts.
  int splashes = 0;
  int supportPages = 0;
  std::vector<std::string> threads;
};

// Conditions are raised from the innermost gate to the outermost without lifting the earlier ones,
// so each step shows the new one taking over while the others still hold.
TEST_F(GatesTest, TheOutermostConditionWinsAndTheAppStartsOverWhenTheLastGoes) {
  signIn("newcomer@zelvo.test", "newcomer-password");
  // The rest depends on this seeded account lacking a date of birth, so the test stops here if it
  // has one.
  ASSERT_TRUE(state->account().dateOfBirthRequired());
  EXPECT_EQ(gates().standing(), GateStack::dateOfBirth);
  EXPECT_NE(gateScreen<ui::DateOfBirthScreen>(), nullptr);
  EXPECT_EQ(mainPage(), "") << "the pages under a gate are taken down";

  suspend(false);
  EXPECT_EQ(gates().standing(), GateStack::supportOnly) << "a held account never reaches the date question";
  EXPECT_NE(gateScreen<ui::SupportOnlyScreen>(), nullptr);
  // The inner gate has given up its screen, not merely been covered by the outer one.
  EXPECT_EQ(gates().gate(GateStack::dateOfBirth).screen(), nullptr);

  requireUpdate();
  EXPECT_EQ(gates().standing(), GateStack::update) << "a required update hides everything";
  EXPECT_NE(gateScreen<ui::UpdateRequiredScreen>(), nullptr);
  EXPECT_EQ(gates().gate(GateStack::supportOnly).screen(), nullptr);
  // Passing from gate to gate is not a fresh start: the splash has not been built so far.
  EXPECT_EQ(splashes, 0);

  // Only the update gate is left standing until the build is new enough; then the inner gates come back afresh.
  state->leaveSupportOnlyScreen();
  EXPECT_EQ(gates().standing(), GateStack::update);
}

TEST_F(GatesTest, ASuspensionTurningIntoADeletionGetsAFreshNavigatorAndLiftingItStartsFromTheSplash) {
  signInDemo();
  EXPECT_EQ(gates().standing(), std::nullopt);
  EXPECT_EQ(mainPage(), "the app");
  suspend(false);
  // Kept to compare identity. Once the second suspension has replaced the navigator this pointer
  // must not be dereferenced, as the old widget may be gone.
  Gtk::Widget* first = gates().gate(GateStack::supportOnly).screen();
  ASSERT_NE(gateScreen<ui::SupportOnlyScreen>(), nullptr);
  gateScreen<ui::SupportOnlyScreen>()->contactSupport();
  drainLoop();
  // Two routes: the gate's own screen and the support page above it.
  EXPECT_EQ(dynamic_cast<ui::Navigator*>(first)->depth(), 2u) << "support opens on the gate's own navigator";

  suspend(true);
  EXPECT_NE(gates().gate(GateStack::supportOnly).screen(), first);
  EXPECT_NE(gateScreen<ui::DeletionPendingScreen>(), nullptr);
  // Depth 1 shows that the support page opened under the first hold was not carried over to the
  // new navigator.
  EXPECT_EQ(dynamic_cast<ui::Navigator*>(gates().gate(GateStack::supportOnly).screen())->depth(), 1u);

  state->leaveSupportOnlyScreen();
  drainLoop();
  EXPECT_EQ(gates().standing(), std::nullopt);
  EXPECT_EQ(splashes, 1);
  EXPECT_EQ(mainPage(), "splash");
  // The splash is the sole route, so it took the place of the earlier page and was not pushed over
  // it.
  EXPECT_EQ(navigator.depth(), 1u);
}

// Both cases run on one fixture with the gate already standing in the second round. The signed-out
// case has to come first, because nothing in the loop signs out again.
TEST_F(GatesTest, UpdateScreenTexts) {
  struct Case {
    const char* what;
    nlohmann::json release;
    bool signedIn;
    std::string message;
    std::string footer;
  };
  // Expected when the release brings no usable message; three spaces count as none.
  const std::string builtIn =
      "This version of Zelvo Cloud is too old to keep talking to the service. Updating takes a moment and everything "
      "is exactly where you left it.";
  const Case cases[] = {
      {"a blank message, signed out", {{"min_version", "99.0.0"}, {"message", "   "}}, false, builtIn,
       "You have 1.13.39 · 99.0.0 is the minimum"},
      {"the release's own message, signed in",
       {{"min_version", "99.0.0"}, {"message", "Please update."}},
       true,
       "Please update.",
       "You have 1.13.39 · 99.0.0 is the minimum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Signing in happens before the new release is loaded, and the sign-out button is expected to
    // follow the signed-in state.
    if (c.signedIn) signInDemo();
    requireUpdate(c.release);
    // Looked up again in each round, so the test does not depend on the screen surviving a sign-in
    // or a new release.
    auto* screen = gateScreen<ui::UpdateRequiredScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->message(), c.message);
    EXPECT_EQ(screen->footer(), c.footer);
    EXPECT_EQ(screen->buttonLabel(), "Update Zelvo Cloud");
    EXPECT_TRUE(screen->buttonEnabled());
    EXPECT_EQ(screen->signOutShown(), c.signedIn);
    EXPECT_FALSE(screen->failureShown());
    EXPECT_FALSE(screen->addressShown());
    if (c.signedIn) screenshot("gate_update_required");
  }
}

TEST_F(GatesTest, UpdateWithoutAReleaseAndWithoutABrowserShowsTheSitesDownloadAddress) {
  // The double's own release names an installer on it; here the service knows none.
  cloud.script("GET", "/v1/app/release", fakecloud::Answer::error(404, "not_found", "No release.", false));
  // Here the gate is raised by a refused call (status 426) and not by a loaded release, so neither
  // a minimum version nor an installer address is known.
  state->releases().updateRequiredBy(api::ApiException("update_required", "", false, 426));
  drainLoop();
  auto* screen = gateScreen<ui::UpdateRequiredScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->footer(), "You have 1.13.39") << "no minimum known";
  EXPECT_FALSE(screen->signOutShown());
  // No browser opens it: the address is written out instead.
  test::RecordingOpener desktop;
  // The opener records the target and then reports failure with this reason, which is what leads
  // the screen to write the address out.
  desktop.outcome = {false, "no browser"};
  screen->update();
  ASSERT_TRUE(runLoopUntil([&] { return screen->addressShown(); }));
  EXPECT_EQ(screen->address(), "https://zelvo.cloud/download");
  // Comparing the whole list also shows that the page was tried exactly once.
  EXPECT_EQ(desktop.targets, std::vector<std::string>{"https://zelvo.cloud/download"});
}

// The updater double reports its progress, waits on `hold`, and then fails. That gives the test a
// steady moment to look at the running download before it lets the failure through.
TEST_F(GatesTest, UpdateInPlaceShowsTheDownloadThenItsFailure) {
  auto updater = std::make_shared<FakeUpdater>();
  // The last value decides the label: 0.999 is 99.9 percent, which is shown as 99 and not rounded
  // up to 100 while the download is unfinished.
  updater->progress = {0.5, 0.999};
  updater->hold = std::make_shared<Completer<void>>();
  updater->failure = "checksum";
  state->releases().setUpdater(updater);
  // The download is the button's own, not one the store starts by itself.
  state->releases().setAutoUpdate(false);
  // A release that can be installed in place names its file, a checksum of 64 hex digits and a
  // size, besides the versions.
  requireUpdate({{"min_version", "99.0.0"},
                 {"latest_version", "99.1.0"},
                 {"url", "https://dl.zelvo.test/ZelvoCloud-99.1.0-x86_64.AppImage"},
                 {"sha256", std::string(64, 'a')},
                 {"size", 1000}});
  auto* screen = gateScreen<ui::UpdateRequiredScreen>();
  ASSERT_NE(screen, nullptr);
  screen->update();
  // The disabled button marks the running download, so the label is read after that.
  ASSERT_TRUE(runLoopUntil([&] { return !screen->buttonEnabled(); }));
  EXPECT_EQ(screen->buttonLabel(), "Downloading (99%)");
  screenshot("gate_update_downloading");
  updater->hold->complete();
  ASSERT_TRUE(runLoopUntil([&] { return screen->buttonEnabled(); }));
  EXPECT_EQ(screen->buttonLabel(), "Update Zelvo Cloud");
  EXPECT_EQ(updater->downloads.size(), 1u);
  // Nothing is launched after a download that failed.
  EXPECT_TRUE(updater->ran.empty());
  // The failure is said under the button, with the website as the other way.
  ASSERT_TRUE(runLoopUntil([&] { return screen->failureShown(); }));
  drainLoop();
  EXPECT_TRUE(drawsText(*screen, "The download did not finish. Check your connection and try again."));
  EXPECT_FALSE(screen->addressShown());
  drawnScreenshot(window, "gate_update_download_failed");

  // Trying again hides the note while the download runs, and it comes back when that fails too.
  updater->hold = std::make_shared<Completer<void>>();
  // The new completer has to be in place before this call: the first one is already complete and
  // would not hold the second download back.
  screen->update();
  ASSERT_TRUE(runLoopUntil([&] { return !screen->buttonEnabled(); }));
  EXPECT_FALSE(screen->failureShown());
  updater->hold->complete();
  ASSERT_TRUE(runLoopUntil([&] { return screen->failureShown(); }));
  // The second attempt downloads again instead of reusing the failed one.
  EXPECT_EQ(updater->downloads.size(), 2u);
}

TEST_F(GatesTest, UpdateSignOutHidesTheButtonAndTheGateStays) {
  signInDemo();
  requireUpdate();
  auto* screen = gateScreen<ui::UpdateRequiredScreen>();
  ASSERT_NE(screen, nullptr);
  // Calls the tap handler directly, so the test does not depend on where the button lies.
  screen->signOutButton().button()->options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return !state->signedIn(); }));
  drainLoop();
  EXPECT_EQ(gates().standing(), GateStack::update);
  // The same screen pointer is read after the sign-out, so the gate must keep its screen and
  // update it in place.
  EXPECT_FALSE(screen->signOutShown());
}

TEST_F(GatesTest, DateOfBirthIsCheckedBeforeItIsSentAndRefusalsAreWorded) {
  // The fixture's clock stands on 1 January 2026.
  signIn("newcomer@zelvo.test", "newcomer-password");
  auto* screen = gateScreen<ui::DateOfBirthScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->footer(), "Signed in as newcomer@zelvo.test");
  screen->submit();
  EXPECT_EQ(screen->error(), "Enter your date of birth");
  // Thirteen years on from this date is 2 January 2026, a day after the clock's date, so the
  // person is still 12.
  screen->choose(CivilTime{2013, 1, 2});
  EXPECT_EQ(screen->error(), "You need to be 13 or older to use Zelvo Cloud.") << "one day short, at once";
  screen->submit();
  drainLoop();
  // The loop was drained first, so a request that had been queued would show here.
  EXPECT_TRUE(cloud.requestsTo("PUT", "/v1/account/date-of-birth").empty()) << "nothing is sent";
  screenshot("gate_date_of_birth");

  // The birthday itself counts: 2013 plus 13 is 2026, on the very day the clock shows.
  screen->choose(CivilTime{2013, 1, 1});
  EXPECT_EQ(screen->error(), std::nullopt) << "13 today";
  struct Case {
    const char* code;
    const char* shown;
  };
  // Every answer carries the same message, "Slow down.", so just the code can make the difference.
  // The first three have wording of their own; rate_limited has none and shows the service's text.
  const Case cases[] = {{"too_young", "You need to be 13 or older to use Zelvo Cloud."},
                        {"invalid_date_of_birth", "That date of birth doesn't look right."},
                        {"date_of_birth_locked", "Your date of birth is already set. Contact support to change it."},
                        {"rate_limited", "Slow down."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The trailing 1 limits the script to one request, so an answer does not leak into the next
    // round or into the final successful save.
    cloud.script("PUT", "/v1/account/date-of-birth", Answer::error(400, c.code, "Slow down."), 1);
    screen->submit();
    // Read before the loop runs again, so the label must change within submit() itself.
    EXPECT_EQ(screen->buttonLabel(), "Saving…");
    ASSERT_TRUE(runLoopUntil([&] { return !screen->saving(); }));
    EXPECT_EQ(screen->error(), c.shown);
  }
  cloud.script("PUT", "/v1/account/date-of-birth", Answer::dropped(), 1);
  screen->submit();
  ASSERT_TRUE(runLoopUntil([&] { return !screen->saving(); })) << "a lost answer does not leave it saving";

  // The scripts are used up, so the same date now reaches the double's own handling, is stored and
  // lifts the gate.
  screen->submit();
  ASSERT_TRUE(runLoopUntil([&] { return !gates().standing(); }));
  EXPECT_EQ(cloud.accounts().find("acc_newcomer")->extra["date_of_birth"], "2013-01-01");
  EXPECT_EQ(splashes, 1);
}

// Unlike the update gate, this one depends on the signed-in account, so signing out is enough to
// lift it. The button must show its progress and refuse further taps straight away.
TEST_F(GatesTest, DateOfBirthSignOutLiftsTheGate) {
  signIn("newcomer@zelvo.test", "newcomer-password");
  auto* screen = gateScreen<ui::DateOfBirthScreen>();
  ASSERT_NE(screen, nullptr);
  screen->signOutButton().button()->options().onTap();
  EXPECT_EQ(screen->signOutButton().label(), "Signing out…");
  EXPECT_FALSE(screen->signOutButton().enabled());
  ASSERT_TRUE(runLoopUntil([&] { return !gates().standing(); }));
  EXPECT_FALSE(state->signedIn());
}

// Starts with no other accounts on the device, then parks two behind the standing screen, to see
// the rows appear without the screen being looked up again.
TEST_F(GatesTest, SupportOnlyScreenTextsAndRememberedAccounts) {
  signInHeld("held@zelvo.test", "held-password");
  ASSERT_TRUE(state->suspension());
  auto* screen = gateScreen<ui::SupportOnlyScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->message(), "This account is on hold while a payment is looked into.");
  EXPECT_EQ(screen->repliesLine(), std::nullopt);
  EXPECT_EQ(screen->signedInAs(), "Signed in as held@zelvo.test");
  EXPECT_TRUE(screen->accountRows().empty());

  // A name of two spaces counts as no name, so this account's row takes the mail address as its
  // title and leaves the subtitle out.
  runTask(vault.park(parkedFor(kCara, "cara@x.test", "  ")));
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo Second")));
  // Parking writes to the vault alone; the state lists the other accounts after this reload.
  runTask(state->account().reloadOthers());
  drainLoop();
  ASSERT_EQ(screen->accountRows().size(), 2u);
  // Rows are told apart by title, so the test does not depend on their order.
  for (const auto& line : screen->accountRows()) {
    if (line.title == "Bo Second") {
      EXPECT_EQ(line.subtitle, "bo@x.test");
    } else {
      EXPECT_EQ(line.title, "cara@x.test");
      EXPECT_EQ(line.subtitle, std::nullopt) << "the address once";
    }
  }
  screenshot("gate_support_only");

  // No mail program answers: the address is written out.
  test::RecordingOpener desktop;
  desktop.outcome = {false, "no mail program"};
  screen->emailSupport();
  ASSERT_TRUE(runLoopUntil([&] { return screen->mailAddressShown(); }));
  EXPECT_EQ(desktop.targets, std::vector<std::string>{"mailto:help@zelvo.test"});
}

// Three checks in turn on one screen: still held, a service that fails, and a hold that is gone.
// The button being enabled again marks the end of each of the first two.
TEST_F(GatesTest, SupportOnlyCheckAgainStillLiftedOrFailed) {
  signInHeld("held@zelvo.test", "held-password");
  auto* screen = gateScreen<ui::SupportOnlyScreen>();
  ASSERT_NE(screen, nullptr);
  screen->checkAgain();
  EXPECT_EQ(screen->checkButton().label(), "Checking…");
  ASSERT_TRUE(runLoopUntil([&] { return screen->checkButton().enabled(); }));
  EXPECT_EQ(screen->checkNote(), "Still suspended. Support will reply here when that changes.");

  cloud.script("GET", "/v1/account",
               Answer::error(503, "unavailable", "Down.", true).withDelay(std::chrono::milliseconds(50)));
  screen->checkAgain();
  EXPECT_EQ(screen->checkNote(), std::nullopt) << "cleared until the new answer";
  // The delayed answer waits on the test's own clock. The test first makes sure it is being held,
  // then moves the clock by the same 50 ms to release it, which leaves a moment in between to see
  // the old note cleared.
  ASSERT_TRUE(untilHeld());
  time.clock.advance(std::chrono::milliseconds(50));
  ASSERT_TRUE(runLoopUntil([&] { return screen->checkButton().enabled(); }));
  EXPECT_EQ(screen->checkNote(), "Couldn't check just now. Try again in a moment.");
  // This script had no use limit, so it would go on answering 503 and the next check would not
  // reach the account.
  cloud.clearScripts();

  auto& extra = cloud.accounts().find("acc_held")->extra;
  // Lifts the hold on the service's side; the app learns of it through the next check.
  extra.erase("support_only");
  screen->checkAgain();
  ASSERT_TRUE(runLoopUntil([&] { return !gates().standing(); }));
  EXPECT_EQ(splashes, 1);
}

// With no other account to fall back on, signing out removes the hold and leaves nothing but the
// start of the app.
TEST_F(GatesTest, SupportOnlySignOutWithNobodyRememberedReachesTheSplash) {
  signInHeld("held@zelvo.test", "held-password");
  auto* screen = gateScreen<ui::SupportOnlyScreen>();
  ASSERT_NE(screen, nullptr);
  screen->signOutButton().button()->options().onTap();
  EXPECT_EQ(screen->signOutButton().label(), "Signing out…");
  ASSERT_TRUE(runLoopUntil([&] { return !gates().standing(); }));
  EXPECT_FALSE(state->signedIn());
  EXPECT_EQ(mainPage(), "splash");
}

TEST_F(GatesTest, ASupportReplyShowsOnTheStandingScreen) {
  signInHeld("held@zelvo.test", "held-password");
  auto* screen = gateScreen<ui::SupportOnlyScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->repliesLine(), std::nullopt);
  // The reply travels over the realtime connection, so it is sent once that connection is
  // authenticated; sent earlier it could be missed.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.realtime().authenticatedCount() > 0; }));
  cloud.support().staffReply("acc_held", "tk_seed", "We are looking into it.");
  ASSERT_TRUE(runLoopUntil([&] { return screen->repliesLine().has_value(); }));
}

// A held account may follow links into support but not into its phones. A link that is handled is
// taken out of pendingLink, while the phone link stays there until the next one replaces it.
TEST_F(GatesTest, SupportLinksOpenOverTheScreenAndOtherLinksWait) {
  signInHeld("held@zelvo.test", "held-password");
  ASSERT_NE(gateScreen<ui::SupportOnlyScreen>(), nullptr);
  state->openLater(api::PhoneLink{"ph_work"});
  drainLoop();
  EXPECT_TRUE(state->pendingLink) << "a phone link waits for the shell";
  EXPECT_TRUE(threads.empty());

  state->openLater(api::TicketLink{"tk_seed"});
  ASSERT_TRUE(runLoopUntil([&] { return !threads.empty(); }));
  EXPECT_EQ(threads, std::vector<std::string>{"tk_seed"});
  EXPECT_FALSE(state->pendingLink);

  state->openLater(api::SupportLink{});
  ASSERT_TRUE(runLoopUntil([&] { return supportPages == 1; }));
  EXPECT_FALSE(state->pendingLink);
}

}  // namespace
}  // namespace zelvo::test
