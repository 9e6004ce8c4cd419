// The saved proxies page, its editor and the list import over the service double in a real window.
#include <gtest/gtest.h>

#include "../account/drawn_screenshot.h"
#include "../auth/auth_ui_support.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/screens/proxies/proxies_screen.h"
#include "ui/screens/proxies/proxy_import_screen.h"
#include "ui/screens/proxies/proxy_scheme_sheet.h"
#include "ui/screens/proxies/saved_proxy_editor_screen.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using Json = nlohmann::json;
using proxies::ProxiesBody;
using namespace std::chrono_literals;

// Distinctive, so that the destructor's search of the log cannot match anything but a password.
constexpr const char* kPagesSecret = "s3cret-proxy-pass";

// Drives three pages that share the app state's list of saved proxies. Tests prepare that list
// through the state, or change the service behind it through the client, then run a page's task to
// its end on the main loop and compare rows, messages and toasts with the recorded requests. Where
// a page reads the list by itself, the count of reads is taken first and untilRead() waits for the
// next one.
class ProxiesPagesTest : public AppWindowFixture {
 protected:
  ProxiesPagesTest() { signInDemo(); }
  // Runs after each test, so none has to check the log for itself; the recorder is a member and
  // still alive here.
  ~ProxiesPagesTest() override {
    ui::Toast::dismiss();
    EXPECT_FALSE(log.mentions(kPagesSecret)) << "a proxy password reached the log";
  }

  // The user name is always "ann" and the port 8080; without a password the service stores none.
  models::SavedProxy addSaved(std::string host, std::string name = {}, std::optional<std::string> password = {}) {
    return runTask(state->proxies().addSavedProxy({"http", std::move(host), 8080, std::string("ann"), password},
                                                  std::move(name)));
  }
  // Puts `phone` on the saved proxy behind the app state's back, as another device of the account would.
  void useElsewhere(const std::string& phone, const std::string& proxyId) {
    runTask(client->useSavedProxy(phone, {}, proxyId));
  }
  std::size_t listReads() { return cloud.requestsTo("GET", "/v1/proxies").size(); }
  // `before` must be taken ahead of whatever starts the read, or the wait could miss it. Both
  // conditions are needed: the request is counted when it reaches the service, while the state is
  // still busy until it has taken in the answer.
  void untilRead(std::size_t before) {
    runLoopUntil([&] { return listReads() > before && !state->proxies().savedProxiesLoading(); });
    drainLoop();
  }
  // With `asPage` the screen has its back control; false gives the form used as a tab.
  ui::ProxiesScreen& openList(bool asPage = true) {
    // Counted before the page exists, because opening it starts a read.
    const std::size_t before = listReads();
    auto page = std::make_unique<ui::ProxiesScreen>(asPage);
    ui::ProxiesScreen& made = *page;
    openPage(std::move(page));
    untilRead(before);
    return made;
  }
  // Waits for a page of this type that another page or the test has opened. The top route is asked
  // afresh each time round, since it changes while pages open and close.
  template <class Page>
  Page* shownPage() {
    Page* found = nullptr;
    runLoopUntil([&] {
      ui::Route* top = navigator.current();
      found = top ? findWidget<Page>(top->widget()) : nullptr;
      // Finding the widget is not enough: the route must also report that it is shown before a
      // test uses the page.
      return found && top->isShown();
    });
    return found;
  }
  // An id opens that saved proxy; no id, or one that is not in the list, opens the form for a new
  // one.
  ui::SavedProxyEditorScreen& openEditor(std::optional<std::string> id) {
    openPage(std::make_unique<ui::SavedProxyEditorScreen>(std::move(id)));
    return *shownPage<ui::SavedProxyEditorScreen>();
  }
  // Types into a field as the user does.
  static void type(ui::AppTextField& field, const std::string& text) { field.entry()->set_text(text); }
  // The task can only get on while the main loop runs, so the loop is run until it is done and
  // then drained, to let queued updates reach the widgets.
  void finish(Task<void> task) {
    RunningTask<void> running(std::move(task));
    runLoopUntil([&] { return running.done(); });
    running.result();
    drainLoop();
  }
  // Runs a delete, answering its question.
  std::string deleteAnswering(ui::SavedProxyEditorScreen& editor) {
    // The delete waits for its answer, so it runs beside the code that confirms. The result is the
    // sheet's texts, each followed by "|", for callers to search for the sentence they expect.
    RunningTask<void> running(editor.deleteProxy());
    auto* sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
    EXPECT_NE(sheet, nullptr);
    // An ASSERT is not possible in a function that returns a value, so a missing sheet is reported
    // above and left by hand here.
    if (!sheet) return {};
    std::string message;
    // Read before confirming, while the sheet is still there.
    for (Gtk::Label* label : drawnLabels(*sheet)) message += label->get_text() + "|";
    sheet->confirm();
    runLoopUntil([&] { return running.done(); });
    running.result();
    drainLoop();
    return message;
  }
  Json lastBody(const char* method, const char* path) { return cloud.requestsTo(method, path).back().json(); }

  // The phones named refuse changes of the saved proxy they use, each with its refusal.
  void phonesRefuse(std::map<std::string, std::string> refusals) {
    // Drops the scripts of all routes, not just this one, so refusals from an earlier case do not
    // carry over. A test must set its other scripts after this call.
    cloud.clearScripts();
    // `refusals` is captured by copy because the handler runs long after this function has
    // returned.
    cloud.script("PATCH", "/v1/proxies/{proxy}", [this, refusals](const fakecloud::Request& request) {
      // The double carries out the change first and only its answer is edited, so the saved proxy
      // really is changed even when phones refuse it.
      fakecloud::Answer answer = cloud.routedAnswer(request);
      Json body = Json::parse(answer.body);
      for (Json& device : body["devices"]) {
        if (auto refusal = refusals.find(device["device_id"].get<std::string>()); refusal != refusals.end())
          device["apply_error"] = refusal->second;
      }
      return Answer::json(body, answer.status);
    });
  }
  // Imported entries with these hosts are refused with the message given ("" sends none); the rest go through.
  void importRefuses(std::map<std::string, std::string> hosts) {
    // Clears the scripts of all routes before setting its own, as phonesRefuse() does.
    cloud.clearScripts();
    cloud.script("POST", "/v1/proxies/import", [this, hosts](const fakecloud::Request& request) {
      const Json sent = request.json()["proxies"];
      Json passed = Json::array();
      Json refused = Json::array();
      // For each entry passed on, its place in the request as the page sent it. With entries a, b,
      // c and b refused, a and c go on and this holds 0 and 2.
      std::vector<std::size_t> passedAt;
      for (std::size_t i = 0; i < sent.size(); ++i) {
        auto refusal = hosts.find(sent[i]["host"].get<std::string>());
        if (refusal == hosts.end()) {
          passed.push_back(sent[i]);
          passedAt.push_back(i);
          continue;
        }
        // The index counts within this one request, not within the page's whole text.
        Json failure = {{"index", i}};
        // The key is left out altogether for an empty message, which makes the page use its own
        // "Not accepted".
        if (!refusal->second.empty()) failure["message"] = refusal->second;
        refused.push_back(failure);
      }
      // The double sees a copy of the request that holds only the accepted entries, so the refused
      // ones are never stored.
      fakecloud::Request forward = request;
      forward.body = Json{{"proxies", passed}}.dump();
      fakecloud::Answer answer = cloud.routedAnswer(forward);
      // Any other status is handed on as it is, since there is no list of failures to renumber.
      if (answer.status != 200) return answer;
      Json body = Json::parse(answer.body);
      // The double counts within the shortened list. In the example above its index 1 means c,
      // which the page sent at 2.
      for (Json& failure : body["failed"]) failure["index"] = passedAt.at(failure["index"].get<std::size_t>());
      // Added behind the double's own failures, so the list need not be sorted by index.
      for (const Json& failure : refused) body["failed"].push_back(failure);
      return Answer::json(body);
    });
  }

  LogRecorder log;
};

// The first read of the session has answered by now; the states before it are the rules' own test.
TEST_F(ProxiesPagesTest, TheListShowsWhatTheStateKnowsWithItsLoadError) {
  // Fails one read only; the retry below gets the double's own answer.
  cloud.script("GET", "/v1/proxies", Answer::error(500, "proxies_down", "Saved proxies are down."), 1);
  ui::ProxiesScreen& page = openList();
  EXPECT_EQ(page.bodyShown(), ProxiesBody::error);
  EXPECT_TRUE(drawsText(page, "Couldn't load your proxies: Saved proxies are down."));

  // Counted before retry(), as untilRead() requires.
  std::size_t reads = listReads();
  page.retry();
  untilRead(reads);
  EXPECT_EQ(page.bodyShown(), ProxiesBody::empty);
  EXPECT_TRUE(drawsText(page, "No saved proxies yet"));
  drawnScreenshot(window, "proxies_empty");

  // Added through the state, and the open page follows without another read.
  addSaved("a.example.com", "Home");
  EXPECT_EQ(page.bodyShown(), ProxiesBody::list);
  EXPECT_EQ(page.countShown(), "1 proxy");
  // A failed read with proxies listed keeps the list.
  cloud.script("GET", "/v1/proxies", Answer::error(500, "proxies_down", "Down."), 1);
  reads = listReads();
  page.retry();
  untilRead(reads);
  EXPECT_EQ(page.bodyShown(), ProxiesBody::list);
  EXPECT_FALSE(drawsText(page, "Couldn't load your proxies: Down."));

  // A service without saved proxies.
  cloud.script("GET", "/v1/proxies", Answer::error(404, "unknown", "Not found."), 1);
  reads = listReads();
  page.retry();
  untilRead(reads);
  EXPECT_EQ(page.bodyShown(), ProxiesBody::notOffered);
  EXPECT_TRUE(drawsText(page, "Saved proxies are not available on this account yet. A phone's own proxy is still set "
                              "from its settings."));
}

TEST_F(ProxiesPagesTest, RowsNameEachProxyAndThePhonesThatUseIt) {
  // Builds one entry as the service lists it; the port is always 3128, and there is neither a user
  // name nor a password.
  auto item = [](std::string id, std::string name, std::string scheme, std::string host, std::vector<std::string> phones,
                 std::string source = "custom") {
    return Json{{"id", id}, {"name", name}, {"scheme", scheme}, {"host", host}, {"port", 3128},
                {"username", ""}, {"has_password", false}, {"source", source}, {"device_ids", phones}};
  };
  // The answer is fixed for the whole test. The entries vary what a row depends on: name, source,
  // and no phone, one, two or three.
  cloud.script("GET", "/v1/proxies",
               Answer::json({{"items",
                              {item("p1", "", "http", "10.0.0.1", {}),
                               item("p2", "Office", "socks5", "office.example.com", {"ph_work"}),
                               item("p3", "Plan proxy", "http", "plan.example.com", {"ph_work", "ph_gone"}, "purchased"),
                               item("p4", "Farm", "http", "farm.example.com", {"ph_work", "ph_social", "ph_test"})}}}));
  ui::ProxiesScreen& page = openList();
  EXPECT_EQ(page.countShown(), "4 proxies");
  // A row reads name, mark, details. Without a name the host and port stand in and the details
  // keep just the scheme. ph_gone is not among the account's phones and becomes "a phone"; three
  // phones are counted and no longer named. The purchased entry is marked "Ours".
  EXPECT_EQ(page.rowTexts(),
            (std::vector<std::string>{
                "10.0.0.1:3128 |  | http · Not in use",
                "Office |  | socks5://office.example.com:3128 · Used by Work phone",
                "Plan proxy | Ours | http://plan.example.com:3128 · Used by Work phone and a phone",
                "Farm |  | http://farm.example.com:3128 · Used by 3 phones",
            }));
  EXPECT_NE(findWidget<ui::BackChip>(page), nullptr);
  drawnScreenshot(window, "proxies_list");

  // The tab form has a large heading and no way back.
  auto tab = std::make_unique<ui::ProxiesScreen>(false);
  EXPECT_EQ(findWidget<ui::BackChip>(*tab), nullptr);
  // The page form's back control closes it.
  clickMiddleOf(window, *findWidget<ui::BackChip>(page));
  runLoopUntil([&] { return navigator.depth() == 1; });
}

TEST_F(ProxiesPagesTest, ANewProxyIsCheckedSplitFromAPasteAndSaved) {
  ui::ProxiesScreen& list = openList();
  // The list stays below the editor and is looked at again after the save.
  list.addProxy();
  ui::SavedProxyEditorScreen& editor = *shownPage<ui::SavedProxyEditorScreen>();
  EXPECT_EQ(editor.title(), "Add a proxy");
  EXPECT_FALSE(editor.offersDelete());

  // The host is asked for first, then the port.
  type(editor.nameField(), "Home");
  // A wrong port beside an empty host, to show that the host is reported alone.
  editor.portText().setText("x");
  finish(editor.save());
  EXPECT_EQ(editor.hostError(), "Enter the proxy host.");
  EXPECT_EQ(editor.portError(), std::nullopt);
  type(editor.hostField(), "h");
  // Typing into the host field takes its message away at once, without another save.
  EXPECT_EQ(editor.hostError(), std::nullopt);
  // Both neighbours of the range 1 to 65535, then a negative number, a word and nothing.
  for (const char* port : {"0", "65536", "-1", "x", ""}) {
    SCOPED_TRACE(port);
    editor.portText().setText(port);
    finish(editor.save());
    EXPECT_EQ(editor.portError(), "Enter the proxy port, between 1 and 65535.");
  }
  // Counts for all the refused saves so far, the one without a host included.
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/proxies").empty());

  // A foreign scheme splits the address but keeps the protocol; Enter splits it.
  type(editor.hostField(), "https://first.example.com:443");
  editor.hostField().entry()->activate();
  EXPECT_EQ(editor.hostText().text(), "first.example.com");
  EXPECT_EQ(editor.portText().text(), "443");
  // socks5 is what a new proxy starts with, and the https of the address does not replace it.
  EXPECT_EQ(editor.scheme(), "socks5");
  // A bad escape stays as typed.
  type(editor.hostField(), "socks5://a%zz:b@x.example.com:1");
  editor.absorbPaste();
  EXPECT_EQ(editor.hostText().text(), "socks5://a%zz:b@x.example.com:1");

  RunningTask<void> picking(editor.pickScheme());
  auto* sheet = waitForSheet<ui::ProxySchemeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // Moves the editor off its starting protocol, so the body below shows that an address without a
  // scheme keeps the one chosen.
  sheet->choose("http");
  runLoopUntil([&] { return picking.done(); });
  EXPECT_EQ(editor.scheme(), "http");

  // The four-part form fills host, port, user name and password, and leaves the protocol; saving splits it first.
  type(editor.hostField(), std::string("proxy.example.com:1080:ann:") + kPagesSecret);
  finish(editor.save());
  EXPECT_EQ(lastBody("POST", "/v1/proxies"), (Json{{"name", "Home"}, {"scheme", "http"}, {"host", "proxy.example.com"},
                                                   {"port", 1080}, {"username", "ann"}, {"password", kPagesSecret}}));
  EXPECT_EQ(shownToastText(), "Proxy saved");
  // A save closes the editor, so its reference is not used after this wait.
  runLoopUntil([&] { return navigator.current() && findWidget<ui::ProxiesScreen>(navigator.current()->widget()); });
  EXPECT_EQ(list.rowTexts().front(), "Home |  | http://proxy.example.com:1080 · Not in use");

  // Without a password none is sent, and the user name goes even when empty.
  list.addProxy();
  ui::SavedProxyEditorScreen& second = *shownPage<ui::SavedProxyEditorScreen>();
  type(second.hostField(), "bare.example.com:3128");
  finish(second.save());
  // The whole body is compared, so a password key would fail the test. The scheme is socks5 again:
  // the http picked in the first editor does not carry over to a new one.
  EXPECT_EQ(lastBody("POST", "/v1/proxies"), (Json{{"name", ""}, {"scheme", "socks5"}, {"host", "bare.example.com"},
                                                   {"port", 3128}, {"username", ""}}));
}

TEST_F(ProxiesPagesTest, ChangesSendThePasswordOnlyWhenTypedAndToastByThePhonesAnswers) {
  // Saved with a password, so that the hint and the body can show what happens to a stored one.
  const models::SavedProxy saved = addSaved("old.example.com", "Office", std::string(kPagesSecret));
  struct Case {
    const char* name;
    std::vector<std::string> phones;
    std::map<std::string, std::string> refusals;
    const char* toast;
  };
  // The phones add up from case to case, because nothing takes them off the proxy: 0, 1, 2 and
  // then 3 use it. In the last case two of the three refuse, which gives the 2 in the toast.
  const Case cases[] = {
      {"none", {}, {}, "Proxy saved"},
      {"one", {"ph_work"}, {}, "Saved, and the phone using it follows"},
      {"two", {"ph_work", "ph_social"}, {}, "Saved, and the 2 phones using it follow"},
      {"refused", {"ph_work", "ph_social", "ph_test"}, {{"ph_social", "busy"}, {"ph_test", "off"}},
       "Saved, but 2 of the phones using it rejected the change"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& phone : c.phones) useElsewhere(phone, saved.id);
    phonesRefuse(c.refusals);
    // The phones were switched behind the state's back, so it has to read the list again before
    // the editor opens.
    runTask(state->proxies().loadSavedProxies());
    ui::SavedProxyEditorScreen& editor = openEditor(saved.id);
    EXPECT_EQ(editor.title(), "Office");
    // Compared with the state and not a fixed text: the first turn finds old.example.com, the
    // later ones new.example.com from the turn before.
    EXPECT_EQ(editor.hostText().text(), state->proxies().savedProxyOrNull(saved.id)->host);
    EXPECT_EQ(editor.portText().text(), "8080");
    EXPECT_EQ(editor.passwordHint(), "Password stored, leave to keep");
    type(editor.hostField(), "new.example.com");
    finish(editor.save());
    // Left out, not sent empty, since an empty password would clear the stored one.
    EXPECT_FALSE(lastBody("PATCH", "/v1/proxies/{proxy}").contains("password"));
    EXPECT_EQ(shownToastText(), c.toast);
  }
  ui::SavedProxyEditorScreen& editor = openEditor(saved.id);
  EXPECT_EQ(editor.subtitle(), "Used by 3 phones");
  // Typed and deleted again: an empty password clears the stored one.
  type(editor.passwordField(), "x");
  type(editor.passwordField(), "");
  EXPECT_EQ(editor.passwordHint(), "Password");
  cloud.script("PATCH", "/v1/proxies/{proxy}", Answer::error(422, "invalid_proxy", "That host is blocked."), 1);
  finish(editor.save());
  EXPECT_EQ(editor.error(), "That host is blocked.");
  EXPECT_FALSE(editor.busy());
  EXPECT_EQ(lastBody("PATCH", "/v1/proxies/{proxy}")["password"], "");
  drawnScreenshot(window, "proxy_editor_refused");
  // The refusal left the page and its edit in place, so this second save sends the empty password
  // again, and this time the service takes it.
  finish(editor.save());
  EXPECT_EQ(lastBody("PATCH", "/v1/proxies/{proxy}")["password"], "");
  EXPECT_FALSE(state->proxies().savedProxyOrNull(saved.id)->hasPassword);
}

TEST_F(ProxiesPagesTest, DeletingAsksDetachesThePhonesAndTriesAgainAfterAPhoneTookItUp) {
  const models::SavedProxy unused = addSaved("unused.example.com", "Spare");
  ui::SavedProxyEditorScreen& first = openEditor(unused.id);
  EXPECT_NE(deleteAnswering(first).find("It is removed from your saved proxies."), std::string::npos);
  // No phone uses this proxy, so the request does not ask for any to be detached.
  EXPECT_EQ(cloud.requestsTo("DELETE", "/v1/proxies/{proxy}").back().queryValue("detach"), std::nullopt);
  EXPECT_EQ(shownToastText(), "Proxy deleted");
  EXPECT_EQ(state->proxies().savedProxyOrNull(unused.id), std::nullopt);

  const models::SavedProxy used = addSaved("used.example.com", "Office");
  ui::SavedProxyEditorScreen& editor = openEditor(used.id);
  // A phone takes it up after the page read the list.
  useElsewhere("ph_work", used.id);
  // Counted before the delete, because the refusal makes the app read the list again.
  const std::size_t reads = listReads();
  // The editor still believes the proxy is unused, so it does not ask to detach phones and the
  // service refuses.
  deleteAnswering(editor);
  EXPECT_EQ(editor.error(), "Phones started using this proxy just now. Try again to take it off them too.");
  // The second question can name the phone only after this read has told the state about it.
  untilRead(reads);
  const std::string asked = deleteAnswering(editor);
  EXPECT_NE(asked.find("Used by Work phone. That phone goes back to a direct connection."), std::string::npos) << asked;
  // Confirming a question that named the phone is what allows it to be detached.
  EXPECT_EQ(cloud.requestsTo("DELETE", "/v1/proxies/{proxy}").back().queryValue("detach"), "true");
  EXPECT_EQ(shownToastText(), "Proxy deleted");
  // The phone is left with no proxy at all, as the question said, and not with a reference to a
  // deleted one.
  EXPECT_EQ(runTask(state->proxies().loadProxy("ph_work")), std::nullopt);
}

TEST_F(ProxiesPagesTest, APurchasedProxyIsReadOnlyAndAnUnlistedIdMakesANewOne) {
  // https and port 0 are values the form cannot show: they come out as socks5 and an empty port
  // field.
  cloud.script("GET", "/v1/proxies",
               Answer::json({{"items",
                              {{{"id", "plan_1"}, {"name", "Included"}, {"scheme", "https"}, {"host", "plan.example.com"},
                                {"port", 0}, {"source", "purchased"}, {"device_ids", Json::array()}}}}}));
  runTask(state->proxies().loadSavedProxies());
  ui::SavedProxyEditorScreen& plan = openEditor("plan_1");
  EXPECT_TRUE(plan.purchased());
  EXPECT_FALSE(plan.offersSave());
  EXPECT_FALSE(plan.offersDelete());
  EXPECT_EQ(plan.scheme(), "socks5");
  EXPECT_EQ(plan.portText().text(), "");
  EXPECT_TRUE(drawsText(plan, "This proxy came with your plan, so it is kept up to date for you and cannot be changed "
                              "here."));
  // The task must end by itself without opening a sheet, since nobody would answer one here.
  finish(plan.pickScheme());
  EXPECT_EQ(topSheetOf<ui::ProxySchemeSheet>(navigator), nullptr);
  // Called directly although no button is offered, so the method itself has to refuse.
  finish(plan.save());
  EXPECT_TRUE(cloud.requestsTo("PATCH", "/v1/proxies/{proxy}").empty());
  drawnScreenshot(window, "proxy_editor_purchased");

  ui::SavedProxyEditorScreen& gone = openEditor("px_gone");
  EXPECT_EQ(gone.title(), "Add a proxy");
  EXPECT_FALSE(gone.offersDelete());
  // Takes the fixed list away, so the double answers from its own data from here on.
  cloud.clearScripts();
  type(gone.hostField(), "fresh.example.com");
  gone.portText().setText("1080");
  finish(gone.save());
  // The unlisted id is dropped: the proxy is created with POST and not changed with PATCH.
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/proxies").size(), 1u);
  EXPECT_EQ(shownToastText(), "Proxy saved");
}

TEST_F(ProxiesPagesTest, TheImportReadsTheBoxAndLeavesOnlyRefusedLinesInIt) {
  openPage(std::make_unique<ui::ProxyImportScreen>());
  ui::ProxyImportScreen& page = *shownPage<ui::ProxyImportScreen>();
  EXPECT_EQ(page.summaryShown(), std::nullopt);
  EXPECT_EQ(page.buttonLabel(), "Save 0 proxies");
  // Spaces, tabs and line breaks alone count as an empty box, so there is no summary at all.
  page.text().setText("  \n\t\n");
  EXPECT_EQ(page.summaryShown(), std::nullopt);
  // Comment and blank lines are neither proxies nor rejections. The box is not empty, though, so
  // there is a summary with a zero.
  page.text().setText("# mine\n\n# more");
  EXPECT_EQ(page.summaryShown(), "0 proxies found");
  EXPECT_FALSE(page.summaryWarns());
  EXPECT_TRUE(page.rejectionsShown().empty());
  EXPECT_FALSE(page.canSave());

  // Seven rejected lines among readable ones: seven counted, five listed.
  std::string text = std::string("socks5://ann:") + kPagesSecret + "@one.example.com:1080\n";
  for (int i = 1; i <= 7; ++i) text += "broken" + std::to_string(i) + "\n";
  // The three readable lines use three forms: a full address, the four-part form, and a bare host
  // and port.
  text += "two.example.com:1080:bob:" + std::string(kPagesSecret) + "\nthree.example.com:3128";
  page.text().setText(text);
  EXPECT_EQ(page.summaryShown(), "3 proxies found · 7 lines rejected");
  EXPECT_TRUE(page.summaryWarns());
  // ASSERT, because the next check reads the first entry.
  ASSERT_EQ(page.rejectionsShown().size(), 5u);
  EXPECT_EQ(page.rejectionsShown()[0], "Line 2, no host and port: broken1");
  EXPECT_EQ(page.buttonLabel(), "Save 3 proxies");
  drawnScreenshot(window, "proxy_import_rejections");

  // 1,200 entries go in three batches; the service refuses the second batch's first entry and one more.
  std::string many;
  // The port follows the number, so a line can be checked by sight: h500 has port 1500 and h1100
  // has port 2100.
  for (int i = 0; i < 1200; ++i) many += "h" + std::to_string(i) + ".example.com:" + std::to_string(1000 + i) + "\n";
  many += "# end\nnot a proxy\n";
  // h500 is entry 0 of the second request and h1100 entry 100 of the third, so the page must add
  // each batch's start to the index to find the right line.
  importRefuses({{"h500.example.com", "Blocked here."}, {"h1100.example.com", ""}});
  page.text().setText(many);
  finish(page.import());
  ASSERT_EQ(cloud.requestsTo("POST", "/v1/proxies/import").size(), 3u);
  // The second request starts with h500, so a batch holds 500 entries and the 1,200 go as 500, 500
  // and 200.
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/proxies/import")[1].json()["proxies"][0]["host"], "h500.example.com");
  // 1,200 entries less the two refused; the comment and the unreadable line are not counted.
  EXPECT_EQ(shownToastText(), "1198 saved, 2 not accepted");
  // Only the refused entries stay in the box; the comment and the unreadable line are gone with
  // the saved ones.
  EXPECT_EQ(page.text().text(), "h500.example.com:1500\nh1100.example.com:2100");
  EXPECT_EQ(page.notAccepted(),
            (std::vector<std::string>{"h500.example.com:1500: Blocked here.", "h1100.example.com:2100: Not accepted"}));
  EXPECT_EQ(page.notAcceptedShown(), "Not accepted, left in the box to fix:\nh500.example.com:1500: Blocked here.\n"
                                     "h1100.example.com:2100: Not accepted");
  drawnScreenshot(window, "proxy_import_not_accepted");

  // Twelve refused: eight listed.
  std::map<std::string, std::string> refused;
  std::string twelve;
  for (int i = 0; i < 12; ++i) {
    const std::string host = "r" + std::to_string(i) + ".example.com";
    refused[host] = "No.";
    twelve += "http://bob:" + std::string(kPagesSecret) + "@" + host + ":80\n";
  }
  // Replaces the earlier refusals, so h500 and h1100 would be accepted from now on.
  importRefuses(refused);
  page.text().setText(twelve);
  finish(page.import());
  // 12 refused less the 8 listed leaves 4 for the closing line.
  EXPECT_TRUE(page.notAcceptedShown()->ends_with("\n…and 4 more"));
  // The line stays complete with its password, so that it can be sent again.
  EXPECT_TRUE(page.text().text().starts_with("http://bob:" + std::string(kPagesSecret) + "@r0.example.com:80\n"));

  // A failed request leaves the box as it was.
  cloud.clearScripts();
  // Makes the very next import fail: the number is one above the imports counted so far.
  cloud.proxyRules().failImport = cloud.proxyRules().imports + 1;
  const std::string before = page.text().text();
  finish(page.import());
  EXPECT_EQ(page.error(), "Importing is not possible right now.");
  EXPECT_EQ(page.text().text(), before);

  // Saving again sends only what is left, and closes the page once all went in.
  page.text().setText("h500.example.com:1500\nh1100.example.com:2100");
  // Taken before the import, which closes the page when nothing is left over; the wait at the end
  // looks for a smaller depth.
  const std::size_t depth = navigator.depth();
  finish(page.import());
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/proxies/import").back().json()["proxies"].size(), 2u);
  EXPECT_EQ(shownToastText(), "2 proxies saved");
  runLoopUntil([&] { return navigator.depth() < depth; });
}

}  // namespace
}  // namespace zelvo::test
