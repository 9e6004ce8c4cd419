// The new-conversation sheet in a real window over a signed-in app state of the service double: its checks, what it
// sends, each refusal and the state it leaves, the refund fallback, the phone check, the pickers and dismissal.
#include "ui/screens/support/new_ticket_sheet.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/phone_files.h"
#include "cloud/seed.h"
#include "cloud/support_seed_files.h"
#include "core/models/invoice_facts.h"
#include "core/state/app_state.h"
#include "core/util/invoice_label.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/support/attachment_views.h"
#include "ui/screens/support/pick_chip.h"
#include "ui/screens/support/support_pages.h"
#include "ui/app/pages.h"
#include "core/support/new_ticket_rules.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/search_fields.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using models::SupportCategory;
using Bytes = std::vector<std::uint8_t>;

const std::string kTickets = "/v1/support/tickets";

// Every row under `root`, in the order they stand.
void collectRows(Gtk::Widget& root, std::vector<ui::SettingsRow*>& rows) {
  // Stops at a row without looking inside it, so a row counts once whatever it contains. Other
  // containers are walked depth first in child order, which is what lets tests take front() as the
  // topmost row.
  if (auto* row = dynamic_cast<ui::SettingsRow*>(&root)) {
    rows.push_back(row);
    return;
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) collectRows(*child, rows);
  }
}
std::vector<ui::SettingsRow*> rowsOf(Gtk::Widget& root) {
  std::vector<ui::SettingsRow*> rows;
  collectRows(root, rows);
  return rows;
}

// Tests open a host page first and then a sheet above it. The host gives the sheet a widget to
// open from, and sheetTask holds the running call, whose result tells a sent ticket from a
// dismissed sheet.
class NewTicketSheetTest : public AppWindowFixture {
 protected:
  // Runs before the members and the base fixture are destroyed, while navigator and cloud can
  // still be used. A sheet left open by a test is closed here, and answers still held back are let
  // go. The task is empty when no sheet was ever opened, hence the first check.
  ~NewTicketSheetTest() override {
    ui::applyPalette(theme::AppPalette::dark());
    if (sheetTask && !sheetTask->done()) navigator.maybePop();
    cloud.releaseHeld();
  }
  // Waits for the phone list because the sheet checks a given phone against it. Anything scripted
  // for the device list must therefore be in place before this call.
  void openHost() {
    signInDemo();
    ASSERT_TRUE(runLoopUntil([&] { return state->phones().devicesLoaded(); }));
    auto page = std::make_unique<Gtk::Box>();
    host = page.get();
    openPage(std::move(page));
  }
  // emplace destroys the task of an earlier sheet, so a test that opens several must first close
  // each one and wait until its task is done. Callers check the result for null before using it.
  ui::NewTicketSheet* open(ui::NewTicketPrefill prefill = {}) {
    sheetTask.emplace(ui::showNewTicketSheet(host, std::move(prefill)));
    ui::NewTicketSheet* sheet = waitForSheet<ui::NewTicketSheet>(navigator);
    test::settle(window);
    return sheet;
  }
  // Replaces the whole text instead of adding to it, then lets the sheet react before the caller
  // checks anything.
  void type(ui::NewTicketSheet& sheet, const std::string& text) {
    sheet.body().setText(text);
    drainLoop();
  }
  // Sending ends in one of two ways: the sheet closes and its task is done, or it stays open with
  // sending() false again. done() is asked first so that a closed sheet is not touched. A refusal
  // by the sheet's own checks returns at once, and the outcome of the wait is left for callers to
  // check.
  void sendAndWait(ui::NewTicketSheet& sheet) {
    sheet.send();
    runLoopUntil([&] { return sheetTask->done() || !sheet.sending(); });
  }
  // The fields of each ticket request, JSON or multipart, in order.
  std::vector<nlohmann::json> sentTickets() {
    // Brings both encodings to one shape so that tests can compare tickets field by field. For a
    // multipart request the form fields become strings, while the file is reduced to its name and
    // content type; its bytes are not kept.
    std::vector<nlohmann::json> sent;
    for (const auto& request : cloud.requestsTo("POST", kTickets)) {
      const std::string type = request.header("content-type").value_or("");
      if (!type.starts_with("multipart/")) {
        sent.push_back(request.json());
        continue;
      }
      nlohmann::json fields = nlohmann::json::object();
      // A body that cannot be parsed gives an object without fields instead of being skipped, so
      // the number of entries still equals the number of requests.
      for (const auto& part : fakecloud::parseMultipart(type, request.body).value_or(std::vector<fakecloud::FormPart>{})) {
        if (part.filename) {
          fields["file"] = *part.filename;
          fields["file_type"] = part.contentType;
        } else {
          fields[part.name] = part.data;
        }
      }
      sent.push_back(fields);
    }
    return sent;
  }
  // The order matters to callers: the category comes first, and index 1 is the phone or charge
  // chip when the category has one. Without one, index 1 is the priority.
  std::vector<std::string> chipLabels(ui::NewTicketSheet& sheet) {
    std::vector<std::string> labels;
    for (auto* chip : sheet.chips()) labels.push_back(chip->options().label);
    return labels;
  }

  // Not owned: the page went to openPage, and this only points at it.
  Gtk::Box* host = nullptr;
  // The outer optional is empty until a sheet is opened. The inner one is the result: the new
  // ticket's id, or nothing when the sheet was dismissed.
  std::optional<RunningTask<std::optional<std::string>>> sheetTask;
};

TEST_F(NewTicketSheetTest, AFreshSheetChecksTheMessageAndSendsItWithASubjectFromItsFirstLine) {
  openHost();
  ui::NewTicketSheet* sheet = open();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->heading(), "Message us");
  EXPECT_EQ(sheet->sentence(), "A person reads this. Tell us what happened and we will answer here.");
  EXPECT_EQ(chipLabels(*sheet), (std::vector<std::string>{"Something else", "Normal priority"}));
  EXPECT_NE(sheet->attachButton(), nullptr);
  EXPECT_TRUE(sheet->attachButton()->get_visible());
  screenshot("support_new_ticket_fresh_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("support_new_ticket_fresh_light");
  ui::applyPalette(theme::AppPalette::dark());

  // Blanks only: nothing is sent; typing clears the line.
  type(*sheet, "  \n \n");
  // The error is read with no loop run in between, so the check has to be made inside send()
  // itself, before any request.
  sheet->send();
  EXPECT_EQ(sheet->error(), "Tell us what happened, even in one sentence.");
  EXPECT_TRUE(cloud.requestsTo("POST", kTickets).empty());
  type(*sheet, "\n\n   My phone froze  \nIt froze twice.");
  EXPECT_EQ(sheet->error(), std::nullopt);

  sendAndWait(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheetTask->done(); }));
  const auto id = sheetTask->result();
  ASSERT_TRUE(id);
  const auto sent = sentTickets();
  ASSERT_EQ(sent.size(), 1u);
  // The subject is the first line with text, trimmed. The body loses blanks only at its two ends:
  // the leading newlines and spaces go, while the two spaces after "froze" stay because they are
  // inside the text.
  EXPECT_EQ(sent[0]["subject"], "My phone froze");
  EXPECT_EQ(sent[0]["body"], "My phone froze  \nIt froze twice.");
  EXPECT_EQ(sent[0]["category"], "other");
  EXPECT_EQ(sent[0]["severity"], "normal");
  // With no phone or charge chosen the keys are left out altogether, not sent empty.
  EXPECT_FALSE(sent[0].contains("device_id"));
  EXPECT_FALSE(sent[0].contains("invoice_id"));
  EXPECT_EQ(state->support().supportTickets().front().id, *id);
}

TEST_F(NewTicketSheetTest, ARefundAsksForItsTopUpAndFallsBackToBillingOnceWhenRefundsAreUnknown) {
  openHost();
  ui::NewTicketSheet* sheet = open({.category = SupportCategory::refund, .subject = std::string(250, 's')});
  ASSERT_NE(sheet, nullptr);
  // invoices() has no value until the list has been read, which keeps "not known yet" apart from
  // an empty list.
  ASSERT_TRUE(runLoopUntil([&] { return sheet->invoices().has_value(); }));
  EXPECT_EQ(chipLabels(*sheet), (std::vector<std::string>{"Refund", "Choose a top-up", "Normal priority"}));
  // The chip has two levels: attention while a choice is still wanted, and error once a send was
  // refused for lack of it.
  EXPECT_TRUE(sheet->chips()[1]->options().attention);
  type(*sheet, "Please refund it.");
  sheet->send();
  EXPECT_TRUE(sheet->invoiceFlagged());
  EXPECT_EQ(sheet->pickNote(), "Choose the top-up you want refunded.");
  test::settle(window);
  EXPECT_TRUE(sheet->chips()[1]->options().error);
  screenshot("support_new_ticket_refund_flagged_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("support_new_ticket_refund_flagged_light");
  ui::applyPalette(theme::AppPalette::dark());
  EXPECT_TRUE(cloud.requestsTo("POST", kTickets).empty());

  // With a top-up named, a service that knows no refunds gets the same request once more as billing.
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return sheetTask->done(); }));
  // The seed gives its bytes as a string, while the prefill takes unsigned bytes.
  const Bytes png = [] {
    const std::string bytes = fakecloud::seededPng();
    return Bytes(bytes.begin(), bytes.end());
  }();
  // Both rounds are needed because a ticket with a file goes out as multipart and one without as
  // JSON, and the second attempt has to repeat either kind whole.
  for (bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "with a file" : "without a file");
    // Forgets the earlier round's requests, so the two counted below are the refused one and its
    // repeat.
    cloud.clearRequests();
    // Refuses one request only; the repeat reaches the normal route and succeeds. Were the refusal
    // lasting, the sheet would not close with an id.
    cloud.script("POST", kTickets, Answer::error(422, "invalid_category", "Unknown category."), 1);
    ui::NewTicketPrefill prefill{.category = SupportCategory::refund,
                                 .invoiceId = "inv_2",
                                 .subject = "Refund",
                                 .firstLine = "Please refund it."};
    if (withFile) prefill.attachment = png;
    ui::NewTicketSheet* again = open(prefill);
    ASSERT_NE(again, nullptr);
    sendAndWait(*again);
    ASSERT_TRUE(runLoopUntil([&] { return sheetTask->done(); }));
    EXPECT_TRUE(sheetTask->result());
    const auto sent = sentTickets();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["category"], "refund");
    EXPECT_EQ(sent[1]["category"], "billing");
    // Only the category is changed in the copy, so the comparison covers every other field,
    // including the subject, the invoice and the file's name and type.
    nlohmann::json first = sent[0];
    first["category"] = "billing";
    EXPECT_EQ(first, sent[1]) << "otherwise the same";
    EXPECT_EQ(sent[1]["invoice_id"], "inv_2");
    EXPECT_EQ(sent[1].contains("file"), withFile);
  }
}

TEST_F(NewTicketSheetTest, ALockedPhoneThatTheServiceNoLongerFindsIsClearedAndFlagged) {
  openHost();
  ui::NewTicketSheet* sheet = open({.category = SupportCategory::device, .deviceId = "ph_test", .firstLine = "Hi"});
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->heading(), "Report a problem");
  EXPECT_EQ(sheet->sentence(), "About Test bench. A person reads this.");
  // A phone given by the caller and found on the account is fixed: its chip shows the name and
  // cannot be tapped.
  EXPECT_TRUE(sheet->phoneLocked());
  EXPECT_EQ(chipLabels(*sheet)[1], "Test bench");
  EXPECT_FALSE(sheet->chips()[1]->tappable());

  // The code matters, not just the status: a 404 with another code, scripted in the refusals test,
  // is answered with a line about the server instead.
  cloud.script("POST", kTickets, Answer::error(404, "device_not_found", "No such phone."), 1);
  sendAndWait(*sheet);
  EXPECT_FALSE(sheet->sending());
  // The refusal also lifts the lock. If the chip stayed fixed, the person would be asked to choose
  // another phone with no way to do it.
  EXPECT_EQ(sheet->deviceId(), std::nullopt);
  EXPECT_TRUE(sheet->phoneFlagged());
  EXPECT_EQ(sheet->pickNote(), "That phone is no longer on your account. Choose another, or \"A phone I no longer "
                               "have\".");
  EXPECT_EQ(chipLabels(*sheet)[1], "Choose a phone");
  EXPECT_TRUE(sheet->chips()[1]->tappable());
  EXPECT_TRUE(sheet->chips()[1]->options().error);
  // The id did go out in the first request; it is cleared because of the answer, not before
  // sending.
  EXPECT_EQ(sentTickets().at(0)["device_id"], "ph_test");
}

TEST_F(NewTicketSheetTest, ThePhoneCheckKeepsAnUnknownIdOnlyWhileThePhoneListIsEmpty) {
  // A loaded list without the phone: the sheet starts on "A phone I no longer have" and sends no phone.
  openHost();
  ui::NewTicketSheet* sheet = open({.category = SupportCategory::device, .deviceId = "ph_gone", .firstLine = "Hi"});
  ASSERT_NE(sheet, nullptr);
  // The list is loaded and not empty, so a missing id is taken as a phone no longer held. That
  // counts as a choice: the ticket goes out with no phone and without asking for one.
  EXPECT_TRUE(sheet->phoneGone());
  EXPECT_EQ(sheet->deviceId(), std::nullopt);
  EXPECT_EQ(sheet->heading(), "Message us");
  EXPECT_EQ(chipLabels(*sheet)[1], "A phone I no longer have");
  sendAndWait(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheetTask->done(); }));
  EXPECT_FALSE(sentTickets().at(0).contains("device_id"));
}

TEST_F(NewTicketSheetTest, AnAccountWithoutPhonesSendsTheIdItWasGivenAndItsPickerSaysSo) {
  // Must come before openHost, which waits for this read. No count is given, so later reads of the
  // list are answered the same way.
  cloud.script("GET", "/v1/devices", Answer::json({{"devices", nlohmann::json::array()}}));
  openHost();
  ASSERT_TRUE(state->phones().devices().empty());
  ui::NewTicketSheet* sheet =
      open({.category = SupportCategory::streaming, .deviceId = "ph_elsewhere", .firstLine = "Choppy"});
  ASSERT_NE(sheet, nullptr);
  // An empty list cannot tell a lost phone from one not listed, so the id is kept. The chip still
  // asks for a phone because there is no name to show.
  EXPECT_FALSE(sheet->phoneGone());
  EXPECT_EQ(chipLabels(*sheet)[1], "Choose a phone");
  sheet->pickDevice();
  auto* picker = waitForSheet<Gtk::Box>(navigator);
  ASSERT_NE(picker, nullptr);
  test::settle(window);
  screenshot("support_new_ticket_phone_picker_empty");
  navigator.maybePop();
  test::settle(window);
  sendAndWait(*sheet);
  ASSERT_TRUE(runLoopUntil([&] { return sheetTask->done(); }));
  // Opening the picker and dismissing it must not drop the id the sheet was given.
  EXPECT_EQ(sentTickets().at(0)["device_id"], "ph_elsewhere");
}

TEST_F(NewTicketSheetTest, RefusalsOfTheAttachmentSpeakOfItsKindAndKeepEverything) {
  openHost();
  Bytes bigPicture{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // One byte over the limit: 8 << 20 is 8,388,608, so the picture has 8,388,609 bytes. That is
  // still below the 9 MiB allowed for a document, so the refusal shows that the picture's own
  // limit was applied.
  bigPicture.resize((8u << 20) + 1, 0);
  Bytes bigDocument{'%', 'P', 'D', 'F'};
  // 9 << 20 is 9,437,184, and one more byte puts the document just over its limit.
  bigDocument.resize((9u << 20) + 1, 'x');
  const struct {
    const char* name;
    Bytes bytes;
    std::string note;
    std::string error;
  } cases[] = {
      {"a picture over 8 MiB", bigPicture, "Screenshot", "That image is over 8 MB. Pick a smaller one."},
      {"a document over 9 MiB", bigDocument, "report.pdf", "That file is over 9 MB. Pick a smaller one."},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    ui::NewTicketSheet* sheet = open({.firstLine = "See attached.", .attachment = one.bytes, .attachmentNote = one.note});
    ASSERT_NE(sheet, nullptr);
    sendAndWait(*sheet);
    EXPECT_FALSE(sheet->sending());
    EXPECT_EQ(sheet->error(), one.error);
    EXPECT_EQ(sheet->image(), one.bytes) << "the attachment stays";
    EXPECT_EQ(sheet->body().text(), "See attached.");
    EXPECT_TRUE(sheet->sendButton().isEnabled());
    // The task has to finish before the next round's open() replaces it.
    navigator.maybePop();
    ASSERT_TRUE(runLoopUntil([&] { return sheetTask->done(); }));
  }
  // Other refusals, scripted.
  const struct {
    // The first three are told in the sheet's own words, chosen by the kind of refusal. The last
    // has no wording of its own and shows the service's message as it came.
    Answer answer;
    std::string error;
  } scripted[] = {
      {Answer::error(429, "rate_limited", "Slow down."), "Wait a moment before sending another one."},
      {Answer::error(415, "unsupported_attachment", "No."), "That image is in a format we cannot take. Choose a PNG or JPEG."},
      {Answer::error(404, "unknown", "Not found."), "This server does not take support conversations yet."},
      {Answer::error(500, "server_error", "Something broke."), "Something broke."},
  };
  // One sheet goes through all four refusals, so each of them must leave it open, with its text
  // kept and ready to send again.
  ui::NewTicketSheet* sheet = open({.firstLine = "Hello"});
  for (const auto& one : scripted) {
    SCOPED_TRACE(one.error);
    cloud.script("POST", kTickets, one.answer, 1);
    sendAndWait(*sheet);
    EXPECT_EQ(sheet->error(), one.error);
    EXPECT_FALSE(sheet->sending());
  }
}

TEST_F(NewTicketSheetTest, APhoneIsAskedForAndPicksOfAChargeOrCategoryClearTheErrorLineWhileAPhonePickKeepsIt) {
  openHost();
  ui::NewTicketSheet* sheet = open({.category = SupportCategory::streaming, .firstLine = "Hello"});
  ASSERT_NE(sheet, nullptr);
  // No phone named while the account has some: the chip is flagged and nothing is sent.
  sheet->send();
  EXPECT_TRUE(sheet->phoneFlagged());
  EXPECT_EQ(sheet->pickNote(), "Choose the phone this is about, or \"A phone I no longer have\".");
  EXPECT_TRUE(cloud.requestsTo("POST", kTickets).empty());

  // The phone picker lists the phones, then the row for one no longer held.
  const auto pickFirstPhone = [&] {
    // Until the picker is shown the current route is still the sheet, so the wait looks for the
    // picker's search field before any row is collected.
    sheet->pickDevice();
    ASSERT_TRUE(runLoopUntil([&] {
      return navigator.current()->isShown() && findWidget<ui::SearchField>(navigator.current()->widget());
    }));
    test::settle(window);
    auto rows = rowsOf(navigator.current()->widget());
    // One row for each phone, plus the last one for a phone no longer held.
    ASSERT_EQ(rows.size(), state->phones().devices().size() + 1);
    clickMiddleOf(window, *rows.front());
    // The second half makes sure that the pick closed the picker only and left the sheet open.
    ASSERT_TRUE(runLoopUntil([&] { return sheet->deviceId().has_value() && !sheetTask->done(); }));
  };
  pickFirstPhone();
  EXPECT_EQ(sheet->deviceId(), state->phones().devices().front().id);
  EXPECT_FALSE(sheet->phoneFlagged());
  EXPECT_EQ(sheet->pickNote(), std::nullopt);

  cloud.script("POST", kTickets, Answer::error(500, "server_error", "Something broke."), 1);
  sendAndWait(*sheet);
  ASSERT_EQ(sheet->error(), "Something broke.");

  // Picking a phone keeps the failure's line.
  sheet->pickDevice();
  ASSERT_TRUE(runLoopUntil([&] {
    return navigator.current()->isShown() && findWidget<ui::SearchField>(navigator.current()->widget());
  }));
  test::settle(window);
  screenshot("support_new_ticket_phone_picker_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("support_new_ticket_phone_picker_light");
  ui::applyPalette(theme::AppPalette::dark());
  clickMiddleOf(window, *rowsOf(navigator.current()->widget()).front());
  // A phone is already chosen at this point, so waiting for deviceId() as the helper does would
  // succeed at once. The sheet being on top again is what shows that the pick is over.
  ASSERT_TRUE(runLoopUntil([&] { return topSheetOf<ui::NewTicketSheet>(navigator) == sheet; }));
  drainLoop();
  EXPECT_EQ(sheet->error(), "Something broke.");

  // A category picked clears it.
  sheet->pickCategory();
  ASSERT_TRUE(runLoopUntil([&] {
    // The picker is recognised by its seven rows, so this number has to follow any change to the
    // list of categories.
    return navigator.current()->isShown() && rowsOf(navigator.current()->widget()).size() == 7;
  }));
  test::settle(window);
  clickMiddleOf(window, *rowsOf(navigator.current()->widget()).front());
  ASSERT_TRUE(runLoopUntil([&] { return sheet->category() == SupportCategory::billing; }));
  EXPECT_EQ(sheet->error(), std::nullopt);
  // The second chip follows the category: where it named a phone, it now asks for a charge.
  EXPECT_EQ(chipLabels(*sheet)[1], "Choose a charge");
}

// The ways in from a phone, the viewer, a charge and a top-up: each opens the sheet already about what it came from,
// sends that with the person's words, and then opens the new conversation.
TEST_F(NewTicketSheetTest, EachWayInStartsAConversationAboutWhatItCameFromAndOpensIt) {
  // Pages are registered through static calls, so what another test left is removed first. The
  // recorder is defined after the support pages so that it is the one to receive
  // openSupportThread. It refers to a local vector, which is why the registry is emptied again at
  // the end.
  ui::Pages::clear();
  ui::defineSupportPages();
  std::vector<std::string> opened;
  ui::Pages::define(ui::ActionKey::openSupportThread, [&](const ui::PageArgs& args) { opened.push_back(args.code); });
  openHost();
  // Gives the account the charge that the last two ways in refer to. Its 2000 cents are the $20.00
  // in the refund's subject.
  cloud.billing().addInvoice(std::string(fakecloud::kDemoAccountId),
                             {{"id", "inv_top"}, {"kind", "topup"}, {"status", "paid"}, {"provider", "stripe"},
                              {"amount_cents", 2000}, {"at", "2026-03-07T12:00:00Z"}});
  const std::string seeded = fakecloud::seededPng();
  const auto png = std::make_shared<const Bytes>(seeded.begin(), seeded.end());
  const std::string firstLine(kTopUpRefundFirstLine);
  // An empty optional means that nothing is expected there. The note does double duty: it is the
  // caption of the picture, and its presence says that a picture must be attached at all.
  const struct Case {
    ui::ActionKey key;
    ui::PageArgs args;
    SupportCategory category;
    std::optional<std::string> device, invoice, subject, note;
    std::string body;  // what the sheet holds before the person types
  } cases[] = {
      {ui::ActionKey::reportDeviceProblem, {.phoneId = "ph_work"}, SupportCategory::device, "ph_work", {}, {}, {}, ""},
      {ui::ActionKey::reportStreamingProblem, {.phoneId = "ph_work", .picture = png}, SupportCategory::streaming,
       "ph_work", {}, {}, "What I'm seeing", ""},
      {ui::ActionKey::reportStreamingProblem, {.phoneId = "ph_work"}, SupportCategory::streaming, "ph_work", {}, {},
       {}, ""},
      {ui::ActionKey::reportInvoiceProblem, {.note = "1 month · Basic", .invoiceId = "inv_top"},
       SupportCategory::billing, {}, "inv_top", "About 1 month · Basic", {}, ""},
      {ui::ActionKey::requestTopUpRefund, {.cents = 2000, .note = "Mar 7, 2026", .invoiceId = "inv_top"},
       SupportCategory::refund, {}, "inv_top", "Refund request: wallet top-up $20.00 on Mar 7, 2026", {}, firstLine},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(std::string(ui::actionTitle(one.key)) + (one.args.picture ? " with a screenshot" : ""));
    ui::PageArgs args = one.args;
    args.from = host;
    ui::Pages::run(one.key, args);
    ui::NewTicketSheet* sheet = waitForSheet<ui::NewTicketSheet>(navigator);
    ASSERT_NE(sheet, nullptr);
    test::settle(window);
    EXPECT_EQ(sheet->category(), one.category);
    EXPECT_EQ(sheet->deviceId(), one.device);
    EXPECT_EQ(sheet->invoiceId(), one.invoice);
    EXPECT_EQ(sheet->image().has_value(), one.note.has_value());
    if (one.note) {
      EXPECT_EQ(sheet->imageNote(), *one.note);
    }
    EXPECT_EQ(sheet->body().text(), one.body);

    // Requests are not cleared between cases, so each round expects exactly one more than before
    // and looks at the last.
    const std::size_t before = cloud.requestsTo("POST", kTickets).size();
    // type() replaces the text, so the prefilled line is repeated in front to stand for a person
    // writing on after it.
    type(*sheet, one.body + "It went wrong.");
    sheet->send();
    // The distance from the start of the array is the case's index. The third case has index 2, so
    // three conversations must have been opened by then.
    ASSERT_TRUE(runLoopUntil([&] { return opened.size() == static_cast<std::size_t>(&one - cases + 1); }));
    const auto sent = sentTickets();
    ASSERT_EQ(sent.size(), before + 1);
    const nlohmann::json& ticket = sent.back();
    EXPECT_EQ(ticket["category"], std::string(models::kSupportCategories.wireOf(one.category)));
    // A key left out of the request reads as "", the same as a missing expectation, so one
    // comparison covers both the present and the absent id.
    EXPECT_EQ(ticket.value("device_id", ""), one.device.value_or(""));
    EXPECT_EQ(ticket.value("invoice_id", ""), one.invoice.value_or(""));
    if (one.subject) {
      EXPECT_EQ(ticket["subject"], *one.subject);
    }
    EXPECT_EQ(opened.back(), state->support().supportTickets().front().id) << "the new conversation opens";
    // The closing sheet has to be gone before the next round, where waitForSheet could otherwise
    // find the old one.
    ASSERT_TRUE(runLoopUntil([&] { return dynamic_cast<ui::PopupRoute*>(navigator.current()) == nullptr; }));
  }
  ui::Pages::clear();
}

TEST_F(NewTicketSheetTest, DismissedWhileSendingTheConversationIsStillListedButTheSheetGivesNothing) {
  openHost();
  // Puts the service's delays on the test's clock, so an answer is held until the test advances
  // the time.
  cloud.setClock(time.clock);
  // The real route runs as soon as the request comes in, so the ticket exists in the service at
  // once; only the answer is held for 2 s.
  cloud.script("POST", kTickets, [this](const fakecloud::Request& request) {
    Answer answer = cloud.routedAnswer(request);
    return answer.withDelay(2s);
  }, 1);
  ui::NewTicketSheet* sheet = open({.firstLine = "Hello"});
  ASSERT_NE(sheet, nullptr);
  sheet->send();
  // Dismissing makes sense only once the request has arrived; before that there would be no
  // sending to interrupt.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
  EXPECT_TRUE(sheet->sending());
  EXPECT_EQ(sheet->sendButton().isEnabled(), false);
  const std::size_t before = state->support().supportTickets().size();
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return sheetTask->done(); }));
  // The caller gets nothing, the same as for a sheet closed without sending, so no conversation
  // opens by itself.
  EXPECT_EQ(sheetTask->result(), std::nullopt);
  time.clock.advance(3s);
  // The request outlives its sheet: once the 2 s have passed the answer still reaches the app
  // state and adds the ticket there.
  ASSERT_TRUE(runLoopUntil([&] { return state->support().supportTickets().size() == before + 1; }));
}

TEST_F(NewTicketSheetTest, ALateFailedInvoiceReadKeepsTheListAlreadyHeld) {
  openHost();
  cloud.setClock(time.clock);
  // Tells the two reads apart. The first fails after 1 s and the later ones are answered normally
  // at once, so the older read finishes last.
  int reads = 0;
  cloud.script("GET", "/v1/billing/invoices", [&](const fakecloud::Request& request) {
    if (++reads == 1) return Answer::error(500, "server_error", "Broken.").withDelay(1s);
    return cloud.routedAnswer(request);
  });
  // The sheet's own read is still out when the charge picker reads again and gets the list.
  ui::NewTicketSheet* sheet = open({.category = SupportCategory::billing});
  ASSERT_NE(sheet, nullptr);
  // The sheet's own read must be on its way before the picker starts another, or the two would not
  // overlap.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
  EXPECT_FALSE(sheet->invoices().has_value());
  sheet->pickInvoice();
  ASSERT_TRUE(runLoopUntil([&] { return reads == 2 && sheet->invoices().has_value(); }));
  const std::size_t held = sheet->invoices()->size();
  EXPECT_GT(held, 0u);
  // The picker counts as open when the top route is no longer the ticket sheet and has finished
  // showing.
  ASSERT_TRUE(runLoopUntil(
      [&] { return topSheetOf<ui::NewTicketSheet>(navigator) == nullptr && navigator.current()->isShown(); }));
  test::settle(window);
  auto rows = rowsOf(navigator.current()->widget());
  EXPECT_EQ(rows.size(), held);

  // The first read fails after all: the list stays.
  time.clock.advance(2s);
  // No held answers means that the failure has been let out; the loop is then drained so that the
  // sheet has dealt with it before the list is checked.
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 0; }));
  drainLoop();
  ASSERT_TRUE(sheet->invoices().has_value());
  EXPECT_EQ(sheet->invoices()->size(), held);
  // These rows were collected before the failure arrived, so the click also relies on the picker
  // not having rebuilt them.
  clickMiddleOf(window, *rows.front());
  ASSERT_TRUE(runLoopUntil([&] { return sheet->invoiceId().has_value(); }));
  // The picker's first row is the first choosable charge, and the chip takes its label from the
  // same invoice facts.
  EXPECT_EQ(chipLabels(*sheet)[1], invoiceLabel(models::invoiceFactsOf(sheet->choosable().front())));
}

TEST_F(NewTicketSheetTest, TheConsentLineOpensWithWhatIsSent) {
  openHost();
  ui::NewTicketSheet* sheet = open({.category = SupportCategory::device, .deviceId = "ph_test"});
  ASSERT_NE(sheet, nullptr);
  // The line starts closed, so it has to be toggled before its paragraph is on the screen for the
  // screenshots.
  EXPECT_FALSE(sheet->consent().expanded());
  sheet->consent().toggle();
  test::settle(window);
  // The phone's name comes from the account's list through the given id: "ph_test" is shown as
  // Test bench.
  EXPECT_EQ(sheet->consent().paragraph(),
            "We attach your app version, your most recent invoice and the kinds of your last few notifications, "
            "along with what state Test bench is in. You will see all of it under Details in the conversation.");
  screenshot("support_new_ticket_consent_open_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("support_new_ticket_consent_open_light");
}

}  // namespace
}  // namespace zelvo::test
