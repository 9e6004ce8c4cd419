#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/transfer.h"
#include "core/util/local_time.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo::devices {

// The words and checks of the sheet that hands phones over to another account, GTK-free.

inline constexpr std::string_view kNoAccountHasThatNumber = "No account has that number. Check it with them.";
inline constexpr std::string_view kHandOverNote =
    "Everything on the phone goes with it: its apps, its files and every account signed in on it. If you don't want "
    "to hand those over, delete the phone instead.";
inline constexpr std::string_view kAccessSpanNote = "Counted from when they accept.";

// Either the recipient as shown and sent (an account number in groups of four, else the trimmed text as typed) or
// the sentence that refuses the text. Any text with an "@" passes: the service judges it.
struct TransferRecipient {
  std::optional<std::string> recipient;
  bool isAccountNumber = false;
  std::optional<std::string> error;

  bool operator==(const TransferRecipient&) const = default;
};
TransferRecipient checkTransferRecipient(std::string_view text, std::optional<std::int64_t> ownNumber);

// "Transfer <name>", "Transfer this phone" when unlisted, "Transfer <n> phones".
std::string transferTitle(std::size_t count, const std::optional<std::string>& onlyName);
// The "For how long" row's value: "Until <end>", the span in days, or "No end date".
std::string keptAccessValue(const models::TransferCarry& carry, Instant now, const TimeZone& zone = TimeZone::local());
// What the confirmation says of the sender's own access afterwards.
std::string keptAccessSentence(const models::TransferCarry& carry, Instant now,
                               const TimeZone& zone = TimeZone::local());
// "Hand <name> to <recipient>?", or "Hand <n> phones to <recipient>?".
std::string handOverTitle(std::size_t count, const std::optional<std::string>& onlyName, const std::string& recipient);
std::string handOverMessage(bool several, const models::TransferCarry& carry, Instant now,
                            const TimeZone& zone = TimeZone::local());
// Why an offer was refused: the number sentence for an unknown account number, else the service's message.
std::string transferRefusedText(const api::ApiException& error, bool toAccountNumber);

// How a send of several phones went.
struct OfferFailure {
  std::string phoneId;
  std::string why;

  bool operator==(const OfferFailure&) const = default;
};
struct ManyOffers {
  std::size_t offered = 0;
  std::vector<OfferFailure> failures;  // in the order they failed
  std::vector<std::string> untried;    // after a stop at an unknown recipient
  bool shareInstead = false;           // the address matched no account
};
// What the sheet keeps after a send of several that did not all go: the phones to try again and the error text.
// An unknown address keeps every phone with the first message; otherwise the failed phones, then the untried
// ones (no line of their own), with "Offered <n>. Not offered:" and one line per failed phone.
struct AfterManyOffers {
  std::vector<std::string> ids;
  std::string error;

  bool operator==(const AfterManyOffers&) const = default;
};
AfterManyOffers afterManyOffers(const ManyOffers& outcome, const std::vector<std::string>& ids,
                                const std::function<std::optional<std::string>(const std::string&)>& nameOf);
// The toast once every phone was offered.
std::string offeredManyText(std::size_t count, const std::string& recipient);

}  // namespace zelvo::devices
