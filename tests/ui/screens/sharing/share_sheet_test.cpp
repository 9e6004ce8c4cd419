// The share sheet in a real window over the local double: the recipient check, the lengths as sent, the service's
// refusals, a custom end, and the invite-sent view with its link.
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>

#include "../auth/auth_ui_support.h"
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/dto/instant_text.h"
#include "core/devices/share_form.h"
#include "core/devices/share_lengths.h"
#include "core/state/app_state.h"
#include "core/util/account_number.h"
#include "core/util/async/spawn.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/sharing/share_device_sheet.h"
#include "ui/screens/sharing/share_lengths.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/bounded_calendar.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using devices::ShareDuration;
using fakecloud::Answer;
using nlohmann::json;

constexpr const char* kSharesPath = "/v1/devices/{phone}/shares";
constexpr const char* kLink = "https://zelvo.test/i/inv_42";

// The result is stored before the flag is set, so a test that has seen the flag can read the
// result.
Task<void> sheetClosed(Task<std::optional<models::DeviceShare>> task, std::optional<models::DeviceShare>* out,
                       bool* closed) {
  *out = co_await std::move(task);
  *closed = true;
}

// Fixture for one phone's share sheet. open() starts the sheet in a spawned coroutine, the test
// types, clicks or calls submit(), and sent() gives the bodies that reached the double. A
// successful send leaves the sheet open on its invite-sent view; done() there closes it and hands
// the share to the result member.
class ShareSheetTest : public AppWindowFixture {
 protected:
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  ShareSheetTest() {
    signInDemo();
    auto made = std::make_unique<Gtk::Box>();
    host = made.get();
    openPage(std::move(made));
  }
  ~ShareSheetTest() override { ui::Toast::dismiss(); }

  // Flag and result are both cleared, so a test that opens several sheets cannot pass on the share
  // an earlier one returned.
  ui::ShareDeviceSheet* open(std::vector<std::string> ids, std::optional<std::string> note = std::nullopt) {
    closed = false;
    result.reset();
    spawn("test", "share sheet",
          sheetClosed(ui::showShareDevicesSheet(*host, std::move(ids), std::move(note)), &result, &closed));
    return waitForSheet<ui::ShareDeviceSheet>(navigator);
  }
  // Types the recipient and sends, then waits for the send to end.
  void send(ui::ShareDeviceSheet& sheet, const std::string& recipient) {
    sheet.recipientText().setText(recipient);
    sheet.submit();
    // Here busy() can be read without looking at the closed flag: a single phone's successful send
    // keeps the sheet open on the invite-sent view.
    runLoopUntil([&] { return !sheet.busy(); });
    drainLoop();
  }
  // Bodies come in the order of the requests and build up over the test, so back() is the latest
  // send.
  std::vector<json> sent() {
    std::vector<json> bodies;
    for (const auto& request : cloud.requestsTo("POST", kSharesPath)) bodies.push_back(request.json());
    return bodies;
  }
  void clickOn(Gtk::Widget& widget) {
    // A widget that has not been laid out yet has a width of 1, and a click on its middle would
    // miss. A failed assertion here leaves just this helper; the test itself goes on.
    ASSERT_TRUE(runLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }, 5s));
    ::zelvo::test::settle(window);
    clickMiddleOf(window, widget);
    drainLoop();
  }
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  Instant now() const { return state->clock().now(); }
  // Scripts a single created share; the send after it gets the double's own answer again.
  void shareAnswer(json share) {
    cloud.script("POST", kSharesPath, Answer::json({{"share", std::move(share)}}, 201), 1);
  }

  Gtk::Box* host = nullptr;
  std::optional<models::DeviceShare> result;
  bool closed = false;
};

TEST_F(ShareSheetTest, TheRecipientIsCheckedBeforeAnythingIsSent) {
  // An own number that passes its check digit.
  cloud.accounts().find(fakecloud::kDemoAccountId)->number = 123456789015;
  runTask(state->account().loadAccount());
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), "Share Work phone");
  EXPECT_EQ(sheet->sendLabel(), "Send invite");
  EXPECT_EQ(sheet->selection(), ShareDuration::oneWeek());
  EXPECT_EQ(sheet->selectedChip(), 5u);
  EXPECT_EQ(sheet->customChipLabel(), "Custom…");

  const std::string ownNumber = AccountNumber::format(*state->account().accountNumber());
  struct Row {
    std::string typed;
    std::string error;
  };
  // The first row is the own number with its last digit changed from 5 to 6, so it fails the check
  // digit and is not taken for the own number. The third row shows that letter case does not hide
  // the own address, the fourth that a domain without a dot is refused.
  const Row rows[] = {
      {"1234 5678 9016", std::string(devices::kShareBadNumber)},
      {"#" + ownNumber, "That's your own account number."},
      {"DEMO@zelvo.test", "That's your own address."},
      {"sam@zelvo", "Enter an email address or an account number."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    sheet->recipientText().setText(row.typed);
    sheet->submit();
    // No loop has run since submit(), so the check gives its verdict within the call and no send
    // has begun.
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(sheet->error(), row.error);
    ASSERT_NE(sheet->recipientField().errorLine(), nullptr);
    EXPECT_EQ(sheet->recipientField().errorLine()->text(), row.error);
  }
  ::zelvo::test::settle(window);
  screenshot("share_sheet_error");
  EXPECT_TRUE(sent().empty());

  // Typing clears the error.
  sheet->recipientText().setText("sam@zelvo.test");
  drainLoop();
  EXPECT_FALSE(sheet->error());
  EXPECT_EQ(sheet->recipientField().errorLine(), nullptr);
  navigator.maybePop();
  runLoopUntil([&] { return closed; });
  // Closing the sheet without a send gives an empty result.
  EXPECT_FALSE(result);

  // Unlisted, and several with a note.
  sheet = open({"ph_elsewhere"});
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), "Share this phone");
  navigator.maybePop();
  runLoopUntil([&] { return closed; });
  sheet = open({"ph_work", "ph_lab"}, "Left out: 1 busy.");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), "Share 2 phones");
}

TEST_F(ShareSheetTest, TheLengthIsSentAsChosenWhenTheRequestIsMade) {
  // One fixed moment is shared by the last row's expected body and the selection made for it in
  // the loop.
  const Instant fixed = now() + 50h;
  struct Row {
    const char* name;
    std::optional<std::size_t> chip;  // none: the fixed end
    // Written as {} this is a null value, which the loop takes to mean the untouched default of 7
    // days.
    json body;
  };
  // The expected ends are worked out before the first sheet opens, so the comparison relies on the
  // clock standing still while the rows run. No end date is sent as an explicit null, not by
  // leaving the member out.
  const Row rows[] = {
      {"1 week", std::nullopt, {}},
      {"12 hours", 2, {{"email", "sam@zelvo.test"}, {"expires_at", api::formatInstant(now() + 12h)}}},
      {"1 month", 6, {{"email", "sam@zelvo.test"}, {"expires_in_days", 30}}},
      {"No end date", 8, {{"email", "sam@zelvo.test"}, {"expires_in_days", nullptr}}},
      {"until", std::nullopt, {{"email", "sam@zelvo.test"}, {"expires_at", api::formatInstant(fixed)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* sheet = open({"ph_work"});
    ASSERT_NE(sheet, nullptr);
    if (row.chip) {
      clickOn(*sheet->chips().at(*row.chip));
      EXPECT_EQ(sheet->selectedChip(), *row.chip);
    } else if (std::string(row.name) == "until") {
      sheet->select(ShareDuration::until(fixed, now()));
      drainLoop();
      // Chips are counted from 0 and the custom one comes last, at 9. It takes the chosen end as
      // its label.
      EXPECT_EQ(sheet->selectedChip(), 9u);
      EXPECT_EQ(sheet->customChipLabel(), ShareDuration::until(fixed, now()).label);
    }
    // Enter in the field sends.
    sheet->recipientText().setText(" Sam@Zelvo.test ");
    sheet->recipientField().entry()->activate();
    EXPECT_TRUE(sheet->busy());
    EXPECT_EQ(sheet->sendLabel(), "Sending…");
    sheet->submit();  // ignored while busy
    runLoopUntil([&] { return sheet->inviteSent() != nullptr; });
    const json body = sent().back();
    if (row.body.is_null()) {
      EXPECT_EQ(body, (json{{"email", "sam@zelvo.test"}, {"expires_in_days", 7}}));
    } else {
      EXPECT_EQ(body, row.body);
    }
    sheet->inviteSent()->done();
    runLoopUntil([&] { return closed; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->email, "sam@zelvo.test");
  }
  // One request for each of the 5 rows, which also proves that the second submit() of each round
  // sent nothing.
  EXPECT_EQ(sent().size(), std::size(rows));
}

TEST_F(ShareSheetTest, RefusalsStayUnderTheFieldAndTheSamePressRepeatsTheRequest) {
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  cloud.script("POST", kSharesPath, Answer::error(409, "already_shared", "Already shared."), 1);
  // Mixed separators are accepted; the number goes out bare and comes back in the message in
  // groups of four.
  send(*sheet, "#4028-1593 7477");
  EXPECT_EQ(sheet->error(), "Already shared with 4028 1593 7477.");
  EXPECT_EQ(sheet->inviteSent(), nullptr);
  cloud.script("POST", kSharesPath, Answer::error(410, "device_expired", "Expired."), 1);
  sheet->submit();
  runLoopUntil([&] { return !sheet->busy(); });
  EXPECT_EQ(sheet->error(), "Renew this phone before sharing it.");
  cloud.script("POST", kSharesPath, Answer::error(500, "internal", "Something broke on our side."), 1);
  sheet->submit();
  runLoopUntil([&] { return !sheet->busy(); });
  // The 409 and the 410 get the sheet's own wording, whereas this 500 shows the service's message
  // as it came.
  EXPECT_EQ(sheet->error(), "Something broke on our side.");
  const auto bodies = sent();
  // Three presses, three bodies: the client did not repeat the 500 by itself. The first and last
  // are compared to show that a refusal leaves recipient and length as they were.
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0], bodies[2]);
  EXPECT_EQ(bodies[0]["account_number"], fakecloud::kSecondAccountNumber);

  // Going through: Sam sees the invitation.
  sheet->submit();
  runLoopUntil([&] { return sheet->inviteSent() != nullptr; });
  EXPECT_EQ(sheet->inviteSent()->title(), "Invite sent to 4028 1593 7477");
}

TEST_F(ShareSheetTest, ADismissedEmailCheckLeavesTheFormIdleWithoutAnError) {
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  // The account is marked unverified along with the scripted 403, so the double's data agree with
  // the refusal and the code sheet has something to confirm.
  cloud.accounts().find(fakecloud::kDemoAccountId)->extra["email_verified"] = false;
  cloud.script("POST", kSharesPath, Answer::error(403, "email_not_verified", "Confirm your e-mail first."), 1);
  sheet->recipientText().setText("sam@zelvo.test");
  sheet->submit();
  ASSERT_NE(waitForSheet<ui::TwoFactorCodeSheet>(navigator), nullptr);
  navigator.maybePop();
  runLoopUntil([&] { return !sheet->busy(); });
  EXPECT_FALSE(sheet->error());
  EXPECT_EQ(sheet->inviteSent(), nullptr);
  EXPECT_EQ(sheet->sendLabel(), "Send invite");
  // The request would be repeated after a confirmed code; dismissed, it stays at the one that was
  // refused.
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(ShareSheetTest, TheInviteSentViewHandsTheLinkOnOrSaysWhereItIs) {
  // An unlisted phone is still shared, and named "this phone".
  auto* sheet = open({"ph_elsewhere"});
  ASSERT_NE(sheet, nullptr);
  const Instant end = now() + 3h;
  // The scripted share carries a link, which the double's own answer does not; the second half of
  // the test depends on that difference.
  shareAnswer({{"id", "sh_9"},
               {"email", "sam@zelvo.test"},
               {"status", "pending"},
               {"expires_at", api::formatInstant(end)},
               {"invite_url", kLink}});
  send(*sheet, "sam@zelvo.test");
  ui::InviteSentSheet* view = sheet->inviteSent();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->title(), "Invite sent to sam@zelvo.test");
  // The expected line comes from the same helper and the same clock, so the test checks which end
  // is shown and not the wording.
  EXPECT_EQ(view->line(), devices::inviteSentLine(end, now()));
  EXPECT_TRUE(view->showsLink());
  ::zelvo::test::settle(window);
  screenshot("share_sheet_invite_sent");

  auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  // Another text is put on the clipboard first, so the wait below can end only once the link has
  // been copied.
  clipboard->set_text("before");
  view->copyLink();
  runLoopUntil([&] { return clipboard->wait_for_text() == kLink; });
  EXPECT_EQ(toastText(), "Link copied");
  ui::Toast::dismiss();
  // Nothing serves the desktop's share channel here: the link is copied instead.
  clipboard->set_text("before");
  view->shareLink();
  runLoopUntil([&] { return clipboard->wait_for_text() == kLink; });
  EXPECT_EQ(toastText(), "Link copied");
  view->done();
  runLoopUntil([&] { return closed; });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->id, "sh_9");
  EXPECT_EQ(result->inviteUrl, kLink);

  // Without a link: no box, and the link is in the e-mail.
  sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  // Unscripted, so the share comes back without a link, and sharing it can do no more than say
  // where the link is.
  send(*sheet, "sam@zelvo.test");
  view = sheet->inviteSent();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->showsLink());
  view->shareLink();
  drainLoop();
  EXPECT_EQ(toastText(), "The link is in the invite email");
  view->done();
  runLoopUntil([&] { return closed; });
  EXPECT_TRUE(result);
}

TEST_F(ShareSheetTest, ACustomEndIsPickedOnItsDaysAndLastsAtLeastAnHour) {
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  clickOn(*sheet->chips().back());
  auto* days = waitForSheet<ui::ShareEndDaySheet>(navigator);
  ASSERT_NE(days, nullptr);
  // Asked with the same clock and time zone as the sheet, so the day, hour and minute it proposes
  // can be compared directly.
  const devices::ShareEndQuestion question = devices::shareEndQuestion(now(), TimeZone::local());
  EXPECT_EQ(days->calendar().view(), ui::BoundedCalendar::View::days);
  EXPECT_EQ(days->calendar().chosen(), question.firstDay);
  ::zelvo::test::settle(window);
  screenshot("share_end_day");
  // Today, at a time less than an hour ahead.
  days->calendar().showDay(question.days.first);
  days->calendar().pickDay(question.days.first.day);
  days->confirm();
  auto* time = waitForSheet<ui::ShareEndTimeSheet>(navigator);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->time().hour, question.hour);
  EXPECT_EQ(time->time().minute, question.minute);
  // Thirty minutes ahead is less than the shortest share, so the end has to be raised to one hour
  // from now.
  const CivilTime soon = TimeZone::local().civil(now() + 30min);
  // Near midnight the half hour falls on the next day: from 23:40 it gives 00:10, which cannot be
  // picked as a later time today.
  if (soon.day != question.days.first.day) GTEST_SKIP() << "the virtual clock stands too close to midnight";
  while (time->time().hour != soon.hour) time->stepHour(-1);
  while (time->time().minute != soon.minute) time->stepMinute(1);
  time->confirm();
  runLoopUntil([&] { return sheet->selection().fixedEnd.has_value(); });
  drainLoop();
  // Picked was now + 30 min, kept is now + 1 h. The toast below tells the user of the change.
  EXPECT_EQ(sheet->selection().fixedEnd, now() + 1h);
  EXPECT_EQ(toastText(), "A share lasts at least an hour");
  EXPECT_EQ(sheet->selectedChip(), 9u);
  EXPECT_EQ(sheet->customChipLabel(), ShareDuration::until(now() + 1h, now()).label);
  ::zelvo::test::settle(window);
  screenshot("share_sheet_custom_end");

  // The lengths sheet without hours offers six lengths and the custom row.
  RunningTask asked(ui::pickShareDuration(*host, false, "Counted from when they accept."));
  auto* lengths = waitForSheet<ui::ShareDurationSheet>(navigator);
  ASSERT_NE(lengths, nullptr);
  EXPECT_EQ(lengths->lengths(), ShareDuration::dayOptions());
  // Six lengths plus the custom row make 7.
  EXPECT_EQ(lengths->rows().size(), 7u);
  // Rows count from 0, so this is the fourth length, the same index as in the comparison below.
  lengths->choose(3);
  runLoopUntil([&] { return asked.done(); });
  EXPECT_EQ(asked.result(), ShareDuration::dayOptions()[3]);
}

}  // namespace
}  // namespace zelvo::test
