/*
 * Runs the app state's support store against the service double: the conversation list, opened
 * threads, replies with files, read marks, ratings and the contact. Tests on the shared fixture
 * sign in, wait for the first list, then script an answer or let the double's staff write, and
 * compare the store's getters with the double's log of received requests. A scripted answer with a
 * final 1 serves one request, after which the double answers by itself again. Where a pushed event
 * matters, the realtime connection has to be authenticated first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app_state_fixture.h"
#include "core/shell/sidebar_counts.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using test::runTask;
using Bytes = std::vector<std::uint8_t>;

Bytes supBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
// The eight signature bytes followed by 56 zeros. It is no decodable picture, but naming and
// typing look only for the signature, so it counts as a PNG.
const Bytes kSupPng = [] {
  Bytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  bytes.resize(64, 0);
  return bytes;
}();
// Four leading JPEG bytes padded with zeros to 64, enough to be typed as image/jpeg.
const Bytes kSupJpeg = [] {
  Bytes bytes{0xff, 0xd8, 0xff, 0xe0};
  bytes.resize(64, 0);
  return bytes;
}();

// One recorded crash report: its reason and keys.
struct SupRecorded {
  std::string reason;
  // An empty attachment gives exactly `ticket` and `attachment`; a refused fetch has at least
  // `status`, written as text such as "410", and `code`.
  std::map<std::string, std::string> keys;
};

// Adds to the fixture a recorder for crash reports and helpers that read the double's request log.
// Tests assert on `recorded`, so a failure the store swallows can still be seen.
class AppStateSupport : public test::AppStateFixture {
 protected:
  // Needs `state` to exist once the base constructor has run, because store() dereferences it
  // here. The exception itself is dropped; the reason and the keys are copied, as both arrive as
  // borrowed arguments.
  AppStateSupport() {
    store().setFailureRecorder([this](std::exception_ptr, const std::map<std::string, std::string>& keys,
                                      std::string_view reason) { recorded.push_back({std::string(reason), keys}); });
  }

  SupportStore& store() { return state->support(); }
  const std::string demo{fakecloud::kDemoAccountId};

  // Signing in starts the list read by itself, so this only waits for it and then drains what is
  // left on the loop. A failed ASSERT leaves this helper alone; the calling test would go on.
  void signInAndList() {
    signInDemo();
    ASSERT_TRUE(test::runLoopUntil([&] { return store().supportTicketsLoaded(); }));
    test::drainLoop();
  }
  // The parts of the newest multipart request to `path`.
  std::vector<fakecloud::FormPart> partsOf(const std::string& method, const std::string& path) {
    const auto requests = cloud.requestsTo(method, path);
    EXPECT_FALSE(requests.empty());
    // The EXPECT above reports an empty log but does not stop, so this return keeps back() from
    // running on an empty vector.
    if (requests.empty()) return {};
    const auto& request = requests.back();
    // A missing content type or a body that does not parse ends as an empty list, and the caller's
    // checks on the parts then fail.
    auto parts = fakecloud::parseMultipart(request.header("content-type").value_or(""), request.body);
    return parts.value_or(std::vector<fakecloud::FormPart>{});
  }
  // Takes the path with the real id, not the `{ticket}` pattern used elsewhere, so marks for other
  // conversations are not counted.
  std::size_t readMarks(const std::string& id) {
    return cloud.requestsTo("POST", "/v1/support/tickets/" + id + "/read").size();
  }

  std::vector<SupRecorded> recorded;
};

TEST_F(AppStateSupport, TheListIsReadAtSignInAndAStaffReplyTurnsItsConversationUnread) {
  EXPECT_EQ(shell::supportUnreadCount(*state), 0);
  signInAndList();
  ASSERT_EQ(store().supportTickets().size(), 1u);
  EXPECT_EQ(store().supportTickets().front().subject, "Slow start");
  EXPECT_EQ(store().supportUnreadCount(), 0);
  // Kept to show below that a new read moves the version on.
  const std::uint64_t version = store().supportListVersion();

  int notices = 0;
  ScopedConnection counting = store().changes().listen([&](const SupportChanged&) { ++notices; });
  // A reply made before the connection is authenticated could miss this client, and the wait for
  // the unread count would then run out.
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() > 0; }));
  cloud.support().staffReply(demo, "tk_seed", "Does it start faster now?");
  // The "ticket.replied" event reads the list again.
  ASSERT_TRUE(test::runLoopUntil([&] { return store().supportUnreadCount() == 1; }));
  // Only growth is checked, here and for the notices: how many reads or notices one reply causes
  // is left open.
  EXPECT_GT(store().supportListVersion(), version);
  EXPECT_GT(notices, 0);
  EXPECT_EQ(shell::supportUnreadCount(*state), 1);
  EXPECT_EQ(store().supportTickets().front().status, models::SupportStatus::waitingUser);

  // The end of the session empties the list; the next read is the next session's.
  runTask(state->endSession(false));
  // The loaded flag falls together with the rows, so an empty list after sign-out is not taken for
  // an account that has no conversations.
  EXPECT_TRUE(store().supportTickets().empty());
  EXPECT_FALSE(store().supportTicketsLoaded());
  EXPECT_EQ(shell::supportUnreadCount(*state), 0);
}

TEST_F(AppStateSupport, OpeningAConversationSettlesItsNotificationsAndMarksItReadOnce) {
  signInAndList();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() > 0; }));
  cloud.support().staffReply(demo, "tk_seed", "Better now?");
  ASSERT_TRUE(test::runLoopUntil([&] { return store().supportUnreadCount() == 1; }));
  // The unread ticket and its notification row are separate state and may arrive in either order.
  // Both must be there, or opening the conversation would have no notification to settle.
  ASSERT_TRUE(test::runLoopUntil([&] {
    const auto& rows = state->notifications().notifications();
    return std::any_of(rows.begin(), rows.end(),
                       [](const auto& row) { return row.ticketId == "tk_seed" && row.unread; });
  }));
  cloud.clearRequests();

  SupportThread thread = runTask(store().supportThread("tk_seed"));
  // Read at once on screen, before the service answers.
  EXPECT_EQ(store().supportUnreadCount(), 0);
  // The staff reply just sent comes last, after the two messages the conversation already had.
  ASSERT_EQ(thread.messages.size(), 3u);
  EXPECT_EQ(thread.messages.back().author, models::SupportAuthor::admin);
  EXPECT_EQ(thread.messages.back().body, "Better now?");
  // Rows of other tickets are left out of the check; each row of this one must be settled,
  // whatever its kind.
  for (const auto& row : state->notifications().notifications()) {
    if (row.ticketId == "tk_seed") {
      EXPECT_FALSE(row.unread) << row.kind;
    }
  }
  // The thread can be returned before its read marks have reached the service, so both posts are
  // waited for rather than counted at once.
  ASSERT_TRUE(test::runLoopUntil([&] { return readMarks("tk_seed") == 1; }));
  ASSERT_TRUE(test::runLoopUntil([&] { return !cloud.requestsTo("POST", "/v1/notifications/read").empty(); }));

  // Opened again (the screen's 30-second poll): already read, no second mark.
  test::drainLoop();
  (void)runTask(store().supportThread("tk_seed"));
  // That no second mark was sent can only be claimed once the started work has ended.
  settleWork();
  EXPECT_EQ(readMarks("tk_seed"), 1u);
  // Looks at the double's own ticket, to show the mark took effect there and not just in the local
  // list.
  EXPECT_FALSE(cloud.support().ticket(demo, "tk_seed")->at("unread").get<bool>());
}

TEST_F(AppStateSupport, AServiceWithoutReadMarksIsNotAskedAgain) {
  signInAndList();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() > 0; }));
  // Without a final count the refusal stays in place, so a second mark would be refused too and
  // would show up in the count below.
  cloud.script("POST", "/v1/support/tickets/{ticket}/read", Answer::error(404, "unknown", "No such route."));
  cloud.support().staffReply(demo, "tk_seed", "One");
  ASSERT_TRUE(test::runLoopUntil([&] { return store().supportUnreadCount() == 1; }));
  (void)runTask(store().supportThread("tk_seed"));
  // The refusal arrives after the thread does, hence the wait. From here the store knows that this
  // service keeps no read marks.
  ASSERT_TRUE(test::runLoopUntil([&] { return !store().ticketReadKept(); }));
  // The log holds refused requests as well, so the one attempt counts as 1.
  EXPECT_EQ(readMarks("tk_seed"), 1u);

  // Unread again on the service: opening it sends nothing and leaves it unread.
  cloud.support().staffReply(demo, "tk_seed", "Two");
  ASSERT_TRUE(test::runLoopUntil([&] { return store().supportUnreadCount() == 1; }));
  (void)runTask(store().supportThread("tk_seed"));
  settleWork();
  EXPECT_EQ(readMarks("tk_seed"), 1u);
  // With no mark sent, the service's copy stays unread, and the local count of 1 agrees with it.
  EXPECT_EQ(store().supportUnreadCount(), 1);
}

TEST_F(AppStateSupport, AServiceWithoutConversationsIsRememberedAndNotAskedAgain) {
  // Scripted before signing in, so that the very first list read meets the missing route.
  cloud.script("GET", "/v1/support/tickets", Answer::error(404, "unknown", "No such route."));
  signInAndList();
  // The 404 still counts as a finished read, otherwise the wait inside signInAndList would never
  // end; it is this flag that tells "no such feature" from "no conversations".
  EXPECT_FALSE(store().supportTicketsKept());
  EXPECT_TRUE(store().supportTickets().empty());
  runTask(store().loadSupportTickets());
  runTask(state->endSession(false));
  // The loaded flag belongs to the session and is reset, while the finding that the service has no
  // conversations outlives it. The next load therefore sets the flag without asking.
  EXPECT_FALSE(store().supportTicketsLoaded());
  runTask(store().loadSupportTickets());
  EXPECT_TRUE(store().supportTicketsLoaded());
  // One request in all: the read at sign-in sent it, and the two explicit loads, before and after
  // the session's end, sent none.
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/support/tickets").size(), 1u);
}

TEST_F(AppStateSupport, AFailedReadKeepsTheLastGoodList) {
  signInAndList();
  // A 500 is a passing failure, unlike the 404 in the test before: it neither empties the list nor
  // switches conversations off.
  cloud.script("GET", "/v1/support/tickets", Answer::error(500, "server_error", "Down."), 1);
  const std::uint64_t version = store().supportListVersion();
  runTask(store().loadSupportTickets());
  EXPECT_EQ(store().supportTickets().size(), 1u);
  EXPECT_TRUE(store().supportTicketsKept());
  // The list did not change, so the version that announces changes must stand still.
  EXPECT_EQ(store().supportListVersion(), version);
}

TEST_F(AppStateSupport, StartingAndReplyingSendTheFieldsAndTheFileAsTheDoubleReceivesThem) {
  signInAndList();
  // Without a file: a JSON body; an empty subject is listed under the default title.
  cloud.script("POST", "/v1/support/tickets",
               Answer::json({{"ticket", {{"id", "tk_blank"}, {"subject", ""}, {"status", "open"}}}}, 201), 1);
  // The fields are given by position: subject, body, category, severity, device id and invoice id.
  models::SupportTicket blank = runTask(store().openSupportTicket(
      {"", "Nothing works", models::SupportCategory::device, models::SupportSeverity::urgent, "ph_work", std::nullopt}));
  // The default title is put on the answered ticket only; the request checked below still carries
  // the subject as an empty string.
  EXPECT_EQ(blank.subject, "Support request");
  EXPECT_EQ(store().supportTickets().front().id, "tk_blank");
  // Whole-object equality also proves that the missing invoice id is left out, not sent as null.
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/support/tickets").back().json(),
            (json{{"subject", ""}, {"body", "Nothing works"}, {"category", "device"}, {"severity", "urgent"},
                  {"device_id", "ph_work"}}));

  // With a file: multipart, the picture renamed and typed by its bytes.
  models::SupportTicket made = runTask(store().openSupportTicket(
      {"Refund", "Charged twice", models::SupportCategory::refund, models::SupportSeverity::low, std::nullopt,
       "inv_7"},
      SupportFile{kSupPng, "clipboard"}));
  EXPECT_EQ(store().supportTickets().front().id, made.id);
  EXPECT_EQ(made.category, models::SupportCategory::refund);
  std::map<std::string, fakecloud::FormPart> parts;
  // Keyed by name for lookup, so of two parts with the same name the later one would win.
  for (auto& part : partsOf("POST", "/v1/support/tickets")) parts[part.name] = part;
  EXPECT_EQ(parts["subject"].data, "Refund");
  EXPECT_EQ(parts["category"].data, "refund");
  EXPECT_EQ(parts["severity"].data, "low");
  EXPECT_EQ(parts["invoice_id"].data, "inv_7");
  // Uses count() because operator[] would insert an empty part and hide whether the field was
  // sent.
  EXPECT_EQ(parts.count("device_id"), 0u);
  EXPECT_EQ(parts["attachment"].filename, "screenshot.png");
  EXPECT_EQ(parts["attachment"].contentType, "image/png");
  EXPECT_EQ(parts["attachment"].data, std::string(kSupPng.begin(), kSupPng.end()));

  // A reply with a document keeps its name and type and carries the bytes it sent; the conversation is read.
  cloud.support().staffReply(demo, made.id, "Which invoice?");
  runTask(store().loadSupportTickets());
  // Reads the list again to pick up the staff reply, and insists on 1 so that the 0 after the
  // reply proves the reply cleared it.
  ASSERT_EQ(store().supportUnreadCount(), 1);
  const Bytes pdf = supBytes("%PDF-1.4 invoice");
  models::SupportMessage reply =
      runTask(store().replyToSupportTicket(made.id, "This one", SupportFile{pdf, "Invoice 7.PDF"}));
  EXPECT_EQ(store().supportUnreadCount(), 0);
  ASSERT_TRUE(reply.attachment.has_value());
  // The returned message already holds the bytes that were sent. That is what lets
  // supportDocumentBytes answer further down without a request.
  EXPECT_EQ(reply.attachment->bytes, pdf);
  EXPECT_EQ(reply.attachment->fileName, "Invoice 7.PDF");
  const fakecloud::DeskFile* kept = cloud.support().file(demo, made.id, reply.attachment->id);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->filename, "Invoice 7.PDF");
  EXPECT_EQ(kept->contentType, "application/pdf");
  // Known bytes make no request.
  cloud.clearRequests();
  EXPECT_EQ(runTask(store().supportDocumentBytes(made.id, *reply.attachment)), pdf);
  // The entire log is checked, so a request to some other route would fail this too.
  EXPECT_TRUE(cloud.requests().empty());

  // A reply without a file is JSON.
  (void)runTask(store().replyToSupportTicket(made.id, "Thanks"));
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/support/tickets/{ticket}/messages").back().json(), (json{{"body", "Thanks"}}));

  // Refusals reach the caller and change nothing.
  cloud.script("POST", "/v1/support/tickets/{ticket}/messages", Answer::error(413, "too_large", "Too large."), 1);
  EXPECT_THROW(runTask(store().replyToSupportTicket(made.id, "Big", SupportFile{kSupJpeg, "a.jpg"})),
               api::ApiException);
}

// Needs no app state: both functions work from just the name and the bytes.
TEST(SupportFiles, AreNamedAndTypedByTheirBytesAndNames) {
  const Bytes unknown = supBytes("just some bytes");
  const Bytes pdf = supBytes("%PDF-1.7");
  struct Case {
    // Printed when a check fails, to tell which row it was.
    const char* what;
    Bytes bytes;
    std::string name;
    std::string sentName;
    std::string sentType;
  };
  // Recognised picture bytes outrank the name: a PNG called report.pdf goes out as screenshot.png,
  // while Shot.PNG keeps its name because the extension fits. For other bytes a known document
  // extension keeps the name and sets the type. The last two rows show that name and type are
  // decided apart: data.bin is renamed screenshot.png and fake.png keeps its name, yet both are
  // typed application/octet-stream.
  const std::vector<Case> cases = {
      {"png without an extension", kSupPng, "clipboard", "screenshot.png", "image/png"},
      {"jpeg without an extension", kSupJpeg, "photo", "screenshot.jpg", "image/jpeg"},
      {"png under its own name", kSupPng, "Shot.PNG", "Shot.PNG", "image/png"},
      {"jpeg named .jpeg", kSupJpeg, "me.jpeg", "me.jpeg", "image/jpeg"},
      {"png under a document's name", kSupPng, "report.pdf", "screenshot.png", "image/png"},
      {"a known document", pdf, "report.pdf", "report.pdf", "application/pdf"},
      {"a spreadsheet", unknown, "sheet.xlsx", "sheet.xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"unknown bytes and extension", unknown, "data.bin", "screenshot.png", "application/octet-stream"},
      {"unknown bytes under a picture's name", unknown, "fake.png", "fake.png", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(supportFileName(c.name, c.bytes), c.sentName) << c.what;
    EXPECT_EQ(supportFileType(c.name, c.bytes), c.sentType) << c.what;
  }
}

TEST_F(AppStateSupport, AttachmentPicturesAreRecordedWhenEmptyOrRefused) {
  signInAndList();
  models::SupportTicket made = runTask(store().openSupportTicket(
      {"Audio", "No sound", models::SupportCategory::streaming, models::SupportSeverity::normal, std::nullopt,
       std::nullopt},
      SupportFile{kSupPng, "a.png"}));
  SupportThread thread = runTask(store().supportThread(made.id));
  ASSERT_TRUE(thread.messages.front().attachment.has_value());
  const models::SupportAttachment attachment = *thread.messages.front().attachment;
  // A thread read from the service lists the attachment without its content, so the calls below
  // have to fetch it.
  EXPECT_FALSE(attachment.bytes.has_value());

  EXPECT_EQ(runTask(store().supportAttachmentBytes(made.id, attachment)), kSupPng);
  EXPECT_TRUE(recorded.empty());

  Answer empty;
  empty.contentType = "image/png";
  cloud.script("GET", "/v1/support/tickets/{ticket}/attachments/{attachment}", empty.withEtag("\"e\""), 1);
  const std::optional<Bytes> got = runTask(store().supportAttachmentBytes(made.id, attachment));
  // Either form of "nothing" is accepted; what matters is the report that follows.
  EXPECT_TRUE(!got || got->empty());
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].reason, "ticket attachment came back empty");
  EXPECT_EQ(recorded[0].keys, (std::map<std::string, std::string>{{"ticket", made.id}, {"attachment", attachment.id}}));

  cloud.script("GET", "/v1/support/tickets/{ticket}/attachments/{attachment}",
               Answer::error(410, "gone", "Gone."), 1);
  // A refused picture becomes an absent value instead of an exception, so the report is the only
  // trace of the reason.
  EXPECT_EQ(runTask(store().supportAttachmentBytes(made.id, attachment)), std::nullopt);
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[1].reason, "ticket attachment fetch failed");
  EXPECT_EQ(recorded[1].keys.at("status"), "410");
  EXPECT_EQ(recorded[1].keys.at("code"), "gone");

  // A document that cannot be fetched gives none.
  cloud.script("GET", "/v1/support/tickets/{ticket}/attachments/{attachment}",
               Answer::error(404, "not_found", "Gone."), 1);
  // The attachment still has no bytes of its own, so this goes to the service, unlike the document
  // sent in a reply.
  EXPECT_EQ(runTask(store().supportDocumentBytes(made.id, attachment)), std::nullopt);
}

TEST_F(AppStateSupport, SolvingReopeningAndRatingChangeTheListedConversation) {
  signInAndList();
  models::SupportTicket solved = runTask(store().solveSupportTicket("tk_seed"));
  EXPECT_EQ(solved.status, models::SupportStatus::solved);
  models::SupportTicket reopened = runTask(store().reopenSupportTicket("tk_seed"));
  // Looks the conversation up in the store, to show that the listed row changed along with the
  // returned copy.
  EXPECT_EQ(store().supportTicket("tk_seed")->status, models::SupportStatus::open);
  EXPECT_EQ(reopened.status, models::SupportStatus::open);
  (void)runTask(store().rateSupportTicket("tk_seed", 4));
  EXPECT_EQ(store().supportTicket("tk_seed")->csatScore, 4);
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/support/tickets/{ticket}/rate").back().json(), (json{{"score", 4}}));
  // An unknown id is not passed over in silence: the caller gets the exception.
  EXPECT_THROW(runTask(store().solveSupportTicket("tk_missing")), api::ApiException);
}

TEST_F(AppStateSupport, TheContactIsReadAndDroppedWhereTheServiceHasNone) {
  signInAndList();
  runTask(store().loadSupportContact());
  ASSERT_TRUE(store().supportContact().has_value());
  EXPECT_EQ(store().supportContact()->number, "+1 555 010 0199");
  EXPECT_EQ(store().supportContact()->message, "Hello, I need help");

  // A passing failure keeps the number already known; the 404 scripted after it means that there
  // is no contact, and drops it.
  cloud.script("GET", "/v1/support/contact", Answer::error(500, "server_error", "Down."), 1);
  runTask(store().loadSupportContact());
  EXPECT_TRUE(store().supportContact().has_value());
  cloud.script("GET", "/v1/support/contact", Answer::error(404, "unknown", "No route."), 1);
  runTask(store().loadSupportContact());
  EXPECT_FALSE(store().supportContact().has_value());
}

TEST_F(AppStateSupport, AnswersAfterTheSessionChangedAreDropped) {
  signInAndList();
  // The late row is unread on purpose: if it were applied after the session ended, the list, the
  // loaded flag and the sidebar count would all show it.
  Answer late = Answer::json({{"tickets", json::array({{{"id", "tk_late"}, {"unread", true}}})}});
  late.delay = std::chrono::milliseconds(200);
  cloud.script("GET", "/v1/support/tickets", late, 1);
  test::RunningTask<void> loading(store().loadSupportTickets());
  // The request has to be under way before the session ends, or there would be no late answer to
  // drop.
  ASSERT_TRUE(untilHeld());
  runTask(state->endSession(false));
  // Moves the virtual clock by the full 200 ms delay, which lets the held answer go without real
  // waiting.
  time.clock.advance(late.delay);
  ASSERT_TRUE(test::runLoopUntil([&] { return loading.done(); }));
  EXPECT_TRUE(store().supportTickets().empty());
  EXPECT_FALSE(store().supportTicketsLoaded());
  EXPECT_EQ(shell::supportUnreadCount(*state), 0);
}

}  // namespace
}  // namespace zelvo
