#pragma once

#include <optional>
#include <string>

#include "core/models/cloud_phone.h"

namespace zelvo::devices {

// What a tap on a phone does, the checks in their order: an unknown phone nothing; a record being checked and
// under maintenance the fresh hold, any other being checked opens at once; a phone being set up the set-up hold;
// an expired one the fresh hold while unsettled, else its page (no renewal offered) or the renew page; one under
// maintenance its page; a suspended one (unpaid or on hold) says why, since no viewer can run it; anything else is
// marked used and opened.
enum class TapStep { nothing, holdFresh, holdSetup, phonePage, renewPage, sayWhy, open };

TapStep tapStepFor(const models::CloudPhone* phone, bool settled, Instant now);

// The word of a phone an action has to wait for: its busy word, or "Stopping" for a phone on its way down, which
// its condition counts as stopped although it cannot be started yet.
std::optional<std::string> actionBusyWord(const models::CloudPhone& phone, Instant now);

// Why the phone cannot act yet; none when it is online.
std::optional<std::string> whyPhoneNotUp(const models::CloudPhone& phone, Instant now);
// As whyPhoneNotUp, but a phone that is only stopped can be opened.
std::optional<std::string> whyPhoneCannotOpen(const models::CloudPhone& phone, Instant now);

}  // namespace zelvo::devices
