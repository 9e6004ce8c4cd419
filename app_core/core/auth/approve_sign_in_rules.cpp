/*
 * Words the approval of another computer's sign-in: the request becomes a title and detail lines,
 * and a refused or settled one becomes a sentence. The functions keep no state. A detail line with
 * nothing to show comes back as an empty string or no value, so callers have to handle both.
 */
#include "core/auth/approve_sign_in_rules.h"

#include <initializer_list>

#include "core/api/api_exception.h"
#include "core/api/dto/device_login_views.h"
#include "core/util/fmt.h"

namespace zelvo::auth {
namespace {

constexpr const char* kExpired = "This code has expired. Show a new one on the computer and scan it again.";
constexpr const char* kAlreadyAnswered = "This sign-in was already answered.";

// The separator goes in only when the line already holds text, so an empty first part leaves no
// stray dot: {"", "1.4.0"} gives "1.4.0".
std::string joined(std::initializer_list<std::string> parts) {
  std::string line;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!line.empty()) line += " \u00b7 ";
    line += part;
  }
  return line;
}

}  // namespace

// The route test comes first, so a missing route that carries status 404 is not reported as a
// missing request. Errors that no test matches show their own message.
std::string explainSignInRequest(const api::ApiException& error) {
  if (error.isRouteMissing()) return "Signing in on a computer isn't available yet.";
  if (error.isRequestExpired()) return kExpired;
  if (error.isAlreadyAnswered()) return kAlreadyAnswered;
  if (error.isInvalidUserCode()) return "The code didn't match. Scan the code on the computer again.";
  if (error.isNotFound() || error.status() == 404) return "That sign-in request doesn't exist. Scan the code again.";
  return error.message();
}

std::optional<std::string> settledRequestProblem(const api::ApiDeviceLoginRequest& request) {
  if (request.isPending()) return std::nullopt;
  // An exception is built here only to reuse the expiry sentence of explainSignInRequest(), so
  // both paths show the same words.
  if (request.status() == "expired") return explainSignInRequest(api::ApiException("request_expired", "", false, 410));
  return std::string(kAlreadyAnswered);
}

std::string requestClientTitle(const api::ApiDeviceLoginRequest& request) {
  std::string name = request.clientName();
  return name.empty() ? std::string("A computer") : name;
}

std::string requestPlatformLine(const api::ApiDeviceLoginRequest& request) {
  return joined({request.platformLabel(), request.clientVersion()});
}

std::string requestPlaceLine(const api::ApiDeviceLoginRequest& request) {
  return joined({request.location(), request.ip()});
}

std::optional<std::string> requestAskedLine(const api::ApiDeviceLoginRequest& request, Instant now) {
  const std::optional<Instant> at = request.requestedAt();
  if (!at) return std::nullopt;
  return "Asked " + Fmt::since(*at, now);
}

}  // namespace zelvo::auth
