// The code exchange at Google's token endpoint, on an HTTP client of its own that is closed afterwards.
#include <libsoup/soup.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/desktop/google/google_desktop_auth.h"
#include "core/util/async/gio.h"
#include "core/util/async/gio_streams.h"
#include "core/util/async/soup.h"
#include "core/util/async/with_timeout.h"
#include "core/util/bounded_json.h"
#include "core/util/form_encoding.h"
#include "core/util/gptr.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
// Handed to libsoup as the session's socket timeout, in seconds.
constexpr guint kConnectSeconds = 15;
// Applies to each awaited step on its own: sending and then reading the answer may together take
// up to 60 seconds.
constexpr auto kStepLimit = 30s;
// Far above the few kilobytes Google answers with; a longer answer, or ID token, is not one of its.
constexpr std::size_t kMaxAnswerBytes = 256 * 1024;
constexpr std::size_t kMaxIdTokenBytes = 32 * 1024;

// Drops the client's connections however the exchange ends.
struct ClosedAtEnd {
  // Borrowed, not owned. The guard must be declared after the session's owner, so that it is
  // destroyed first and aborts a session that still exists.
  SoupSession* session;
  ~ClosedAtEnd() { soup_session_abort(session); }
};

// Separates a refusal of the app's own client from a refusal of this code. Status 400 with
// "invalid_grant" gives kRefused and the cause "token endpoint 400 invalid_grant";
// "invalid_client" gives kClientRefused.
GoogleAuthFailure refusal(int status, const std::string& error) {
  const bool client = error == "invalid_client" || error == "unauthorized_client";
  return GoogleAuthFailure(client ? google_sentences::kClientRefused : google_sentences::kRefused,
                           "token endpoint " + std::to_string(status) + " " + error);
}

// The strings are taken by value so that they live in the coroutine's frame across the awaits,
// whatever the caller does with its own.
Task<std::string> exchange(GoogleAuthSettings settings, std::string code, std::string redirectAddress,
                           std::string verifier) {
  GPtr<SoupSession> session(soup_session_new_with_options("timeout", kConnectSeconds, nullptr));
  ClosedAtEnd closer{session.get()};
  GPtr<SoupMessage> message(soup_message_new(SOUP_METHOD_POST, settings.tokenEndpoint.c_str()));
  // libsoup returns null for an address it cannot parse. This error is not turned into a
  // GoogleAuthFailure by exchangeCode, since it points to the settings and not to the network.
  if (!message) throw std::runtime_error("the token endpoint is not a valid address");
  const std::string form = formEncode({{"code", code},
                                       {"client_id", settings.clientId},
                                       {"client_secret", settings.clientSecret},
                                       {"redirect_uri", redirectAddress},
                                       {"grant_type", "authorization_code"},
                                       {"code_verifier", verifier}});
  // g_bytes_new copies the form, so the request body does not depend on `form`.
  GPtr<GBytes> body(g_bytes_new(form.data(), form.size()));
  soup_message_set_request_body_from_bytes(message.get(), "application/x-www-form-urlencoded", body.get());

  GPtr<GInputStream> stream = co_await withTimeout(kStepLimit, soupSend(session.get(), message.get()));
  const std::optional<std::string> answer = co_await withTimeout(kStepLimit, readAtMost(stream.get(), kMaxAnswerBytes));
  if (!answer) throw GoogleAuthFailure(google_sentences::kNoToken, "the token endpoint's answer is too large");
  const std::string& text = *answer;
  // Also rejects an answer with zero bytes in it.
  if (!g_utf8_validate_len(text.data(), static_cast<gssize>(text.size()), nullptr))
    throw std::runtime_error("the token endpoint's answer is not UTF-8");

  nlohmann::json json = parseBoundedJson(text);
  // An array or plain value becomes an empty object, so the lookups below simply miss: another
  // status than 200 then gives a refusal with an empty error, and 200 gives the missing-token
  // failure.
  if (!json.is_object()) json = nlohmann::json::object();
  const int status = static_cast<int>(soup_message_get_status(message.get()));
  // The status is checked before the token, so an id_token in an answer with any other status is
  // not used.
  if (status != 200) {
    const auto error = json.find("error");
    throw refusal(status, error != json.end() && error->is_string() ? error->get<std::string>() : "");
  }
  const auto token = json.find("id_token");
  // The type is tested before the value is read, because get would throw on a number or null.
  if (token == json.end() || !token->is_string() || token->get<std::string>().empty())
    throw GoogleAuthFailure(google_sentences::kNoToken, "no id_token in the token endpoint's answer");
  if (token->get_ref<const std::string&>().size() > kMaxIdTokenBytes)
    throw GoogleAuthFailure(google_sentences::kNoToken, "the token endpoint's id_token is too long");
  co_return token->get<std::string>();
}

}  // namespace

// Turns transport errors and time limits into kUnreachable. Failures already raised as
// GoogleAuthFailure pass through as they are.
Task<std::string> GoogleDesktopAuth::exchangeCode(GoogleAuthSettings settings, std::string code,
                                                  std::string redirectAddress, std::string verifier) {
  try {
    co_return co_await exchange(std::move(settings), std::move(code), std::move(redirectAddress), std::move(verifier));
  } catch (const GioError& failed) {  // sockets, TLS and certificates, HTTP itself
    throw GoogleAuthFailure(google_sentences::kUnreachable, failed.what());
  } catch (const Cancelled& stopped) {
    // A cancellation that is not a timeout travels on unchanged, so that stopping the attempt is
    // not reported as an unreachable network.
    if (!stopped.timedOut()) throw;
    throw GoogleAuthFailure(google_sentences::kUnreachable, "no answer within 30 s");
  }
}

}  // namespace zelvo
