#pragma once

#include <optional>
#include <string>

#include "core/models/cloud_phone.h"
#include "core/models/device_words.h"
#include "core/theme/app_palette.h"
#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/text_style.h"

namespace zelvo::theme {

// The icon of a plan, from its id and name lower-cased: gamepad for "gam", bolt for "pro", sparkles for "lite",
// else the cloud; the first match wins.
const IconSpec& planIcon(const models::Plan& plan);

// Green for the user's own phone, gold for one shared with the user.
inline constexpr Color kSharedGold = Color::fromArgb(0xFFD2B667);
Color shareSignColor(const models::CloudPhone& phone, const AppPalette& palette);
const IconSpec& shareSignIcon(const models::CloudPhone& phone);
// The user's own phone, renewing automatically, with its details read.
bool showsRenewSign(const models::CloudPhone& phone);

// The one mark of a phone's condition indicator.
struct ConditionMark {
  enum class Kind { dot, progressRing, spinningRing };
  Kind kind = Kind::dot;
  Color color;
  double fraction = 0;       // progressRing: how far the ring is filled
  double strokeWidth = 2;   // rings
  bool spins = false;       // a progress ring of a settling phone spins without a fraction
};
ConditionMark conditionMarkOf(const models::CloudPhone& phone, const AppPalette& palette, Instant now);

// The time strip at the foot of a phone picture. Its colours sit on the picture, so they are the same in both
// themes.
struct TimeStripLook {
  static constexpr Color ground = Color::fromArgb(0xB3000000);
  static constexpr Color soonColor = Color::fromArgb(0xFFE2914A);  // the dark palette's warning
  static constexpr Color plainColor = Color::fromArgb(0xF2FFFFFF);
  static constexpr double sidePadding = 6;

  std::string label;
  double height = 17;
  TextStyle text;

  bool operator==(const TimeStripLook&) const = default;
};
// None when the phone has no time label: the strip then takes no space.
std::optional<TimeStripLook> timeStripLookOf(const models::CloudPhone& phone, models::TimeLabelForm form, Instant now);

}  // namespace zelvo::theme
