// A support conversation in a real window over a signed-in app state of the service double, in virtual time: the
// transcript, the reply bar with real keys, sending with and without a picture, the refresh and its folding, each
// refusal and the state it leaves, solving, reopening, the follow-up and the rating, the details and their links.
#include "ui/screens/support/support_thread_screen.h"

#include <gtest/gtest.h>
#include <gtkmm/textview.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "cloud/support_seed_files.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/settings/settings_dialog.h"
#include "ui/screens/support/attachment_views.h"
#include "ui/screens/support/conversation_details.h"
#include "ui/screens/support/conversation_views.h"
#include "ui/screens/support/new_ticket_sheet.h"
#include "ui/screens/support/support_pages.h"
#include "ui/screens/support/support_status_views.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using models::SupportStatus;
using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

const std::string kAccount(fakecloud::kDemoAccountId);
// Both paths are route patterns, with "{ticket}" standing for the id. A script or a request count
// on them therefore applies to whichever conversation is asked for, not to one id.
const std::string kThreadPath = "/v1/support/tickets/{ticket}";
const std::string kReplyPath = "/v1/support/tickets/{ticket}/messages";

// Copies the string's full length, zero bytes included, and adds no terminator, so binary content
// such as a picture passes through unchanged.
Bytes threadBytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A test writes a conversation straight into the double with seedThread(), opens it with open()
// and then waits on the page's own flags, such as busy(), solving() or refreshing(), before it
// checks anything. Time stands still unless a test advances the clock, so a delayed answer stays
// held and the page's periodic refresh stays quiet until then. tick() moves on by one refresh
// period and waits for the pass to end. The palette and any held answers are shared beyond a
// single step, so the destructor resets both.
class SupportThreadTest : public AppWindowFixture {
 protected:
  ~SupportThreadTest() override {
    ui::applyPalette(theme::AppPalette::dark());
    // A failed ASSERT can leave a test while the double still holds an answer; letting it go here
    // keeps it from staying pending during teardown.
    cloud.releaseHeld();
  }
  // A conversation of the demo account with the given status and messages (the double's JSON form).
  std::string seedThread(const std::string& status, json messages, json extra = json::object()) {
    // The conversation is opened through the double's own call so that it gets an id and the usual
    // fields. Its status and its message "first" are overwritten below.
    json made = cloud.support().open(kAccount, {{"subject", "Keyboard lags"}, {"body", "first"}, {"category", "device"}},
                                     std::nullopt);
    const std::string id = made["id"].get<std::string>();
    // This is a reference into the double's store, so the assignments that follow change what the
    // next read returns.
    json& ticket = *cloud.support().ticket(kAccount, id);
    ticket["status"] = status;
    ticket["messages"] = std::move(messages);
    // The extra fields come last and replace existing ones of the same name, so `extra` can add a
    // device or a bill and can also override what was set above.
    for (auto& [key, value] : extra.items()) ticket[key] = value;
    return id;
  }
  static json said(const std::string& id, const std::string& author, const std::string& body, const std::string& at) {
    return {{"id", id}, {"author", author}, {"body", body}, {"created_at", at}};
  }
  // The clock's wall time as the service writes it, `offset` from now.
  std::string isoAt(std::chrono::seconds offset) {
    // The format below has no fraction of a second, so the time is floored to whole seconds first.
    // An offset of -1h at 12:00:00.7 gives 11:00:00.
    const auto at = std::chrono::floor<std::chrono::seconds>(time.clock.now() + offset);
    GDateTime* then = g_date_time_new_from_unix_utc(at.time_since_epoch().count());
    // GLib allocates this text for the caller, so it is copied into `out` before g_free, and the
    // date object is released separately.
    gchar* text = g_date_time_format(then, "%Y-%m-%dT%H:%M:%SZ");
    std::string out(text);
    g_free(text);
    g_date_time_unref(then);
    return out;
  }
  // Opens the page and returns once the first load has ended, whether it succeeded or failed;
  // callers check ready() or loadFailed() themselves. The page belongs to the navigator, so the
  // reference holds while the page is on the stack.
  ui::SupportThreadScreen& open(const std::string& id) {
    if (!state->signedIn()) signInDemo();
    auto page = std::make_unique<ui::SupportThreadScreen>(id);
    ui::SupportThreadScreen& screen = *page;
    openPage(std::move(page));
    // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
    EXPECT_TRUE(runLoopUntil([&] { return !screen.loading(); }));
    test::settle(window);
    return screen;
  }
  // Runs the loop until the page's refresh has finished.
  void refreshed(ui::SupportThreadScreen& screen) {
    runLoopUntil([&] { return !screen.refreshing(); });
    test::settle(window);
  }
  void tick(ui::SupportThreadScreen& screen) {
    time.clock.advance(30s);
    // The timer has to fire before the wait starts. Without this drain refreshing() could still be
    // false, and the wait would end before the refresh had begun.
    drainLoop();
    refreshed(screen);
  }
  // Reads the bubbles that are drawn, not the loaded messages, so a message the transcript leaves
  // out is missing here as well.
  std::vector<std::string> bodies(ui::SupportThreadScreen& screen) {
    std::vector<std::string> out;
    for (auto* bubble : screen.transcript()->bubbles()) out.push_back(bubble->message().body);
    return out;
  }
  void typeInto(ui::SupportThreadScreen& screen, const std::string& text) {
    // Replaces the whole text without going through the keyboard, so no key handling runs. Tests
    // of Enter use focusField() and pressKey() instead.
    screen.reply().setText(text);
    drainLoop();
  }
  // The reply field's text view, focused.
  Gtk::TextView& focusField(ui::SupportThreadScreen& screen) {
    // The cast is to a reference, so it throws std::bad_cast if the editor is some other widget.
    // Key presses reach the field only once it has the focus.
    auto& view = dynamic_cast<Gtk::TextView&>(screen.footer()->composer().field().editor());
    view.grab_focus();
    test::settle(window);
    return view;
  }
};

TEST_F(SupportThreadTest, TheTranscriptGroupsByDayAndAuthorAndTheDetailsStandBesideItWhenWide) {
  signInDemo();
  // The messages form two days and three groups: m2 and m3 three minutes apart by the user, m4 and
  // m5 two minutes apart by support, then m6. The -26h entries fall on yesterday while the clock
  // reads 02:00 or later; earlier in the night they would be two days back.
  const std::string id = seedThread(
      "waiting_user",
      json::array({said("m1", "system", "App version: 2.3.1\nDevice: Pixel \xC2\xB7 dev_gone \xC2\xB7 running\nRegion: Frankfurt", isoAt(-26h)),
                   said("m2", "user", "The keyboard lags when I type fast.", isoAt(-26h)),
                   said("m3", "user", "It started after the update.", isoAt(-26h + 3min)),
                   said("m4", "agent", "Thanks. Which app were you typing in?", isoAt(-2h)),
                   said("m5", "agent", "And does it happen in the browser too?", isoAt(-2h + 2min)),
                   said("m6", "user", "Only in the notes app.", isoAt(-10min))}),
      {{"device_id", "dev_gone"}, {"invoice_id", "inv_77"}});
  ui::SupportThreadScreen& screen = open(id);
  ASSERT_TRUE(screen.ready());
  EXPECT_TRUE(screen.wide());
  // Six messages are seeded and m1 is from the system, so the bubble indexes below start at m2: 0
  // is m2, 1 is m3, 2 is m4 and 3 is m5.
  EXPECT_EQ(screen.transcript()->bubbles().size(), 5u) << "the system message is left out";
  std::vector<std::string> days;
  for (auto* separator : screen.transcript()->separators()) days.push_back(separator->label());
  EXPECT_EQ(days.front(), "Yesterday");
  EXPECT_EQ(days.back(), "Today");
  const auto& bubbles = screen.transcript()->bubbles();
  // The user's own messages carry no header. The time stands under the last bubble of a group, so
  // m2 has none and m3 has one.
  EXPECT_FALSE(bubbles[0]->hasHeader());
  EXPECT_FALSE(bubbles[0]->timeLine()) << "the group goes on";
  EXPECT_TRUE(bubbles[1]->timeLine());
  EXPECT_TRUE(bubbles[2]->hasHeader()) << "support starts a group";
  // m5 follows m4 from the same author within the group, so the header is not repeated.
  EXPECT_FALSE(bubbles[3]->hasHeader());
  const auto labels = screen.toolbarLabels();
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels.front(), "Back");
  EXPECT_EQ(labels.back(), "Mark solved");
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Details"), 0) << "wide: the details stand beside";
  // Own bubbles stand at the right, support's at the left, each no wider than 540.
  EXPECT_EQ(bubbles[0]->body().get_halign(), Gtk::ALIGN_END);
  EXPECT_EQ(bubbles[2]->body().get_halign(), Gtk::ALIGN_START);
  for (auto* bubble : bubbles) EXPECT_LE(bubble->body().get_allocated_width(), 540);

  ui::SupportDetails* details = screen.sidePanel();
  ASSERT_NE(details, nullptr);
  std::vector<std::string> titles;
  for (const auto& row : details->aboutRows()) titles.push_back(row.title);
  // The first three rows come from the lines of the system message, with "Device" shown as
  // "Phone". "Bill" has no line there and comes from the conversation's invoice_id.
  EXPECT_EQ(titles, (std::vector<std::string>{"App version", "Phone", "Region", "Bill"}));
  // The id is cut out of the text and the note added: "Pixel · dev_gone · running" becomes "Pixel
  // · running · no longer on this account". With no listed phone to open, the row is no link
  // either.
  EXPECT_EQ(details->aboutRows()[1].subtitle, "Pixel \xC2\xB7 running \xC2\xB7 no longer on this account");
  EXPECT_FALSE(details->aboutRows()[1].link);
  EXPECT_TRUE(details->hasFootnote());
  EXPECT_EQ(details->conversationFacts().front().second, "Waiting on you");
  screenshot("support_thread_wide_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("support_thread_wide_light");
  // Back to dark before the narrow layout, whose pictures are named and taken as dark ones.
  ui::applyPalette(theme::AppPalette::dark());

  // Narrow: "Details" in the toolbar opens the sheet form.
  resize(800, 900);
  // The page picks its layout from the size it is given, which reaches it a little after the
  // resize, so the change is waited for.
  ASSERT_TRUE(runLoopUntil([&] { return !screen.wide(); }));
  test::settle(window);
  EXPECT_EQ(screen.sidePanel(), nullptr);
  const auto narrow = screen.toolbarLabels();
  EXPECT_NE(std::find(narrow.begin(), narrow.end(), "Details"), narrow.end());
  screenshot("support_thread_narrow_dark");
  screen.showDetails();
  // The sheet form wraps the details in a scroller, so the scroller is what the navigator shows
  // and the details are looked up inside it.
  auto* sheetScroller = waitForSheet<Gtk::ScrolledWindow>(navigator);
  ASSERT_NE(sheetScroller, nullptr);
  ui::SupportDetails* sheet = findWidget<ui::SupportDetails>(*sheetScroller);
  ASSERT_NE(sheet, nullptr);
  test::settle(window);
  screenshot("support_thread_details_sheet");
  // "Bill" closes the sheet first, then opens the activity above the conversation.
  const std::size_t depth = navigator.depth();
  ASSERT_TRUE(sheet->tapRow("Bill"));
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == depth; }));
  test::settle(window);
  // The narrow page has no side panel, so finding no details in the current page means the sheet
  // itself is gone.
  EXPECT_EQ(findWidget<ui::SupportDetails>(navigator.current()->widget()), nullptr);
  EXPECT_NE(navigator.current(), nullptr);
}

TEST_F(SupportThreadTest, EnterSendsShiftEnterBreaksTheLineAndTypingMeanwhileIsKept) {
  signInDemo();
  const std::string id = seedThread("open", json::array({said("m1", "agent", "How can we help?", isoAt(-1h))}));
  ui::SupportThreadScreen& screen = open(id);
  resize(800, 900);
  test::settle(window);
  ui::SupportComposer& composer = screen.footer()->composer();
  EXPECT_EQ(screen.footer()->kind(), SupportFooterKind::composer);
  EXPECT_EQ(composer.sendArea(), SupportSendArea::none);
  EXPECT_TRUE(runLoopUntil([&] { return composer.lineHeight() != 51; })) << "measured from the empty field";
  // Kept to compare after text with a line break has been typed: the height is measured once from
  // the empty field and must not grow with the content.
  const double measured = composer.lineHeight();
  EXPECT_EQ(composer.attachButton().get_allocated_height(), 40);

  // Blanks only: no Send, and Enter does nothing.
  Gtk::TextView& view = focusField(screen);
  // Text made of blanks counts as empty for sending. It stays in the field as typed, and Enter is
  // swallowed without adding a line.
  typeInto(screen, "   ");
  EXPECT_EQ(composer.sendArea(), SupportSendArea::none);
  pressKey(window, GDK_KEY_Return);
  drainLoop();
  EXPECT_TRUE(cloud.requestsTo("POST", kReplyPath).empty());
  EXPECT_EQ(screen.reply().text(), "   ") << "Enter never breaks the line";

  // Shift+Enter breaks it.
  typeInto(screen, "Hello");
  // The break goes in at the cursor, so it is put after "Hello" first; elsewhere the result would
  // not be "Hello\n".
  view.get_buffer()->place_cursor(view.get_buffer()->end());
  // Shift is held down around Return so that the Return event itself carries the modifier, which
  // is what separates a line break from sending.
  keyDown(window, GDK_KEY_Shift_L);
  pressKey(window, GDK_KEY_Return);
  keyUp(window, GDK_KEY_Shift_L);
  drainLoop();
  EXPECT_EQ(screen.reply().text(), "Hello\n");
  EXPECT_EQ(composer.sendArea(), SupportSendArea::send);
  EXPECT_EQ(composer.lineHeight(), measured) << "the boxes keep the empty field's height while typing";

  // Enter sends; text typed while the reply is on its way stays.
  cloud.setClock(time.clock);
  // The script passes the request on to the double's normal route and merely delays the answer, so
  // the reply is really stored. It holds for one request, and the two seconds run on the test's
  // clock.
  cloud.script("POST", kReplyPath, [this](const fakecloud::Request& request) {
    return cloud.routedAnswer(request).withDelay(2s);
  }, 1);
  pressKey(window, GDK_KEY_Return);
  // Waiting for the held answer as well as for busy() makes sure the request has left with its
  // text before the field is changed below.
  ASSERT_TRUE(runLoopUntil([&] { return screen.busy() && cloud.heldAnswers() == 1; }));
  EXPECT_EQ(composer.sendArea(), SupportSendArea::spinner);
  EXPECT_FALSE(composer.attachButton().get_sensitive());
  // The field held "Hello\n" when Enter was pressed. Typing goes on behind that text, as it would
  // for a user who does not wait.
  typeInto(screen, "Hello\n and more");
  time.clock.advance(2s);
  ASSERT_TRUE(runLoopUntil([&] { return !screen.busy(); }));
  test::settle(window);
  EXPECT_EQ(cloud.requestsTo("POST", kReplyPath).back().json()["body"], "Hello");
  // The body was sent trimmed, as "Hello". On success that part is taken off the front of "Hello\n
  // and more" and the blanks before the rest go too, which leaves "and more".
  EXPECT_EQ(screen.reply().text(), "and more");
  EXPECT_EQ(bodies(screen).back(), "Hello");
  EXPECT_EQ(screen.actionError(), std::nullopt);
  screenshot("support_thread_composer");
}

// The bytes the user picked are shown from memory. The test counts downloads of the attachment to
// prove that neither sending nor refreshing fetches them.
TEST_F(SupportThreadTest, APictureAloneShowsAtOnceAndKeepsItsBytesThroughRefreshes) {
  signInDemo();
  const std::string id = seedThread("open", json::array({said("m1", "agent", "Send a screenshot?", isoAt(-1h))}));
  ui::SupportThreadScreen& screen = open(id);
  screen.setAttachment(SupportFile{threadBytesOf(fakecloud::seededPng()), "shot.png"});
  test::settle(window);
  ASSERT_NE(screen.footer()->composer().attachmentCard(), nullptr);
  EXPECT_EQ(screen.footer()->composer().sendArea(), SupportSendArea::send);
  screen.send();
  // A refused send keeps the attachment, so waiting for both conditions accepts success alone; on
  // failure the page's error text is printed.
  ASSERT_TRUE(runLoopUntil([&] { return !screen.busy() && !screen.attachment(); }))
      << screen.actionError().value_or("") << screen.busy();
  test::settle(window);
  const auto& bubbles = screen.transcript()->bubbles();
  ASSERT_EQ(bubbles.size(), 2u);
  EXPECT_FALSE(bubbles.back()->framed()) << "a picture without text stands bare";
  EXPECT_TRUE(cloud.requestsTo("GET", "/v1/support/tickets/{ticket}/attachments/{attachment}").empty());
  EXPECT_TRUE(screen.messages().back().attachment->bytes.has_value());

  tick(screen);
  tick(screen);
  ASSERT_EQ(screen.messages().size(), 2u);
  // A refresh reads the messages from the service again, so the bytes already at hand must be
  // carried over to the new copy of the same message. Otherwise the picture would have to be
  // downloaded after each tick.
  EXPECT_TRUE(screen.messages().back().attachment->bytes.has_value());
  EXPECT_TRUE(cloud.requestsTo("GET", "/v1/support/tickets/{ticket}/attachments/{attachment}").empty());
  // The first load is pass 1 and the two ticks are passes 2 and 3. Sending adds no pass of its
  // own.
  EXPECT_EQ(screen.passes(), 3);
}

TEST_F(SupportThreadTest, RequestsDuringALoadOrARefreshFoldIntoExactlyOneMorePass) {
  signInDemo();
  const std::string id = seedThread("open", json::array({said("m1", "agent", "Hi", isoAt(-1h))}));
  cloud.setClock(time.clock);
  auto slow = [this](const fakecloud::Request& request) { return cloud.routedAnswer(request).withDelay(3s); };
  // Two slow answers cover the first load and the first folded pass. The third pass gets the
  // normal answer without delay.
  cloud.script("GET", kThreadPath, slow, 2);
  // open() cannot be used here, because it waits for the very load that this test keeps held.
  auto page = std::make_unique<ui::SupportThreadScreen>(id);
  ui::SupportThreadScreen& screen = *page;
  openPage(std::move(page));
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
  screen.refresh();
  screen.refresh();
  // A request during a running pass starts nothing; it is noted, and however many arrive, they
  // lead to one more pass when the current one ends.
  EXPECT_EQ(screen.passes(), 1);
  // Lets the first load's answer through, after which the noted requests start the second pass.
  time.clock.advance(3s);
  ASSERT_TRUE(runLoopUntil([&] { return screen.passes() == 2; }));
  // The folded pass is running (slow): two more requests give one more pass.
  screen.refresh();
  screen.refresh();
  time.clock.advance(3s);
  refreshed(screen);
  // One load, one pass for the first two requests and one for the next two make 3; without folding
  // it would be 5.
  EXPECT_EQ(screen.passes(), 3);
  EXPECT_TRUE(screen.ready());
}

TEST_F(SupportThreadTest, RefreshesFollowTheEndOnlyForAReaderWithin80OfIt) {
  signInDemo();
  json messages = json::array();
  // Forty messages from alternating authors, one minute apart, do not fit into the window, so the
  // transcript has something to scroll. The last lies at -3h + 39min, still in the past.
  for (int i = 0; i < 40; ++i)
    messages.push_back(said("m" + std::to_string(i), i % 2 ? "agent" : "user", "Line " + std::to_string(i), isoAt(-3h + std::chrono::minutes(i))));
  const std::string id = seedThread("open", messages);
  ui::SupportThreadScreen& screen = open(id);
  auto adjustment = screen.transcript()->get_vadjustment();
  ASSERT_TRUE(runLoopUntil([&] { return adjustment->get_value() > 0; })) << "the first load ends at the end";
  // An adjustment's highest value is its upper bound less one page: with 3000 and 700 the end is
  // at 2300. That is the point the distance of 80 is measured from.
  const double bottom = adjustment->get_upper() - adjustment->get_page_size();
  EXPECT_NEAR(adjustment->get_value(), bottom, 1);

  // Within 80 of the end: a new message is followed.
  adjustment->set_value(bottom - 60);
  // At 60 above the end the reader is inside the limit, so the coming refresh must scroll on to
  // the new message.
  cloud.support().staffReply(kAccount, id, "A new answer");
  runTask(state->support().loadSupportTickets());  // the list read raises its version: the page refreshes
  refreshed(screen);
  ASSERT_TRUE(runLoopUntil([&] { return bodies(screen).back() == "A new answer"; }));
  // The end is worked out afresh on each turn, because the new bubble raises the upper bound and
  // the earlier `bottom` no longer marks it.
  ASSERT_TRUE(runLoopUntil([&] {
    return std::abs(adjustment->get_value() - (adjustment->get_upper() - adjustment->get_page_size())) < 1;
  }));

  // Further away: the transcript stays where it is.
  adjustment->set_value(100);
  // At position 100 the reader is far more than 80 from the end of forty messages, so the new
  // answer is added below without moving the view.
  cloud.support().staffReply(kAccount, id, "Another answer");
  tick(screen);
  EXPECT_EQ(bodies(screen).back(), "Another answer");
  // Scrolling may be done in a later turn of the loop; draining first means a wrong jump would
  // show in the comparison.
  drainLoop();
  EXPECT_EQ(adjustment->get_value(), 100);
}

TEST_F(SupportThreadTest, AFailedFirstLoadIsHealedByTheNextTick) {
  signInDemo();
  const std::string id = seedThread("open", json::array({said("m1", "agent", "Hi", isoAt(-1h))}));
  // The error is given once, so the next read of the conversation gets the double's normal answer.
  cloud.script("GET", kThreadPath, Answer::error(503, "unavailable", "Support is resting."), 1);
  ui::SupportThreadScreen& screen = open(id);
  ASSERT_NE(screen.loadFailed(), nullptr);
  EXPECT_EQ(screen.loadError(), "Support is resting.");
  EXPECT_FALSE(screen.ready());
  // The footer object exists from the start but is not put into the page until a conversation has
  // loaded, so there is nowhere to type a reply yet.
  EXPECT_EQ(screen.footer()->get_parent(), nullptr);
  screenshot("support_thread_load_failed");
  // The periodic refresh keeps running after a failed first load, so the page recovers without a
  // press on its retry button.
  tick(screen);
  EXPECT_TRUE(screen.ready());
  EXPECT_EQ(screen.loadFailed(), nullptr);
  EXPECT_EQ(bodies(screen), (std::vector<std::string>{"Hi"}));
}

// The steps build on one another: the text and the attachment survive each refusal, so the later
// sends go out without typing again. A step added in between must leave both in place.
TEST_F(SupportThreadTest, EachRefusalLeavesItsOwnState) {
  signInDemo();
  const std::string id = seedThread("open", json::array({said("m1", "agent", "Hi", isoAt(-1h))}));
  ui::SupportThreadScreen& screen = open(id);

  // Any other refusal: the message under the field, text and attachment kept.
  cloud.script("POST", kReplyPath, Answer::error(500, "server_error", "Something broke."), 1);
  typeInto(screen, "Still there?");
  // A file that is not a picture, so the attachment kept after a refusal is covered for documents
  // too.
  screen.setAttachment(SupportFile{threadBytesOf("%PDF-1.4 x"), "log.pdf"});
  screen.send();
  ASSERT_TRUE(runLoopUntil([&] { return !screen.busy(); }));
  EXPECT_EQ(screen.actionError(), "Something broke.");
  EXPECT_EQ(screen.reply().text(), "Still there?");
  EXPECT_TRUE(screen.attachment().has_value());
  test::settle(window);
  ASSERT_NE(screen.footer()->composer().field().errorLine(), nullptr);

  // "ticket_solved": the solved notice with the service's message and "Reopen".
  cloud.script("POST", kReplyPath, Answer::error(409, "ticket_solved", "This was marked solved."), 1);
  screen.send();
  ASSERT_TRUE(runLoopUntil([&] { return !screen.busy(); }));
  test::settle(window);
  EXPECT_EQ(screen.actionError(), "This was marked solved.");
  // The double still holds this conversation as open. The solved status comes from the refusal's
  // code alone, and the page writes it to its own copy and to the shared list.
  EXPECT_EQ(screen.ticket()->status, SupportStatus::solved);
  // The list says so too, before any read of it.
  EXPECT_EQ(state->support().supportTicket(id)->status, SupportStatus::solved);
  // Solved is not the end: the page offers "Reopen". ended() is kept for the refusals after which
  // no reply is possible here.
  EXPECT_FALSE(screen.ended());
  EXPECT_EQ(screen.footer()->kind(), SupportFooterKind::solved);
  EXPECT_EQ(screen.footer()->notice().message(), "This was marked solved.");
  EXPECT_EQ(screen.footer()->notice().actionLabel(), "Reopen");
  screenshot("support_thread_solved");

  // Reopen refused for another reason: the solved notice again with the message.
  cloud.script("POST", "/v1/support/tickets/{ticket}/reopen", Answer::error(500, "server_error", "Try later."), 1);
  // The scripted 500 is used up by this call, so the second reopen() below reaches the normal
  // route and succeeds.
  screen.reopen();
  ASSERT_TRUE(runLoopUntil([&] { return !screen.busy(); }));
  EXPECT_EQ(screen.footer()->kind(), SupportFooterKind::solved);
  EXPECT_EQ(screen.footer()->notice().message(), "Try later.");

  // Reopened: the composer is back.
  screen.reopen();
  // busy() is set before reopen() returns, so the notice shows the wait from the first frame and
  // its button cannot be pressed twice.
  EXPECT_TRUE(screen.busy());
  test::settle(window);
  EXPECT_EQ(screen.footer()->notice().actionLabel(), "Reopening\xE2\x80\xA6");
  EXPECT_FALSE(screen.footer()->notice().button().get_sensitive());
  ASSERT_TRUE(runLoopUntil([&] { return !screen.busy(); }));
  EXPECT_EQ(screen.footer()->kind(), SupportFooterKind::composer);

  // "ticket_closed": ended for good, even when a later refresh says open.
  cloud.script("POST", kReplyPath, Answer::error(409, "ticket_closed", "This conversation is closed."), 1);
  // Sends the text and file kept since the first refusal; the composer came back with them after
  // reopening.
  screen.send();
  ASSERT_TRUE(runLoopUntil([&] { return !screen.busy(); }));
  EXPECT_TRUE(screen.ended());
  EXPECT_EQ(screen.ticket()->status, SupportStatus::closed);
  EXPECT_EQ(state->support().supportTicket(id)->status, SupportStatus::closed);
  // The refusal was scripted, so the double still says open and the refresh brings that status
  // back. ended() does not follow it, and the footer goes by ended(), so the composer stays away.
  tick(screen);
  EXPECT_EQ(screen.ticket()->status, SupportStatus::open);
  EXPECT_TRUE(screen.ended());
  EXPECT_EQ(screen.footer()->kind(), SupportFooterKind::closed);
  EXPECT_EQ(screen.footer()->notice().actionLabel(), "New conversation");
  const auto labels = screen.toolbarLabels();
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "Mark solved"), labels.end());
  screenshot("support_thread_closed");
}

TEST_F(SupportThreadTest, AReopenPastItsWindowEndsThePageAndMarkSolvedFailsWithAToast) {
  signInDemo();
  const std::string solvedId = seedThread("solved", json::array({said("m1", "agent", "Done", isoAt(-1h))}));
  ui::SupportThreadScreen& screen = open(solvedId);
  // The code decides, not the 409: "reopen_window" ends the page, while the 500 in the test before
  // left the solved notice in place for another try.
  cloud.script("POST", "/v1/support/tickets/{ticket}/reopen",
               Answer::error(409, "reopen_window", "Too late to reopen. Start a new one."), 1);
  screen.reopen();
  ASSERT_TRUE(runLoopUntil([&] { return !screen.busy(); }));
  EXPECT_TRUE(screen.ended());
  EXPECT_EQ(screen.footer()->kind(), SupportFooterKind::closed);
  EXPECT_EQ(screen.footer()->notice().message(), "Too late to reopen. Start a new one.");

  const std::string openId = seedThread("open", json::array({said("m1", "agent", "Hi", isoAt(-1h))}));
  ui::SupportThreadScreen& other = open(openId);
  cloud.setClock(time.clock);
  // The delay holds the answer long enough to see the label that the toolbar shows while the
  // request is running.
  cloud.script("POST", "/v1/support/tickets/{ticket}/solve",
               Answer::error(500, "server_error", "Not now.").withDelay(2s), 1);
  other.solve();
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
  EXPECT_TRUE(other.solving());
  test::settle(window);
  const auto marking = other.toolbarLabels();
  // This label ends in three plain dots, whereas "Reopening…" uses the single ellipsis character.
  // Both are compared byte for byte, so the two spellings cannot be exchanged.
  EXPECT_NE(std::find(marking.begin(), marking.end(), "Marking..."), marking.end()) << testing::PrintToString(marking);
  time.clock.advance(2s);
  ASSERT_TRUE(runLoopUntil([&] { return !other.solving(); }));
  EXPECT_EQ(shownToastText(), "Not now.");
  // A failed solve changes no status; the message appears in a toast because this action has no
  // field or notice of its own to show it in.
  EXPECT_EQ(other.ticket()->status, SupportStatus::open);
  // The scripted error was good for one request, so this second call is answered normally.
  other.solve();
  ASSERT_TRUE(runLoopUntil([&] { return !other.solving(); }));
  EXPECT_EQ(other.ticket()->status, SupportStatus::solved);
  EXPECT_EQ(state->support().supportTicket(openId)->status, SupportStatus::solved) << "the list shows it too";
}

TEST_F(SupportThreadTest, RatingShowsThanksAndEachFailurePutsTheCardRight) {
  signInDemo();
  const std::string id = seedThread("solved", json::array({said("m1", "agent", "Done", isoAt(-1h))}));
  ui::SupportThreadScreen& screen = open(id);
  resize(800, 900);
  // The card is placed by layout, at the transcript's end when narrow, so the switch must be
  // complete before it is looked up and clicked.
  ASSERT_TRUE(runLoopUntil([&] { return !screen.wide(); }));
  test::settle(window);
  ui::SupportCsatRow* card = screen.ratingCard();
  ASSERT_TRUE(screen.showRating());
  ASSERT_TRUE(card->get_mapped()) << "narrow: at the transcript's end";
  EXPECT_EQ(card->heading(), "How did we do?");

  // Another failure: asked again with no tile chosen.
  cloud.script("POST", "/v1/support/tickets/{ticket}/rate", Answer::error(500, "server_error", "Not saved."), 1);
  // Tiles are counted from 0 and scores from 1, so this is a score of 4; the click on tile 4
  // further down gives 5.
  clickMiddleOf(window, *card->tiles()[3]);
  // The toast comes with the handling of the answer, so its text tells the test that the refusal
  // has arrived.
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Not saved."; }));
  test::settle(window);
  // The failed score is taken back in three places: the chosen tile, the page's copy of the
  // conversation and the shared list.
  EXPECT_EQ(screen.pickedScore(), std::nullopt);
  EXPECT_EQ(screen.ticket()->csatScore, std::nullopt);
  EXPECT_EQ(state->support().supportTicket(id)->csatScore, std::nullopt);
  EXPECT_TRUE(screen.showRating());
  EXPECT_EQ(card->heading(), "How did we do?");

  // Success: the thanks stay and the tiles no longer react.
  clickMiddleOf(window, *card->tiles()[4]);
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Thanks for rating. The team reads every one"; }));
  test::settle(window);
  EXPECT_EQ(screen.pickedScore(), 5);
  EXPECT_EQ(card->heading(), "Thank you. Every rating is read by the team.");
  for (auto* tile : card->tiles()) EXPECT_FALSE(tile->isActive());
  // The count is taken after the successful rating, so the click on an inactive tile must leave it
  // unchanged.
  const auto rates = cloud.requestsTo("POST", "/v1/support/tickets/{ticket}/rate").size();
  clickMiddleOf(window, *card->tiles()[0]);
  drainLoop();
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/support/tickets/{ticket}/rate").size(), rates);
  screenshot("support_thread_rated");

  // "already_rated": the card goes, the conversation counts as rated.
  const std::string second = seedThread("closed", json::array({said("m1", "agent", "Done", isoAt(-1h))}));
  // This conversation is closed and not solved; both kinds can be rated.
  ui::SupportThreadScreen& again = open(second);
  test::settle(window);
  cloud.script("POST", "/v1/support/tickets/{ticket}/rate", Answer::error(409, "already_rated", "Already rated."), 1);
  again.rate(2);
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Already rated."; }));
  EXPECT_EQ(again.pickedScore(), std::nullopt);
  // "already_rated" is a refusal that still settles the matter: no tile stays chosen, but the
  // score of 2 is entered in the page and in the list, so the card is not shown again.
  EXPECT_EQ(again.ticket()->csatScore, 2);
  EXPECT_EQ(state->support().supportTicket(second)->csatScore, 2);
  EXPECT_FALSE(again.showRating());
}

TEST_F(SupportThreadTest, AFollowUpOpensThePrefilledSheetAndReplacesThePage) {
  signInDemo();
  const std::string id = seedThread("closed", json::array({said("m1", "agent", "Closed", isoAt(-1h))}),
                                    {{"number", 4242}, {"device_id", "dev_missing"}, {"invoice_id", "inv_9"}});
  ui::SupportThreadScreen& screen = open(id);
  EXPECT_EQ(screen.footer()->kind(), SupportFooterKind::closed);
  // Taken before the sheet opens, so the same depth at the end shows that the new conversation
  // replaced the old page and was not stacked on it.
  const std::size_t depth = navigator.depth();
  clickMiddleOf(window, screen.footer()->notice().button());
  ui::NewTicketSheet* sheet = waitForSheet<ui::NewTicketSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->body().text(), "Following on from conversation #4242.\n\n");
  // The new text is added behind the prefilled line, whose two line breaks leave the cursor's
  // paragraph free for the user.
  sheet->body().setText(sheet->body().text() + "It came back.");
  sheet->send();
  ASSERT_TRUE(runLoopUntil([&] {
    // The navigator may have no current page in the middle of the change, so that is checked on
    // each turn before looking inside it.
    auto* shown = navigator.current() ? findWidget<ui::SupportThreadScreen>(navigator.current()->widget()) : nullptr;
    return shown && shown->ticketId() != id && navigator.depth() == depth;
  }));
  const json sent = cloud.requestsTo("POST", "/v1/support/tickets").back().json();
  // The subject is the old one with "Re: " in front, and the category is taken over, though the
  // user entered neither in the sheet.
  EXPECT_EQ(sent["subject"], "Re: Keyboard lags");
  EXPECT_EQ(sent["category"], "device");
}

TEST_F(SupportThreadTest, TheActionOpensTheConversationAsAPageAndAnAnswerAfterClosingChangesNothing) {
  signInDemo();
  // The action used below has to be registered first; run() looks it up by its key.
  ui::defineSupportPages();
  const std::string id = seedThread("open", json::array({said("m1", "agent", "Hi", isoAt(-1h))}));
  // An empty box serves as the page below, so the action has a widget to start from and popping
  // has somewhere to return to.
  auto host = std::make_unique<Gtk::Box>();
  Gtk::Box& from = *host;
  openPage(std::move(host));
  cloud.setClock(time.clock);
  cloud.script("GET", kThreadPath, [this](const fakecloud::Request& request) {
    return cloud.routedAnswer(request).withDelay(5s);
  }, 1);
  // `code` carries the conversation's id, and `from` tells the action where in the window it was
  // asked for.
  ui::Pages::run(ui::ActionKey::openSupportThread, {.from = &from, .code = id});
  ASSERT_TRUE(runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
  auto* screen = findWidget<ui::SupportThreadScreen>(navigator.current()->widget());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->ticketId(), id);
  // The page is closed while its first answer is still held. The `screen` pointer must not be used
  // after this line.
  navigator.maybePop();
  // The answer falls due now, with its page already gone. Its handler has to notice that and touch
  // nothing.
  time.clock.advance(5s);
  drainLoop();
  runLoopUntil([&] { return cloud.heldAnswers() == 0; });
  drainLoop();
  EXPECT_EQ(findWidget<ui::SupportThreadScreen>(navigator.current()->widget()), nullptr);
}

// With the shell on screen a conversation opens in the settings dialog, over the support home; asked again from
// inside the dialog it stands on the dialog's own stack, never in a second dialog.
TEST_F(SupportThreadTest, WithTheShellLiveTheConversationOpensInTheSettingsDialogAndNeverInASecondOne) {
  signInDemo();
  // Clearing first makes definePages() start from an empty registry, so entries left by another
  // test cannot mix with the full set.
  ui::Pages::clear();
  ui::definePages();
  const std::string first = seedThread("open", json::array({said("m1", "agent", "Hi", isoAt(-1h))}));
  const std::string second = seedThread("open", json::array({said("m2", "agent", "Hello", isoAt(-1h))}));
  openPage(ui::Pages::build(ui::PageKey::shell, {.tab = "phones"}));
  const std::size_t depth = navigator.depth();
  // A std::function, because the lambda calls itself for the children. It looks for a given id and
  // for a mapped page, since a conversation further down the dialog's stack can still be in the
  // widget tree while another is shown.
  std::function<ui::SupportThreadScreen*(Gtk::Widget&, const std::string&)> threadIn =
      [&](Gtk::Widget& root, const std::string& id) -> ui::SupportThreadScreen* {
    auto* screen = dynamic_cast<ui::SupportThreadScreen*>(&root);
    if (screen && screen->ticketId() == id && screen->get_mapped()) return screen;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
      for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = threadIn(*child, id)) return found;
      }
    }
    return nullptr;
  };

  ui::Pages::run(ui::ActionKey::openSupportThread, {.from = &navigator.current()->widget(), .code = first});
  ASSERT_TRUE(runLoopUntil([&] { return ui::SettingsDialog::open() && threadIn(window, first); }));
  ui::SettingsDialog& dialog = *ui::SettingsDialog::open();
  EXPECT_EQ(dialog.section(), settings::SettingsSection::support);
  // The dialog counts as one level on the window's navigator; the conversation inside it adds
  // none.
  EXPECT_EQ(navigator.depth(), depth + 1);
  EXPECT_NE(findWidget<ui::SupportThreadScreen>(dialog), nullptr);

  // `from` now lies inside the dialog, and that is how the action finds the dialog's own stack
  // instead of opening another dialog.
  ui::Pages::run(ui::ActionKey::openSupportThread, {.from = threadIn(window, first), .code = second});
  ASSERT_TRUE(runLoopUntil([&] { return threadIn(dialog, second) != nullptr; }));
  // The same address and the same depth together show that the second conversation went into the
  // dialog already open.
  EXPECT_EQ(ui::SettingsDialog::open(), &dialog);
  EXPECT_EQ(navigator.depth(), depth + 1);
  ui::Pages::clear();
}

TEST_F(SupportThreadTest, TheAboutRowsLinkAListedPhoneAndItsSubscriptionAndNameWhatIsGone) {
  signInDemo();
  const models::CloudPhone phone = state->phones().devices().front();
  auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  Gtk::Box& host = *page;
  openPage(std::move(page));
  auto titlesOf = [](const ui::SupportDetails& details) {
    std::vector<std::string> titles;
    // A trailing ">" marks a row that links, so one list of strings checks titles, order and links
    // at once.
    for (const auto& row : details.aboutRows()) titles.push_back(row.title + (row.link ? ">" : ""));
    return titles;
  };
  models::SupportTicket ticket{.id = "tk_d", .subject = "Lag", .status = SupportStatus::open,
                               .category = models::SupportCategory::device, .deviceId = phone.id};
  struct Case {
    const char* name;
    std::optional<std::string> deviceId;
    std::string notes;
    std::vector<std::string> titles;
  };
  // Rows from the notes come first, and what the listed phone adds is put behind them. A "Device"
  // fact thus gives phone then subscription, and a "Subscription" fact the reverse. Without a
  // device id the fact keeps its own title, "Device", and links nowhere.
  const std::vector<Case> cases{
      {"a listed phone: its row and its subscription, both links", phone.id, "Device: " + phone.name + " (" + phone.id + ")",
       {"Phone>", "Subscription>"}},
      {"a subscription fact keeps its text", phone.id, "Subscription: Monthly (" + phone.id + ")",
       {"Subscription>", "Phone>"}},
      {"a device fact without a device id is a plain row", std::nullopt, "Device: Pixel", {"Device"}},
      {"no facts, no phone: nothing about", std::nullopt, "", {}},
  };
  for (const Case& one : cases) {
    ticket.deviceId = one.deviceId;
    ui::SupportDetails details(ticket, one.notes, &host, false);
    host.pack_start(details, false, false);
    details.show();
    drainLoop();
    EXPECT_EQ(titlesOf(details), one.titles) << one.name;
    // This compares pointers, not text. It works because `one` refers to the element in `cases`
    // itself, so its name is the same pointer as that of cases[0].
    if (one.name == cases[0].name) {
      EXPECT_EQ(details.aboutRows()[0].value, phone.name);
      // Without a subscription fact the row is filled from the phone: its price line and the name
      // of its plan.
      EXPECT_EQ(details.aboutRows()[1].subtitle, phone.priceLine());
      EXPECT_EQ(details.aboutRows()[1].value, phone.plan.name);
    }
    if (one.name == cases[1].name) {
      // Text from a fact wins over the phone's own data and is shown as written, with the id in
      // parentheses left in.
      EXPECT_EQ(details.aboutRows()[0].subtitle, "Monthly (" + phone.id + ")");
    }
    if (one.titles.empty()) {
      EXPECT_FALSE(details.hasFootnote());
    }
    // `details` is a local that ends with this turn of the loop and is not managed by the host, so
    // it is taken out before then.
    host.remove(details);
  }
}

TEST_F(SupportThreadTest, AnEnterThatCommitsAPreEditNeverSends) {
  signInDemo();
  const std::string id = seedThread("open", json::array({said("m1", "agent", "Hi", isoAt(-1h))}));
  ui::SupportThreadScreen& screen = open(id);
  focusField(screen);
  typeInto(screen, "Caf");
  // Ctrl+Shift+U starts a code-point composition in the toolkit's own input method: the Enter that follows ends it.
  keyDown(window, GDK_KEY_Control_L);
  keyDown(window, GDK_KEY_Shift_L);
  // The digits typed next, e and 9, name code point U+00E9, the letter é.
  pressKey(window, GDK_KEY_U);
  keyUp(window, GDK_KEY_Shift_L);
  keyUp(window, GDK_KEY_Control_L);
  pressKey(window, GDK_KEY_e);
  pressKey(window, GDK_KEY_9);
  drainLoop();
  // Makes sure the composition is still pending: either the field reports it, or the committed
  // text is still "Caf". Otherwise the Enter below would be an ordinary one and prove nothing.
  ASSERT_TRUE(screen.reply().value().composing.has_value() || screen.reply().text() == "Caf");
  // The input method gets this Enter first and uses it to commit the letter, so the reply bar must
  // not take it as a request to send.
  pressKey(window, GDK_KEY_Return);
  drainLoop();
  // The two bytes C3 A9 are é in UTF-8, so the text has grown by one letter and holds no line
  // break.
  EXPECT_EQ(screen.reply().text(), "Caf\xC3\xA9");
  EXPECT_TRUE(cloud.requestsTo("POST", kReplyPath).empty());
  EXPECT_FALSE(screen.busy());
  // A plain Enter after it sends.
  pressKey(window, GDK_KEY_Return);
  // Waits for the request and for the end of busy(), so the reply has been answered before the
  // test reads its body.
  ASSERT_TRUE(runLoopUntil([&] { return !cloud.requestsTo("POST", kReplyPath).empty() && !screen.busy(); }));
  EXPECT_TRUE(cloud.requestsTo("POST", kReplyPath).back().json()["body"].get<std::string>().starts_with("Caf"));
}

}  // namespace
}  // namespace zelvo::test
