// The share sheet with several phones over the local double on virtual time: the bulk call and its kept key, the
// hand-over to one by one, throttling, and the lines of what was not shared.
#include <gtest/gtest.h>

#include "../auth/auth_ui_support.h"
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/devices/share_lengths.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/sharing/share_device_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using devices::ShareDuration;
using fakecloud::Answer;
using fakecloud::Request;
using nlohmann::json;

constexpr const char* kBulkPath = "/v1/devices/bulk/shares";
constexpr const char* kEachPath = "/v1/devices/{phone}/shares";
const std::string kSam = "sam@zelvo.test";

// The sheet's result is awaited and thrown away; the tests read the flag instead. The flag is a
// fixture member passed by pointer, so it outlasts the locals of the test body that opened the
// sheet.
Task<void> manyClosed(Task<std::optional<models::DeviceShare>> task, bool* closed) {
  co_await std::move(task);
  *closed = true;
}

// Details go into the body only when given. That is what tells the two kinds of 429 in these tests
// apart: without details the sheet waits and tries again, with a limit and a used count it stops
// at once.
Answer refusal(int status, const std::string& code, const std::string& message, json details = nullptr) {
  json error = {{"code", code}, {"message", message}};
  if (!details.is_null()) error["details"] = std::move(details);
  return Answer::json({{"error", std::move(error)}}, status);
}

// Fixture for sends to several phones. A test opens the sheet, presses send and runs the loop
// until the sheet is idle or gone, then compares what the cloud double recorded with what the
// sheet and the toast say. Waits inside a send pass only when the test advances the virtual clock.
class ShareManyTest : public AppWindowFixture {
 protected:
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  ShareManyTest() {
    signInDemo();
    // The cloud double is put on the fixture's virtual clock, so one advance() moves its time
    // together with the sheet's waits.
    cloud.setClock(time.clock);
    auto made = std::make_unique<Gtk::Box>();
    // The raw pointer is taken before the move because openPage takes the box over; host is valid
    // for as long as that page lives.
    host = made.get();
    openPage(std::move(made));
  }
  // The toast is reached through static functions, so one left showing could be read by the next
  // test's toastText().
  ~ShareManyTest() override { ui::Toast::dismiss(); }

  // The sheet is awaited by a spawned coroutine rather than by the test, which can therefore go on
  // driving it. The flag is reset first, so that a second open() in one test does not take the
  // first sheet's end for its own.
  ui::ShareDeviceSheet* open(std::vector<std::string> ids) {
    closed = false;
    spawn("test", "share sheet", manyClosed(ui::showShareDevicesSheet(*host, std::move(ids)), &closed));
    return waitForSheet<ui::ShareDeviceSheet>(navigator);
  }
  // Returns without running the loop, so a test can look at the sheet in the middle of a send;
  // waitIdle() does the waiting.
  void press(ui::ShareDeviceSheet& sheet, const std::string& recipient = kSam) {
    sheet.recipientText().setText(recipient);
    sheet.submit();
  }
  void waitIdle(ui::ShareDeviceSheet& sheet) {
    // The flag is tested first for a reason: a send that reaches every phone closes the sheet, and
    // the reference must not be used once the sheet is gone.
    runLoopUntil([&] { return closed || !sheet.busy(); });
    drainLoop();
  }
  std::vector<Request> bulk() { return cloud.requestsTo("POST", kBulkPath); }
  // One phone's share requests (the bulk path matches the same template).
  std::vector<Request> each() {
    std::vector<Request> found;
    for (Request& request : cloud.requestsTo("POST", kEachPath))
      if (request.path != "/v1/devices/bulk/shares") found.push_back(std::move(request));
    return found;
  }
  // Scripts one phone's share requests; the bulk call, which the same template matches, is missing.
  void eachAnswers(std::function<Answer(const Request&)> answer) {
    // No count is given, so this script goes on answering for the rest of the test. Its 404 for
    // the bulk path is what makes the sheet turn to one request per phone.
    cloud.script("POST", kEachPath, [answer = std::move(answer)](const Request& request) {
      if (request.params.at("phone") == "bulk") return refusal(404, "not_found", "No bulk.");
      return answer(request);
    });
  }
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  // Answers the bulk call with `lines` (objects of the answer's "results").
  void bulkAnswers(json lines, int times = 1) {
    // After the given number of answers the double goes back to its own routing, so a later press
    // is handled as usual.
    cloud.script("POST", kBulkPath, Answer::json({{"results", std::move(lines)}}), times);
  }

  Gtk::Box* host = nullptr;
  bool closed = false;
};

TEST_F(ShareManyTest, AllSharedInOneCallClosesTheSheetWithAToast) {
  auto* sheet = open({"ph_work", "ph_test"});
  ASSERT_NE(sheet, nullptr);
  press(*sheet);
  // Read before the loop has run, so no answer can have come in yet: 0 of the 2 phones.
  EXPECT_EQ(sheet->sendLabel(), "Sending 0 of 2…");
  waitIdle(*sheet);
  EXPECT_TRUE(closed);
  EXPECT_EQ(toastText(), "Invited sam@zelvo.test to 2 phones");
  ASSERT_EQ(bulk().size(), 1u);
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(bulk()[0].json()["device_ids"], (json{"ph_work", "ph_test"}));
  // The innermost braces make the member, the next pair the object and the outer pair an array
  // holding that one recipient.
  EXPECT_EQ(bulk()[0].json()["recipients"], (json{{{"email", kSam}}}));
  EXPECT_EQ(bulk()[0].json()["expires_in_days"], 7);
  EXPECT_TRUE(each().empty());
}

// Four sends from one sheet. The 502 and the 503 leave open whether the shares were made, so the
// call is kept with its key; the 409 is definite and ends the call it answers. A kept call is
// found again by its phones and length, even after another length was sent in between.
TEST_F(ShareManyTest, ALostAnswerIsRepeatedUnderItsKeyAndEndUntilThePhonesOrTheLengthChange) {
  auto* sheet = open({"ph_work", "ph_test"});
  ASSERT_NE(sheet, nullptr);
  sheet->select(ShareDuration::presets()[2]);  // 12 hours: an end from now
  drainLoop();
  cloud.script("POST", kBulkPath, refusal(502, "bad_gateway", "The service did not answer."), 1);
  press(*sheet);
  waitIdle(*sheet);
  EXPECT_EQ(sheet->error(), "The service did not answer.");
  EXPECT_EQ(sheet->ids(), (std::vector<std::string>{"ph_work", "ph_test"}));
  EXPECT_EQ(sheet->pendingCalls().size(), 1u);

  // The same press a minute later: the same key and the same end.
  time.clock.advance(60s);
  // A minute has passed, so an end worked out anew would be 60 seconds later than the first. Equal
  // ends below prove that the kept one was sent.
  cloud.script("POST", kBulkPath, refusal(503, "unavailable", "Try again."), 1);
  sheet->submit();
  waitIdle(*sheet);
  auto calls = bulk();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].header("idempotency-key"), calls[0].header("idempotency-key"));
  EXPECT_EQ(calls[1].json()["expires_at"], calls[0].json()["expires_at"]);

  // Another length: a new call.
  sheet->select(ShareDuration::presets()[3]);
  drainLoop();
  cloud.script("POST", kBulkPath, refusal(409, "device_expired", "Expired."), 1);
  sheet->submit();
  waitIdle(*sheet);
  calls = bulk();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NE(calls[2].header("idempotency-key"), calls[0].header("idempotency-key"));
  EXPECT_EQ(sheet->error(), "Renew it before sharing it.");
  // The call still pending is the 12-hour one from the first press; the 409 belonged to the other
  // length.
  EXPECT_EQ(sheet->pendingCalls().size(), 1u) << "a definite answer drops only its own call";

  // Back to 12 hours with the same phones: the lost call's key again.
  sheet->select(ShareDuration::presets()[2]);
  drainLoop();
  // Two phones are asked for but the answer has a line for one. The phone without a line counts as
  // not sent and stays on the sheet.
  bulkAnswers({{{"device_id", "ph_work"}, {"email", kSam}, {"ok", true}}});
  sheet->submit();
  waitIdle(*sheet);
  calls = bulk();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].header("idempotency-key"), calls[0].header("idempotency-key")) << "same phones, same length";
  // Even an answer that covers part of the phones settles the call, so nothing is kept for a
  // repeat.
  EXPECT_TRUE(sheet->pendingCalls().empty());
  EXPECT_EQ(sheet->ids(), (std::vector<std::string>{"ph_test"}));
  EXPECT_EQ(sheet->title(), "Share Test bench");
  EXPECT_EQ(sheet->error(), "Sent for 1. Not sent:\nTest bench: No answer for this phone. Try again.");
}

TEST_F(ShareManyTest, LinesAreMatchedByNumberOrAddressAndWhatFailedStaysToSendAgain) {
  auto* sheet = open({"ph_work", "ph_test", "ph_gone", "ph_tablet"});
  ASSERT_NE(sheet, nullptr);
  // Of the four phones only ph_work has a good line with the typed number. The line for ph_test
  // names another number, so it counts as no answer; ph_gone has no line at all; ph_tablet is
  // refused. That makes 1 sent and 3 kept.
  bulkAnswers({{{"device_id", "ph_work"}, {"account_number", 402815937477}, {"ok", true}},
               {{"device_id", "ph_test"}, {"account_number", 111111111116}, {"ok", true}},
               {{"device_id", "ph_tablet"},
                {"account_number", 402815937477},
                {"ok", false},
                {"code", "share_limit_reached"},
                {"message", "Full."}}});
  // Typed with a hash and dashes, while the lines carry the bare number 402815937477; they must
  // still match.
  press(*sheet, "#4028-1593-7477");
  waitIdle(*sheet);
  EXPECT_FALSE(closed);
  EXPECT_EQ(sheet->ids(), (std::vector<std::string>{"ph_test", "ph_gone", "ph_tablet"}));
  EXPECT_EQ(sheet->error(),
            "Sent for 1. Not sent:\n"
            "Test bench: No answer for this phone. Try again.\n"
            "A phone: No answer for this phone. Try again.\n"
            "Old tablet: Shared with as many people as it can be.");
  EXPECT_EQ(sheet->title(), "Share 3 phones");
  EXPECT_FALSE(sheet->busy());
  ::zelvo::test::settle(window);
  screenshot("share_many_lines");

  // Every phone refused: no "Sent for" line. An address matches in any letter case.
  json lines = json::array();
  // These are the three phones left from the first send, in the order the sheet keeps them.
  for (const char* id : {"ph_test", "ph_gone", "ph_tablet"}) {
    lines.push_back({{"device_id", id},
                     {"email", "SAM@zelvo.TEST"},
                     {"ok", false},
                     {"code", "already_shared"},
                     {"message", "Already."}});
  }
  bulkAnswers(lines);
  press(*sheet, kSam);
  waitIdle(*sheet);
  EXPECT_EQ(sheet->error(),
            "Test bench: Already shared with sam@zelvo.test.\n"
            "A phone: Already shared with sam@zelvo.test.\n"
            "Old tablet: Already shared with sam@zelvo.test.");
}

TEST_F(ShareManyTest, AMissingBulkCallHandsOverSilentlyOrEndsTheSendWhenLate) {
  auto* sheet = open({"ph_work", "ph_test"});
  ASSERT_NE(sheet, nullptr);
  // A 405 is taken like a 404: the bulk call does not exist here. As nothing has been sent yet,
  // the sheet can start over phone by phone.
  cloud.script("POST", kBulkPath, refusal(405, "method_not_allowed", "No."), 1);
  press(*sheet);
  waitIdle(*sheet);
  EXPECT_TRUE(closed) << "shared one by one without a word";
  EXPECT_EQ(toastText(), "Invited sam@zelvo.test to 2 phones");
  EXPECT_EQ(each().size(), 2u);
  // What was learned is kept in the app's state and not in the sheet, so a newly opened sheet
  // finds it too.
  EXPECT_FALSE(state->sharing().usesBulkShare());
  // A later send goes one by one at once.
  sheet = open({"ph_social", "ph_tablet"});
  ASSERT_NE(sheet, nullptr);
  press(*sheet);
  waitIdle(*sheet);
  // The counts run over the whole test: still the 1 bulk call of the first send, and 2 + 2 single
  // requests.
  EXPECT_EQ(bulk().size(), 1u);
  EXPECT_EQ(each().size(), 4u);
}

// The 55 phones go out as calls of 50 and 5. The first is answered, the second finds no bulk call.
// With part of the phones already shared, the send stops there instead of turning to single
// requests, and the last five stay on the sheet.
TEST_F(ShareManyTest, ABulkCallMissingAfterAnEarlierOneStopsWithItsLine) {
  fakecloud::seedMorePhones(cloud.phones(), 55);
  std::vector<std::string> ids;
  for (int i = 1; i <= 55; ++i) ids.push_back("ph_more_" + std::to_string(i));
  auto* sheet = open(ids);
  ASSERT_NE(sheet, nullptr);
  int calls = 0;
  cloud.script("POST", kBulkPath, [&](const Request& request) {
    // The double's own routing answers from inside the script, so the first 50 shares are really
    // made.
    if (++calls == 1) return cloud.routedAnswer(request);
    return refusal(404, "not_found", "This server has no bulk sharing.");
  });
  press(*sheet);
  waitIdle(*sheet);
  EXPECT_EQ(bulk().size(), 2u);
  EXPECT_EQ(bulk()[0].json()["device_ids"].size(), 50u);
  // Skipping the first 50 ids leaves ph_more_51 to ph_more_55.
  EXPECT_EQ(sheet->ids(), std::vector<std::string>(ids.begin() + 50, ids.end()));
  EXPECT_EQ(sheet->error(), "Sent for 50. Not sent:\nThis server has no bulk sharing.");
  EXPECT_TRUE(each().empty());
}

TEST_F(ShareManyTest, OneByOneShowsProgressAcrossARefusalAndKeepsTheRefusedPhone) {
  auto* sheet = open({"ph_work", "ph_test", "ph_tablet"});
  ASSERT_NE(sheet, nullptr);
  std::vector<std::size_t> seen;  // the progress as each request came
  eachAnswers([&](const Request& request) {
    seen.push_back(sheet->progress());
    if (request.params.at("phone") == "ph_test") return refusal(409, "already_shared", "Already.");
    return cloud.routedAnswer(request);
  });
  press(*sheet);
  waitIdle(*sheet);
  // Progress counts phones shared, not phones tried: 0 before ph_work, 1 before ph_test, and still
  // 1 before ph_tablet because ph_test was refused. The last success makes it 2.
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 1}));
  EXPECT_EQ(sheet->progress(), 2u);
  EXPECT_EQ(sheet->ids(), (std::vector<std::string>{"ph_test"}));
  EXPECT_EQ(sheet->error(), "Sent for 2. Not sent:\nTest bench: Already shared with sam@zelvo.test.");
  EXPECT_EQ(sheet->title(), "Share Test bench");
}

TEST_F(ShareManyTest, ThrottlingWaitsOnTheClockAndTheDailyCapIsNotRetried) {
  // The bulk call: one wait of 10 s, then its single retry.
  auto* sheet = open({"ph_work", "ph_test"});
  ASSERT_NE(sheet, nullptr);
  cloud.script("POST", kBulkPath, refusal(429, "rate_limited", "Slow down."), 1);
  press(*sheet);
  // The clock may move only after the wait has begun; advanced earlier, the 10 seconds would be
  // counted from a later moment.
  runLoopUntil([&] { return sheet->throttled(); });
  EXPECT_EQ(sheet->sendLabel(), "Busy, trying again in 10 seconds…");
  time.clock.advance(9s);
  drainLoop();
  EXPECT_EQ(bulk().size(), 1u);
  time.clock.advance(1s);
  waitIdle(*sheet);
  EXPECT_TRUE(closed);
  EXPECT_EQ(bulk().size(), 2u);

  // The daily cap: one call, no wait.
  sheet = open({"ph_work", "ph_test"});
  ASSERT_NE(sheet, nullptr);
  cloud.script("POST", kBulkPath, refusal(429, "rate_limited", "Daily cap.", {{"limit", 10}, {"used", 10}}), 1);
  press(*sheet);
  waitIdle(*sheet);
  // Two calls from the first part plus this one: the daily cap was not tried again. The 0 left
  // today is the limit of 10 less the 10 used.
  EXPECT_EQ(bulk().size(), 3u);
  EXPECT_EQ(sheet->error(), "You can share up to 10 a day. 0 left today.");

  // One by one: 6 s between attempts, 4 retries, 5 attempts, then the phone's line.
  eachAnswers([&](const Request& request) {
    if (request.params.at("phone") == "ph_work") return refusal(429, "rate_limited", "Slow down.");
    return cloud.routedAnswer(request);
  });
  // The recipient is still in the field from the press before. The script above now answers the
  // bulk path with 404, so this send goes phone by phone.
  sheet->submit();
  for (std::size_t attempt = 1; attempt <= 4; ++attempt) {
    // Each attempt must have arrived before the clock moves, since its 6 second wait starts from
    // the answer. The clock then goes 5 s, where nothing may happen, and 1 s more, which lets the
    // next attempt out.
    runLoopUntil([&] { return each().size() >= attempt; });
    time.clock.advance(5s);
    drainLoop();
    EXPECT_EQ(each().size(), attempt) << "no attempt before 6 s";
    time.clock.advance(1s);
  }
  waitIdle(*sheet);
  EXPECT_EQ(each().size(), 6u) << "5 for the throttled phone, 1 for the other";
  EXPECT_EQ(sheet->error(), "Sent for 1. Not sent:\nWork phone: Slow down.");
}

TEST_F(ShareManyTest, ClosingTheSheetEndsTheSendAtItsNextWait) {
  eachAnswers([](const Request&) { return refusal(429, "rate_limited", "Slow down."); });
  auto* sheet = open({"ph_work", "ph_test"});
  ASSERT_NE(sheet, nullptr);
  press(*sheet);
  runLoopUntil([&] { return each().size() == 1; });
  navigator.maybePop();
  runLoopUntil([&] { return closed; });
  // Ten steps of 6 s make 60 s, well beyond the 24 s that ph_work's four waits would take. A send
  // still running would have reached ph_test by then.
  for (int i = 0; i < 10; ++i) {
    time.clock.advance(6s);
    drainLoop();
  }
  // The first phone's request may be repeated by the client itself; the send itself went no further.
  for (const Request& request : each()) EXPECT_EQ(request.path, "/v1/devices/ph_work/shares");
  EXPECT_EQ(ui::Toast::current(), nullptr);
}

TEST_F(ShareManyTest, ADismissedEmailCheckLeavesTheSheetIdle) {
  cloud.accounts().find(fakecloud::kDemoAccountId)->extra["email_verified"] = false;
  cloud.script("POST", kBulkPath, refusal(403, "email_not_verified", "Confirm your e-mail first."), 1);
  auto* sheet = open({"ph_work", "ph_test"});
  ASSERT_NE(sheet, nullptr);
  press(*sheet);
  ASSERT_NE(waitForSheet<ui::TwoFactorCodeSheet>(navigator), nullptr);
  // The code sheet lies on top, so this pops that one and leaves the share sheet open beneath it.
  navigator.maybePop();
  waitIdle(*sheet);
  EXPECT_FALSE(closed);
  EXPECT_FALSE(sheet->busy());
  // Dismissing the check is not reported as a failure: no message, both phones kept, and the
  // button ready for another press.
  EXPECT_FALSE(sheet->error());
  EXPECT_EQ(sheet->ids().size(), 2u);
  EXPECT_EQ(sheet->sendLabel(), "Send invite");
}

}  // namespace
}  // namespace zelvo::test
