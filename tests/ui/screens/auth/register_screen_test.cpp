// Creating an account in a real window against the service double: the checks in order, the consent boxes and the
// documents, the refusals on their fields, the e-mail and Google sign-ups, the way back to sign-in and the date
// picker.
#include <gtest/gtest.h>

#include <algorithm>

#include "auth_ui_support.h"
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/auth/registration_rules.h"
#include "core/models/date_of_birth.h"
#include "core/util/async/spawn.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/login_screen.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/register/consent_boxes.h"
#include "ui/screens/register/date_of_birth_field.h"
#include "ui/screens/register/register_screen.h"
#include "ui/screens/register/strength_meter.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/bounded_calendar.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using ui::RegisterScreen;
using namespace std::chrono_literals;

constexpr const char* kRegisterPath = "/v1/auth/register";
// An adult's birthday, and the source of the "1990-03-01" expected in the requests below.
const CivilTime kRegAdult{1990, 3, 1};

// Writes the outcome through out, which must outlive the task. The outer optional tells whether
// the picker has closed, the inner one whether it gave a date.
Task<void> regPick(Gtk::Widget& from, std::optional<std::optional<CivilTime>>* out) {
  *out = co_await ui::pickDateOfBirth(from, std::nullopt);
}

// Opens the register page with two entries in the page table: a counter for going home, and a
// builder that counts and returns a login page, so tests can tell a return to an existing page
// from a new one. The destructor checks that the password used for sign-ups did not reach the log.
class RegisterScreenTest : public AppWindowFixture {
 protected:
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  RegisterScreenTest() {
    ui::Pages::clear();
    ui::Pages::define(ui::ActionKey::goHome, [this](const ui::PageArgs&) { ++wentHome; });
    ui::Pages::define(ui::PageKey::login, [this](const ui::PageArgs&) {
      ++loginsBuilt;
      return std::make_unique<ui::LoginScreen>();
    });
  }
  ~RegisterScreenTest() override {
    runLoopFor(20ms);
    ui::Pages::clear();
    EXPECT_FALSE(logs.mentions("Sekret-pass1"));
  }

  // Waits until the service's documents are in, because tickAll() reads them without checking. A
  // test about the time before that has to build its page by hand.
  RegisterScreen& open(RegisterScreen::Options options = {}) {
    auto made = std::make_unique<RegisterScreen>(std::move(options));
    page = made.get();
    openPage(std::move(made));
    runLoopUntil([&] { return page->documents().has_value(); });
    return *page;
  }
  // Ticks by the keys the service sent, then lets the boxes catch up before anything reads them.
  // Needs the documents to be loaded.
  void tickAll() {
    for (const auto& document : *page->documents()) page->setAgreed(document.key, true);
    drainLoop();
  }
  void fill(const std::string& email, const std::string& password) {
    page->email().setText(email);
    page->password().setText(password);
  }
  void waitIdle() { runLoopUntil([&] { return !page->busy(); }); }
  std::size_t registrations() { return cloud.requestsTo("POST", kRegisterPath).size(); }

  LogRecorder logs;
  RegisterScreen* page = nullptr;
  int wentHome = 0;
  int loginsBuilt = 0;
};

TEST_F(RegisterScreenTest, ThePageDrawsInTheBundledFacesAndNamesItsEmptyFields) {
  open();
  ::zelvo::test::settle(window);
  screenshot("register_empty");
  const std::vector<std::string> outside = textsOutsideBundledFaces(*page);
  // The message is built only when the check fails, so front() is not reached on an empty list.
  EXPECT_TRUE(outside.empty()) << outside.front();
  for (const char* name : {"Full name", "Email", "Password"})
    EXPECT_TRUE(drawsText(*page, name)) << name << " while empty";
  // Typed in, the name stays above the text.
  page->name().setText("Ada Lovelace");
  ::zelvo::test::settle(window);
  EXPECT_TRUE(drawsText(*page, "Full name"));
}

TEST_F(RegisterScreenTest, ChecksRunInOrderAndEachLeavesTheOtherErrorsAlone) {
  open();
  // Nothing is filled in, so several checks would fail; only the one for the boxes may show.
  page->create();
  drainLoop();
  EXPECT_EQ(page->consentError(), auth::kTickAll);
  EXPECT_TRUE(page->showMissing());
  EXPECT_FALSE(page->dateOfBirthError()) << "the first failing check only";
  ::zelvo::test::settle(window);
  screenshot("register_missing_ticks");
  const auto& ticks = page->consentBoxes().ticks();
  ASSERT_EQ(ticks.size(), 2u);  // the service's two documents
  EXPECT_TRUE(ticks[0]->missing());

  // Ticking every box clears the consent error at once; unticking later does not bring it back.
  tickAll();
  EXPECT_FALSE(page->consentError());
  EXPECT_FALSE(page->showMissing());
  EXPECT_TRUE(ticks[0]->ticked());
  page->setAgreed("terms", false);
  drainLoop();
  EXPECT_FALSE(page->consentError());
  // Ticked again so that the next press gets past the boxes and reaches the date.
  page->setAgreed("terms", true);

  page->create();
  EXPECT_EQ(page->dateOfBirthError(), auth::kNoDateOfBirth);
  // No press is needed for this error, in contrast to the missing date above, which appears only
  // on create().
  page->setDateOfBirth(CivilTime{2020, 1, 1});
  EXPECT_EQ(page->dateOfBirthError(), auth::kTooYoung) << "picking a date checks it at once";
  page->setDateOfBirth(kRegAdult);
  EXPECT_FALSE(page->dateOfBirthError());

  // Both values are bad, and the e-mail is checked first; the password's turn comes once the
  // address is acceptable.
  fill("no-at-sign", "short");
  page->create();
  EXPECT_EQ(page->emailError(), auth::kBadEmail);
  EXPECT_FALSE(page->passwordError());
  fill("new@x.test", "short");
  page->create();
  EXPECT_EQ(page->passwordError(), auth::kShortPassword);
  // The upper end of the length check: 201 characters are too many.
  fill("new@x.test", std::string(201, 'a'));
  page->create();
  EXPECT_EQ(page->passwordError(), auth::kLongPassword);
  // Counts over the whole test: none of the presses above got as far as the service.
  EXPECT_EQ(registrations(), 0u);
  EXPECT_EQ(wentHome, 0);
}

TEST_F(RegisterScreenTest, TicksMadeBeforeTheDocumentsArriveCountByKey) {
  // Held until the boxes are ticked and pressed.
  cloud.script("GET", "/v1/legal", Answer::json({{"documents", json::array()}}).withDelay(2s), 1);
  // Built without open(), which would wait for the documents this test is holding back.
  auto made = std::make_unique<RegisterScreen>();
  page = made.get();
  openPage(std::move(made));
  // The built-in three show until then; ticking them all is not enough yet.
  ASSERT_EQ(page->consentBoxes().ticks().size(), 3u);
  for (const char* key : {"terms", "refunds", "privacy"}) page->setAgreed(key, true);
  drainLoop();
  page->create();
  // All three boxes are ticked, yet the press is refused: until the service has answered, the page
  // cannot know which documents count.
  EXPECT_EQ(page->consentError(), auth::kTickAll);
  // The clock moves only once the answer is being held, so that the two seconds release it.
  ASSERT_TRUE(untilHeld());
  time.clock.advance(2s);
  runLoopUntil([&] { return page->documents().has_value(); });
  // The service listed nothing: the built-in three, already ticked.
  EXPECT_EQ(page->documents()->size(), 3u);
  // Nothing was ticked again after the answer came, so reaching the date check shows that the
  // early ticks were kept by key.
  page->create();
  EXPECT_EQ(page->dateOfBirthError(), auth::kNoDateOfBirth) << "past the boxes";
}

TEST_F(RegisterScreenTest, RefusalsLandOnTheirFields) {
  open();
  tickAll();
  page->setDateOfBirth(kRegAdult);
  // Each row names the one place its refusal belongs. An empty formError asks for some sentence
  // without fixing its words.
  struct Case {
    const char* name;
    std::optional<Answer> answer;
    std::string email;
    std::optional<std::string> emailError, dateError, formError, retry;
  };
  // The first row has no script because the double already knows the demo address and refuses it
  // itself. The other addresses are new, so their scripted answer is what decides.
  const Case cases[] = {
      {"a taken address offers sign-in", std::nullopt, std::string(fakecloud::kDemoEmail), auth::kEmailTaken, {}, {},
       {}},
      {"too young for the service", Answer::error(400, "too_young", "No."), "a@x.test", {}, auth::kTooYoung, {}, {}},
      {"a disposable address", Answer::error(400, "disposable_email", ""), "b@x.test", auth::kNotReal, {}, {}, {}},
      {"no connection", Answer::dropped(), "c@x.test", {}, {}, std::string(), "Try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer) cloud.script("POST", kRegisterPath, *c.answer, 1);
    fill(c.email, "Sekret-pass1");
    page->create();
    waitIdle();
    drainLoop();
    EXPECT_EQ(page->emailError(), c.emailError);
    // The date's error is compared only where a row expects one.
    if (c.dateError) {
      EXPECT_EQ(page->dateOfBirthError(), c.dateError);
    }
    if (c.formError && c.formError->empty()) {
      EXPECT_TRUE(page->formError());
    } else {
      EXPECT_EQ(page->formError(), c.formError);
    }
    EXPECT_EQ(page->retryLabel(), c.retry);
    // Setting a good date clears the error of the "too young" row; left in place, it would carry
    // over into the next one.
    page->setDateOfBirth(kRegAdult);
  }
  // The last row failed on the connection, so the offer to sign in must be gone from the e-mail
  // field. The taken address is then sent once more to bring it back.
  EXPECT_EQ(page->emailField().options().errorActionLabel, std::nullopt);
  fill(std::string(fakecloud::kDemoEmail), "Sekret-pass1");
  page->create();
  waitIdle();
  drainLoop();
  EXPECT_EQ(page->emailField().options().errorActionLabel, "Sign in");
  EXPECT_EQ(wentHome, 0);
}

TEST_F(RegisterScreenTest, MissingAgreementsAreUntickedAndTheDocumentsReadAgain) {
  open();
  tickAll();
  page->setDateOfBirth(kRegAdult);
  fill("new@x.test", "Sekret-pass1");
  // The refusal names "privacy" as missing, though the page had sent it ticked.
  cloud.script("POST", kRegisterPath,
               Answer::error(400, "agreement_required", "Accept.", false, {{"missing", {"privacy"}}}), 1);
  page->create();
  waitIdle();
  drainLoop();
  ASSERT_TRUE(page->documents());
  EXPECT_EQ(page->consentError(), auth::kTickBelow);
  EXPECT_TRUE(page->showMissing());
  // Only the named key loses its tick; "terms" keeps the one it had.
  EXPECT_EQ(page->agreed(), std::set<std::string>{"terms"});
  // The boxes are fetched again after the reload instead of through an earlier reference. Terms
  // stands first and privacy second.
  EXPECT_TRUE(page->consentBoxes().ticks()[1]->missing());
  EXPECT_FALSE(page->consentBoxes().ticks()[0]->missing()) << "a ticked box stays accent";

  // Without a list the service's own words go on the form line.
  tickAll();
  // The same code without a list of missing keys gives the page no box to mark.
  cloud.script("POST", kRegisterPath, Answer::error(400, "agreement_required", "The service's words."), 1);
  page->create();
  waitIdle();
  EXPECT_EQ(page->formError(), "The service's words.");
}

TEST_F(RegisterScreenTest, AnEmailSignUpConfirmsTheAddressKeepsTheNameAndGoesHome) {
  open();
  tickAll();
  page->setDateOfBirth(kRegAdult);
  page->name().setText("  Ada Lovelace ");
  fill(" ada@x.test ", "Sekret-pass1");
  drainLoop();
  EXPECT_EQ(page->strengthMeter().score(), 3);
  EXPECT_EQ(page->strengthMeter().label(), "Strong password");
  page->create();
  // Busy is set before create() returns, so the second press below is already ignored and one
  // registration is recorded.
  EXPECT_TRUE(page->busy());
  page->create();  // a second press sends nothing more
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(registrations(), 1u);
  const json sent = cloud.requestsTo("POST", kRegisterPath)[0].json();
  EXPECT_EQ(sent["email"], "ada@x.test");
  EXPECT_EQ(sent["date_of_birth"], "1990-03-01");
  // Sent in order of key, not in the order the boxes stand on the page.
  EXPECT_EQ(sent["agreements"], (json{"privacy", "terms"}));
  EXPECT_FALSE(sent.contains("name"));
  // The name went with its own call and the service kept it.
  const auto named = cloud.requestsTo("PATCH", "/v1/account");
  ASSERT_EQ(named.size(), 1u);
  // The inner pair makes this an object with one member, while the two plain strings above make an
  // array. The outer parentheses keep the commas from splitting the macro's arguments.
  EXPECT_EQ(named[0].json(), (json{{"name", "Ada Lovelace"}}));
  EXPECT_EQ(cloud.accounts().findByEmail("ada@x.test")->name, "Ada Lovelace");
  // The account exists and has its name by now, but the shell waits for the code sheet.
  EXPECT_EQ(wentHome, 0);
  sheet->code().setText("123456");
  runLoopUntil([&] { return wentHome == 1; });
  EXPECT_TRUE(state->account().emailVerified());
  EXPECT_EQ(state->account().accountName(), "Ada Lovelace");
}

TEST_F(RegisterScreenTest, WithoutANameRouteTheNameStaysOnThisComputer) {
  // Set up before the page opens. The name's own call is refused, and that must neither stop the
  // sign-up nor lose the name.
  cloud.script("PATCH", "/v1/account", Answer::error(404, "unknown", "Not found."));
  open();
  tickAll();
  page->setDateOfBirth(kRegAdult);
  page->name().setText("Bo");
  fill("bo2@x.test", "Sekret-pass1");
  page->create();
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(state->account().accountName(), "Bo");
  navigator.maybePop();  // closing the code sheet still opens the shell
  runLoopUntil([&] { return wentHome == 1; });
}

TEST_F(RegisterScreenTest, AGoogleSignUpNeedsTheBoxesNotADateAndSendsTheDateOnlyWhileRequired) {
  // The token is handed in through the options, so the sign-up needs no browser attempt.
  open({.webToken = "google:fresh@x.test"});
  // Pressed with no box ticked; the single Google request counted below shows that this press sent
  // nothing.
  page->googleSignUp();
  EXPECT_EQ(page->consentError(), auth::kTickAll);
  tickAll();
  page->setDateOfBirth(kRegAdult);
  page->googleSignUp();
  runLoopUntil([&] { return wentHome == 1; });
  const auto google = cloud.requestsTo("POST", "/v1/auth/google");
  ASSERT_EQ(google.size(), 1u);
  EXPECT_EQ(google[0].json()["agreements"], (json{"privacy", "terms"}));
  // The new account asked for its date of birth, so it went.
  const auto dates = cloud.requestsTo("PUT", "/v1/account/date-of-birth");
  ASSERT_EQ(dates.size(), 1u);
  EXPECT_EQ(dates[0].json()["date_of_birth"], "1990-03-01");
  EXPECT_FALSE(state->account().dateOfBirthRequired());
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/auth/verify-email").empty()) << "no code for a Google sign-up";
}

// Two runs in one test: an existing account that goes straight home with its date unused, then one
// whose second factor the register page does not ask for.
TEST_F(RegisterScreenTest, AGoogleSignUpOfAKnownAccountSendsNoDateAndASecondFactorOneIsToldToSignIn) {
  open({.webToken = "google:" + std::string(fakecloud::kDemoEmail)});
  tickAll();
  page->setDateOfBirth(kRegAdult);
  page->googleSignUp();
  runLoopUntil([&] { return wentHome == 1; });
  EXPECT_TRUE(cloud.requestsTo("PUT", "/v1/account/date-of-birth").empty());

  // Ends the first account's session before the next page opens, so the second run starts signed
  // out.
  runTask(state->signOutApp());
  open({.webToken = "google:" + std::string(fakecloud::kTwoFactorEmail)});
  tickAll();
  // No date is set on this page: a Google sign-up is checked for the boxes only.
  page->googleSignUp();
  waitIdle();
  EXPECT_EQ(page->formError(), auth::kTwoFactorAccount);
  EXPECT_EQ(page->retryLabel(), "Sign in");
  // Still the one arrival of the first run.
  EXPECT_EQ(wentHome, 1);
}

TEST_F(RegisterScreenTest, SignInPopsBackOrReplacesThePageWhenOpenedFromTheWelcome) {
  // Stands in for the login page that is usually below, so that there is something to pop back to.
  navigator.push(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("sign-in below")));
  open();
  ASSERT_EQ(navigator.depth(), 2u);
  page->toSignIn();
  runLoopUntil([&] { return navigator.depth() == 1; });

  open({.fromWelcome = true});
  ASSERT_EQ(navigator.depth(), 2u);
  page->toSignIn();
  // The depth stays at two while one login page is built: the register page was replaced, not
  // covered and not merely popped.
  runLoopUntil([&] { return loginsBuilt == 1 && navigator.depth() == 2 && navigator.current()->isShown(); });
}

TEST_F(RegisterScreenTest, TheDatePickerOpensOnTheYearsAndKeepsToItsBounds) {
  open();
  std::optional<std::optional<CivilTime>> picked;
  // The task writes into picked when the picker closes, so the variable has to live until the end
  // of the test.
  spawn("test", "pick", regPick(*page, &picked));
  auto* picker = waitForSheet<ui::DateOfBirthPicker>(navigator);
  ASSERT_NE(picker, nullptr);
  ::zelvo::test::settle(window);
  screenshot("register_date_dialog");
  auto& calendar = picker->calendar();
  EXPECT_EQ(calendar.view(), ui::BoundedCalendar::View::years);
  // Taken from the fixture's clock, so the bounds are compared with the same day the test assumes.
  const CivilTime today = localToday(time.clock);
  EXPECT_EQ(calendar.chosen(), DateOfBirth::pickerStart(std::nullopt, today));
  EXPECT_EQ(calendar.cells().front()->text(), "1900");
  EXPECT_EQ(calendar.cells().back()->text(), std::to_string(today.year));
  // The list opens where the start year stands, not at its top.
  const auto inView = [&](const std::string& year) {
    for (ui::CalendarCell* cell : calendar.cells()) {
      if (cell->text() != year) continue;
      // The viewport the year grid scrolls in.
      Gtk::Widget* viewport = cell->get_parent()->get_parent();
      int x = 0, y = 0;
      cell->translate_coordinates(*viewport, 0, 0, x, y);
      return y >= 0 && y + cell->get_allocated_height() <= viewport->get_allocated_height();
    }
    return false;
  };
  EXPECT_TRUE(inView(std::to_string(calendar.chosen().year)));
  EXPECT_FALSE(inView("1900"));

  // A year picked alone moves the date: OK takes it without a day being tapped.
  const CivilTime start = calendar.chosen();
  calendar.pickYear(1990);
  // The day is cut to the length of the month in the new year: a start on 29 February would become
  // 28 February 1990, min(29, 28).
  EXPECT_EQ(calendar.chosen(), (CivilTime{1990, start.month, std::min(start.day, daysInMonth(1990, start.month))}));
  EXPECT_EQ(parseTypedDay(picker->typed().text()), calendar.chosen());

  // Nothing after today: the months after this one are shut.
  calendar.pickYear(today.year);
  // Picking a year moves on to the months, which the attempt below needs.
  ASSERT_EQ(calendar.view(), ui::BoundedCalendar::View::months);
  // December has no later month to try. In other months the pick must be ignored, which shows in
  // the view not moving on to the days.
  if (today.month < 12) {
    calendar.pickMonth(today.month + 1);
    EXPECT_EQ(calendar.view(), ui::BoundedCalendar::View::months);
  }
  // Back to the years first, since the calendar is still showing months.
  calendar.showYears();
  calendar.pickYear(1900);
  calendar.pickMonth(1);
  ASSERT_EQ(calendar.view(), ui::BoundedCalendar::View::days);
  ::zelvo::test::settle(window);
  screenshot("register_date_days");
  calendar.pickDay(1);
  EXPECT_EQ(picker->typed().text(), "1 January 1900");

  // A typed date that is no day is refused on OK; a good one is taken.
  picker->typed().setText("31/4/1990");
  picker->confirm();
  EXPECT_TRUE(picker->error());
  picker->typed().setText("5 March 1990");
  drainLoop();
  // Typing moves the calendar too, without OK, once the loop has run.
  EXPECT_EQ(calendar.chosen(), (CivilTime{1990, 3, 5}));
  picker->confirm();
  // Waits on the outer optional, which is set only when the task has ended; the date inside is
  // compared afterwards.
  runLoopUntil([&] { return picked.has_value(); });
  EXPECT_EQ(*picked, (CivilTime{1990, 3, 5}));
}

}  // namespace
}  // namespace zelvo::test
