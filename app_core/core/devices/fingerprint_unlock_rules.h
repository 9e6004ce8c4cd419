#pragma once

#include <optional>
#include <string>

#include "core/api/dto/biometric_views.h"
#include "core/models/cloud_phone.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

// The words and choices of fingerprint unlock on a phone's settings, its unlock page and its activity, without a
// display.
namespace zelvo::devices {

// What the settings page's fingerprint section shows.
enum class FingerprintSectionRow { none, unlock, confirmations };

// Nothing for no state, a state that is not available or a phone no longer listed; the unlock row for the user's
// own phone; the confirmations row for a shared phone whose owner lets this user confirm and the service agrees.
FingerprintSectionRow fingerprintSectionRow(const models::CloudPhone* phone,
                                            const std::optional<api::ApiBiometricState>& state);

// "On", "Not set up" or "Off".
std::string fingerprintUnlockValue(const api::ApiBiometricState& state);

// The first word group of a log entry ("Unlocked", "Confirmation failed", "Tried", …).
std::string fingerprintActivityVerb(const api::ApiBiometricLogEntry& entry);

// The entry's one line: verb, "an app asked", passkey label, client and time, joined by " · ". The time is the clock
// time for a moment of today in `zone`, else the short date and the clock time.
std::string fingerprintActivityLine(const api::ApiBiometricLogEntry& entry, Instant now,
                                    const TimeZone& zone = TimeZone::local());

}  // namespace zelvo::devices
