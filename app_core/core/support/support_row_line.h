#pragma once

#include <cstddef>
#include <string>

#include "core/models/support_records.h"
#include "core/util/time.h"

namespace zelvo {

class PhonesStore;

// The one-line summary under a conversation's subject: its status line, then the name of the phone it names when
// that phone is listed, else its category (none for "other").
std::string supportRowLine(const PhonesStore& phones, const models::SupportTicket& ticket, Instant now);

// How many leading bytes of `line` are drawn in the accent: the "Waiting on you" label of a conversation that waits
// on the user, when the line starts with it; 0 otherwise.
std::size_t supportRowAccent(const models::SupportTicket& ticket, const std::string& line);

}  // namespace zelvo
