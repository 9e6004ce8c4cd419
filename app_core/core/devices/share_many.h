#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/devices/share_lengths.h"

namespace zelvo::api {
class ApiBulkShareLine;
class ApiException;
}  // namespace zelvo::api

namespace zelvo::devices {

// The rules of sharing several phones with one person, GTK-free.

// One bulk call as the sheet remembers it between presses: its phones, its people and the length, joined by "|"
// (an absent part reads "null"). A call with the same key repeats a call whose answer was lost.
std::string shareCallKey(const std::vector<std::string>& phoneIds, const std::vector<std::string>& people,
                         const ShareDuration& length);

// The first answer line for `phoneId` and `recipient` (by account number when it is one, else by address in any
// case), or null.
const api::ApiBulkShareLine* shareLineFor(const std::vector<api::ApiBulkShareLine>& lines, const std::string& phoneId,
                                          const std::string& recipient);
inline constexpr const char* kNoShareAnswer = "No answer for this phone. Try again.";

// Why a whole bulk call failed: the daily cap with its numbers, throttling, else the per-phone sentence.
std::string shareStoppedText(const api::ApiException& error, const std::string& recipient);

// The sheet's lines after a partial send: "Sent for <n>. Not sent:" (when some went), "<name>: <why>" per phone,
// then the error that stopped the send.
std::string shareLeftLines(std::size_t sent, const std::vector<std::pair<std::string, std::string>>& namedFailures,
                           const std::optional<std::string>& stopped);
// "Invited <recipient> to <n> phones".
std::string sharedManyText(const std::string& recipient, std::size_t count);

}  // namespace zelvo::devices
