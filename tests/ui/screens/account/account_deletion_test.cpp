/*
 * Covers deleting an account, from the wording to the page the user ends on. Two tests call the
 * text and refusal functions with fixed inputs; the others drive the screens in a window against a
 * fake cloud whose answers can be scripted. The deletion path runs from the page through a typed
 * confirmation, then an identity sheet if proof is needed, and ends at the entry page. The grace
 * path signs in to an account already on hold and either keeps it or signs out. Requests finish in
 * the main loop, so the tests wait for a visible result before checking further.
 */
#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "core/account/deletion_words.h"
#include "core/state/app_state.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/transition.h"
#include "ui/screens/account/confirm_identity_sheet.h"
#include "ui/screens/account/delete_account_screen.h"
#include "ui/screens/account/deletion_pending_screen.h"
#include "ui/screens/gates/gates.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;

TEST(DeletionWords, WhatGoesAndTheDeletedSheet) {
  // Zero does not read as "All 0 phones": it gets a sentence that holds whether or not there is a
  // phone. One has its own singular form, and only larger counts are printed.
  EXPECT_EQ(account::phonesGoneLine(0),
            "Any phone on the account is shut down and its storage erased straight away, with no copy kept.");
  EXPECT_EQ(account::phonesGoneLine(1),
            "Your phone is shut down and its storage erased straight away. No copy is kept, unlike a subscription "
            "that simply runs out.");
  EXPECT_EQ(account::phonesGoneLine(12),
            "All 12 phones are shut down and their storage erased straight away. No copy is kept, unlike a "
            "subscription that simply runs out.");
  EXPECT_EQ(account::balanceGoneLine(std::nullopt),
            "Any balance on the account is forfeited at the end of the 30 days, and cannot be paid out.");
  // A debt leaves nothing to forfeit, so -250 cents reads the same as 0. Amounts are in cents:
  // 1250 is shown as $12.50.
  EXPECT_EQ(account::balanceGoneLine(-250), account::balanceGoneLine(0));
  EXPECT_EQ(account::balanceGoneLine(1250),
            "Your $12.50 balance is forfeited at the end of the 30 days. It cannot be paid out, so spend it first if "
            "you want it.");

  const TimeZone utc = TimeZone::utc();
  EXPECT_EQ(account::deletedMessage(std::nullopt, 0, utc), "Your account has been deleted.");
  EXPECT_EQ(account::deletedMessage(std::nullopt, 1, utc),
            "Your account has been deleted, and your phone is being erased.");
  EXPECT_EQ(account::deletedMessage(std::nullopt, 2, utc), "Your account has been deleted, and 2 phones are being erased.");
  // Late in the evening on purpose: 22:00 UTC on Jan 14 falls on another date in a zone a few
  // hours ahead.
  const Instant purge = Instant(std::chrono::sys_days(std::chrono::year(2027) / 1 / 14) + std::chrono::hours(22));
  EXPECT_EQ(account::deletedMessage(purge, 0, utc),
            "The rest of your account will be deleted on Jan 14, 2027. We have emailed you a link to keep it.");
  // The sign follows the POSIX form, where UTC-3 lies three hours ahead of UTC. 22:00 on the 14th
  // becomes 01:00 on the 15th, so the message must use the zone it is given for its date.
  EXPECT_EQ(account::deletedMessage(purge, 3, *TimeZone::named("UTC-3")),
            "3 phones are being erased. The rest of your account will be deleted on Jan 15, 2027. We have emailed "
            "you a link to keep it.");
}

TEST(DeletionWords, IdentityRefusals) {
  // One refusal: the service's code, the fields the sheet had at the time, then the errors to show
  // and the fields to ask for next.
  struct Case {
    const char* code;
    bool password, codeField;
    std::optional<std::string> passwordError, codeError;
    bool wantPassword, wantCode;
  };
  const Case cases[] = {
      {"invalid_credentials", true, false, "That isn't your password", std::nullopt, true, false},
      {"invalid_credentials", false, true, "Enter your password", std::nullopt, true, true},
      {"twofactor_required", true, false, std::nullopt, "Enter the code from your authenticator app", true, true},
      {"invalid_code", true, true, std::nullopt, "Said.", true, true},
      {"code_expired", false, true, std::nullopt, "Said.", false, true},
      {"rate_limited", false, true, std::nullopt, "Said.", false, true},
      {"rate_limited", true, false, "Said.", std::nullopt, true, false},
  };
  // In these rows a refusal may add a field but does not take one away. Wrong credentials without
  // a password field mean that a password is missing, so it is asked for rather than called wrong.
  // For rate_limited the service's own text, "Said.", goes under the field present: the code in
  // one row, the password in the other.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.password ? " password" : "") + (c.codeField ? " code" : ""));
    const auto refusal = ui::identityRefusal(c.code, "Said.", c.password, c.codeField);
    EXPECT_EQ(refusal.passwordError, c.passwordError);
    EXPECT_EQ(refusal.codeError, c.codeError);
    EXPECT_EQ(refusal.wantPassword, c.wantPassword);
    EXPECT_EQ(refusal.wantCode, c.wantCode);
  }
}

// Opens the app window with plain labels as the entry and splash pages, so that arriving at either
// can be read as text through mainPage().
class AccountDeletionTest : public AppWindowFixture {
 protected:
  AccountDeletionTest() {
    // With motion off, sheets and pages come and go without an animation to wait for.
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    ui::Pages::define(ui::PageKey::entry, [](const ui::PageArgs&) { return std::make_unique<Gtk::Label>("entry"); });
    ui::Pages::define(ui::PageKey::splash, [](const ui::PageArgs&) { return std::make_unique<Gtk::Label>("splash"); });
  }
  // The toast, the page table and the motion switch are shared by the whole process, so they are
  // put back here; otherwise the next test would start with this one's pages.
  ~AccountDeletionTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
    ui::setMotionEnabled(true);
  }

  template <class T>
  T* onTop() {
    drainLoop();
    ui::Route* route = navigator.current();
    return route ? findWidget<T>(route->widget()) : nullptr;
  }
  // The sheet or page of type T anywhere in the window's layers.
  template <class T>
  T* anywhere() {
    // Runs waiting work first, so a sheet opened by an answer just received is already in the
    // tree. Gives null while there is none, which lets callers poll it in runLoopUntil.
    drainLoop();
    return findWidget<T>(*root);
  }
  // The grace screen is not on the main navigator. The support gate has a navigator of its own,
  // and the screen is looked for on that one's current route. The result is null if the gate's
  // screen is no navigator, has no route or shows something else; the gate stack itself must
  // exist.
  ui::DeletionPendingScreen* graceScreen() {
    drainLoop();
    Gtk::Widget* screen = findWidget<ui::GateStack>(*root)->gate(ui::GateStack::supportOnly).screen();
    auto* own = dynamic_cast<ui::Navigator*>(screen);
    ui::Route* top = own ? own->current() : nullptr;
    return top ? findWidget<ui::DeletionPendingScreen>(top->widget()) : nullptr;
  }
  // A held account's session never loads its phones: wait for the hold instead.
  void signInHeld(const std::string& email, const std::string& password) {
    EXPECT_FALSE(runTask(state->signIn(email, password)));
    // Waits for the account as well as the hold, because the tests read the screen's texts
    // straight after this.
    runLoopUntil([&] { return state->suspension().has_value() && state->account().accountLoaded(); });
    showAndWaitForDraw(window);
  }
  // An empty string means no toast, or one without a label, so a caller can wait for the text to
  // become non-empty.
  std::string toastText() {
    Gtk::Widget* toast = ui::Toast::current();
    auto* label = toast ? findWidget<Gtk::Label>(*toast) : nullptr;
    return label ? std::string(label->get_text()) : std::string();
  }
  // Reads the first label on the main navigator's top route, so with the fixture's pages it gives
  // "entry" or "splash". It is empty while there is no route or no label.
  std::string mainPage() {
    ui::Route* top = navigator.current();
    auto* label = top ? findWidget<Gtk::Label>(top->widget()) : nullptr;
    return label ? std::string(label->get_text()) : std::string();
  }
  // Confirms the typed sheet with the account's address.
  void typeAndConfirm(const std::string& email) {
    ui::ConfirmationSheet* confirm = nullptr;
    ASSERT_TRUE(runLoopUntil([&] { return (confirm = anywhere<ui::ConfirmationSheet>()) != nullptr; }));
    // The spaces around the address are deliberate: the deletion tests only get further if the
    // sheet accepts a padded address.
    confirm->typedController()->setText("  " + email + " ");
    drainLoop();
    // Calls the button's own handler, so the result does not depend on where the button is laid
    // out.
    confirm->confirmButton().options().onTap();
  }
};

TEST_F(AccountDeletionTest, WhatGoesFollowsThePhonesAndTheBalance) {
  signInDemo();
  auto page = std::make_unique<ui::DeleteAccountScreen>();
  // The page is moved into the window on the next line, so the reference has to be taken first. It
  // is good for as long as the page stays open.
  ui::DeleteAccountScreen& screen = *page;
  openPage(std::move(page));
  const auto phones = state->phones().devices().size();
  // More than one phone, so the line compared below is the one that prints a count.
  ASSERT_GT(phones, 1u);
  // The lines are read by position: the phones at 0 and the balance at 2. Reordering them on the
  // page breaks these checks.
  EXPECT_EQ(screen.goneLines()[0], account::phonesGoneLine(static_cast<std::int64_t>(phones)));
  EXPECT_EQ(screen.goneLines()[2], account::balanceGoneLine(state->wallet().balanceCents()));
  screenshot("delete_account_page");
}

TEST_F(AccountDeletionTest, APasswordAccountConfirmsItsPasswordAndEndsAtSignInWithParkedAccountsKept) {
  // Parked before the demo account signs in, so the end of the test can show that deleting one
  // account leaves the others in the vault.
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo Second")));
  signInDemo();
  auto page = std::make_unique<ui::DeleteAccountScreen>();
  ui::DeleteAccountScreen& screen = *page;
  openPage(std::move(page));
  screen.confirm();
  typeAndConfirm(std::string(fakecloud::kDemoEmail));

  ui::ConfirmIdentitySheet* sheet = nullptr;
  ASSERT_TRUE(runLoopUntil([&] { return (sheet = anywhere<ui::ConfirmIdentitySheet>()) != nullptr; }));
  EXPECT_TRUE(sheet->wantsPassword());
  EXPECT_FALSE(sheet->wantsCode());
  // The error is read without running the main loop, so an empty password has to be refused on the
  // spot rather than by an answer from the cloud.
  sheet->submit();
  EXPECT_EQ(sheet->passwordError(), "Enter your password");
  sheet->password().setText("not-it-7731");
  sheet->submit();
  // A refusal leaves the sheet open, so the test waits for busy() to fall and goes on using the
  // same sheet for the right password.
  ASSERT_TRUE(runLoopUntil([&] { return !sheet->busy(); }));
  EXPECT_EQ(sheet->passwordError(), "That isn't your password");
  screenshot("delete_account_identity");
  sheet->password().setText(std::string(fakecloud::kDemoPassword));
  sheet->submit();
  ASSERT_TRUE(runLoopUntil([&] { return mainPage() == "entry"; }));
  EXPECT_FALSE(state->signedIn());
  EXPECT_EQ(parkedIds(), std::vector<std::string>{kBo}) << "parked accounts stay parked";
  ASSERT_TRUE(runLoopUntil([&] { return anywhere<ui::PrimaryButton>() != nullptr && findWidget<Gtk::Label>(*root); }));
  screenshot("account_deleted_sheet");
}

TEST_F(AccountDeletionTest, WithoutProofItIsDeletedAtOnceUnlessTheServiceAsksForACode) {
  // Changed on the cloud's record before signing in, so the account read into the state already
  // says that it has no password.
  cloud.accounts().find(kCara)->extra["has_password"] = false;
  signIn("cara@x.test", "cara-password");
  ASSERT_FALSE(state->account().hasPassword());
  auto page = std::make_unique<ui::DeleteAccountScreen>();
  ui::DeleteAccountScreen& screen = *page;
  openPage(std::move(page));

  // Scripted for one request: the first DELETE is refused with a demand for a code, and the next
  // gets the fake cloud's normal answer.
  cloud.script("DELETE", "/v1/account", Answer::error(403, "twofactor_required", "Code."), 1);
  screen.confirm();
  // Typed in another case than the account's address, which the confirmation must accept too.
  typeAndConfirm("CARA@x.test");
  ui::ConfirmIdentitySheet* sheet = nullptr;
  ASSERT_TRUE(runLoopUntil([&] { return (sheet = anywhere<ui::ConfirmIdentitySheet>()) != nullptr; }));
  // The page must have stopped deleting once the sheet asks, since nothing is under way until the
  // code is submitted.
  EXPECT_FALSE(screen.deleting());
  EXPECT_FALSE(sheet->wantsPassword());
  EXPECT_TRUE(sheet->wantsCode()) << "forced by the answer";
  // Five digits are stopped in the sheet itself: the count of DELETE requests stays at 1, the one
  // already refused.
  sheet->code().setText("12345");
  sheet->submit();
  EXPECT_EQ(sheet->codeError(), "Enter the 6-digit code");
  EXPECT_EQ(cloud.requestsTo("DELETE", "/v1/account").size(), 1u) << "nothing more was sent";
  // Eight characters with the spaces, yet accepted and sent as "123456", so the code is trimmed
  // before its length is checked and before it goes out.
  sheet->code().setText(" 123456 ");
  sheet->submit();
  ASSERT_TRUE(runLoopUntil([&] { return mainPage() == "entry"; }));
  EXPECT_EQ(cloud.requestsTo("DELETE", "/v1/account").back().json().value("code", ""), "123456");
}

TEST_F(AccountDeletionTest, GraceScreenKeepsWithOneTapOrThroughTheSheet) {
  // With no password on record, keep() can send its request at once, without a sheet first.
  cloud.accounts().find("acc_leaving")->extra["has_password"] = false;
  signInHeld("leaving@zelvo.test", "leaving-password");
  ui::DeletionPendingScreen* screen = graceScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->signedInAs(), "Signed in as leaving@zelvo.test");
  EXPECT_TRUE(screen->accountRows().empty());
  // Matches only the start of the sentence, because the date that follows comes from the account's
  // data.
  EXPECT_NE(screen->message().find("It will be deleted for good on "), std::string::npos);
  screenshot("deletion_pending");

  // The service wants the password after all: the sheet asks for it alone.
  cloud.script("POST", "/v1/account/deletion/cancel", Answer::error(403, "invalid_credentials", "Password."), 1);
  screen->keep();
  ui::ConfirmIdentitySheet* sheet = nullptr;
  ASSERT_TRUE(runLoopUntil([&] { return (sheet = anywhere<ui::ConfirmIdentitySheet>()) != nullptr; }));
  EXPECT_FALSE(screen->keeping());
  EXPECT_TRUE(sheet->wantsPassword());
  EXPECT_FALSE(sheet->wantsCode());
  sheet->password().setText("leaving-password");
  sheet->submit();
  ASSERT_TRUE(runLoopUntil([&] { return !state->suspension(); }));
  // The hold has gone from the state, but the gate comes down in work that may still be waiting in
  // the main loop.
  drainLoop();
  EXPECT_EQ(findWidget<ui::GateStack>(*root)->standing(), std::nullopt);
}

TEST_F(AccountDeletionTest, GraceScreenRefusalsAndFailuresToast) {
  cloud.accounts().find("acc_leaving")->extra["has_password"] = false;
  signInHeld("leaving@zelvo.test", "leaving-password");
  ui::DeletionPendingScreen* screen = graceScreen();
  ASSERT_NE(screen, nullptr);
  struct Case {
    const char* what;
    Answer answer;
    const char* toast;
  };
  const Case cases[] = {
      {"a refusal", Answer::error(409, "busy", "Try again soon."), "Try again soon."},
      {"no answer reads as the client's own refusal", Answer::dropped(),
       "Could not reach Zelvo Cloud. Check your connection."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed before each round: the wait below ends at any non-empty toast, so the last round's
    // message would satisfy it at once.
    ui::Toast::dismiss();
    cloud.script("POST", "/v1/account/deletion/cancel", c.answer, 1);
    screen->keep();
    // Read before the main loop runs again, so the label must change within keep() itself and not
    // when the answer arrives.
    EXPECT_EQ(screen->keepLabel(), "Keeping…");
    ASSERT_TRUE(runLoopUntil([&] { return !toastText().empty(); }));
    EXPECT_FALSE(screen->keeping());
    EXPECT_EQ(toastText(), c.toast);
  }
  // No answer is scripted now, so the same action succeeds, which shows that the two failures left
  // the screen usable.
  screen->keep();
  ASSERT_TRUE(runLoopUntil([&] { return !state->suspension(); }));
}

TEST_F(AccountDeletionTest, GraceScreenSignsOutToTheSplash) {
  signInHeld("leaving@zelvo.test", "leaving-password");
  ui::DeletionPendingScreen* screen = graceScreen();
  ASSERT_NE(screen, nullptr);
  screen->signOutButton().button()->options().onTap();
  EXPECT_EQ(screen->signOutButton().label(), "Signing out…");
  // The hold's gate covers the main navigator, so the splash counts as reached only once no gate
  // is standing.
  ASSERT_TRUE(runLoopUntil([&] { return !findWidget<ui::GateStack>(*root)->standing(); }));
  EXPECT_FALSE(state->signedIn());
  EXPECT_EQ(mainPage(), "splash");
}

}  // namespace
}  // namespace zelvo::test
