/*
 * Supports sending several phones to one person in a single call. shareCallKey identifies a call
 * so that a repeat can be recognised, shareLineFor finds one phone's result in the answer, and the
 * text functions explain what was sent, what failed and what stopped it. Per-phone wording comes
 * from shareRefusedText in its short form.
 */
#include "core/devices/share_many.h"

#include <type_traits>

#include "core/api/api_exception.h"
#include "core/api/dto/instant_text.h"
#include "core/api/dto/sharing_views.h"
#include "core/devices/share_form.h"
#include "core/util/account_number.h"
#include "core/util/ascii_text.h"
#include "core/util/trim.h"

namespace zelvo::devices {

namespace {

// The separator is added once there is text before it, so one part stands alone and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += between;
    text += part;
  }
  return text;
}

template <class T>
std::string orNull(const std::optional<T>& value) {
  if (!value) return "null";
  // The branch is chosen at compile time, because std::to_string has no overload for an Instant
  // and an ordinary if would not compile.
  if constexpr (std::is_same_v<T, Instant>) {
    return api::formatInstant(*value);
  } else {
    return std::to_string(*value);
  }
}

// The details' "limit" as a whole number; 0 when absent or not a number.
std::int64_t dailyLimit(const api::ApiException& error) {
  const auto& details = error.details();
  // The details may be absent or something other than an object, so the shape is checked before
  // the lookup.
  if (!details || !details->is_object()) return 0;
  const auto limit = details->find("limit");
  if (limit == details->end() || !limit->is_number()) return 0;
  if (limit->is_number_integer()) return limit->get<std::int64_t>();
  const double value = limit->get<double>();
  // Converting a double outside the 64-bit range is undefined, so the range is tested first. NaN
  // fails both comparisons and gives 0; 12.7 is cut to 12.
  return value >= -9.0e18 && value <= 9.0e18 ? static_cast<std::int64_t>(value) : 0;
}

}  // namespace

// Two phones for one week give "p1,p2|r|7|null|null". Order counts, so the same phones listed the
// other way round make a different key. The length's label is left out.
std::string shareCallKey(const std::vector<std::string>& phoneIds, const std::vector<std::string>& people,
                         const ShareDuration& length) {
  return joined(phoneIds, ",") + "|" + joined(people, ",") + "|" + orNull(length.days) + "|" + orNull(length.hours) +
         "|" + orNull(length.fixedEnd);
}

const api::ApiBulkShareLine* shareLineFor(const std::vector<api::ApiBulkShareLine>& lines, const std::string& phoneId,
                                          const std::string& recipient) {
  // Parsed once, before the loop. A recipient that reads as an account number is then compared by
  // number alone, and the address is used only when parsing fails.
  const std::optional<std::int64_t> number = AccountNumber::parse(recipient);
  const std::string address = asciiLower(trimWhitespace(recipient));
  for (const api::ApiBulkShareLine& line : lines) {
    if (line.deviceId() != phoneId) continue;
    // The result points into the caller's vector, so it is valid only while that vector lives and
    // is not changed.
    if (number ? line.accountNumber() == number : asciiLower(line.email()) == address) return &line;
  }
  return nullptr;
}

std::string shareStoppedText(const api::ApiException& error, const std::string& recipient) {
  // Tested before throttling, so an error that answers yes to both gets the sentence with the
  // numbers.
  if (error.isDailyShareCap()) {
    return "You can share up to " + std::to_string(dailyLimit(error)) + " a day. " +
           std::to_string(error.sharesLeftToday()) + " left today.";
  }
  if (error.isRateLimited()) return "Too many requests, try again shortly.";
  return shareRefusedText(error, recipient, true);
}

std::string shareLeftLines(std::size_t sent, const std::vector<std::pair<std::string, std::string>>& namedFailures,
                           const std::optional<std::string>& stopped) {
  std::vector<std::string> lines;
  // With nothing sent the heading is dropped and the text starts at the first failure. With 2 sent
  // and one failure it is "Sent for 2. Not sent:", a line break, then the name and reason.
  if (sent > 0) lines.push_back("Sent for " + std::to_string(sent) + ". Not sent:");
  for (const auto& [name, why] : namedFailures) lines.push_back(name + ": " + why);
  if (stopped) lines.push_back(*stopped);
  return joined(lines, "\n");
}

std::string sharedManyText(const std::string& recipient, std::size_t count) {
  return "Invited " + recipient + " to " + std::to_string(count) + " phones";
}

}  // namespace zelvo::devices
