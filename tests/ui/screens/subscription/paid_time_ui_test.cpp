// A phone's paid time over the service double: the time left counting down on the clock, the active card, the term
// group's "Unused time" row and the refund sheet with the refund it leads to, and the view of a phone shared with
// the user.
#include <gtkmm.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/subscription/guest_subscription.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/screens/subscription/refund_sheet.h"
#include "ui/screens/subscription/subscription_pages.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using nlohmann::json;
using theme::AppColors;

// Key of the demo account in the double's account and phone tables. The fixture edits records
// under it directly, and openHost() signs in as the demo user.
const std::string kAccount(fakecloud::kDemoAccountId);
// The {phone} part is a placeholder in the double's route pattern, so a script or a request count
// on this path is not tied to one phone. Tests that use several phones therefore compare running
// totals.
constexpr const char* kRefundPath = "/v1/devices/{phone}/subscription/refund";
constexpr const char* kSubscriptionPath = "/v1/devices/{phone}/subscription";

// Fixture that puts single widgets, or a guest page, in a real window over the scripted service.
// Navigation out of the screens under test ends in recording handlers, so a test reads renewPages
// and tickets instead of opening the real pages.
class PaidTimeUiTest : public AppWindowFixture {
 protected:
  // The page table is shared by the whole process, so it is emptied before this fixture fills it.
  // The two recording handlers capture this and write into the fixture's vectors.
  PaidTimeUiTest() {
    ui::Pages::clear();
    ui::Pages::define(ui::ActionKey::showRenewPage, [this](const ui::PageArgs& args) { renewPages.push_back(args.phoneId); });
    ui::defineSubscriptionPages();
    ui::Pages::define(ui::ActionKey::showNewTicketSheet, [this](const ui::PageArgs& args) { tickets.push_back(args); });
  }
  // The handlers hold a pointer to this fixture, so they are removed before it goes. The toast and
  // the palette are global too, and tests here that switch to the light palette rely on this line
  // to put dark back.
  ~PaidTimeUiTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
    ui::applyPalette(theme::AppPalette::dark());
  }

  // Phones another account shares with the demo user: running and expired, both renewable by the user.
  void addGuestPhones() {
    // A copy of the seeded record, so ph_test itself stays the user's own phone. A new id and a
    // shared_from entry are what turn the copy into a lent one.
    json guest = *cloud.phones().find(kAccount, "ph_test");
    guest["id"] = "ph_guest";
    guest["name"] = "Lent phone";
    guest["shared_from"] = {{"share_id", "sh_1"}, {"owner_email", "owner@zelvo.test"}};
    guest["auto_renew"] = false;
    cloud.phones().add(kAccount, guest);
    json expired = *cloud.phones().find(kAccount, "ph_expired");
    expired["id"] = "ph_guest_expired";
    expired["name"] = "Lent and lapsed";
    expired["shared_from"] = {{"share_id", "sh_2"}, {"owner_email", "owner@zelvo.test"}};
    // Kept for five more days, so the lapsed phone can still be renewed. Together with can_renew
    // this gives the expired card its button.
    expired["retained_until"] = fakecloud::isoFromNow(5 * 24 * 3600);
    expired["can_renew"] = true;
    cloud.phones().add(kAccount, expired);
  }

  // Call addGuestPhones() before this: the tests load no phone list between signing in and opening
  // the guest page. For the same reason the unverified flag is set on the account ahead of
  // signInDemo().
  void openHost(bool verified = true) {
    if (!verified) cloud.accounts().find(kAccount)->extra["email_verified"] = false;
    signInDemo();
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    // The raw pointer is taken before the page is moved to the navigator. Moving the unique_ptr
    // does not move the box, so host keeps pointing at the widget on show.
    host = page.get();
    host->set_border_width(40);
    openPage(std::move(page));
  }
  // Shows a widget at the foot of the host box and returns it laid out. The fixture keeps
  // ownership in owned, so the reference stays good until the test ends, however many widgets
  // follow.
  template <class T>
  T& place(std::unique_ptr<T> widget) {
    T& placed = *widget;
    host->pack_start(placed, false, false);
    placed.show();
    owned.push_back(std::move(widget));
    ::zelvo::test::settle(window);
    return placed;
  }
  const models::CloudPhone& phone(const std::string& id) { return state->phones().device(id); }
  // The app's clock, which the tests move with time.clock.advance(). Times built from it keep
  // exact distances, whatever the machine's clock says.
  Instant now() const { return state->clock().now(); }
  // Reads the toast through its accessible name. An empty string means no toast, which lets tests
  // wait for one with !toastText().empty(), provided an earlier toast was dismissed first.
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  // The toast's action, or null without one.
  ui::AppTextButton* toastAction() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? findWidget<ui::AppTextButton>(*toast) : nullptr;
  }
  void clickOn(Gtk::Widget& widget) {
    // A GTK widget has a width of 1 until it is given its real size, so a larger width shows that
    // layout has reached it. Without this wait the click could be aimed at a place the widget does
    // not occupy yet. A failed assertion here leaves only this helper, and the calling test goes
    // on.
    ASSERT_TRUE(runLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }, 5s));
    ::zelvo::test::settle(window);
    clickMiddleOf(window, widget);
    drainLoop();
  }

  // The term group of a running own phone, with its "Unused time" row once offered.
  ui::TermGroup& termGroupOf(const std::string& id) {
    // TermGroup takes plain pointers to its rows, so the fixture owns them. The vector may grow
    // and move its unique_ptrs, but the rows themselves stay where they are on the heap.
    rows.push_back(std::make_unique<ui::SettingsRow>(ui::SettingsRow::Options{.title = "Billing term", .value = "1 month"}));
    return place(std::make_unique<ui::TermGroup>(phone(id), true, std::vector<Gtk::Widget*>{rows.back().get()}));
  }
  // Opens the refund sheet from the group's row and waits for its quote.
  ui::RefundSheet* openSheetFrom(ui::TermGroup& group) {
    // Sheets and confirmations of an earlier try have left, their scrim with them.
    if (!runLoopUntil([&] { return dynamic_cast<ui::PopupRoute*>(navigator.current()) == nullptr; })) return nullptr;
    // The row appears only once the group has read a quote that gives money back, so this also
    // waits for that GET. Null is returned on a timeout, and callers must check it.
    if (!runLoopUntil([&] { return group.unusedRow() != nullptr; })) return nullptr;
    clickOn(*group.unusedRow());
    ui::RefundSheet* sheet = waitForSheet<ui::RefundSheet>(navigator);
    // Loading ends both with a quote and with a failed read, so the sheet returned may carry an
    // error instead of text.
    if (!sheet || !runLoopUntil([&] { return !sheet->loading(); })) return nullptr;
    ::zelvo::test::settle(window);
    return sheet;
  }
  // Waits for the confirmation to be on top and fully shown. The refund sheet is a popup route as
  // well, so testing the route's type is not enough: the content is searched for a
  // ConfirmationSheet.
  ui::ConfirmationSheet* confirmation() {
    ui::ConfirmationSheet* found = nullptr;
    runLoopUntil([&] {
      auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
      found = route ? findWidget<ui::ConfirmationSheet>(route->content()) : nullptr;
      return found != nullptr && navigator.current()->isShown();
    });
    return found;
  }
  // Refunds the unused time through the sheet: the button, then "Refund" in the confirmation.
  void refundThroughSheet(ui::TermGroup& group) {
    // Each call opens a fresh sheet and so reads a fresh quote. The helper returns after the click
    // on "Refund", not after the answer, so callers wait for the request or the toast themselves.
    ui::RefundSheet* sheet = openSheetFrom(group);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->refundButton(), nullptr);
    clickOn(*sheet->refundButton());
    ui::ConfirmationSheet* confirm = confirmation();
    ASSERT_NE(confirm, nullptr);
    clickOn(confirm->confirmButton());
  }
  // The refund requests recorded since the test began, including refused ones. The repeated-key
  // test indexes into this list and relies on it being in the order sent.
  std::vector<fakecloud::Request> refunds() const { return cloud.requestsTo("POST", kRefundPath); }

  Gtk::Box* host = nullptr;
  // Declared before owned on purpose of destruction order: members go in reverse, so the term
  // groups in owned are destroyed while the rows they point to still exist.
  std::vector<std::unique_ptr<ui::SettingsRow>> rows;
  std::vector<std::unique_ptr<Gtk::Widget>> owned;
  std::vector<std::string> renewPages;
  std::vector<ui::PageArgs> tickets;
};

TEST_F(PaidTimeUiTest, TheActiveCardCountsDownOnTheClockWhileShown) {
  openHost();
  // A copy, so the dates and flags set below shape only the cards built from it and leave the
  // phone in the app's state as it was.
  models::CloudPhone shown = phone("ph_work");
  // 51 hours 30 minutes ahead, which reads as 2 days 3 hours because the odd half hour is dropped.
  // That half hour also leaves room to cross an hour boundary with a small step of the clock.
  shown.renews = now() + 48h + 3h + 30min;
  // The meter's colour is checked against this count of days: 2 falls in the range drawn as an
  // error, and the 5 set further down falls in the warning range.
  shown.daysLeft = 2;
  shown.autoRenew = false;
  shown.bonusHours = 48;
  auto& card = place(std::make_unique<ui::ActiveCard>(shown, now()));
  EXPECT_EQ(card.timeLeft().text(), "2 days 3 hours remaining");
  EXPECT_EQ(card.text().chip, "Ending");
  EXPECT_EQ(card.meter().color(), AppColors::error()) << "3 days or fewer";
  EXPECT_EQ(card.renewsLine().get_name(), "subscription-renews-line");
  // Only the first five characters are compared, since the date after them changes with the day
  // the test runs.
  EXPECT_EQ(card.renewsLine().get_text().substr(0, 5), "Ends ");
  screenshot("paid_time_active_card");

  // 51 h 30 min less 31 min is 50 h 59 min, just under the 51 hour mark, so the text must drop
  // from 3 hours to 2.
  time.clock.advance(31min);
  drainLoop();
  EXPECT_EQ(card.timeLeft().text(), "2 days 2 hours remaining") << "redrawn each minute";
  // Another 2 h 59 min leaves exactly 48 hours. The hours part is left out when it is zero.
  time.clock.advance(2h + 59min);
  drainLoop();
  EXPECT_EQ(card.timeLeft().text(), "2 days remaining");

  // A hidden card must stop following the clock. The text below stays at 2 days although 43 hours
  // are left, and showing the card brings it up to date without another advance: 43 hours is 1 day
  // 19 hours.
  card.hide();
  drainLoop();
  time.clock.advance(5h);
  drainLoop();
  EXPECT_EQ(card.timeLeft().text(), "2 days remaining") << "no ticks while not shown";
  card.show();
  drainLoop();
  EXPECT_EQ(card.timeLeft().text(), "1 day 19 hours remaining") << "shown again: the time now";

  // A renewing phone in the light palette: "Active", the renewal line and a warning meter.
  ui::applyPalette(theme::AppPalette::light());
  shown.autoRenew = true;
  shown.daysLeft = 5;
  shown.renews = now() + 5 * 24h + 2h;
  auto& renewing = place(std::make_unique<ui::ActiveCard>(shown, now()));
  EXPECT_EQ(renewing.text().chip, "Active");
  EXPECT_EQ(renewing.meter().color(), AppColors::warning()) << "4 to 7 days";
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // date open.
  EXPECT_EQ(renewing.renewsLine().get_text().rfind("Renews automatically on ", 0), 0u);
  screenshot("paid_time_active_card_light");
}

TEST_F(PaidTimeUiTest, TheUnusedTimeRowComesWithAQuoteThatCanGiveMoneyBack) {
  openHost();
  ui::TermGroup& group = termGroupOf("ph_work");
  ASSERT_TRUE(runLoopUntil([&] { return group.unusedRow() != nullptr; }));
  // The baseline for the counts below: offering the row took one read of the quote.
  EXPECT_EQ(cloud.requestsTo("GET", kRefundPath).size(), 1u);

  // An expired phone's group is not asked to offer refunds, and asks nothing.
  rows.push_back(std::make_unique<ui::SettingsRow>(ui::SettingsRow::Options{.title = "Auto-renew"}));
  auto& quiet =
      place(std::make_unique<ui::TermGroup>(phone("ph_test"), false, std::vector<Gtk::Widget*>{rows.back().get()}));
  drainLoop();
  EXPECT_EQ(quiet.unusedRow(), nullptr);
  EXPECT_EQ(cloud.requestsTo("GET", kRefundPath).size(), 1u);

  // A failed read and a quote whose unused terms give nothing back both leave the row out, without a word.
  cloud.script("GET", kRefundPath, Answer::error(500, "internal", "Broken."), 1);
  auto& failed = termGroupOf("ph_test");
  // There is no row to wait for in this case, so the test waits for the second request to arrive,
  // then drains the loop so the error reaches the group before the row is checked.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", kRefundPath).size() == 2u; }));
  drainLoop();
  EXPECT_EQ(failed.unusedRow(), nullptr);
  EXPECT_EQ(ui::Toast::current(), nullptr);
  cloud.script("GET", kRefundPath,
               Answer::json({{"unused", {{{"term", "month"}, {"purchased_days", 30}, {"refund_cents", 0}}}}}), 1);
  auto& zero = termGroupOf("ph_games_1");
  // quoteRead() tells a quote that came and offered nothing from one still on its way. Checking
  // only for a missing row would pass before the answer arrived.
  ASSERT_TRUE(runLoopUntil([&] { return zero.quoteRead(); }));
  EXPECT_EQ(zero.unusedRow(), nullptr);
}

TEST_F(PaidTimeUiTest, RefundingTheUnusedTimeAsksFirstAndToastsTheAmount) {
  openHost();
  ui::TermGroup& group = termGroupOf("ph_work");
  ui::RefundSheet* sheet = openSheetFrom(group);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->text());
  // Copied out of the sheet, so the value does not depend on the sheet staying open.
  const checkout::RefundSheetText text = *sheet->text();
  ASSERT_TRUE(text.refundButton);
  ASSERT_NE(sheet->supportButton(), nullptr);
  screenshot("paid_time_refund_sheet");

  // A no in the confirmation keeps the sheet and sends nothing.
  clickOn(*sheet->refundButton());
  ui::ConfirmationSheet* confirm = confirmation();
  ASSERT_NE(confirm, nullptr);
  screenshot("paid_time_refund_confirmation");
  confirm->cancel();
  // The confirmation closes on its own, and the refund sheet underneath must be the top one again.
  // Checking for requests after that gives a wrongly sent refund time to show.
  ASSERT_TRUE(runLoopUntil([&] { return topSheetOf<ui::RefundSheet>(navigator) != nullptr; }));
  EXPECT_TRUE(refunds().empty());
  // The sheet is closed so that the next openSheetFrom() can pass its first wait, which needs the
  // popups gone.
  navigator.maybePop();
  drainLoop();

  // The service turns auto-renew off with the refund: the toast offers to turn it back on.
  refundThroughSheet(group);
  ASSERT_TRUE(runLoopUntil([&] { return !refunds().empty(); }));
  ASSERT_EQ(refunds().size(), 1u);
  // The request names only what to refund and carries no amount, so the sum in the toast has to
  // come from the answer.
  EXPECT_EQ(refunds()[0].json(), (json{{"scope", "unused"}}));
  ASSERT_TRUE(runLoopUntil([&] { return !toastText().empty(); }));
  EXPECT_EQ(toastText().rfind('$', 0), 0u) << toastText();
  EXPECT_TRUE(toastText().ends_with(" back on your balance")) << toastText();
  EXPECT_EQ(toastAction(), nullptr) << "auto-renew was on and stayed on: no action";
}

TEST_F(PaidTimeUiTest, ARefundThatTurnsAutoRenewOffOffersToTurnItOn) {
  openHost();
  // The starting point the test depends on: the toast's offer is about a change from on to off.
  ASSERT_TRUE(phone("ph_work").autoRenew);
  ui::TermGroup& group = termGroupOf("ph_work");
  // The service turns auto-renew off with the refund.
  cloud.script("POST", kRefundPath, [this](const fakecloud::Request&) {
    (*cloud.phones().find(kAccount, "ph_work"))["auto_renew"] = false;
    // The record is changed before the answer is returned, so the double already has auto-renew
    // off when the app hears that the refund went through.
    return Answer::json({{"refunded_cents", 2997}});
  }, 1);
  refundThroughSheet(group);
  ASSERT_TRUE(runLoopUntil([&] { return toastText().find("Auto-renew is off") != std::string::npos; }))
      << "toast: " << toastText() << ", refunds sent: " << refunds().size();
  ::zelvo::test::settle(window);
  screenshot("paid_time_refund_toast");
  ui::AppTextButton* turnOn = toastAction();
  ASSERT_NE(turnOn, nullptr);
  EXPECT_EQ(turnOn->options().semanticLabel, "Turn on");
  // Without this check the last wait could succeed at once on a phone that had never been seen as
  // switched off.
  ASSERT_FALSE(phone("ph_work").autoRenew);
  clickOn(*turnOn);
  ASSERT_TRUE(runLoopUntil([&] { return phone("ph_work").autoRenew; })) << "turned back on";
}

TEST_F(PaidTimeUiTest, RefusedRefundsAreToastedAndALostAnswerIsRepeatedWithItsKey) {
  openHost();
  ui::TermGroup& group = termGroupOf("ph_work");
  // Each code with the exact toast it must give. The first two have wording of their own, and the
  // last shows the service's message.
  const struct {
    const char* code;
    const char* toast;
  } refusals[] = {
      {"refund_in_progress", "Another refund of this went through first. Open it again to see what is left"},
      {"device_busy", "Wait until Work phone is online or off, then try again"},
      {"nothing_to_refund", "Nothing is left to refund."},
  };
  for (const auto& refusal : refusals) {
    // The same message is sent with each code, so a toast that differs from it proves the app
    // chose its words by the code.
    cloud.script("POST", kRefundPath, Answer::error(409, refusal.code, "Nothing is left to refund."), 1);
    // An old toast would satisfy the wait for a non-empty text below, so it is cleared before each
    // try.
    ui::Toast::dismiss();
    refundThroughSheet(group);
    ASSERT_TRUE(runLoopUntil([&] { return !toastText().empty(); })) << refusal.code;
    EXPECT_EQ(toastText(), refusal.toast);
  }
  std::set<std::string> keys;
  // A set drops duplicates, so its size equals the number of requests only when each one had a key
  // of its own. A missing header counts as an empty string, and two of those would also make the
  // sizes differ.
  for (const auto& sent : refunds()) keys.insert(sent.header("idempotency-key").value_or(""));
  EXPECT_EQ(keys.size(), refunds().size()) << "each refused refund had a definite answer";

  // No answer at all: the next try repeats the same key.
  const std::size_t before = refunds().size();
  // Eight scripted failures allow for several sends within one try. Whatever is left over is
  // removed by clearScripts() before the second try, which would otherwise fail too.
  cloud.script("POST", kRefundPath, Answer::error(503, "unavailable", "Later.", false), 8);
  ui::Toast::dismiss();
  refundThroughSheet(group);
  ASSERT_TRUE(runLoopUntil([&] { return !toastText().empty(); }));
  cloud.clearScripts();
  ui::Toast::dismiss();
  refundThroughSheet(group);
  ASSERT_TRUE(runLoopUntil([&] { return toastText().find("back on your balance") != std::string::npos; }));
  const std::vector<fakecloud::Request> sent = refunds();
  // At least two requests are needed for the comparison to mean anything: one that got no usable
  // answer and one that repeats it.
  ASSERT_GT(sent.size(), before + 1);
  const std::string lost = sent[before].header("idempotency-key").value_or("");
  EXPECT_FALSE(lost.empty());
  // Covers both tries. The key has to outlive the first sheet, since refundThroughSheet() opens a
  // new one, and this is how the service can recognise a repeat of the same refund.
  for (std::size_t i = before; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].header("idempotency-key").value_or(""), lost) << i;
  }
}

TEST_F(PaidTimeUiTest, AskingSupportOpensAConversationAboutEndingThePhoneAndRefundsNothing) {
  openHost();
  ui::TermGroup& group = termGroupOf("ph_work");
  ui::RefundSheet* sheet = openSheetFrom(group);
  ASSERT_NE(sheet, nullptr);
  clickOn(*sheet->supportButton());
  ASSERT_TRUE(runLoopUntil([&] { return !tickets.empty(); }));
  ASSERT_EQ(tickets.size(), 1u);
  // Copied from the state so the expected subject and text follow the phone's name as the app
  // knows it.
  const std::string name = phone("ph_work").name;
  EXPECT_EQ(tickets[0].category, "billing");
  EXPECT_EQ(tickets[0].phoneId, "ph_work");
  EXPECT_EQ(tickets[0].subject, "Refund everything on " + name);
  EXPECT_EQ(tickets[0].firstLine,
            "I would like to end " + name + " and have the whole subscription refunded to my balance.\n\n");
  EXPECT_NE(tickets[0].from, nullptr);
  // Lets work that is still queued run first, so a refund sent along with the ticket would be
  // seen.
  drainLoop();
  EXPECT_TRUE(refunds().empty());
}

TEST_F(PaidTimeUiTest, TheSheetShowsAFailedQuoteOrWhyNothingCanComeBack) {
  openHost();
  ui::TermGroup& group = termGroupOf("ph_work");
  // The group's own read must finish before the error is scripted. That answer serves one request,
  // and the group would otherwise take it, leave the row out and give the test nothing to click.
  ASSERT_TRUE(runLoopUntil([&] { return group.unusedRow() != nullptr; }));
  cloud.script("GET", kRefundPath, Answer::error(500, "internal", "The quote could not be made."), 1);
  ui::RefundSheet* sheet = openSheetFrom(group);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->error(), "The quote could not be made.");
  EXPECT_EQ(sheet->refundButton(), nullptr);
  EXPECT_EQ(sheet->supportButton(), nullptr);
  navigator.maybePop();
  drainLoop();

  // The row from the group's first quote is still there, so the sheet can be opened although its
  // own, newer quote says nothing can come back.
  cloud.script("GET", kRefundPath, Answer::json({{"refundable", false}, {"unused", json::array()}}), 1);
  ui::applyPalette(theme::AppPalette::light());
  sheet = openSheetFrom(group);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->text());
  EXPECT_EQ(sheet->text()->warning, "Nothing paid is left to give back.");
  EXPECT_EQ(sheet->refundButton(), nullptr);
  EXPECT_EQ(sheet->supportButton(), nullptr);
  screenshot("paid_time_refund_not_refundable_light");
}

TEST_F(PaidTimeUiTest, TheGuestViewOfARunningPhoneLoadsItsPricesThenRenews) {
  addGuestPhones();
  openHost();
  auto page = std::make_unique<ui::GuestSubscription>("ph_guest");
  ui::GuestSubscription& guest = *page;
  openPage(std::move(page));
  ASSERT_NE(guest.heading(), nullptr);
  EXPECT_EQ(guest.heading()->line(), "Shared with you");
  // Heading and card are checked before the wait for prices: they are there as soon as the page is
  // open.
  ASSERT_NE(guest.activeCard(), nullptr);
  EXPECT_EQ(guest.activeCard()->text().chip, "Ending");
  ASSERT_TRUE(runLoopUntil([&] { return !guest.loading(); }));
  ::zelvo::test::settle(window);
  ASSERT_NE(guest.renewButton(), nullptr);
  EXPECT_TRUE(guest.renewButton()->isEnabled());
  EXPECT_FALSE(guest.bannerShown());
  // Exactly one note, so an error or the owner's note beside it would fail the test.
  EXPECT_EQ(guest.notes(), std::vector<std::string>{checkout::kGuestGiftNote});
  EXPECT_EQ(cloud.requestsTo("GET", kSubscriptionPath).size(), 1u) << "loaded once";
  screenshot("paid_time_guest_running");
  clickOn(*guest.renewButton());
  EXPECT_EQ(renewPages, std::vector<std::string>{"ph_guest"});
}

TEST_F(PaidTimeUiTest, TheGuestViewWhileLoadingUnverifiedOrRefused) {
  addGuestPhones();
  openHost(false);
  // Prices take a while and then fail: "Checking prices…" meanwhile, the refusal after.
  cloud.script("GET", kSubscriptionPath, Answer::error(500, "internal", "Prices are not available.").withDelay(5s), 1);
  auto page = std::make_unique<ui::GuestSubscription>("ph_guest");
  ui::GuestSubscription& guest = *page;
  openPage(std::move(page));
  ASSERT_NE(guest.renewButton(), nullptr);
  EXPECT_TRUE(guest.loading());
  EXPECT_FALSE(guest.renewButton()->isEnabled());
  EXPECT_TRUE(guest.bannerShown());
  // Six seconds takes the clock past the five second delay and releases the refusal.
  time.clock.advance(6s);
  ASSERT_TRUE(runLoopUntil([&] { return !guest.loading(); }));
  EXPECT_EQ(guest.error(), "Prices are not available.");
  // The order counts: the refusal comes first and the gift note stays below it.
  EXPECT_EQ(guest.notes(), (std::vector<std::string>{"Prices are not available.", checkout::kGuestGiftNote}));
  ASSERT_NE(guest.renewButton(), nullptr);
  EXPECT_FALSE(guest.renewButton()->isEnabled()) << "unverified and without prices";
}

TEST_F(PaidTimeUiTest, TheGuestViewOfAnExpiredPhoneRenewsFromItsCard) {
  addGuestPhones();
  openHost();
  auto page = std::make_unique<ui::GuestSubscription>("ph_guest_expired");
  ui::GuestSubscription& guest = *page;
  openPage(std::move(page));
  ASSERT_TRUE(runLoopUntil([&] { return !guest.loading(); }));
  ::zelvo::test::settle(window);
  EXPECT_EQ(guest.renewButton(), nullptr) << "no bottom bar once expired";
  ASSERT_NE(guest.expiredCard(), nullptr);
  ASSERT_NE(guest.expiredCard()->button(), nullptr);
  EXPECT_TRUE(guest.heading()->expiredLine());
  screenshot("paid_time_guest_expired");
  // Without a bottom bar, the expired card's button is the way to renew, and it must hand over the
  // same phone id.
  clickOn(*guest.expiredCard()->button());
  EXPECT_EQ(renewPages, std::vector<std::string>{"ph_guest_expired"});

  // The owner takes renewing back: nothing to press, and the note says whose it is.
  (*cloud.phones().find(kAccount, "ph_guest_expired"))["can_renew"] = false;
  // The change above is made only in the double. The app learns of it by reading the phone list
  // again, and the open page has to follow without being reopened.
  runTask(state->phones().loadDevicesWhole());
  ASSERT_TRUE(runLoopUntil([&] { return guest.flags().ownerNote; }));
  // The card itself stays and loses only its button, which is why it is still dereferenced here.
  EXPECT_EQ(guest.expiredCard()->button(), nullptr);
  EXPECT_EQ(guest.notes(), std::vector<std::string>{checkout::kGuestOwnerNote});
}

}  // namespace
}  // namespace zelvo::test
