// A phone's own proxy page over the service double in a real window.
#include <gtest/gtest.h>

#include "../account/drawn_screenshot.h"
#include "../auth/auth_ui_support.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/screens/proxies/device_proxy_screen.h"
#include "ui/screens/proxies/proxy_scheme_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using Json = nlohmann::json;
using Screen = ui::DeviceProxyScreen;

// The demo account's phone that the pages are opened for, drawn as "Work phone"; the service
// double knows it by this id.
constexpr const char* kPhone = "ph_work";
// Distinctive on purpose: a match in the log can then only come from a proxy password, never from
// a host or user name of the tests.
constexpr const char* kSecret = "s3cret-phone-proxy";
// Shared by the out-of-range cases and the four-part addresses, which end in the same message.
constexpr const char* kPortProblem = "Enter the proxy port, between 1 and 65535.";

// Each test signs in, prepares the service double through the client or with scripted answers,
// opens the page and drives its tasks on the main loop. It then compares what the page shows with
// the requests the double recorded. Preparation sent straight through the client may count among
// those requests, so tests that prepare a proxy first compare with an earlier count or look at the
// last request.
class DeviceProxyScreenTest : public AppWindowFixture {
 protected:
  DeviceProxyScreenTest() { signInDemo(); }
  // The log check sits here so that each test of the fixture gets it without asking. Members are
  // destroyed only after this body, so the recorder still holds everything the test logged.
  ~DeviceProxyScreenTest() override {
    ui::Toast::dismiss();
    EXPECT_FALSE(log.mentions(kSecret)) << "a proxy password reached the log";
  }

  // Opens a page for the phone and returns once its read has ended. `restore` is the proxy
  // remembered from before it was turned off, if there is one. The reference is taken before the
  // move because `page` is null afterwards; the object itself stays where it is on the heap.
  Screen& open(std::optional<models::RememberedProxy> restore = std::nullopt) {
    auto page = std::make_unique<Screen>(kPhone, std::move(restore));
    Screen& made = *page;
    openPage(std::move(page));
    // Without this wait the expectations would read the form before the service's answer has
    // filled it.
    runLoopUntil([&] { return !made.loading(); });
    drainLoop();
    return made;
  }
  // Gives the phone a proxy of its own, always with the user name "ann". It goes through the
  // client and not the app state, so call it before open(), whose read then finds it.
  void ownProxy(std::string scheme, std::string host, std::int64_t port, std::optional<std::string> password = {},
                std::vector<std::string> bypass = {}) {
    runTask(client->setDeviceProxy(kPhone, {std::move(scheme), std::move(host), port, std::string("ann"), password},
                                   std::move(bypass)));
  }
  // Goes through the app state, so the state learns of the new entry. The proxy has no user name
  // and no password, and its port is 8080.
  models::SavedProxy addSaved(std::string host, std::string name) {
    return runTask(state->proxies().addSavedProxy({"http", std::move(host), 8080, std::string(), std::nullopt},
                                                  std::move(name)));
  }
  static void type(ui::AppTextField& field, const std::string& text) { field.entry()->set_text(text); }
  // Runs a page's task to its end. The task needs the main loop to get on, so the loop is run here
  // until it is done; the last drain lets updates it queued reach the widgets before the test
  // looks at them.
  void finish(Task<void> task) {
    RunningTask<void> running(std::move(task));
    runLoopUntil([&] { return running.done(); });
    running.result();
    drainLoop();
  }
  // Runs a removal, confirming its question.
  void removeConfirming(Screen& page) {
    // finish() cannot be used here: clear() does not end until its question is answered, so the
    // task has to run beside the code that confirms.
    RunningTask<void> running(page.clear());
    auto* sheet = waitForSheet<ui::ConfirmationSheet>(navigator);
    // A failed ASSERT returns from this helper only, which is why it must return void; the calling
    // test carries on with its next line.
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(drawsText(*sheet, "Use a direct connection?"));
    sheet->confirm();
    runLoopUntil([&] { return running.done(); });
    running.result();
    drainLoop();
  }
  // `path` is the route with its placeholder, such as /v1/devices/{phone}/proxy, not the address
  // of one phone.
  std::size_t sent(const char* method, const char* path) { return cloud.requestsTo(method, path).size(); }
  // Needs at least one earlier PUT, since back() on an empty list is undefined.
  Json lastPut() { return cloud.requestsTo("PUT", "/v1/devices/{phone}/proxy").back().json(); }
  std::size_t puts() { return sent("PUT", "/v1/devices/{phone}/proxy"); }

  // A member is built before the constructor's body runs, so what signInDemo() logs is recorded
  // too.
  LogRecorder log;
};

TEST_F(DeviceProxyScreenTest, TheFormFillsFromThePhonesOwnProxyASavedOneOrARememberedOne) {
  // An own proxy with a scheme other than the two, signed in; a remembered proxy beside it is ignored.
  ownProxy("https", "own.example.com", 1080, std::string(kSecret), {"203.0.113.7", "198.51.100.0/24"});
  // The leading nullopt is the proxyId: this one is remembered by its address and not as a
  // reference to a saved proxy. The end of the test sets the id on a copy.
  const models::RememberedProxy remembered{std::nullopt, "http", "old.example.com", 8080, "bo", true, {}};
  Screen& own = open(remembered);
  // The form has no place for https and falls back to socks5.
  EXPECT_EQ(own.scheme(), "socks5");
  EXPECT_EQ(own.hostText().text(), "own.example.com");
  EXPECT_EQ(own.portText().text(), "1080");
  EXPECT_EQ(own.usernameText().text(), "ann");
  // The list comes back as one line, its entries joined by a comma and a space.
  EXPECT_EQ(own.bypassText().text(), "203.0.113.7, 198.51.100.0/24");
  EXPECT_TRUE(own.passwordStored());
  EXPECT_FALSE(own.passwordNeeded());
  EXPECT_EQ(own.passwordHint(), "Password stored, leave to keep");
  EXPECT_EQ(own.statusShown().trailing, "Signed in");
  EXPECT_TRUE(drawsText(own, "Work phone · " + state->phones().deviceOrNull(kPhone)->code));
  EXPECT_TRUE(drawsText(own, "A password is stored. Leave this empty to keep it; type to replace it; save it empty to "
                             "clear it."));
  EXPECT_TRUE(own.offersRemove());
  drawnScreenshot(window, "device_proxy_own");

  // A saved proxy: its name and mark, its row in use, and only the bypass in the form.
  const models::SavedProxy office = addSaved("office.example.com", "Office");
  runTask(client->useSavedProxy(kPhone, {"203.0.113.9"}, office.id));
  Screen& saved = open(remembered);
  // The rows may arrive after loading() has ended, so they are waited for on their own.
  runLoopUntil([&] { return !saved.savedRowTexts().empty(); });
  EXPECT_EQ(saved.statusShown(), (proxies::ProxyStatusLine{"Office", "Saved proxy", true}));
  // A row reads name, mark, address. A saved proxy without a name shows its host and port in the
  // name's place.
  EXPECT_EQ(saved.savedRowTexts(),
            std::vector<std::string>{"Office | In use | http://office.example.com:8080"});
  // The address belongs to the saved entry and not to the phone, so these fields stay empty; the
  // remembered address does not slip in either.
  EXPECT_EQ(saved.hostText().text(), "");
  EXPECT_EQ(saved.portText().text(), "");
  EXPECT_EQ(saved.bypassText().text(), "203.0.113.9");
  drawnScreenshot(window, "device_proxy_saved_in_use");
  // A tap on the proxy in use sends nothing.
  const std::size_t before = puts();
  // The task is run to its end first, so a request it sent would already be counted.
  finish(saved.useSaved(office.id));
  EXPECT_EQ(puts(), before);

  // No proxy: the remembered address fills the form and asks for its password; a saved reference fills nothing.
  runTask(client->clearDeviceProxy(kPhone));
  Screen& restored = open(remembered);
  EXPECT_EQ(restored.statusShown().label, "Direct connection");
  EXPECT_EQ(restored.scheme(), "http");
  EXPECT_EQ(restored.hostText().text(), "old.example.com");
  EXPECT_EQ(restored.portText().text(), "8080");
  EXPECT_TRUE(restored.passwordNeeded());
  EXPECT_FALSE(restored.offersRemove());
  EXPECT_TRUE(drawsText(restored, "Type the password to turn this proxy back on. It was not kept when the proxy was "
                                  "turned off."));
  // Host, port and scheme stay the same as in the case before, so the id alone must be what keeps
  // the form blank.
  models::RememberedProxy reference = remembered;
  reference.proxyId = office.id;
  Screen& blank = open(reference);
  EXPECT_EQ(blank.hostText().text(), "");
  EXPECT_FALSE(blank.passwordNeeded());
}

// These saves start from a phone without a proxy, so until the first good save the count of PUT
// requests is exactly zero.
TEST_F(DeviceProxyScreenTest, HostAndPortAreCheckedInOrderAndAPastedAddressIsSplitBeforeSaving) {
  Screen& page = open();
  type(page.portField(), "abc");
  finish(page.save());
  // Both fields are wrong at this point, yet only the host is named; the port gets its turn once
  // the host is filled.
  EXPECT_EQ(page.hostError(), "Enter the proxy host.");
  EXPECT_EQ(page.portError(), std::nullopt);
  type(page.hostField(), "proxy.example.com");
  // 0 and 65536 lie just outside the range 1 to 65535; the others are a negative number, a word
  // and nothing at all.
  for (const char* port : {"0", "65536", "-1", "x", ""}) {
    SCOPED_TRACE(port);
    type(page.portField(), port);
    finish(page.save());
    EXPECT_EQ(page.hostError(), std::nullopt);
    EXPECT_EQ(page.portError(), kPortProblem);
  }
  // Six saves were refused by now, one for the host and five for the port, and none reached the
  // service.
  EXPECT_EQ(puts(), 0U);

  // A whole address is split across the fields, and its password counts as typed.
  type(page.hostField(), std::string("socks5://ann:") + kSecret + "@p.example.com:1080");
  finish(page.save());
  // The whole body is compared, so an extra key would fail as well. An empty bypass goes out as an
  // empty list and is not left out.
  EXPECT_EQ(lastPut(), (Json{{"scheme", "socks5"}, {"host", "p.example.com"}, {"port", 1080}, {"username", "ann"},
                             {"password", kSecret}, {"bypass", Json::array()}}));
  EXPECT_EQ(page.hostText().text(), "p.example.com");
  EXPECT_EQ(page.passwordText().text(), "");
  EXPECT_EQ(shownToastText(), "Proxy in use");

  // A foreign scheme splits too but keeps the protocol chosen; Enter splits it.
  {
    // The choice waits for the sheet, so it runs beside the code that answers it, as in
    // removeConfirming().
    RunningTask<void> picking(page.pickScheme());
    auto* sheet = waitForSheet<ui::ProxySchemeSheet>(navigator);
    ASSERT_NE(sheet, nullptr);
    // http is chosen because an unknown scheme elsewhere falls back to socks5: only with http can
    // the check below tell a kept protocol from that fallback.
    sheet->choose("http");
    runLoopUntil([&] { return picking.done(); });
  }
  type(page.hostField(), "https://q.example.com:443");
  page.hostField().entry()->activate();
  EXPECT_EQ(page.hostText().text(), "q.example.com");
  EXPECT_EQ(page.portText().text(), "443");
  EXPECT_EQ(page.scheme(), "http");
  // A user name with a bad escape is no address: it stays as typed.
  type(page.hostField(), "socks5://a%zz:b@x.example.com:1");
  // Tries the split on its own, without the checks and the request of a save.
  page.absorbPaste();
  EXPECT_EQ(page.hostText().text(), "socks5://a%zz:b@x.example.com:1");

  // The four-part form stays whole, numeric password or not: Save asks for the port and sends nothing.
  const std::size_t before = puts();
  // The port is emptied in each turn, or the 443 from the split above would satisfy the check and
  // the save would go out. The saved proxy editor does split this form; this page does not.
  for (const char* fourParts : {"10.0.0.1:8080:ann:4321", "proxy.example.com:1080:ann:pw"}) {
    SCOPED_TRACE(fourParts);
    type(page.portField(), "");
    type(page.hostField(), fourParts);
    finish(page.save());
    EXPECT_EQ(page.hostText().text(), fourParts);
    EXPECT_EQ(page.portError(), kPortProblem);
  }
  EXPECT_EQ(puts(), before);
}

// Both cases run on one page and their order matters: the second clears the stored password that
// the first relies on being kept.
TEST_F(DeviceProxyScreenTest, ThePasswordIsSentOnlyWhenTypedAndTheBypassAsAList) {
  ownProxy("http", "own.example.com", 3128, std::string(kSecret));
  Screen& page = open();
  struct Case {
    const char* what;
    std::optional<std::string> typed;  // typed into the password field, then replaced by this
    const char* bypass;
    Json sentPassword;  // null: none sent
    Json sentBypass;
  };
  const Case cases[] = {
      {"untouched", std::nullopt, " , 198.51.100.0/24 ,, ", nullptr, {"198.51.100.0/24"}},
      {"typed and deleted", std::string(), "", "", Json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty string is not the same as nullopt here: the first means the user emptied the field,
    // the second that it was never touched.
    if (c.typed) {
      // The field starts out empty, so setting an empty text at once would change nothing; the x
      // in between makes it an edit.
      type(page.passwordField(), "x");
      type(page.passwordField(), *c.typed);
      EXPECT_EQ(page.passwordHint(), "Password");
    }
    type(page.bypassField(), c.bypass);
    finish(page.save());
    const Json body = lastPut();
    // An untouched password must be absent from the body and not sent as empty, because an empty
    // one clears what the service stores.
    EXPECT_EQ(body.contains("password"), !c.sentPassword.is_null());
    if (!c.sentPassword.is_null()) {
      EXPECT_EQ(body["password"], c.sentPassword);
    }
    EXPECT_EQ(body["bypass"], c.sentBypass);
  }
  // Cleared by the empty password, the hint no longer speaks of a stored one.
  EXPECT_FALSE(page.passwordStored());
  EXPECT_EQ(page.passwordHint(), "Password");
}

TEST_F(DeviceProxyScreenTest, SavingToTheAccountAsksForAStoredPasswordAgainThenUsesTheNewSavedProxy) {
  ownProxy("http", "own.example.com", 3128, std::string(kSecret), {"203.0.113.7"});
  // The state has to know that the service keeps saved proxies before the page offers the switch;
  // a 404 on this read takes the switch away.
  runTask(state->proxies().loadSavedProxies());
  Screen& page = open();
  ASSERT_TRUE(page.offersSaveToAccount());
  page.setSaveToAccount(true);
  // The password is stored with the phone's proxy and was not typed here, so the page has none to
  // give the new saved proxy. It stops before either request.
  finish(page.save());
  EXPECT_EQ(page.notice(), "Type the password again to save this proxy to your account.");
  EXPECT_EQ(sent("POST", "/v1/proxies"), 0U);

  type(page.passwordField(), kSecret);
  finish(page.save());
  // ASSERT, because the next line reads the last of these requests.
  ASSERT_EQ(sent("POST", "/v1/proxies"), 1U);
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/proxies").back().json()["host"], "own.example.com");
  // The phone is pointed at the new entry by its id and is not sent the address a second time.
  EXPECT_TRUE(lastPut().contains("proxy_id"));
  EXPECT_EQ(lastPut()["bypass"], Json{"203.0.113.7"});
  EXPECT_EQ(page.statusShown().trailing, "Saved proxy");
  // From here on the address belongs to the account, so the phone's own form empties and the
  // switch goes off. The bypass list stays, because it is kept per phone.
  EXPECT_FALSE(page.saveToAccount());
  EXPECT_EQ(page.hostText().text(), "");
  EXPECT_EQ(page.passwordText().text(), "");
  EXPECT_FALSE(page.passwordStored());
  EXPECT_FALSE(page.passwordEdited());
  EXPECT_EQ(page.bypassText().text(), "203.0.113.7");
  EXPECT_EQ(shownToastText(), "Proxy in use");
  runLoopUntil([&] { return page.savedRowTexts().size() == 1; });
  // Without a name the host and port take the name's place, and the last part shrinks to the
  // scheme.
  EXPECT_EQ(page.savedRowTexts().front(), "own.example.com:3128 | In use | http");
}

TEST_F(DeviceProxyScreenTest, RemovingAndSavingEndInTheAnnouncementOfTheServicesAnswer) {
  // A scripted answer of the service and the toast that it must lead to.
  struct Removal {
    Json answer;
    const char* toast;
  };
  // Four answers to tell apart: applied, not applied with an error, not applied without one, and
  // no word on it at all. The error's own text, "busy", does not appear in the toast, while a
  // refused save below does quote it.
  const Removal removals[] = {
      {{{"proxy", nullptr}, {"applied", true}}, "Direct connection"},
      {{{"proxy", nullptr}, {"applied", false}, {"apply_error", "busy"}},
       "Removed here, but the phone is still routing through it. Restart it to stop."},
      {{{"proxy", nullptr}, {"applied", false}}, "Removed. It applies the next time this phone starts"},
      {{{"proxy", nullptr}}, "Proxy removed"},
  };
  for (const Removal& removal : removals) {
    SCOPED_TRACE(removal.toast);
    // Each turn gives the phone a proxy again, so that there is something to remove.
    ownProxy("http", "own.example.com", 3128);
    Screen& page = open();
    // The closing 1 limits the script to one request; later ones get the double's own answer.
    cloud.script("DELETE", "/v1/devices/{phone}/proxy", Answer::json(removal.answer), 1);
    removeConfirming(page);
    EXPECT_EQ(shownToastText(), removal.toast);
    // The page follows the null proxy in the answer, even in the case where the phone still routes
    // through the old one.
    EXPECT_EQ(page.statusShown().label, "Direct connection");
    EXPECT_EQ(page.hostText().text(), "");
    EXPECT_FALSE(page.offersRemove());
  }

  // Saving: the phone's refusal, and a change applied only at the next start.
  Screen& page = open();
  type(page.hostField(), "p.example.com:1080");
  const Json proxy = {{"scheme", "socks5"}, {"host", "p.example.com"}, {"port", 1080}, {"bypass", Json::array()}};
  cloud.script("PUT", "/v1/devices/{phone}/proxy",
               Answer::json({{"proxy", proxy}, {"applied", false}, {"apply_error", "no route"}}), 1);
  finish(page.save());
  EXPECT_EQ(shownToastText(), "Saved, but the phone rejected it: no route");
  // With no "applied" in the answer a save promises the next start, whereas a removal answered
  // that way only says "Proxy removed".
  cloud.script("PUT", "/v1/devices/{phone}/proxy", Answer::json({{"proxy", proxy}}), 1);
  finish(page.save());
  EXPECT_EQ(shownToastText(), "Saved. It applies the next time this phone starts");
  EXPECT_EQ(page.statusShown().label, "socks5://p.example.com:1080");
}

TEST_F(DeviceProxyScreenTest, RefusalsAndFailedReadsShowWhereTheyBelong) {
  // A failed read offers another try; a missing route does not.
  cloud.script("GET", "/v1/devices/{phone}/proxy", Answer::error(500, "proxy_down", "Proxies are down."), 1);
  Screen& page = open();
  EXPECT_EQ(page.notice(), "Proxies are down.");
  EXPECT_TRUE(page.canRetry());
  drawnScreenshot(window, "device_proxy_error");
  // The scripted failure is used up, so this read gets the double's normal answer and the notice
  // goes away.
  finish(page.retryLoad());
  EXPECT_EQ(page.notice(), std::nullopt);
  EXPECT_FALSE(page.canRetry());

  // A 404 is taken to mean that the service lacks the feature: the page shows its own sentence
  // instead of "Not found." and offers no other try.
  cloud.script("GET", "/v1/devices/{phone}/proxy", Answer::error(404, "unknown", "Not found."), 1);
  Screen& missing = open();
  EXPECT_EQ(missing.notice(), "This server doesn't support a phone proxy yet.");
  EXPECT_FALSE(missing.canRetry());

  // A refusal naming the bypass list lands under it, any other in the notice box; what was typed stays.
  type(missing.hostField(), "p.example.com:1080");
  // The field name in the error's details decides the place; without it the message goes to the
  // notice box, as with the 409 below.
  cloud.script("PUT", "/v1/devices/{phone}/proxy",
               Answer::error(422, "invalid_proxy", "Private addresses cannot be bypassed.", false, {{"field", "bypass"}}),
               1);
  finish(missing.save());
  EXPECT_EQ(missing.bypassError(), "Private addresses cannot be bypassed.");
  EXPECT_EQ(missing.notice(), std::nullopt);
  cloud.script("PUT", "/v1/devices/{phone}/proxy", Answer::error(409, "device_busy", "The phone is busy."), 1);
  finish(missing.save());
  EXPECT_EQ(missing.notice(), "The phone is busy.");
  // Each refusal replaces the one before, so the two places do not both keep a message.
  EXPECT_EQ(missing.bypassError(), std::nullopt);
  // The split made before sending stays after the refusal: the host stands alone and the port has
  // moved to its own field.
  EXPECT_EQ(missing.hostText().text(), "p.example.com");
  EXPECT_FALSE(missing.busy());
}

TEST_F(DeviceProxyScreenTest, WithoutSavedProxiesThereIsNoSectionNoSwitchAndNoSecondRead) {
  // No count is given, so this answer holds for each read in the test.
  cloud.script("GET", "/v1/proxies", Answer::error(404, "unknown", "Not found."));
  runTask(state->proxies().loadSavedProxies());
  ASSERT_EQ(state->proxies().savedProxiesKept(), false);
  // Taken before the page opens; an equal count afterwards shows that the page relied on what the
  // state already knew.
  const std::size_t reads = sent("GET", "/v1/proxies");
  Screen& page = open();
  EXPECT_FALSE(page.offersSaveToAccount());
  EXPECT_TRUE(page.savedRowTexts().empty());
  EXPECT_FALSE(drawsText(page, "Your saved proxies"));
  EXPECT_FALSE(drawsText(page, "Save to my account"));
  EXPECT_EQ(sent("GET", "/v1/proxies"), reads);
}

}  // namespace
}  // namespace zelvo::test
