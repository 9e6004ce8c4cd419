#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo::account {

// The first "What goes" line, by the number of phones on the account.
std::string phonesGoneLine(std::int64_t phones);
// The balance's "What goes" line, by the balance in cents (none or below one cent: the general sentence).
std::string balanceGoneLine(std::optional<std::int64_t> cents);
// The "Account deleted" sheet's text: the phones being erased and, when the service names it, the day the rest goes.
std::string deletedMessage(std::optional<Instant> purgeAt, std::int64_t devicesDeleting,
                           const TimeZone& zone = TimeZone::local());

}  // namespace zelvo::account
