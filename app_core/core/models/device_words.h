#pragma once

#include <optional>
#include <string>

#include "core/models/cloud_phone.h"

namespace zelvo::models {

// The one vocabulary for a phone's condition and the time left on it, shared by the tiles, rows, menus and the
// sidebar. Pure: each reads the record and `now` once and never fails.

enum class TimeLabelForm { shortForm, longForm };  // "3d left" / "3 days left"

// "Checking" for a record not yet confirmed; a busy word, with " 42%" while setting up or working when `percent`;
// else "Running", "Stopped", "Maintenance", "Not paid", "Suspended" or "Expired".
std::string deviceStateWord(const CloudPhone& phone, bool percent, Instant now);
// "3d", "5h", "20m"; none while checked, set up, expired, without a loaded renewal date, or once the end passed.
std::optional<std::string> deviceTimeLeft(const CloudPhone& phone, Instant now);
std::optional<std::string> deviceTimeLeftLabel(const CloudPhone& phone, TimeLabelForm form, Instant now);
// "Expired", "3 days left on this share", "Renews automatically in 3 days", "Ends in 5 hours. Auto-renew is off".
std::optional<std::string> deviceTimeSentence(const CloudPhone& phone, Instant now);
// The state word, then ". " and the time sentence when there is one that says something else.
std::string deviceStatusSentence(const CloudPhone& phone, Instant now);

}  // namespace zelvo::models
