/*
 * Turns a prompt into JSON text and back, and keeps it behind the platform's method channel. Store
 * operations go through `call`, which limits the wait and turns silence into an ordinary error;
 * `read`, `write` and `clear` then absorb such errors. Reading also decides what happens to the
 * stored value: unreadable data stays, while an incomplete or stale prompt is cleared.
 */
#include "core/api/pending_prompt.h"

#include <cstdio>

#include "core/api/dto/instant_text.h"
#include "core/util/async/with_timeout.h"
#include "core/util/bounded_json.h"
#include "core/util/local_time.h"

namespace zelvo::api {
namespace {

using nlohmann::json;

constexpr std::chrono::milliseconds kAnswerLimit{800};

// The fraction has three digits when the microseconds are whole milliseconds and six otherwise:
// 250000 gives ".250", 250400 gives ".250400".
std::string localIsoText(Instant instant) {
  const CivilTime t = TimeZone::local().civil(instant);
  char text[48];
  if (t.microsecond % 1000 == 0) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.microsecond / 1000);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.microsecond);
  }
  return text;
}

// Texts or absent; a present null counts as absent.
std::optional<std::string> optionalText(const json& map, const char* key) {
  auto found = map.find(key);
  if (found == map.end() || found->is_null()) return std::nullopt;
  return found->get<std::string>();  // throws for another kind
}

}  // namespace

// Absent optionals and an empty method list are left out, and `fromJson` reads missing keys back
// as the same empty values.
nlohmann::ordered_json PendingPrompt::toJson() const {
  nlohmann::ordered_json out;
  out["kind"] = kind;
  out["issued_at"] = localIsoText(issuedAt);
  if (challenge) out["challenge"] = *challenge;
  if (!methods.empty()) out["methods"] = methods;
  if (email) out["email"] = *email;
  if (totpSecret) out["totp_secret"] = *totpSecret;
  if (totpUrl) out["totp_url"] = *totpUrl;
  return out;
}

std::optional<PendingPrompt> PendingPrompt::fromJson(const json& map) {
  auto kind = optionalText(map, "kind");
  auto issued = optionalText(map, "issued_at");
  PendingPrompt prompt;
  // These fields are read before the check on kind and time, so a value of the wrong type throws
  // even when those two are missing. That matters to `read`, which leaves the stored value alone
  // after a throw but deletes it after an empty result.
  prompt.challenge = optionalText(map, "challenge");
  prompt.email = optionalText(map, "email");
  prompt.totpSecret = optionalText(map, "totp_secret");
  prompt.totpUrl = optionalText(map, "totp_url");
  if (auto methods = map.find("methods"); methods != map.end() && !methods->is_null()) {
    prompt.methods = methods->get<std::vector<std::string>>();
  }
  if (!kind || !issued) return std::nullopt;
  auto at = parseInstant(*issued);
  if (!at) return std::nullopt;
  prompt.kind = std::move(*kind);
  prompt.issuedAt = *at;
  return prompt;
}

PendingPromptStore::PendingPromptStore(MethodChannels& channels, Clock& clock) : channels_(channels), clock_(clock) {}

Task<json> PendingPromptStore::call(std::string method, json arguments) {
  auto calling = withTimeout(kAnswerLimit, channels_.invoke(kChannel, method, std::move(arguments)), clock_);
  try {
    co_return co_await std::move(calling);
  } catch (const Cancelled& cancelled) {
    // A time-out falls through to the throw below; any other cancellation is passed on unchanged.
    if (!cancelled.timedOut()) throw;
  }
  // A store that stays silent failed, like one that answers with an error.
  throw std::runtime_error("the store did not answer within 800 ms");
}

Task<std::optional<PendingPrompt>> PendingPromptStore::read() {
  std::optional<PendingPrompt> prompt;
  try {
    auto reading = call("read", {{"key", kKey}});
    const json answer = co_await std::move(reading);
    if (!answer.is_string() || answer.get<std::string>().empty()) co_return std::nullopt;
    const json stored = parseBoundedJsonOrThrow(answer.get_ref<const std::string&>());
    if (!stored.is_object()) co_return std::nullopt;
    prompt = PendingPrompt::fromJson(stored);
  } catch (const std::exception&) {
    // Nothing serves the store, it failed, or what it holds is not a prompt: nothing stored, and it stays.
    co_return std::nullopt;
  }
  // Reached with no prompt when a key was missing or the time unreadable. The age test is strict,
  // so a prompt exactly 300 s old is already stale.
  if (prompt && prompt->fresh(clock_)) co_return prompt;
  // Safe to await outside the try block only because `clear` absorbs its own errors; it gets a
  // separate 800 ms limit.
  auto clearing = clear();
  co_await std::move(clearing);
  co_return std::nullopt;
}

Task<void> PendingPromptStore::write(PendingPrompt prompt) {
  try {
    auto writing = call("write", {{"key", kKey}, {"value", prompt.toJson().dump()}});
    co_await std::move(writing);
  } catch (const std::exception&) {
  }
}

Task<void> PendingPromptStore::clear() {
  try {
    auto deleting = call("delete", {{"key", kKey}});
    co_await std::move(deleting);
  } catch (const std::exception&) {
  }
}

}  // namespace zelvo::api
