#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/time.h"

namespace zelvo::api {

// Reads the service's ISO-8601 instants: a date, an optional time ("T" or a blank), an optional zone ("Z" or an
// offset). Without a zone the text is local time of this machine; a date alone is local midnight. Fields beyond
// their range carry over; fraction digits past microseconds are ignored. Anything else gives none.
std::optional<Instant> parseInstant(std::string_view text);

// Writes an instant as UTC in the extended form with "T" and a closing "Z": milliseconds always, microseconds only
// when they are not zero, and a year beyond four digits as a sign and six digits.
std::string formatInstant(Instant instant);

}  // namespace zelvo::api
