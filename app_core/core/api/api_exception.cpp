/*
 * Turns an error answer, or a failure the client finds itself, into one exception value and
 * answers questions about it. fromBody() and the named factories settle code, message, retry flag
 * and status through the constructor, which also prepares the text for what(). The wider
 * predicates then combine code, status and details. The readers of details go through detail(), so
 * a missing key is handled in one place.
 */
#include "core/api/api_exception.h"

#include <algorithm>
#include <array>

#include "core/api/dto/json_view.h"
#include "core/util/ascii_text.h"

namespace zelvo::api {
namespace {

constexpr std::string_view kSomethingWrong = "Something went wrong.";

// A field of the error object as text; anything but a text counts as absent.
std::string textOr(const Json& object, std::string_view key, std::string_view fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

}  // namespace

// text_ is built from members that are already set, because toString() reads code_, message_ and
// status_. This relies on text_ being declared after them: C++ initialises members in declaration
// order.
ApiException::ApiException(std::string code, std::string message, bool retryable, int status,
                           std::optional<nlohmann::json> details)
    : code_(std::move(code)),
      message_(std::move(message)),
      retryable_(retryable),
      status_(status),
      details_(std::move(details)),
      text_(toString()) {}

ApiException ApiException::fromBody(int status, const nlohmann::json& body) {
  if (body.is_object()) {
    auto error = body.find("error");
    if (error != body.end() && error->is_object()) {
      // Malformed fields are read as absent rather than failing the mapping of an error.
      auto retryable = error->find("retryable");
      auto details = error->find("details");
      // Status 500 with an error object holding just the code "internal" gives the general message
      // and retryable false: once there is an error object, a missing flag is not derived from the
      // status. A missing code becomes "unknown", as for an answer without an error object.
      return ApiException(textOr(*error, "code", "unknown"), textOr(*error, "message", kSomethingWrong),
                          retryable != error->end() && retryable->is_boolean() && retryable->get<bool>(), status,
                          details != error->end() && details->is_object() ? std::optional(*details) : std::nullopt);
    }
  }
  // Reached when the body is null, is not an object or has no error object, so the status alone
  // decides: 503 becomes a retryable "unknown", 404 one that is not retryable.
  if (status == 429) return {"rate_limited", "Too many requests. Wait a moment and try again.", true, status};
  if (status == 413) return {"body_too_large", "That is too large to send.", false, status};
  return {"unknown", std::string(kSomethingWrong), status >= 500, status};
}

ApiException ApiException::network() {
  return {"network", "Could not reach Zelvo Cloud. Check your connection.", true, 0};
}

ApiException ApiException::cancelled() { return {"cancelled", "Cancelled.", false, 0}; }

ApiException ApiException::sessionChanged() {
  return {"unauthorized", "The session changed before this was sent.", false, 401};
}

ApiException ApiException::invalidRefresh() {
  return {"invalid_refresh", "the session ended in the window that owns it", false, 401};
}

ApiException ApiException::emptyImage(int status) {
  return {"empty_image", "The server sent an empty picture.", false, status};
}

ApiException ApiException::answerTooLarge(int status) {
  return {"answer_too_large", "The server sent an answer too large to read.", false, status};
}

ApiException ApiException::pictureTooLarge(int status) {
  return {"picture_too_large", "The server sent a picture too large to show.", false, status};
}

std::string ApiException::toString() const {
  return "ApiException(" + std::to_string(status_) + " " + code_ + ": " + message_ + ")";
}

bool ApiException::isOutcomeUnknown() const {
  // Nothing came back; the errors the client makes itself before sending (status 0 too) are definite.
  if ((status_ == 0 && (is("network") || is("cancelled"))) || isIdempotencyInFlight()) return true;
  // Below 500 the answer is definite even when its code is "unknown", as with a plain 404.
  if (status_ < 500) return false;
  // What a server or a gateway in front of it says when it cannot tell what became of the request.
  static constexpr std::array<std::string_view, 9> kNoOutcome = {
      "unknown",     "internal", "internal_error",      "server_error",   "bad_gateway",
      "unavailable", "timeout",  "service_unavailable", "gateway_timeout"};
  // A 502 without a readable error object got the code "unknown" from fromBody() and returns true;
  // a 503 with "device_busy" names its own outcome and returns false.
  return std::find(kNoOutcome.begin(), kNoOutcome.end(), code_) != kNoOutcome.end();
}

bool ApiException::isUnknownField() const {
  // Lowercasing lets a 400 with the message "Unknown field: color" match even when its code is a
  // different one.
  return status_ == 400 && (is("unknown_field") || asciiLower(message_).find("unknown field") != std::string::npos);
}

bool ApiException::isDailyShareCap() const {
  const Json* limit = detail("limit");
  // A JSON null under the key still gives a non-null pointer, hence both tests. A limit of 0
  // counts as present.
  return isRateLimited() && limit && !limit->is_null();
}

const nlohmann::json* ApiException::detail(std::string_view key) const {
  if (!details_ || !details_->is_object()) return nullptr;
  auto it = details_->find(key);
  return it == details_->end() ? nullptr : &*it;
}

std::string ApiException::detailText(std::string_view key) const {
  const Json* value = detail(key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::vector<std::string> ApiException::_strings(std::string_view key) const {
  std::vector<std::string> texts;
  const Json* value = detail(key);
  if (!value || !value->is_array()) return texts;
  for (const Json& item : *value) {
    // Items of another type are skipped one by one: a list of "a", 3 and "b" gives "a" and "b".
    if (item.is_string()) texts.push_back(item.get<std::string>());
  }
  return texts;
}

std::optional<std::int64_t> ApiException::shortCents() const {
  const Json* value = detail("short_cents");
  // None keeps a missing amount apart from a real 0.
  if (!value || !value->is_number()) return std::nullopt;
  return _int(value);
}

std::optional<std::string> ApiException::actionUrl() const {
  std::string url = detailText("action_url");
  return url.empty() ? std::nullopt : std::optional(std::move(url));
}

std::optional<std::string> ApiException::invalidField() const {
  const Json* value = detail("field");
  return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

std::vector<std::string> ApiException::missingAgreements() const { return _strings("missing"); }
std::vector<std::string> ApiException::supportedFields() const { return _strings("supported"); }
std::vector<std::string> ApiException::unsupportedFields() const { return _strings("fields"); }

std::int64_t ApiException::sharesLeftToday() const {
  std::int64_t left = 0;
  // A limit of 10 with 3 used leaves 7; with 12 used the result is -2, raised to 0 below. The
  // subtraction is checked because both numbers come from the answer and signed overflow is
  // undefined in C++.
  if (__builtin_sub_overflow(_int(detail("limit")), _int(detail("used")), &left)) return 0;
  return std::max<std::int64_t>(0, left);
}

std::string ApiException::updateLatest() const { return detailText("latest_version"); }
std::string ApiException::updateMinimum() const { return detailText("min_version"); }
std::string ApiException::updateUrl() const { return detailText("url"); }

}  // namespace zelvo::api
