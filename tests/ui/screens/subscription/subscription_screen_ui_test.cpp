// A phone's subscription page over the service double: automatic renewal and cancelling it, the billing term, the
// upgrade row, the bar at its foot, a phone that leaves or lapses while the page is shown, and the page closed
// before the service answers.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/util/async/spawn.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/phone_sheets/billing_term_sheet.h"
#include "ui/screens/subscription/guest_subscription.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/screens/subscription/subscription_pages.h"
#include "ui/screens/subscription/subscription_screen.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using nlohmann::json;
using theme::AppColors;

// The demo account, whose phones and profile the tests edit in the double before or after signing
// in.
const std::string kOwner(fakecloud::kDemoAccountId);
// Used for both the PATCH scripts and the count of sent changes. The placeholder stands for the
// phone's id, so neither depends on which phone is open.
constexpr const char* kSubscriptionRoute = "/v1/devices/{phone}/subscription";
// Seconds in a day, as a long long to match the offsets that setPaidTime() takes.
constexpr long long kDay = 24 * 3600;

// Fixture that builds the real subscription page through the page table and records where it
// leads. Tests shape the phone in the double first, call open(), then act by clicking and compare
// the page, the PATCH bodies and the toast.
class SubscriptionScreenTest : public AppWindowFixture {
 protected:
  SubscriptionScreenTest() {
    ui::Pages::clear();
    ui::defineSubscriptionPages();
    ui::Pages::define(ui::ActionKey::showRenewPage,
                      [this](const ui::PageArgs& args) { renewed.push_back(args.phoneId); });
    ui::Pages::define(ui::ActionKey::showPhoneUpgrade,
                      [this](const ui::PageArgs& args) { upgraded.push_back(args.phoneId); });
    ui::Pages::define(ui::PageKey::walletActivity, [this](const ui::PageArgs& args) -> std::unique_ptr<Gtk::Widget> {
      // Id and note are joined with a space into one string, so a single comparison covers both.
      // An empty box is returned because a page entry has to give a widget to show.
      invoices.push_back(args.phoneId + " " + args.note.value_or(""));
      return std::make_unique<Gtk::Box>();
    });
  }
  // The recorders capture this, so they leave the table before the fixture goes. Toast and palette
  // are global and are reset for the next test.
  ~SubscriptionScreenTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
    ui::applyPalette(theme::AppPalette::dark());
  }

  // A reference to the double's own record: writing through it changes what the service answers
  // next. The app sees it only on its next read. The id must exist, since the result of find() is
  // dereferenced unchecked.
  json& cloudPhone(const std::string& id) { return *cloud.phones().find(kOwner, id); }
  // The double's time for `seconds` after the state's (virtual) now.
  std::string isoAfterNow(long long seconds) const {
    // The double counts from the machine's clock while the app runs on the test's clock, so the
    // difference between them is added. If the test's clock is 100 seconds ahead, a date 60
    // seconds after the app's now is 160 seconds after the machine's.
    const auto skew = std::chrono::duration_cast<std::chrono::seconds>(
        time.clock.now() - std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    return fakecloud::isoFromNow(skew.count() + seconds);
  }
  // The phone's paid time as the list carries it: its renewal, and its subscription with automatic renewal and
  // how long an expired phone's data is kept.
  void setPaidTime(const std::string& id, long long renewsIn, bool autoRenew,
                   std::optional<long long> keptFor = std::nullopt) {
    json& phone = cloudPhone(id);
    // A negative offset puts the renewal in the past, which is how a lapsed phone is made.
    phone["renews_on"] = isoAfterNow(renewsIn);
    phone["auto_renew"] = autoRenew;
    phone["term"] = "month";
    // The whole subscription object is replaced, and its renewal date is copied from the phone so
    // the two cannot disagree.
    phone["subscription"] = {
        {"id", "sub_" + id}, {"term", "month"}, {"auto_renew", autoRenew}, {"renews_on", phone["renews_on"]}};
    // Without a value no retention date is written: the new subscription has none, and the phone
    // keeps whatever it was seeded with.
    if (keptFor) {
      phone["retained_until"] = isoAfterNow(*keptFor);
      phone["subscription"]["retained_until"] = phone["retained_until"];
    }
  }

  // Signs in (with the catalogue read, unless not wanted) and opens the page of `id` through the table.
  ui::SubscriptionScreen& open(const std::string& id, bool verified = true, bool catalogue = true) {
    // Set ahead of signInDemo(), so that the account is already unverified when the app signs in.
    if (!verified) cloud.accounts().find(kOwner)->extra["email_verified"] = false;
    // Without the catalogue its first read fails; a later read brings it.
    if (!catalogue) cloud.script("GET", "/v1/plans", Answer::error(503, "unavailable", "Not now."), 1);
    signInDemo();
    if (catalogue) runTask(state->catalogue().ensureCatalogue());
    // Makes sure the page opens in the state the test asked for. The helper returns a reference,
    // and the fatal ASSERT macros work only in functions returning void, so the checks in it use
    // EXPECT.
    EXPECT_EQ(state->catalogue().catalogLoaded(), catalogue);
    openPage(std::make_unique<Gtk::Box>());  // the page the subscription is opened from
    auto page = ui::Pages::build(ui::PageKey::subscription, {.phoneId = id});
    // The typed pointer is taken before the page is handed to the navigator, which owns it from
    // then on. The reference returned is good only while the page is open.
    auto* screen = dynamic_cast<ui::SubscriptionScreen*>(page.get());
    EXPECT_NE(screen, nullptr);
    openPage(std::move(page));
    EXPECT_TRUE(runLoopUntil([&] { return navigator.current()->isShown(); }));
    ::zelvo::test::settle(window);
    return *screen;
  }
  void clickOn(Gtk::Widget& widget) {
    // GTK reports a width of 1 before layout, so a larger one means the widget has its real place
    // and the click in its middle will land.
    ASSERT_TRUE(runLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }, 5s));
    ::zelvo::test::settle(window);
    clickMiddleOf(window, widget);
    drainLoop();
  }
  // A part of the page, found again once the page has settled: the page rebuilds itself as the phone changes.
  void clickOn(ui::SubscriptionScreen& screen, Gtk::Widget* (*part)(ui::SubscriptionScreen&)) {
    ::zelvo::test::settle(window);
    // The part is looked up by a function after the loop has settled. A pointer taken earlier
    // could belong to a row that the page has since replaced. The parameter is a plain function
    // pointer, so the lambdas passed in cannot capture anything.
    Gtk::Widget* widget = part(screen);
    ASSERT_NE(widget, nullptr);
    clickOn(*widget);
  }
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  // The bodies of the subscription changes sent so far, refused ones included. Tests compare the
  // whole body, so an extra field would fail them.
  std::vector<json> patches() const {
    std::vector<json> bodies;
    for (const fakecloud::Request& request : cloud.requestsTo("PATCH", kSubscriptionRoute)) {
      bodies.push_back(request.json());
    }
    return bodies;
  }
  // Answers the confirmation and waits until its sheet has gone, exit and all: it takes clicks while it leaves.
  void answer(ui::ConfirmationSheet& asked, bool confirm) {
    // The closing action is passed to whenGone() so that the watch on the sheet is in place before
    // anything can destroy it.
    whenGone(asked, [&] {
      if (confirm) {
        clickOn(asked.confirmButton());
      } else {
        asked.cancel();
      }
    });
  }
  // Runs `close` and waits until `sheet` is destroyed.
  void whenGone(Gtk::Widget& sheet, const std::function<void()>& close) {
    bool gone = false;
    // GTK calls this back when the widget is destroyed, which is later than the moment it leaves
    // the top of the navigator. The callback takes a plain function, so the flag is passed as its
    // data pointer.
    sheet.add_destroy_notify_callback(&gone, [](void* flag) -> void* {
      *static_cast<bool*>(flag) = true;
      return nullptr;
    });
    close();
    ASSERT_TRUE(runLoopUntil([&] { return gone; }, 5s));
    drainLoop();
  }
  bool autoRenewShown(ui::SubscriptionScreen& screen) {
    // False for a page without the switch as well as for a switch that is off. Where it matters,
    // tests check the switch's presence by clicking it.
    return screen.autoRenewSwitch() && screen.autoRenewSwitch()->value();
  }

  // What the recorders collected, in order. Comparing the whole vector shows both the right phone
  // and that the page was asked for once.
  std::vector<std::string> renewed;
  std::vector<std::string> upgraded;
  std::vector<std::string> invoices;
};

TEST_F(SubscriptionScreenTest, ARunningPhoneCancelsItsRenewalAfterAsking) {
  // Nine days and some hours with renewal on: far enough off for the "Active" chip and the quieter
  // "Renew early" button.
  setPaidTime("ph_work", 9 * kDay + 5 * 3600, true);
  cloudPhone("ph_work")["purchased_days"] = 90;
  ui::SubscriptionScreen& screen = open("ph_work");
  ASSERT_TRUE(screen.text().has_value());
  EXPECT_EQ(screen.text()->autoRenewNote, "Turn off to cancel renewal");
  ASSERT_NE(screen.activeCard(), nullptr);
  EXPECT_EQ(screen.activeCard()->text().chip, "Active");
  ASSERT_NE(screen.barButton(), nullptr);
  EXPECT_NE(dynamic_cast<ui::SecondaryButton*>(screen.barButton()), nullptr) << "Renew early";
  EXPECT_FALSE(screen.bannerShown());
  screenshot("subscription_active");

  // Dismissed: nothing is sent and renewal stays on.
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.autoRenewSwitch(); });
  ui::ConfirmationSheet* asked = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->accent(), AppColors::surface3()) << "a neutral confirm button";
  // The switch takes no input while the question is open, so a second click cannot ask again.
  EXPECT_FALSE(screen.autoRenewSwitch()->isActive()) << "the switch rests while it is asked about";
  EXPECT_TRUE(drawsText(*asked, "Cancel renewal?"));
  // The expected text comes from the same function the app uses, fed with the phone from the
  // state. The check for the 7 days below it keeps the comparison from passing on two equally
  // wrong messages.
  const std::string message = checkout::cancelRenewalMessage(state->phones().device("ph_work"));
  EXPECT_NE(message.find("your data is kept for 7 days"), std::string::npos) << message;
  EXPECT_TRUE(drawsText(*asked, message));
  screenshot("subscription_cancel_asked");
  answer(*asked, false);
  // answer() returns only after the sheet is destroyed and the loop drained, so a change sent on
  // dismissal would already be listed.
  EXPECT_TRUE(patches().empty());
  EXPECT_TRUE(autoRenewShown(screen));

  // Refused: the service's words, and the switch back on.
  cloud.script("PATCH", kSubscriptionRoute, Answer::error(409, "conflict", "Renewal is being charged right now."), 1);
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.autoRenewSwitch(); });
  asked = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(asked, nullptr);
  answer(*asked, true);
  // Both are needed: the request shows the change was sent, and the toast that its refusal has
  // come back.
  ASSERT_TRUE(runLoopUntil([&] { return patches().size() == 1u && ui::Toast::current() != nullptr; }));
  drainLoop();
  EXPECT_EQ(patches()[0], (json{{"auto_renew", false}}));
  EXPECT_EQ(toastText(), "Renewal is being charged right now.");
  // The switch must show what the service still holds, not what the user asked for.
  EXPECT_TRUE(autoRenewShown(screen));

  // Confirmed and taken: off, "Ending", and the bar's primary "Renew".
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.autoRenewSwitch(); });
  asked = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(asked, nullptr);
  answer(*asked, true);
  // Waits for this exact beginning, since the toast of the refused try may still be up and would
  // satisfy a looser check. The date after it is left open.
  ASSERT_TRUE(runLoopUntil([&] { return toastText().rfind("Renewal cancelled, active until ", 0) == 0; }));
  drainLoop();
  // Two over three questions: the dismissed one sent nothing, the refused and the accepted one a
  // request each.
  EXPECT_EQ(patches().size(), 2u);
  EXPECT_FALSE(cloudPhone("ph_work")["auto_renew"].get<bool>());
  EXPECT_FALSE(autoRenewShown(screen));
  EXPECT_EQ(screen.text()->autoRenewNote, "Off. Turn on to keep it running");
  EXPECT_EQ(screen.activeCard()->text().chip, "Ending");
  // The cast is the check: the same slot in the bar held a SecondaryButton while the phone was
  // renewing.
  auto* renew = dynamic_cast<ui::PrimaryButton*>(screen.barButton());
  ASSERT_NE(renew, nullptr);
  EXPECT_TRUE(renew->isEnabled());
  screenshot("subscription_ending");
  ui::Toast::dismiss();

  // Back on without asking.
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.autoRenewSwitch(); });
  ASSERT_TRUE(runLoopUntil([&] { return toastText() == "Auto-renew is back on"; }));
  // Only turning renewal off is asked about. Turning it on goes straight to the service.
  EXPECT_EQ(topSheetOf<ui::ConfirmationSheet>(navigator), nullptr);
  EXPECT_EQ(patches().back(), (json{{"auto_renew", true}}));
  drainLoop();
  EXPECT_TRUE(autoRenewShown(screen));
  ui::Toast::dismiss();  // it stands over the bar
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.barButton(); });
  EXPECT_EQ(renewed, std::vector<std::string>{"ph_work"});
}

TEST_F(SubscriptionScreenTest, AnExpiredPhoneSwitchesAtOnceAndHasNoBar) {
  // Lapsed four days ago with three days of keeping left, so the page shows the expired card and
  // renewing is still possible.
  setPaidTime("ph_expired", -4 * kDay, false, 3 * kDay);
  ui::SubscriptionScreen& screen = open("ph_expired");
  ASSERT_TRUE(screen.text().has_value());
  EXPECT_TRUE(screen.text()->expired);
  EXPECT_EQ(screen.text()->autoRenewNote, std::nullopt);
  EXPECT_EQ(screen.barButton(), nullptr);
  EXPECT_EQ(screen.activeCard(), nullptr);
  ASSERT_NE(screen.expiredRenew(), nullptr);
  EXPECT_TRUE(screen.expiredRenew()->isEnabled());
  EXPECT_TRUE(screen.heading()->expiredLine());
  screenshot("subscription_expired");

  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.autoRenewSwitch(); });
  ASSERT_TRUE(runLoopUntil([&] { return patches().size() == 1u; }));
  drainLoop();
  EXPECT_EQ(topSheetOf<ui::ConfirmationSheet>(navigator), nullptr) << "no question on an expired phone";
  EXPECT_EQ(patches()[0], (json{{"auto_renew", true}}));
  EXPECT_TRUE(autoRenewShown(screen));
  // On an expired phone a successful switch is silent. The only toast in this test is the one for
  // the refusal that follows.
  EXPECT_EQ(ui::Toast::current(), nullptr);

  // A refusal puts the switch back and says why.
  cloud.script("PATCH", kSubscriptionRoute, Answer::error(500, "internal", "Try again later."), 1);
  // Renewal is on by now, so this click tries to turn it off. The refusal has to bring it back to
  // on.
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.autoRenewSwitch(); });
  ASSERT_TRUE(runLoopUntil([&] { return toastText() == "Try again later."; }));
  drainLoop();
  EXPECT_TRUE(autoRenewShown(screen));

  // A term change on its way holds the card's renew button.
  json later = cloudPhone("ph_expired");
  later["term"] = "year";
  cloud.script("PATCH", kSubscriptionRoute,
               Answer::json({{"subscription",
                              {{"term", "year"},
                               {"auto_renew", true},
                               {"renews_on", later["renews_on"]},
                               {"retained_until", later["retained_until"]}}}})
                   .withDelay(5s),
               1);
  // Started without waiting for it. runTask() would wait for the end, and the answer is held back
  // until the clock moves further down.
  spawn("test", "term", screen.setTerm(models::BillingTerm::year));
  // The third change: two came from the switch and this one from the term. Once it is recorded,
  // the term change is known to be under way.
  ASSERT_TRUE(runLoopUntil([&] { return patches().size() == 3u; }));
  drainLoop();
  ASSERT_NE(screen.expiredRenew(), nullptr);
  EXPECT_FALSE(screen.expiredRenew()->isEnabled());
  // Moves past the five second delay so the answer is delivered. The button may be pressed again
  // only once changingTerm() has turned false.
  time.clock.advance(6s);
  ASSERT_TRUE(runLoopUntil([&] { return !state->renewals().changingTerm("ph_expired"); }));
  drainLoop();
  EXPECT_TRUE(screen.expiredRenew()->isEnabled());
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.expiredRenew(); });
  EXPECT_EQ(renewed, std::vector<std::string>{"ph_expired"});
}

TEST_F(SubscriptionScreenTest, TheBillingTermChangesThroughItsSheet) {
  ui::SubscriptionScreen& screen = open("ph_work");
  ASSERT_NE(screen.termRow(), nullptr);
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.termRow(); });
  ui::BillingTermSheet* sheet = waitForSheet<ui::BillingTermSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // Choosing a term also closes the sheet. Waiting for it to be destroyed keeps it from covering
  // the row that is clicked again below.
  whenGone(*sheet, [&] { sheet->choose(models::BillingTerm::year); });
  ASSERT_TRUE(runLoopUntil([&] { return toastText() == "Renewing every year from now on"; }));
  drainLoop();
  ASSERT_EQ(patches().size(), 1u);
  // Only the term is sent, so a term change cannot alter automatic renewal by accident.
  EXPECT_EQ(patches()[0], (json{{"term", "year"}}));
  EXPECT_EQ(screen.text()->termValue, models::BillingTerm(models::BillingTerm::year).label());

  // Refused: the former term comes back with the service's words.
  cloud.script("PATCH", kSubscriptionRoute, Answer::error(422, "term_unavailable", "That term is not sold here."), 1);
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.termRow(); });
  sheet = waitForSheet<ui::BillingTermSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->choose(models::BillingTerm::month);
  ASSERT_TRUE(runLoopUntil([&] { return toastText() == "That term is not sold here."; }));
  // The refusal's toast may come before the change is marked as finished, so the row is read only
  // after both.
  ASSERT_TRUE(runLoopUntil([&] { return !state->renewals().changingTerm("ph_work"); }));
  drainLoop();
  // The row is back on the year accepted in the first half, not on the term the phone was opened
  // with.
  EXPECT_EQ(screen.text()->termValue, models::BillingTerm(models::BillingTerm::year).label());
}

TEST_F(SubscriptionScreenTest, TheUpgradeRowFollowsTheCatalogueAndTheTrial) {
  // A plan with a bigger one above it, set before the page opens. Otherwise there would be nothing
  // to offer even with the catalogue.
  cloudPhone("ph_work")["plan"] = "basic";
  ui::SubscriptionScreen& screen = open("ph_work", true, false);
  EXPECT_EQ(screen.upgradeRow(), nullptr) << "no row before the catalogue";
  // The failure scripted by open() served one read, so this one succeeds. The row has to appear on
  // the page already open.
  runTask(state->catalogue().retryCatalogue());
  ASSERT_TRUE(runLoopUntil([&] { return screen.upgradeRow() != nullptr; }));
  ASSERT_TRUE(screen.text()->upgrade.has_value());
  EXPECT_EQ(screen.text()->upgrade->value, "Pro from $19.99");
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.upgradeRow(); });
  EXPECT_EQ(upgraded, std::vector<std::string>{"ph_work"});

  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.invoicesRow(); });
  // The phone's id followed by its name, which the page passes on as the note.
  EXPECT_EQ(invoices, std::vector<std::string>{"ph_work Work phone"});

  // On the biggest plan there is nothing to move to.
  cloudPhone("ph_work")["plan"] = "max";
  runTask(state->phones().loadDevicesWhole());
  // text() is tested first because it is empty for a phone the state does not hold, and reading
  // the upgrade through it would then be invalid.
  ASSERT_TRUE(runLoopUntil([&] { return screen.text() && !screen.text()->upgrade; }));
  drainLoop();
  EXPECT_EQ(screen.upgradeRow(), nullptr);
}

TEST_F(SubscriptionScreenTest, AFreeTrialNamesWhyItCannotUpgrade) {
  cloudPhone("ph_social")["plan"] = "basic";
  ui::SubscriptionScreen& screen = open("ph_social");
  ASSERT_NE(screen.upgradeRow(), nullptr);
  // The row stays and gives its reason in place of a price. Comparing the whole struct covers the
  // false beside the text too.
  EXPECT_EQ(screen.text()->upgrade, (checkout::UpgradeRowText{"Not during the free trial", false}));
  // A row without a surface has nothing to press, so the reason is shown as plain information.
  EXPECT_EQ(screen.upgradeRow()->surface(), nullptr) << "no action";
}

TEST_F(SubscriptionScreenTest, AnUnverifiedAddressHoldsRenewing) {
  // Renewal is off with little time left, so the bar holds the primary button. It is there but
  // disabled, which ties the block to the unverified address.
  setPaidTime("ph_work", 2 * kDay + 7 * 3600, false);
  ui::applyPalette(theme::AppPalette::light());
  ui::SubscriptionScreen& screen = open("ph_work", false);
  EXPECT_TRUE(screen.bannerShown());
  EXPECT_EQ(screen.text()->bannerVerb, "extend");
  auto* renew = dynamic_cast<ui::PrimaryButton*>(screen.barButton());
  ASSERT_NE(renew, nullptr);
  EXPECT_FALSE(renew->isEnabled());
  screenshot("subscription_unverified_light");
}

TEST_F(SubscriptionScreenTest, TheNeutralConfirmButtonReadsInTheLightPalette) {
  // Renewal has to be on: turning it off is the step that brings up the confirmation pictured
  // here.
  setPaidTime("ph_work", 20 * kDay, true);
  ui::applyPalette(theme::AppPalette::light());
  ui::SubscriptionScreen& screen = open("ph_work");
  clickOn(screen, [](ui::SubscriptionScreen& s) -> Gtk::Widget* { return s.autoRenewSwitch(); });
  ui::ConfirmationSheet* asked = waitForSheet<ui::ConfirmationSheet>(navigator);
  ASSERT_NE(asked, nullptr);
  ::zelvo::test::settle(window);
  screenshot("subscription_cancel_asked_light");
  answer(*asked, false);
  EXPECT_TRUE(patches().empty());
}

TEST_F(SubscriptionScreenTest, APhoneThatLeavesLeavesAnEmptyPageAndASharedOneShowsTheGuestView) {
  ui::SubscriptionScreen& screen = open("ph_work");
  ASSERT_NE(screen.heading(), nullptr);
  // Removed only in the double. The page notices when the list is read again, and it stays open
  // but empty instead of closing itself.
  cloud.phones().remove(kOwner, "ph_work");
  runTask(state->phones().loadDevicesWhole());
  ASSERT_TRUE(runLoopUntil([&] { return !screen.text().has_value(); }));
  drainLoop();
  EXPECT_EQ(screen.heading(), nullptr);
  EXPECT_EQ(screen.termGroup(), nullptr);
  EXPECT_EQ(screen.barButton(), nullptr);
  // A phone that is gone must not be taken for a shared one, which would bring up the guest view.
  EXPECT_EQ(screen.guest(), nullptr);

  // Copied from a seeded phone and given its own id. The shared_from entry is what makes the page
  // show the guest view.
  json lent = cloudPhone("ph_test");
  lent["id"] = "ph_lent";
  lent["shared_from"] = {{"share_id", "sh_1"}, {"owner_email", "owner@zelvo.test"}};
  cloud.phones().add(kOwner, lent);
  runTask(state->phones().loadDevicesWhole());
  auto page = ui::Pages::build(ui::PageKey::subscription, {.phoneId = "ph_lent"});
  // The cast is to a reference, so a page of another type throws and fails the test here instead
  // of giving a null pointer.
  auto& shared = dynamic_cast<ui::SubscriptionScreen&>(*page);
  openPage(std::move(page));
  ASSERT_NE(shared.guest(), nullptr);
  // The texts of an own phone stay empty for a shared one: the page shows one view or the other.
  EXPECT_FALSE(shared.text().has_value());
  EXPECT_EQ(shared.guest()->heading()->line(), "Shared with you");
}

TEST_F(SubscriptionScreenTest, NoToastOnceThePageHasClosed) {
  ui::SubscriptionScreen& screen = open("ph_work");
  cloud.script("PATCH", kSubscriptionRoute, Answer::json({{"subscription", {{"term", "year"}}}}).withDelay(5s), 1);
  spawn("test", "term", screen.setTerm(models::BillingTerm::year));
  // The request must have left before the page closes, or there would be no answer still due.
  ASSERT_TRUE(runLoopUntil([&] { return patches().size() == 1u; }));
  // Waits for the page to be destroyed, not just popped, so the answer released below finds no
  // screen to report to.
  whenGone(screen, [&] { navigator.maybePop(); });
  time.clock.advance(6s);
  // The term change is tracked in the app's state and not in the page, so it still finishes after
  // the page has gone.
  ASSERT_TRUE(runLoopUntil([&] { return !state->renewals().changingTerm("ph_work"); }));
  drainLoop();
  // Closing the page does not send the change again.
  EXPECT_EQ(patches().size(), 1u);
  EXPECT_EQ(ui::Toast::current(), nullptr);
}

}  // namespace
}  // namespace zelvo::test
