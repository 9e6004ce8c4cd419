#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/local_time.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo::devices {

// The share sheet's words and its check of the recipient, GTK-free.

inline constexpr std::string_view kShareExplanation =
    "Their email, or the account number under Account in their app. They get an email with a link; no Zelvo Cloud "
    "account yet? Use their email, and the link signs them up.";
inline constexpr std::string_view kShareBadNumber = "Check the account number: 12 digits, as shown under Account.";

// Either the recipient as the sheet's messages show it (an account number in groups of four, else the address as
// typed, trimmed) or the sentence that refuses the text.
struct ShareRecipient {
  std::optional<std::string> recipient;
  std::optional<std::string> error;

  bool operator==(const ShareRecipient&) const = default;
};
ShareRecipient checkShareRecipient(std::string_view text, std::optional<std::int64_t> ownNumber,
                                   std::string_view ownEmail);
// One "@" with something before it, a dot inside what follows, no blanks.
bool looksLikeEmail(std::string_view text);

// What is shared: the one phone's name ("this phone" when unlisted), else "<n> phones".
std::string shareSubject(std::size_t count, const std::optional<std::string>& onlyName);
// The send button: "Send invite"; while busy "Busy, trying again in 10 seconds…" when throttled, else "Sending…"
// for one phone or "Sending <k> of <n>…" for several.
std::string shareSendLabel(bool busy, bool throttled, std::size_t phones, std::size_t progress);

// Why the service refused a share. `several`: the shorter sentences of one phone among several.
std::string shareRefusedText(const api::ApiException& error, const std::string& recipient, bool several = false);

// Under "Invite sent to …": the share's end and where the link is.
std::string inviteSentLine(std::optional<Instant> end, Instant now, const TimeZone& zone = TimeZone::local());
// What goes to the person with the link.
std::string inviteLinkText(const std::string& phoneName, const std::string& link);

}  // namespace zelvo::devices
