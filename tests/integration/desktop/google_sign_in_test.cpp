// Google sign-in in the browser against the service double playing Google: the loopback server answered by a real
// HTTP client, the code exchange at the double's token endpoint, and the endings of an attempt.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <optional>

#include "cloud/fake_cloud.h"
#include "core/desktop/google/google_auth.h"
#include "core/desktop/google/google_desktop_auth.h"
#include "core/util/async/gio.h"
#include "core/util/async/soup.h"
#include "core/util/async/started.h"
#include "core/util/base64url.h"
#include "core/util/debug_log.h"
#include "support/main_loop.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using fakecloud::GoogleProvider;
using namespace std::chrono_literals;
namespace sentences = google_sentences;

// What a browser tab shows after visiting an address (redirects followed).
struct Visit {
  // Stays 0 when no answer arrived: `visit` fills it only after the transport succeeded.
  int status = 0;
  std::string body;
  std::string cacheControl;
  std::string referrerPolicy;
  std::string error;  // the transport failed
};

// Takes its strings by value: the coroutine's frame then owns them, so callers may pass
// temporaries and start it without waiting. An HTTP error status is an ordinary result here; only
// a failed transport ends up in `error`, so no GioError reaches the test.
Task<Visit> visit(std::string url, std::string method = "GET", std::string body = {}) {
  GPtr<SoupSession> session(soup_session_new());
  GPtr<SoupMessage> message(soup_message_new(method.c_str(), url.c_str()));
  if (!body.empty()) {
    GPtr<GBytes> bytes(g_bytes_new(body.data(), body.size()));
    soup_message_set_request_body_from_bytes(message.get(), "application/json", bytes.get());
  }
  Visit seen;
  try {
    GPtr<GBytes> answer = co_await soupSendAndRead(session.get(), message.get());
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(answer.get(), &size));
    // g_bytes_get_data may give NULL for an empty answer, hence the empty literal in its place.
    seen.body.assign(data ? data : "", size);
    seen.status = static_cast<int>(soup_message_get_status(message.get()));
    SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
    const char* cache = soup_message_headers_get_one(headers, "cache-control");
    const char* referrer = soup_message_headers_get_one(headers, "referrer-policy");
    // An absent header reads as NULL, which a std::string must not be assigned from; it becomes an
    // empty string instead.
    seen.cacheControl = cache ? cache : "";
    seen.referrerPolicy = referrer ? referrer : "";
  } catch (const GioError& failed) {
    seen.error = failed.what();
  }
  // Drops the connections the session would otherwise keep open for reuse, so no idle one lingers
  // at the server under test.
  soup_session_abort(session.get());
  co_return seen;
}

// Wraps a plain value as the Task an opener has to return.
Task<bool> answer(bool value) { co_return value; }

// Turns a Future into a Task, the form `test::runTask` runs to its end.
Task<Visit> awaitVisit(Future<Visit> visit) { co_return co_await visit; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Puts a sentence into the form it has in the page's HTML, where an apostrophe is an entity:
// "Couldn't" becomes "Couldn&apos;t". The replacement holds no apostrophe itself, so searching on
// from the same position still ends. Other special characters are left as they are.
std::string escaped(std::string text) {
  for (auto at = text.find('\''); at != std::string::npos; at = text.find('\'', at)) text.replace(at, 1, "&apos;");
  return text;
}

// Plays all parties around an attempt: the opener from `settings` stands for the desktop, `visit`
// for the tab and the double for Google. Tests change `browse`, `openerAnswers` and the double's
// scripts, then start an attempt and read its outcome and what the tab showed.
class GoogleSignIn : public ::testing::Test {
 protected:
  void TearDown() override {
    // The current attempt is reached through a static function, so it does not end with the test's
    // own pointer. Its opener captures this fixture, so it has to end before the members go.
    if (auto attempt = GoogleDesktopAuth::current()) attempt->cancel();
    test::runLoopFor(20ms);  // closed servers finish their last answers
  }

  // The double's client; the opener records each address and, when `browse`, a tab visits it.
  GoogleAuthSettings settings() {
    GoogleAuthSettings out;
    out.clientId = std::string(GoogleProvider::kClientId);
    out.clientSecret = std::string(GoogleProvider::kClientSecret);
    out.authorizationEndpoint = cloud.origin() + std::string(GoogleProvider::kAuthorizationPath);
    out.tokenEndpoint = cloud.origin() + std::string(GoogleProvider::kTokenPath);
    // A plain function, not a coroutine: the address is recorded during the call itself, and
    // `browse` and `openerAnswers` are read then, so a test may still change them after calling
    // `settings`.
    out.opener = [this](std::string address) {
      opened.push_back(address);
      // Only started, not awaited: the tab gets its final page after the attempt has handled the
      // redirect, so waiting here would hold up the opener's own answer. Each opening replaces the
      // tab before.
      if (browse) tab = started("test", visit(address));
      return answer(openerAnswers);
    };
    return out;
  }

  // Runs the loop until the attempt has ended. A token means success, nullopt a cancelled or
  // declined attempt, and a failure comes out as an exception. It may be called again on the same
  // attempt.
  GoogleBrowserSignIn::Outcome outcomeOf(const std::shared_ptr<GoogleBrowserSignIn>& attempt) {
    return test::runTask(awaitFuture(attempt->result()));
  }
  // Catches only GoogleAuthFailure; an exception of another type passes through and fails the
  // test. When the attempt did not fail, that is reported here and nullopt returned, so check the
  // result before reading it.
  std::optional<GoogleAuthFailure> failureOf(const std::shared_ptr<GoogleBrowserSignIn>& attempt) {
    try {
      outcomeOf(attempt);
    } catch (const GoogleAuthFailure& failure) {
      return failure;
    }
    ADD_FAILURE() << "the attempt did not fail";
    return std::nullopt;
  }
  // Needs an opener call with `browse` on before it, since `tab` is empty until then.
  Visit tabPage() { return test::runTask(awaitVisit(*tab)); }
  std::string loopback(const std::shared_ptr<GoogleBrowserSignIn>& attempt, const std::string& query) {
    return attempt->redirectAddress() + query;
  }

  VirtualClock clock;  // the attempts' time limits
  fakecloud::FakeCloud cloud;
  std::vector<std::string> opened;
  bool browse = true;
  bool openerAnswers = true;
  std::optional<Future<Visit>> tab;
};

TEST_F(GoogleSignIn, TheBrowserComesBackWithACodeThatBecomesAnIdTokenTheServiceTakes) {
  auto attempt = GoogleDesktopAuth::start(settings(), clock);
  EXPECT_EQ(GoogleDesktopAuth::current(), attempt);
  const std::optional<std::string> token = outcomeOf(attempt);
  ASSERT_TRUE(token);
  EXPECT_EQ(cloud.google().accountOf(*token), "demo@zelvo.test");
  EXPECT_EQ(jwtClaims(*token)->at("nonce"), attempt->nonce());
  EXPECT_FALSE(GoogleDesktopAuth::current());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], attempt->authorizationAddress());
  // A prefix check: rfind from position 0 can match only at the start. The port is left open.
  EXPECT_EQ(attempt->redirectAddress().rfind("http://127.0.0.1:", 0), 0u);

  // The outcome can be there before the tab has read its page, so this waits for the tab
  // separately.
  const Visit page = tabPage();
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(contains(page.body, "<h1>Signed in to Zelvo Cloud</h1>")) << page.body;
  // The address of this page carries the authorization code. These two headers keep the page out
  // of caches and its address out of the Referer of later requests.
  EXPECT_EQ(page.cacheControl, "no-store");
  EXPECT_EQ(page.referrerPolicy, "no-referrer");

  // The form goes in its order, as a plain form without a character set.
  const auto sent = cloud.requestsTo("POST", std::string(GoogleProvider::kTokenPath));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("content-type"), "application/x-www-form-urlencoded");
  std::vector<std::string> names;
  // Collects the field names in order: "code=x&client_id=y" gives "code", then "client_id".
  for (std::string_view rest = sent[0].body; !rest.empty();) {
    auto amp = rest.find('&');
    auto pair = rest.substr(0, amp);
    names.emplace_back(pair.substr(0, pair.find('=')));
    // The last pair has no '&' after it. Without this case npos + 1 would wrap to 0 and the loop
    // would read the same pair forever.
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"code", "client_id", "client_secret", "redirect_uri", "grant_type",
                                             "code_verifier"}));

  // Closes the circle: the service's own sign-in endpoint accepts the token the attempt returned.
  const Visit signedIn =
      test::runTask(visit(cloud.origin() + "/v1/auth/google", "POST", nlohmann::json{{"id_token", *token}}.dump()));
  EXPECT_EQ(signedIn.status, 200);
}

TEST_F(GoogleSignIn, LoopbackRequestsThatAreNoAnswerLeaveTheAttemptWaiting) {
  browse = false;
  auto attempt = GoogleDesktopAuth::start(settings(), clock);
  // Once the opener was called, the test can take the browser's place at the redirect address.
  ASSERT_TRUE(test::runLoopUntil([&] { return !opened.empty(); }));

  // Browsers ask for this icon on their own, so such a request must not use up the attempt.
  Visit icon = test::runTask(visit(loopback(attempt, "/favicon.ico")));
  EXPECT_EQ(icon.status, 404);
  EXPECT_EQ(icon.body, "");
  // A code with a foreign state gets the page for an outdated tab, and the code is not exchanged.
  Visit stale = test::runTask(visit(loopback(attempt, "/?code=4%2Fx&state=earlier")));
  EXPECT_EQ(stale.status, 400);
  EXPECT_TRUE(contains(stale.body, "<h1>This sign-in has ended</h1>"));
  EXPECT_TRUE(contains(stale.body, "This page belongs to an earlier sign-in. Go back to the app and start again."));
  EXPECT_EQ(stale.cacheControl, "no-store");
  // The right state alone, with neither a code nor an error, is no answer either.
  EXPECT_EQ(test::runTask(visit(loopback(attempt, "/?state=" + attempt->state()))).status, 404);
  EXPECT_FALSE(attempt->done());
  EXPECT_FALSE(attempt->handled());

  // Declining on Google's page cancels without a failure.
  Visit declined = test::runTask(visit(loopback(attempt, "/?error=access_denied&state=" + attempt->state())));
  EXPECT_EQ(declined.status, 200);
  EXPECT_TRUE(contains(declined.body, "<h1>Sign-in cancelled</h1>"));
  EXPECT_TRUE(contains(declined.body, "You can close this tab and go back to the app."));
  EXPECT_EQ(outcomeOf(attempt), std::nullopt);
  EXPECT_FALSE(attempt->cancelled());  // the user declined; the app did not cancel
}

TEST_F(GoogleSignIn, GoogleErrorsOnTheRedirectFailTheAttempt) {
  browse = false;
  for (auto [code, sentence] : {std::pair{"invalid_client", sentences::kClientRefused},
                                {"unauthorized_client", sentences::kClientRefused},
                                {"server_error", sentences::kRefused}}) {
    SCOPED_TRACE(code);
    auto attempt = GoogleDesktopAuth::start(settings(), clock);
    // Waits for this attempt's own address. `opened` still holds those of earlier rounds, so
    // testing it for entries would pass at once from the second round on.
    ASSERT_TRUE(test::runLoopUntil([&] { return attempt->authorizationAddress().has_value(); }));
    Visit page = test::runTask(visit(loopback(attempt, "/?state=" + attempt->state() + "&error=" + code)));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(contains(page.body, "<h1>Couldn&apos;t sign you in</h1>"));
    EXPECT_TRUE(contains(page.body, escaped(sentence)));
    auto failure = failureOf(attempt);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->sentence(), sentence);
    EXPECT_EQ(failure->cause(), std::string("authorization ") + code);
  }
}

TEST_F(GoogleSignIn, TokenEndpointAnswersEndInTheirSentences) {
  const std::string secret(GoogleProvider::kClientSecret);
  std::vector<std::string> logged;
  // Declared after `logged`, so it is destroyed first, and it collects the lines of all cases for
  // the check at the end.
  auto sink = addDebugLogSink([&](const std::string& line) { logged.push_back(line); });
  auto json = [](const nlohmann::json& body, int status) { return Answer::json(body, status); };
  auto text = [](std::string body, int status) {
    Answer out = Answer::empty(status);
    out.body = std::move(body);
    out.contentType = "text/html";
    return out;
  };
  auto endless = [] {
    Answer out;
    out.generatedBytes = std::size_t{300} * 1024 * 1024;  // streamed: neither side may hold it whole
    // Without a length header the size shows only while reading, so the limit has to work on the
    // bytes received.
    out.withoutLength = true;
    return out;
  };
  const struct {
    const char* name;
    // Empty for the one case where the double answers by itself, with a token for another nonce.
    std::optional<Answer> script;
    const char* sentence;
    // Empty where the wording is left open; a cause must exist even then. "token endpoint 400 "
    // ends in a space because no error text could be read from the answer. With the secret masked,
    // "invalid_client ***" is no longer the known code, so that case gets the general refusal.
    std::optional<std::string> cause;
  } cases[] = {
      {"invalid client", json({{"error", "invalid_client"}}, 401), sentences::kClientRefused,
       "token endpoint 401 invalid_client"},
      {"unauthorized client", json({{"error", "unauthorized_client"}}, 400), sentences::kClientRefused,
       "token endpoint 400 unauthorized_client"},
      {"invalid grant", json({{"error", "invalid_grant"}}, 400), sentences::kRefused,
       "token endpoint 400 invalid_grant"},
      {"error not a text", json({{"error", {{"code", 1}}}}, 400), sentences::kRefused, "token endpoint 400 "},
      {"not JSON, 400", text("<html>Bad Request</html>", 400), sentences::kRefused, "token endpoint 400 "},
      {"an array, 500", json({1, 2}, 500), sentences::kRefused, "token endpoint 500 "},
      {"the secret echoed", json({{"error", "invalid_client " + secret}}, 401), sentences::kRefused,
       "token endpoint 401 invalid_client ***"},
      {"no token", json(nlohmann::json::object(), 200), sentences::kNoToken, std::nullopt},
      {"empty token", json({{"id_token", ""}}, 200), sentences::kNoToken, std::nullopt},
      {"token not a text", json({{"id_token", 7}}, 200), sentences::kNoToken, std::nullopt},
      {"not JSON, 200", text("id_token=abc", 200), sentences::kNoToken, std::nullopt},
      {"malformed token", json({{"id_token", "a.!!!.c"}}, 200), sentences::kMismatch, std::nullopt},
      {"token of two parts", json({{"id_token", "a." + base64UrlEncode(R"({"nonce":"x"})")}}, 200),
       sentences::kMismatch, std::nullopt},
      {"another nonce", std::nullopt, sentences::kMismatch, std::nullopt},
      {"connection dropped", Answer::dropped(), sentences::kUnreachable, std::nullopt},
      {"not UTF-8", text("\xff\xfe{}", 200), sentences::kFailed, std::nullopt},
      {"an answer of 300 MiB", endless(), sentences::kNoToken, "the token endpoint's answer is too large"},
      {"a token of 40 KiB", json({{"id_token", std::string(40 * 1024, 'a')}}, 200), sentences::kNoToken,
       "the token endpoint's id_token is too long"},
      {"nested 100,000 deep",
       text("{\"id_token\":\"a\",\"x\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}", 200),
       sentences::kNoToken, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.clearScripts();
    // Only the case without a script sets a foreign nonce: the double then issues a token of its
    // own whose nonce differs from the attempt's.
    cloud.google().setNonce(c.script ? std::nullopt : std::optional<std::string>("another"));
    if (c.script) cloud.script("POST", std::string(GoogleProvider::kTokenPath), *c.script, 1);
    auto attempt = GoogleDesktopAuth::start(settings(), clock);
    auto failure = failureOf(attempt);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->sentence(), c.sentence);
    if (c.cause) {
      EXPECT_EQ(failure->cause(), c.cause);
    }
    EXPECT_TRUE(failure->cause().has_value());
    EXPECT_FALSE(contains(failure->what(), secret));
    EXPECT_FALSE(contains(failure->cause().value_or(""), secret));
    // `at` throws on a missing key, so this also requires the crash report to carry the cause.
    EXPECT_FALSE(contains(GoogleDesktopAuth::crashKeys(*failure).at("google_cause"), secret));
    const Visit page = tabPage();
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(contains(page.body, escaped(c.sentence) + " You can close this tab and go back to the app."));
  }
  cloud.google().setNonce(std::nullopt);
  for (const auto& line : logged) EXPECT_FALSE(contains(line, secret)) << line;
  // Without any lines the loop above would pass without having checked anything.
  EXPECT_FALSE(logged.empty());
}

TEST_F(GoogleSignIn, WithoutAConfiguredClientAnAttemptFailsAtOnceWithoutABrowser) {
  // Each round empties one of the two fields through a pointer to member and leaves the other set.
  for (auto unset : {&GoogleAuthSettings::clientId, &GoogleAuthSettings::clientSecret}) {
    GoogleAuthSettings given = settings();
    given.*unset = "";
    auto attempt = GoogleDesktopAuth::start(given, clock);
    // Checked before the loop has run: the failure is already settled when `start` returns.
    EXPECT_TRUE(attempt->done());
    EXPECT_FALSE(GoogleDesktopAuth::current());
    auto failure = failureOf(attempt);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->sentence(), sentences::kClientRefused);
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(GoogleSignIn, CancellingDuringTheExchangeLetsItFinishAndTellsTheTab) {
  // Declared before the script, which reads it by reference: the nonce exists only once `start`
  // has assigned the attempt, and the token request comes after that.
  std::shared_ptr<GoogleBrowserSignIn> attempt;
  cloud.script("POST", std::string(GoogleProvider::kTokenPath), [&](const fakecloud::Request&) {
    return Answer::json({{"id_token", cloud.google().issueIdToken("demo@zelvo.test", attempt->nonce())}})
        .withDelay(1s);
  });
  attempt = GoogleDesktopAuth::start(settings(), clock);
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return !cloud.requestsTo("POST", std::string(GoogleProvider::kTokenPath)).empty(); }));
  EXPECT_TRUE(attempt->handled());
  // The code is already taken and the token answer is delayed by a second, so the cancel falls in
  // between. The attempt is done at once, and the valid token arriving later changes neither the
  // outcome nor the cancelled page.
  attempt->cancel();
  EXPECT_TRUE(attempt->done());
  EXPECT_TRUE(attempt->cancelled());
  EXPECT_EQ(outcomeOf(attempt), std::nullopt);
  const Visit page = tabPage();
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(contains(page.body, "<h1>Sign-in cancelled</h1>"));
  EXPECT_TRUE(contains(page.body, "The app stopped waiting for this sign-in. Go back to it and start again."));
  EXPECT_EQ(outcomeOf(attempt), std::nullopt);  // a done attempt never changes
}

TEST_F(GoogleSignIn, ASecondRedirectWhileTheFirstIsExchangedGets404) {
  browse = false;
  // The token endpoint keeps the first exchange waiting for as long as the test runs.
  cloud.script("POST", std::string(GoogleProvider::kTokenPath),
               Answer::json({{"error", "invalid_grant"}}, 400).withDelay(std::chrono::minutes(5)));
  auto attempt = GoogleDesktopAuth::start(settings(), clock);
  ASSERT_TRUE(test::runLoopUntil([&] { return !opened.empty(); }));
  // Left running, because its page comes only after the exchange.
  Future<Visit> first = started("test", visit(loopback(attempt, "/?code=first&state=" + attempt->state())));
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return !cloud.requestsTo("POST", std::string(GoogleProvider::kTokenPath)).empty(); }));
  EXPECT_TRUE(attempt->handled());
  // The state is the right one, so the 404 comes from the attempt already being handled, not from
  // a mismatch.
  EXPECT_EQ(test::runTask(visit(loopback(attempt, "/?code=second&state=" + attempt->state()))).status, 404);
  EXPECT_FALSE(attempt->done());
  EXPECT_FALSE(first.isReady());
}

TEST_F(GoogleSignIn, TheTimeLimitEndsTheWaitOnTheGivenClock) {
  browse = false;
  auto attempt = GoogleDesktopAuth::start(settings(), clock);
  ASSERT_TRUE(test::runLoopUntil([&] { return !opened.empty(); }));
  clock.advance(299s);
  // Lets timers that are due run first, so the check below proves that 299 s are not enough. One
  // more second makes the 300 s limit.
  test::drainLoop();
  EXPECT_FALSE(attempt->done());
  clock.advance(1s);
  auto failure = failureOf(attempt);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->sentence(), sentences::kTimedOut);
  // The server is gone after the limit, so a late redirect finds no connection at all instead of
  // an error page.
  EXPECT_FALSE(test::runTask(visit(loopback(attempt, "/?code=late&state=" + attempt->state()))).error.empty());
}

TEST_F(GoogleSignIn, OpenAgainOpensTheSamePageUntilTheAttemptEnds) {
  browse = false;
  auto attempt = GoogleDesktopAuth::start(settings(), clock);
  ASSERT_TRUE(test::runLoopUntil([&] { return !opened.empty(); }));
  EXPECT_TRUE(test::runTask(attempt->openAgain()));
  ASSERT_EQ(opened.size(), 2u);
  // The same address means the same state, so an answer from either tab fits the attempt.
  EXPECT_EQ(opened[1], opened[0]);
  attempt->cancel();
  // After the end it answers false without calling the opener, as the unchanged count shows.
  EXPECT_FALSE(test::runTask(attempt->openAgain()));
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(GoogleSignIn, ABrowserThatDoesNotOpenFailsTheAttempt) {
  browse = false;
  openerAnswers = false;
  auto attempt = GoogleDesktopAuth::start(settings(), clock);
  EXPECT_EQ(failureOf(attempt)->sentence(), sentences::kNoBrowser);

  GoogleAuthSettings throwing = settings();
  // Has no co_return, so it throws during the call itself, before any Task exists. The attempt
  // must catch that too and keep the text as its cause.
  throwing.opener = [](std::string) -> Task<bool> { throw std::runtime_error("no xdg-open"); };
  auto failure = failureOf(GoogleDesktopAuth::start(throwing, clock));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->sentence(), sentences::kNoBrowser);
  EXPECT_EQ(failure->cause(), "no xdg-open");
}

TEST_F(GoogleSignIn, StartingAgainCancelsTheAttemptBefore) {
  browse = false;
  auto first = GoogleDesktopAuth::start(settings(), clock);
  auto second = GoogleDesktopAuth::start(settings(), clock);
  // `start` ends the earlier attempt before returning, with no turn of the loop in between.
  EXPECT_TRUE(first->done());
  EXPECT_TRUE(first->cancelled());
  EXPECT_EQ(outcomeOf(first), std::nullopt);
  EXPECT_EQ(GoogleDesktopAuth::current(), second);
  EXPECT_FALSE(second->done());
  // Different states let the second attempt tell a late redirect meant for the first from its own.
  EXPECT_NE(first->state(), second->state());
}

TEST_F(GoogleSignIn, DecliningOnGooglesPageEndsWithNone) {
  // Here the refusal comes through the double's authorization page and a followed redirect, not
  // from a hand-made loopback request.
  cloud.google().setAuthorizationError("access_denied");
  auto attempt = GoogleDesktopAuth::start(settings(), clock);
  EXPECT_EQ(outcomeOf(attempt), std::nullopt);
  EXPECT_TRUE(contains(tabPage().body, "<h1>Sign-in cancelled</h1>"));
  // A declined sign-in has no code, so nothing may reach the token endpoint.
  EXPECT_TRUE(cloud.requestsTo("POST", std::string(GoogleProvider::kTokenPath)).empty());
}

}  // namespace
}  // namespace zelvo
