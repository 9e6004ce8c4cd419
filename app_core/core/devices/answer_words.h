#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/api/api_exception.h"
#include "core/models/transfer.h"
#include "core/util/local_time.h"

namespace zelvo::devices {

// The sentences of the banners and sheets that answer a share invitation or an ownership offer. Pure functions of
// the record, `now` in `zone`; nothing is kept.

// Fewer than two items: the item itself (or empty); else "a, b and c".
std::string listedItems(const std::vector<std::string>& items);
// A share length in whole days: "1 day", "3 days", "1 week", "1 month", "3 months", else "<n> days".
std::string spanLabel(std::int64_t days);
// How long the sender keeps access: " until <end>", " for <span>", or empty.
std::string forSpan(const models::TransferCarry& carry, Instant now, const TimeZone& zone = TimeZone::local());
// The sender's summary of what an offer keeps and what goes with the phone.
std::string ownerCarryLine(const models::TransferCarry& carry, Instant now, const TimeZone& zone = TimeZone::local());

// "Account 1234 5678 9015 is giving you Lab", or "Lab is being handed over to you".
std::string offerHeadline(const models::OwnershipTransfer& offer);
// The confirmation's first sentence.
std::string handOverLine(const models::OwnershipTransfer& offer);
// Who keeps access once the phone is handed over.
std::string accessLine(const models::OwnershipTransfer& offer, Instant now, const TimeZone& zone = TimeZone::local());
// What comes with the phone besides its data; empty when nothing does or the offer says nothing of it.
std::string carryNote(const models::OwnershipTransfer& offer, Instant now, const TimeZone& zone = TimeZone::local());
// Someone keeps access after the hand-over: the access line and the note are then a warning.
bool offerKeepsAccess(const models::OwnershipTransfer& offer);
// "Plan · Android 14 · Region · 3 days left", the empty parts left out.
std::string offerFacts(const models::OwnershipTransfer& offer, Instant now);

// The invitation banner's toast when the service refused the answer.
std::string invitationRefusedText(const api::ApiException& error);
// The invite link's toast when the invite could not be read.
std::string inviteReadRefusedText(const api::ApiException& error);
// The invite sheet's error when accepting was refused.
std::string inviteAcceptRefusedText(const api::ApiException& error);

}  // namespace zelvo::devices
