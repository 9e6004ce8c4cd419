#pragma once

#include <cstdint>
#include <vector>

#include "core/util/time.h"

namespace zelvo::models {

class BillingFacts;
struct CloudPhone;

// The phones whose paid time needs the user's attention, in the order the renewals panel lists them: the expired
// ones in list order, then those with at most three whole days left (or less than a day still to run), fewest days
// first, then the earliest end, then the list's order. Hidden reminders and unsettled records never show.
std::vector<CloudPhone> renewalsOf(const BillingFacts& facts, Instant now);

// Whether `renewalsOf` would list anything, without copying or ordering the phones: it stops at the first one.
bool anyRenewalDue(const BillingFacts& facts, Instant now);

// Cents the wallet lacks for the phone's next renewal, never below 0. Nothing for a phone shared with the user or
// while the wallet is missing or unread; a negative balance raises the figure above the price.
std::int64_t _shortCents(const CloudPhone& phone, const BillingFacts& facts);

}  // namespace zelvo::models
