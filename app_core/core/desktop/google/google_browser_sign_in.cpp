/*
 * Runs one Google sign-in through the user's browser. start() cancels the attempt in the shared
 * slot and spawns run(), which listens on a loopback port, builds the address and opens it. The
 * browser comes back through onRequest() to take(), which accepts one redirect and hands its code
 * to exchange(). Each attempt ends once, through finish() or fail(), and both then call close() to
 * stop the timer and server and free the slot.
 */
#include "core/desktop/google/google_browser_sign_in.h"

#include <libsoup/soup.h>

#include <utility>

#include "core/desktop/google/google_desktop_auth.h"
#include "core/platform/inert_adapters.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/base64url.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

constexpr std::size_t kVerifierBytes = 48;
constexpr std::size_t kStateBytes = 24;

// The reference lets callers fill or clear the slot. While an attempt is in it, the slot keeps
// that attempt alive even if its caller drops it.
std::shared_ptr<GoogleBrowserSignIn>& currentSlot() {
  static std::shared_ptr<GoogleBrowserSignIn> current;
  return current;
}

std::string closeTabPage(std::string_view heading) {
  return GoogleDesktopAuth::page("You can close this tab and go back to the app.", heading);
}

// Replying never fails the attempt: a tab that went away misses its page, nothing more.
void reply(SoupServerMessage* message, int status, const std::optional<std::string>& page) {
  soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // The redirect's address carries the sign-in code, so the answer asks the browser neither to
  // store the page nor to pass its address on.
  soup_message_headers_replace(headers, "cache-control", "no-store");
  soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
  if (page) {
    // The body is copied because the page's string may be gone before libsoup sends it.
    soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page->data(),
                                     page->size());
  }
}

// Closes the server, dropping its other connections, once this answer went out. Not inside libsoup's own signal:
// the server is closed from the loop afterwards.
void closeWhenAnswered(SoupServerMessage* message, GPtr<SoupServer> server) {
  // The signal's closure owns this holder and deletes it when it is destroyed. The posted function
  // has its own copy of the inner shared_ptr, so the server survives until the loop gets there,
  // even if the message is freed first.
  auto* held = new std::shared_ptr<GPtr<SoupServer>>(std::make_shared<GPtr<SoupServer>>(std::move(server)));
  g_signal_connect_data(
      message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
        auto server = *static_cast<std::shared_ptr<GPtr<SoupServer>>*>(data);
        postToMain([server] {
          if (*server) soup_server_disconnect(server->get());
          server->reset();
        });
      }),
      held, +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<GPtr<SoupServer>>*>(data); },
      G_CONNECT_DEFAULT);
}

std::string scrubbed(std::string text, const std::string& secret) {
  // An empty secret would match at every position and the loop would never end.
  if (secret.empty()) return text;
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
    text.replace(at, secret.size(), "***");
  return text;
}

}  // namespace

// The one redirect taken, held open while its code is exchanged; the server goes with it.
struct GoogleBrowserSignIn::HeldReply {
  // A reference of its own, since the message is used after the request handler has returned.
  GPtr<SoupServerMessage> message;
  GPtr<SoupServer> server;
  gulong finishedHandler = 0;
  bool finished = false;  // the browser went away meanwhile
  bool paused = false;

  HeldReply(SoupServerMessage* held, GPtr<SoupServer> owner) : message(gRef(held)), server(std::move(owner)) {
    finishedHandler = g_signal_connect_swapped(
        held, "finished", G_CALLBACK(+[](gpointer self) { static_cast<HeldReply*>(self)->finished = true; }), this);
  }
  // The handler holds a bare pointer to this object, so it must be gone before the object is.
  // Copying is ruled out for the same reason.
  ~HeldReply() { g_signal_handler_disconnect(message.get(), finishedHandler); }
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;

  void answer(const std::string& page) {
    // When the browser has already gone, no further "finished" signal will come to close the
    // server, so it is closed here directly.
    if (finished) {
      if (server) soup_server_disconnect(server.get());
      return;
    }
    // Page and closing hook are in place before the unpause, which lets libsoup send the answer.
    // An answer that was never paused goes out once the request handler returns. The server is
    // moved away, so this is meant to be called once.
    reply(message.get(), 200, page);
    closeWhenAnswered(message.get(), std::move(server));
    if (paused) soup_server_message_unpause(message.get());
  }
  // Keeps the browser waiting for its page while the code is exchanged.
  void hold() {
    soup_server_message_pause(message.get());
    paused = true;
  }
};

// The three tokens belong to this attempt alone. The verifier goes into the authorization address
// and the code exchange, the state is used to read the redirect, and the nonce must come back
// inside the ID token.
GoogleBrowserSignIn::GoogleBrowserSignIn(GoogleAuthSettings settings, Clock& clock)
    : settings_(std::move(settings)),
      clock_(clock),
      codeVerifier_(GoogleDesktopAuth::randomToken(kVerifierBytes)),
      state_(GoogleDesktopAuth::randomToken(kStateBytes)),
      nonce_(GoogleDesktopAuth::randomToken(kStateBytes)) {}

GoogleBrowserSignIn::~GoogleBrowserSignIn() {
  if (server_) soup_server_disconnect(server_.get());
}

std::shared_ptr<GoogleBrowserSignIn> GoogleDesktopAuth::start(Clock& clock) {
  return start(GoogleAuthSettings::defaults(), clock);
}

std::shared_ptr<GoogleBrowserSignIn> GoogleDesktopAuth::start(GoogleAuthSettings settings, Clock& clock) {
  // The local copy keeps the old attempt alive while cancel() clears the slot that held it.
  if (auto previous = currentSlot()) previous->cancel();
  auto attempt = std::make_shared<GoogleBrowserSignIn>(std::move(settings), clock);
  // Set before run() is spawned, so that an attempt failing straight away finds itself in the slot
  // and close() can clear it.
  currentSlot() = attempt;
  spawn("google", "browser sign-in", GoogleBrowserSignIn::run(attempt));
  return attempt;
}

std::shared_ptr<GoogleBrowserSignIn> GoogleDesktopAuth::current() { return currentSlot(); }

// Takes the shared pointer by value: the coroutine's frame then keeps the attempt alive while the
// browser is being opened.
Task<void> GoogleBrowserSignIn::run(std::shared_ptr<GoogleBrowserSignIn> self) {
  if (!self->settings_.configured()) {
    self->fail(GoogleAuthFailure(google_sentences::kClientRefused, "no Google client is configured in this build"));
    co_return;
  }
  GPtr<SoupServer> server(soup_server_new(nullptr, nullptr));
  // The null path catches every request. The handler gets a weak pointer because the attempt owns
  // the server, and a strong one would make the two keep each other alive.
  soup_server_add_handler(
      server.get(), nullptr, &GoogleBrowserSignIn::onRequest, new std::weak_ptr<GoogleBrowserSignIn>(self),
      +[](gpointer data) { delete static_cast<std::weak_ptr<GoogleBrowserSignIn>*>(data); });
  GError* error = nullptr;
  if (!soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    GPtr<GError> failed(error);
    self->fail(GoogleAuthFailure(google_sentences::kCannotStart, failed->message));
    co_return;
  }
  // The attempt may have been cancelled already. Its close() could not see this server, which is
  // still a local variable, so it is shut down here.
  if (self->done()) {
    soup_server_disconnect(server.get());
    co_return;
  }
  GSList* uris = soup_server_get_uris(server.get());
  // Read before the list is freed. An empty list gives -1, which ends the attempt below.
  const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  if (port <= 0) {
    soup_server_disconnect(server.get());
    self->fail(GoogleAuthFailure(google_sentences::kCannotStart, "the loopback server has no port"));
    co_return;
  }
  self->server_ = std::move(server);
  self->redirectAddress_ = "http://127.0.0.1:" + std::to_string(port);
  self->authorizationAddress_ = GoogleDesktopAuth::authorizationUrl(self->settings_, self->redirectAddress_,
                                                                    self->codeVerifier_, self->state_, self->nonce_);
  // Started before the browser is opened, so the limit covers that wait too. The weak pointer
  // keeps the timer from holding a finished attempt.
  self->timer_ = self->clock_.startTimer(self->settings_.timeLimit, [weak = self->weak_from_this()] {
    if (auto attempt = weak.lock()) attempt->fail(GoogleAuthFailure(google_sentences::kTimedOut));
  });

  bool opened = false;
  std::optional<std::string> cause;
  try {
    opened = co_await self->settings_.opener(*self->authorizationAddress_);
  } catch (const std::exception& failed) {
    cause = failed.what();
  }
  // An opener that threw counts as one that answered false, with its message as the cause. If the
  // attempt has ended meanwhile, fail() does nothing.
  if (!opened) self->fail(GoogleAuthFailure(google_sentences::kNoBrowser, cause));
}

void GoogleBrowserSignIn::onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                                    gpointer self) {
  // Locking gives a strong reference for the length of the call, so the attempt cannot vanish
  // while it handles the request.
  if (auto attempt = static_cast<std::weak_ptr<GoogleBrowserSignIn>*>(self)->lock()) {
    attempt->take(message);
  } else {
    reply(message, 404, std::nullopt);
  }
}

void GoogleBrowserSignIn::take(SoupServerMessage* message) {
  GUri* uri = soup_server_message_get_uri(message);
  std::string target = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  if (const char* query = g_uri_get_query(uri)) target += std::string("?") + query;
  const LoopbackRequest read = GoogleDesktopAuth::readRedirect(target, state_);
  const auto* ignored = std::get_if<LoopbackIgnored>(&read);
  // Such requests leave the attempt as it was, with its timer still running. A second redirect
  // after the first was taken also lands here and gets a plain 404; only a stale one gets a page
  // that explains itself.
  if (ignored || handled_ || done() || !server_) {
    if (ignored && ignored->stale) {
      reply(message, 400,
            GoogleDesktopAuth::page("This page belongs to an earlier sign-in. Go back to the app and start again.",
                                    "This sign-in has ended"));
    } else {
      reply(message, 404, std::nullopt);
    }
    return;
  }
  handled_ = true;
  // The user has answered, so the time limit must not end the attempt during the exchange.
  timer_.cancel();
  // Moving the server out of the attempt matters: finish() and fail() call close(), which would
  // otherwise disconnect the browser before it got its page.
  auto held = std::make_shared<HeldReply>(message, std::move(server_));

  if (const auto* error = std::get_if<LoopbackError>(&read)) {
    if (error->cancelled()) {
      // A cancel in the browser is an empty result, not an error, and leaves cancelled_ unset,
      // unlike cancel().
      finish(std::nullopt);
      held->answer(closeTabPage("Sign-in cancelled"));
      return;
    }
    // "invalid_client" therefore tells the user that the app's settings are wrong, while a code
    // such as "server_error" gives the general refusal.
    const bool client = error->code == "invalid_client" || error->code == "unauthorized_client";
    GoogleAuthFailure failure(client ? google_sentences::kClientRefused : google_sentences::kRefused,
                              "authorization " + error->code);
    fail(failure);
    held->answer(GoogleDesktopAuth::failurePage(failure));
    return;
  }
  // Must happen before this handler returns, or libsoup would send an answer with no page yet.
  held->hold();
  spawn("google", "code exchange", exchange(shared_from_this(), std::move(held), std::get<LoopbackCode>(read).code));
}

// Each branch settles the attempt and picks a page to match, and the single answer at the end
// releases the waiting browser on success and failure alike.
Task<void> GoogleBrowserSignIn::exchange(std::shared_ptr<GoogleBrowserSignIn> self, std::shared_ptr<HeldReply> held,
                                         std::string code) {
  std::string page;
  try {
    std::string token =
        co_await GoogleDesktopAuth::exchangeCode(self->settings_, std::move(code), self->redirectAddress_,
                                                 self->codeVerifier_);
    const auto claims = jwtClaims(token);
    const auto nonce = claims ? claims->find("nonce") : nlohmann::json::const_iterator();
    // The order of the tests matters: without claims the iterator points nowhere and must not be
    // looked at. A missing, non-text or different nonce means the token was not issued for this
    // attempt.
    if (!claims || nonce == claims->end() || !nonce->is_string() || nonce->get<std::string>() != self->nonce_)
      throw GoogleAuthFailure(google_sentences::kMismatch, "the ID token does not carry this sign-in's nonce");
    // cancel() may have run during the exchange. The token is then dropped, and the page says so
    // instead of reporting success.
    if (self->done()) {
      page = GoogleDesktopAuth::page("The app stopped waiting for this sign-in. Go back to it and start again.",
                                     "Sign-in cancelled");
    } else {
      self->finish(std::move(token));
      page = closeTabPage("Signed in to Zelvo Cloud");
    }
  } catch (const GoogleAuthFailure& failure) {
    self->fail(failure);
    page = GoogleDesktopAuth::failurePage(failure);
  } catch (const std::exception& other) {
    GoogleAuthFailure failure(google_sentences::kFailed, other.what());
    self->fail(failure);
    page = GoogleDesktopAuth::failurePage(failure);
  }
  held->answer(page);
}

void GoogleBrowserSignIn::cancel() {
  if (done()) return;
  // Set before the result is completed, so that whoever is waiting on it can already tell a cancel
  // from the app.
  cancelled_ = true;
  finish(std::nullopt);
}

namespace {
// A free coroutine that owns both arguments: the attempt stays alive while the browser opens,
// which a member coroutine's bare this would not ensure. It answers false when the attempt is
// over, has no address yet or the opener throws.
Task<bool> openWith(std::shared_ptr<GoogleBrowserSignIn> attempt, GoogleOpener opener) {
  if (attempt->done() || !attempt->authorizationAddress()) co_return false;
  try {
    co_return co_await opener(*attempt->authorizationAddress());
  } catch (const std::exception&) {
    co_return false;
  }
}
}  // namespace

Task<bool> GoogleBrowserSignIn::openAgain() { return openWith(shared_from_this(), settings_.opener); }

void GoogleBrowserSignIn::finish(Outcome outcome) {
  // The first outcome wins; a later finish, failure or cancel changes nothing.
  if (done()) return;
  result_.complete(std::move(outcome));
  close();
}

void GoogleBrowserSignIn::fail(const GoogleAuthFailure& failure) {
  if (done()) return;
  // A refusal's cause quotes the token endpoint; the secret it was sent must not travel on from there.
  std::optional<std::string> cause;
  if (failure.cause()) cause = scrubbed(*failure.cause(), settings_.clientSecret);
  // The crash report, the log line and the stored error all use this copy, not the failure passed
  // in.
  GoogleAuthFailure recorded(failure.sentence(), std::move(cause));
  auto error = std::make_exception_ptr(recorded);
  CrashReports::record(error, {}, GoogleDesktopAuth::crashKeys(recorded), "google sign-in");
  debugLog("google", "sign-in failed: " + recorded.sentence() +
                         (recorded.cause() ? " (" + *recorded.cause() + ")" : std::string()));
  result_.fail(error);
  close();
}

void GoogleBrowserSignIn::close() {
  timer_.cancel();
  if (server_) soup_server_disconnect(server_.get());
  // Cleared so that the destructor does not disconnect it again and take() refuses any further
  // request.
  server_.reset();
  // Only its own entry is cleared, so an older attempt cannot remove a newer one. This comes last
  // because the slot may hold the final reference to this object.
  if (currentSlot().get() == this) currentSlot().reset();
}

}  // namespace zelvo
