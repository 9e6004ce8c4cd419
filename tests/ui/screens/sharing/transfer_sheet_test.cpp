// The transfer sheet in a real window over the local double: the recipient check, what goes with the phone, the
// confirmation, one and several phones, the service's refusals, calling an offer back, and the waiting offer's card.
#include <gtest/gtest.h>

#include "../auth/auth_ui_support.h"
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/dto/instant_text.h"
#include "core/devices/phone_words.h"
#include "core/devices/share_form.h"
#include "core/devices/share_lengths.h"
#include "core/devices/transfer_form.h"
#include "core/state/app_state.h"
#include "core/util/account_number.h"
#include "core/util/async/spawn.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/sharing/share_device_sheet.h"
#include "ui/screens/sharing/share_lengths.h"
#include "ui/screens/sharing/transfer_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using nlohmann::json;

// A route pattern, not one phone's path: scripting or counting by it covers the transfer requests
// of whatever phone is asked for. A helper that means a single phone has to read the `phone`
// parameter or cut it from the path.
constexpr const char* kTransferPath = "/v1/devices/{phone}/transfer";
// In the grouped form a person would type. It passes the check digit, and the request carries it
// as the plain number 402815937477.
constexpr const char* kSamNumber = "4028 1593 7477";

// `code` decides how the sheet reacts, while `message` is the service's own wording. The tests
// give both so they can tell which of the two a line or toast was taken from.
Answer transferRefusal(int status, const char* code, const char* message) {
  return Answer::json({{"error", {{"code", code}, {"message", message}, {"retryable", false}}}}, status);
}

// Keeps the sheet's task alive in its own frame and writes the answer through `out` when the sheet
// closes. The target has to outlive the task, which is why it is a fixture member and not a local
// of `open`.
Task<void> transferClosed(Task<bool> task, std::optional<bool>* out) { *out = co_await std::move(task); }

// Signs in the demo account and opens an empty page that the sheets rise from. The helpers follow
// one send from typing to its end: `open`, `press`, then `confirmAndWait`, after which `result`,
// the recorded requests and the sheet's own state are compared.
class TransferSheetTest : public AppWindowFixture {
 protected:
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  TransferSheetTest() {
    signInDemo();
    auto made = std::make_unique<Gtk::Box>();
    // Taken before the move: the page owns the box from then on, and this pointer only borrows it
    // as the place to open sheets from.
    host = made.get();
    openPage(std::move(made));
  }
  // The toast is reached through a static call and not through the window, so one left showing
  // could be read by the next test's `toastText`.
  ~TransferSheetTest() override { ui::Toast::dismiss(); }

  ui::TransferSheet* open(std::vector<std::string> ids, std::optional<std::string> note = std::nullopt) {
    // Cleared first because some tests open a second sheet. The answer of the one before would
    // otherwise end the waits in `confirmAndWait` at once.
    result.reset();
    spawn("test", "transfer sheet",
          transferClosed(ui::showTransferDevicesSheet(*host, std::move(ids), std::move(note)), &result));
    return waitForSheet<ui::TransferSheet>(navigator);
  }
  // Types the recipient and presses "Send offer": the confirmation it asks, or null.
  ui::ConfirmationSheet* press(ui::TransferSheet& sheet, const std::string& recipient) {
    sheet.recipientText().setText(recipient);
    // The field's change handling clears an earlier error, so it runs to its end before the submit
    // can set a new one.
    drainLoop();
    sheet.submit();
    return waitForSheet<ui::ConfirmationSheet>(navigator);
  }
  // Confirms and waits for the send to end (the sheet closed, or idle again).
  void confirmAndWait(ui::ConfirmationSheet& confirm, ui::TransferSheet& sheet) {
    // A successful send closes the sheet and may destroy it while the loop runs. The watch turns
    // null then, and both waits ask it before they touch `sheet`.
    const ui::WidgetWatch watch(&sheet);
    confirm.confirm();
    // Waits for the send to begin. Right after the confirmation the sheet may still be idle, and
    // the wait below, which looks for an idle sheet, would pass before anything was sent.
    runLoopUntil([&] { return result.has_value() || (watch.get() && sheet.sending()); }, 5s);
    // The order of the three checks matters: a closed or destroyed sheet ends the wait before
    // `sending` is called on it.
    runLoopUntil([&] { return result.has_value() || !watch.get() || !sheet.sending(); }, 5s);
    drainLoop();
  }
  std::vector<json> sent() {
    std::vector<json> bodies;
    for (const auto& request : cloud.requestsTo("POST", kTransferPath)) bodies.push_back(request.json());
    return bodies;
  }
  // The phones in the order their requests were made. A refused request counts as well, so the
  // list shows what was tried and not what was accepted.
  std::vector<std::string> sentPhones() {
    std::vector<std::string> phones;
    // "/v1/devices/<phone>/transfer"
    for (const auto& request : cloud.requestsTo("POST", kTransferPath)) {
      // "/v1/devices/ph_work/transfer" loses its first 12 characters and becomes
      // "ph_work/transfer"; the next line cuts that at the slash, leaving "ph_work".
      const std::string rest = request.path.substr(std::string("/v1/devices/").size());
      phones.push_back(rest.substr(0, rest.find('/')));
    }
    return phones;
  }
  // Read from the accessible name. An empty string means that no toast is showing, which is what
  // the tests expecting "" rely on.
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  std::string errorLine(ui::TransferSheet& sheet) {
    const ui::FieldError* line = sheet.recipientField().errorLine();
    return line ? line->text() : std::string();
  }
  // One phone's transfer requests answered by `answer`, the others as the double does.
  void refuseFor(const std::string& phone, Answer answer) {
    // The script outlives this call, so the phone and the answer are captured by value. It is
    // given no count and goes on refusing until `clearScripts`; a test that sends several times
    // depends on that.
    cloud.script("POST", kTransferPath, [this, phone, answer](const fakecloud::Request& request) {
      if (request.params.at("phone") == phone) return answer;
      return cloud.routedAnswer(request);
    });
  }
  // Returns nothing because a fatal assertion needs a void function. On failure it leaves only
  // this helper, and the calling test goes on.
  void waitForCard(ui::TransferSheet& sheet, bool shown) {
    ASSERT_TRUE(runLoopUntil([&] { return (sheet.card() != nullptr) == shown; }, 5s));
    drainLoop();
  }

  Gtk::Box* host = nullptr;
  // Empty while the sheet is open, true when it closed after its offer was made, false when it
  // closed in another way.
  std::optional<bool> result;
};

TEST_F(TransferSheetTest, TheRecipientIsCheckedBeforeAnythingIsAsked) {
  // An own number that passes its check digit.
  cloud.accounts().find(fakecloud::kDemoAccountId)->number = 123456789015;
  // The number was changed in the double alone. Loading the account brings it into the app's
  // state, from which `own` is formatted below.
  runTask(state->account().loadAccount());
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), "Transfer Work phone");
  EXPECT_EQ(sheet->sendLabel(), "Send offer");
  const std::string own = AccountNumber::format(*state->account().accountNumber());
  struct Row {
    std::string typed;
    std::string error;
  };
  // The first number differs from Sam's only in its last digit, so the check digit fails. An empty
  // field and an address without "@" get the same request for input, and the last row shows that a
  // number is still recognised behind a "#".
  const Row rows[] = {
      {"4028 1593 7478", std::string(devices::kShareBadNumber)},
      {"", "Enter the email or account number of their Zelvo Cloud account"},
      {"sam.zelvo.test", "Enter the email or account number of their Zelvo Cloud account"},
      {"#" + own, "That's your own account number."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    sheet->recipientText().setText(row.typed);
    drainLoop();
    sheet->submit();
    drainLoop();
    EXPECT_EQ(sheet->error(), row.error);
    EXPECT_EQ(errorLine(*sheet), row.error);
    // Looked up after the loop is drained, so a confirmation that was merely late would be found
    // too.
    EXPECT_EQ(topSheetOf<ui::ConfirmationSheet>(navigator), nullptr);
  }
  EXPECT_TRUE(sent().empty());
  // An edit clears the error.
  sheet->recipientText().setText("sam@zelvo.test");
  drainLoop();
  EXPECT_FALSE(sheet->error());
  EXPECT_EQ(sheet->recipientField().errorLine(), nullptr);

  // Enter while the offer is on its way asks nothing a second time. The answer is held until the test lets it go.
  cloud.script("POST", kTransferPath, [this](const fakecloud::Request& request) {
    // The double has already taken the offer when this returns. Only the reply is held back, which
    // keeps the sheet in its sending state for as long as the test needs.
    Answer held = cloud.routedAnswer(request);
    held.delay = 1s;
    return held;
  }, 1);
  auto* confirm = press(*sheet, "sam@zelvo.test");
  ASSERT_NE(confirm, nullptr);
  confirm->confirm();
  // A held answer proves that the request has arrived, so the checks below look at a send in
  // progress and not at one about to start.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }, 5s));
  EXPECT_TRUE(sheet->sending());
  EXPECT_EQ(sheet->sendLabel(), "Sending…");
  EXPECT_FALSE(sheet->sendButton().isEnabled());
  sheet->submit();
  drainLoop();
  EXPECT_EQ(topSheetOf<ui::ConfirmationSheet>(navigator), nullptr);
  cloud.releaseHeld();
  ASSERT_TRUE(runLoopUntil([&] { return result.has_value(); }, 5s));
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(TransferSheetTest, KeptAccessIsAskedInDaysAndSaidInTheConfirmation) {
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  // There is no span to show until the sender chooses to keep access.
  EXPECT_FALSE(sheet->accessSpanValue());
  // Only the named choices change and the rest stay as they are. That is how the later call with
  // `proxy` alone leaves `shareBack` on, and how the request ends up with both true.
  sheet->setCarry({.shareBack = true});
  drainLoop();
  EXPECT_EQ(sheet->accessSpanValue(), "No end date");

  sheet->pickAccessSpan();
  auto* lengths = waitForSheet<ui::ShareDurationSheet>(navigator);
  ASSERT_NE(lengths, nullptr);
  EXPECT_EQ(lengths->lengths(), devices::ShareDuration::dayOptions()) << "no hour lengths";
  // The third of the day lengths, a week: the sheet shows it as "1 week" and the request carries
  // it as 7 days.
  lengths->choose(2);
  ASSERT_TRUE(runLoopUntil([&] { return sheet->carry().shareBackDays.has_value(); }, 5s));
  drainLoop();
  EXPECT_EQ(sheet->accessSpanValue(), "1 week");
  // Off and on again: the span is kept.
  sheet->setCarry({.shareBack = false});
  drainLoop();
  EXPECT_FALSE(sheet->accessSpanValue());
  sheet->setCarry({.shareBack = true});
  sheet->setCarry({.proxy = true});
  drainLoop();
  EXPECT_EQ(sheet->accessSpanValue(), "1 week");
  // The spaces around the text are there to be trimmed: the request below holds "Enjoy it".
  sheet->messageText().setText("  Enjoy it  ");
  ::zelvo::test::settle(window);
  screenshot("transfer_sheet_form");

  // The capitals tell two uses of the address apart: the confirmation repeats it as typed, and the
  // request sends it in lower case.
  auto* confirm = press(*sheet, "Sam@Zelvo.test");
  ASSERT_NE(confirm, nullptr);
  ::zelvo::test::settle(window);
  screenshot("transfer_sheet_confirm");
  auto shows = [&](const std::string& text) { return drawsText(*confirm, text); };
  EXPECT_TRUE(shows("Hand Work phone to Sam@Zelvo.test?"));
  EXPECT_TRUE(shows(devices::handOverMessage(false, sheet->carry(), state->clock().now())));
  EXPECT_TRUE(shows(std::string(devices::kHandOverNote)));
  confirmAndWait(*confirm, *sheet);
  ASSERT_EQ(result, true);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0]["email"], "sam@zelvo.test");
  EXPECT_EQ(sent()[0]["message"], "Enjoy it");
  // Compared as a whole object, so an additional or missing key fails as well. `restart_schedule`
  // and `settings` are true without being touched here, which pins down the sheet's starting
  // choices.
  EXPECT_EQ(sent()[0]["carry"], json({{"proxy", true},
                                      {"shares", false},
                                      {"share_back", true},
                                      {"restart_schedule", true},
                                      {"settings", true},
                                      {"share_back_expires_in_days", 7}}));
  EXPECT_TRUE(state->sharing().outgoingOffer("ph_work"));
}

// The fixed end goes from the choices to the request and then to the card, so the same `end` is
// compared in three forms: the sheet's span, the instant in the body and the card's line.
TEST_F(TransferSheetTest, AFixedEndTravelsAsAnInstantAndTheWaitingOfferShowsItsCard) {
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  const Instant end = state->clock().now() + 26h;
  sheet->setCarry({.shareBack = true, .restartSchedule = false, .settings = false, .shareBackUntil = end});
  drainLoop();
  EXPECT_EQ(sheet->accessSpanValue(), "Until " + devices::shareEnd(end, state->clock().now()));
  auto* confirm = press(*sheet, kSamNumber);
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(drawsText(*confirm, "Hand Work phone to " + std::string(kSamNumber) + "?"));
  EXPECT_TRUE(drawsText(*confirm, devices::handOverMessage(false, sheet->carry(), state->clock().now())));
  confirmAndWait(*confirm, *sheet);
  ASSERT_EQ(result, true);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0]["account_number"], 402815937477);
  // An empty message is left out of the body instead of being sent as an empty string.
  EXPECT_FALSE(sent()[0].contains("message"));
  EXPECT_EQ(sent()[0]["carry"]["share_back_until"], api::formatInstant(end));
  // A span in days and a fixed end exclude each other in the request; with an end chosen only
  // `share_back_until` is sent.
  EXPECT_FALSE(sent()[0]["carry"].contains("share_back_expires_in_days"));

  // Opened again, the sheet shows only the waiting offer.
  sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  // The card can come later than the sheet itself, so it is waited for before its pointer is
  // taken.
  waitForCard(*sheet, true);
  ui::OutgoingTransferCard* card = sheet->card();
  EXPECT_EQ(card->offer().toWho(), kSamNumber);
  EXPECT_EQ(card->carryLine(), "Keeping your own access until " + devices::shareEnd(end, state->clock().now()) + ".");
  EXPECT_TRUE(drawsText(*card, "Offered to " + std::string(kSamNumber)));
  EXPECT_TRUE(drawsText(*card, card->offer().countdown(state->clock().now())));
  ::zelvo::test::settle(window);
  screenshot("transfer_sheet_card");

  // Called back from the card: the toast stays though the card goes, and the form comes back.
  card->callBack();
  // Once the card has gone, `card` must not be used any more; the checks from here on ask the
  // sheet and the state.
  waitForCard(*sheet, false);
  EXPECT_EQ(toastText(), "Offer called back");
  EXPECT_FALSE(state->sharing().outgoingOffer("ph_work"));
  EXPECT_EQ(sheet->title(), "Transfer Work phone");
  EXPECT_TRUE(sheet->sendButton().get_visible());
}

TEST_F(TransferSheetTest, TheCardSaysWhenTheOfferIsNoLongerOpen) {
  // The offer is made through the state and not through a sheet, so the sheet opened next meets
  // one that is already waiting. With each carried choice off, the card has only the phone's data
  // to name.
  runTask(state->sharing().offerTransfer("ph_work", {.restartSchedule = false, .settings = false}, "sam@zelvo.test",
                                         ""));
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  waitForCard(*sheet, true);
  EXPECT_EQ(sheet->card()->carryLine(), "Only its data goes with it.");
  // A server error says nothing about the offer itself, so the card stays and the service's
  // message becomes the toast. The count of 1 lets the second call-back get a different answer.
  cloud.script("DELETE", kTransferPath, transferRefusal(500, "server_error", "Try again later."), 1);
  sheet->card()->callBack();
  ASSERT_TRUE(runLoopUntil([&] { return !sheet->card()->busy(); }, 5s));
  drainLoop();
  EXPECT_EQ(toastText(), "Try again later.");
  ASSERT_NE(sheet->card(), nullptr) << "the offer still waits";

  // A 403 is read as the offer having gone: the card is removed, and the toast uses the app's
  // words instead of "Not yours.".
  cloud.script("DELETE", kTransferPath, transferRefusal(403, "forbidden", "Not yours."), 1);
  sheet->card()->callBack();
  waitForCard(*sheet, false);
  EXPECT_EQ(toastText(), "This offer is no longer open");
}

// The rows share one sheet. Each sends again, meets the same refusal and so brings the call-back
// button up anew, before the row's own answer to the call-back decides what is left on the form.
TEST_F(TransferSheetTest, AnOfferAlreadyOpenCanBeCalledBackFromTheForm) {
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  struct Row {
    const char* name;
    std::optional<Answer> callBack;  // none: the double's own answer
    // Empty when the outcome is told on the error line and no toast may appear.
    std::string toast;
    std::optional<std::string> error;
    bool buttonStays;
  };
  const Row rows[] = {
      {"refused otherwise", transferRefusal(500, "server_error", "Try again later."), "", "Try again later.", true},
      {"gone", transferRefusal(404, "transfer_not_found", "Nothing to call back."), "This offer is no longer open",
       std::nullopt, false},
      {"called back", Answer::json({{"ok", true}}), "Offer called back", std::nullopt, false},
  };
  // The offer was made elsewhere: this app does not know it.
  refuseFor("ph_work", transferRefusal(409, "transfer_in_progress", "This phone is already being handed over."));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A toast from the row before would otherwise be taken for this row's.
    ui::Toast::dismiss();
    auto* confirm = press(*sheet, "sam@zelvo.test");
    ASSERT_NE(confirm, nullptr);
    confirmAndWait(*confirm, *sheet);
    EXPECT_EQ(sheet->error(), "This phone is already being handed over.");
    ASSERT_TRUE(sheet->showsCallBack());
    EXPECT_FALSE(sheet->showsShareInstead());
    if (row.callBack) cloud.script("DELETE", kTransferPath, *row.callBack, 1);
    sheet->callBackOffer();
    // True at once, before the loop has run, so a submit in the same turn is already held off.
    EXPECT_TRUE(sheet->callingBack());
    sheet->submit();  // neither the button nor Enter sends meanwhile
    ASSERT_TRUE(runLoopUntil([&] { return !sheet->callingBack(); }, 5s));
    drainLoop();
    EXPECT_EQ(topSheetOf<ui::ConfirmationSheet>(navigator), nullptr);
    EXPECT_EQ(toastText(), row.toast);
    EXPECT_EQ(sheet->error(), row.error);
    EXPECT_EQ(sheet->showsCallBack(), row.buttonStays);
  }
  // One for each row, so the submit during a call-back caused no further one.
  EXPECT_TRUE(cloud.requestsTo("DELETE", kTransferPath).size() == 3u);
}

TEST_F(TransferSheetTest, AnUnknownRecipientIsSaidByKind) {
  auto* sheet = open({"ph_work"});
  ASSERT_NE(sheet, nullptr);
  refuseFor("ph_work", transferRefusal(404, "recipient_not_found", "No Zelvo Cloud account uses that address."));
  auto* confirm = press(*sheet, kSamNumber);
  ASSERT_NE(confirm, nullptr);
  confirmAndWait(*confirm, *sheet);
  // For a number the app's own sentence replaces the service's, which speaks of an address.
  // Sharing is not offered here; it is for the address below.
  EXPECT_EQ(sheet->error(), devices::kNoAccountHasThatNumber);
  EXPECT_FALSE(sheet->showsShareInstead());

  confirm = press(*sheet, "nobody@zelvo.test");
  ASSERT_NE(confirm, nullptr);
  confirmAndWait(*confirm, *sheet);
  EXPECT_EQ(sheet->error(), "No Zelvo Cloud account uses that address.");
  EXPECT_TRUE(sheet->showsShareInstead());
  ::zelvo::test::settle(window);
  screenshot("transfer_sheet_share_instead");
  // An edit clears the error and both buttons.
  sheet->recipientText().setText("nobody@zelvo.tes");
  drainLoop();
  EXPECT_FALSE(sheet->error());
  EXPECT_FALSE(sheet->showsShareInstead());

  // "Share it instead" closes without an offer; the phone's sharing follows.
  confirm = press(*sheet, "nobody@zelvo.test");
  ASSERT_NE(confirm, nullptr);
  confirmAndWait(*confirm, *sheet);
  sheet->shareInstead();
  ASSERT_TRUE(runLoopUntil([&] { return result.has_value(); }, 5s));
  EXPECT_EQ(result, false);
}

TEST_F(TransferSheetTest, SeveralPhonesKeepOnlyWhatWasNotOffered) {
  auto* sheet = open({"ph_work", "ph_social", "ph_test"}, "Old tablet is shared with you, so it stays.");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), "Transfer 3 phones");
  EXPECT_TRUE(drawsText(*sheet, "Old tablet is shared with you, so it stays."));
  // The refused phone stands in the middle on purpose: the one after it must still be tried.
  refuseFor("ph_social", transferRefusal(409, "transfer_in_progress", "This phone is already being handed over."));
  auto* confirm = press(*sheet, "sam@zelvo.test");
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(drawsText(*confirm, "Hand 3 phones to sam@zelvo.test?"));
  confirmAndWait(*confirm, *sheet);
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(sentPhones(), (std::vector<std::string>{"ph_work", "ph_social", "ph_test"}));
  EXPECT_EQ(sheet->ids(), std::vector<std::string>{"ph_social"});
  EXPECT_EQ(sheet->title(), "Transfer Social media");
  // Three requests and one refusal make "Offered 2", then a line for the phone that stays. With a
  // single phone the same refusal is shown without its name.
  EXPECT_EQ(sheet->error(), "Offered 2. Not offered:\nSocial media: This phone is already being handed over.");
  EXPECT_FALSE(sheet->showsCallBack()) << "a refusal among several offers no call-back";
  ::zelvo::test::settle(window);
  screenshot("transfer_sheet_many_lines");
  ui::popModal(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return result.has_value(); }, 5s));
  // Closing by hand answers false even though two phones were offered before.
  EXPECT_EQ(result, false);

  // An account number that matches nobody stops at once; the phones not tried stay for the next send.
  cloud.clearRequests();
  cloud.clearScripts();
  refuseFor("ph_games_1", transferRefusal(404, "recipient_not_found", "No account."));
  sheet = open({"ph_tablet", "ph_games_1", "ph_games_2"});
  ASSERT_NE(sheet, nullptr);
  confirm = press(*sheet, kSamNumber);
  ASSERT_NE(confirm, nullptr);
  confirmAndWait(*confirm, *sheet);
  EXPECT_EQ(sentPhones(), (std::vector<std::string>{"ph_tablet", "ph_games_1"}));
  // One of these was refused and the other never tried. Both have to stay, or the untried phone
  // would silently drop out of the next send.
  EXPECT_EQ(sheet->ids(), (std::vector<std::string>{"ph_games_1", "ph_games_2"}));
  EXPECT_EQ(sheet->error(), "Offered 1. Not offered:\nGame farm 1: " + std::string(devices::kNoAccountHasThatNumber));
  EXPECT_FALSE(sheet->showsShareInstead());

  // With an address that matches nobody, every phone stays and sharing is offered instead.
  cloud.clearScripts();
  // Scripted for the path and not for one phone, so whichever phone goes first is refused. Nothing
  // is offered, and the message stands without an "Offered" line.
  cloud.script("POST", kTransferPath, transferRefusal(404, "recipient_not_found", "No account uses that address."));
  confirm = press(*sheet, "nobody@zelvo.test");
  ASSERT_NE(confirm, nullptr);
  confirmAndWait(*confirm, *sheet);
  EXPECT_EQ(sheet->ids(), (std::vector<std::string>{"ph_games_1", "ph_games_2"}));
  EXPECT_EQ(sheet->error(), "No account uses that address.");
  ASSERT_TRUE(sheet->showsShareInstead());
  std::optional<std::vector<std::string>> shareAsked;
  // Stands in for the sharing sheet and notes which phones it is asked for. The page table is
  // shared and this entry refers to a local, so the table is cleared before the test ends.
  ui::Pages::define(ui::ActionKey::showShareDevicesSheet,
                    [&](const ui::PageArgs& args) { shareAsked = args.phoneIds; });
  sheet->shareInstead();
  ASSERT_TRUE(runLoopUntil([&] { return shareAsked.has_value(); }, 5s));
  ui::Pages::clear();
  EXPECT_EQ(shareAsked, (std::vector<std::string>{"ph_games_1", "ph_games_2"}));
  EXPECT_EQ(result, false);
}

TEST_F(TransferSheetTest, OfferingEveryPhoneClosesWithAToastAndOneLeftIsSingleMode) {
  // `ph_test` goes first and is refused while `ph_tablet` goes through, which leaves a sheet for
  // several phones holding just one.
  refuseFor("ph_test", transferRefusal(409, "device_busy", "The phone is busy."));
  auto* sheet = open({"ph_test", "ph_tablet"});
  ASSERT_NE(sheet, nullptr);
  auto* confirm = press(*sheet, "sam@zelvo.test");
  ASSERT_NE(confirm, nullptr);
  confirmAndWait(*confirm, *sheet);
  EXPECT_EQ(sheet->ids(), std::vector<std::string>{"ph_test"});
  EXPECT_EQ(sheet->title(), "Transfer Test bench");
  // One phone left: the next send is the single one, which closes without a toast.
  cloud.clearScripts();
  confirm = press(*sheet, "sam@zelvo.test");
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(drawsText(*confirm, "Hand Test bench to sam@zelvo.test?"));
  // Dismissed after the confirmation has opened, so the empty toast below can only come from this
  // send.
  ui::Toast::dismiss();
  confirmAndWait(*confirm, *sheet);
  EXPECT_EQ(result, true);
  EXPECT_EQ(toastText(), "");

  sheet = open({"ph_games_1", "ph_games_2"});
  ASSERT_NE(sheet, nullptr);
  confirm = press(*sheet, "sam@zelvo.test");
  ASSERT_NE(confirm, nullptr);
  confirmAndWait(*confirm, *sheet);
  EXPECT_EQ(result, true);
  // Several phones offered at once close with a toast that counts them, unlike the single send
  // above.
  EXPECT_EQ(toastText(), "Offered 2 phones to sam@zelvo.test");
}

}  // namespace
}  // namespace zelvo::test
