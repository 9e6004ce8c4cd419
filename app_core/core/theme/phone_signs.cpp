/*
 * Chooses the icons, colours and small status marks shown for a cloud phone from its model data
 * and the palette. Functions that depend on time take `now` from the caller, so passing one
 * instant to all of them keeps the mark and the time strip in agreement.
 */
#include "core/theme/phone_signs.h"

#include <glib.h>

#include <string>

#include "core/models/condition_color.h"
#include "core/models/phone_condition.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"

namespace zelvo::theme {

// The first match wins, so a plan containing both "gam" and "pro" gets the gamepad. The space
// between id and name stops a match from spanning the two.
const IconSpec& planIcon(const models::Plan& plan) {
  const std::string joined = plan.id + " " + plan.name;
  gchar* folded = g_utf8_strdown(joined.c_str(), static_cast<gssize>(joined.size()));
  // Copied before g_free() releases the GLib buffer; a null result becomes empty text and ends at
  // the cloud icon.
  const std::string text = folded != nullptr ? folded : "";
  g_free(folded);
  if (text.find("gam") != std::string::npos) return icons::planGamepad;
  if (text.find("pro") != std::string::npos) return icons::planBolt;
  if (text.find("lite") != std::string::npos) return icons::planSparkles;
  return icons::planCloud;
}

Color shareSignColor(const models::CloudPhone& phone, const AppPalette& palette) {
  return phone.sharedFrom ? kSharedGold : palette.online;
}

const IconSpec& shareSignIcon(const models::CloudPhone& phone) {
  return phone.sharedFrom ? icons::shareIn : icons::shareOut;
}

bool showsRenewSign(const models::CloudPhone& phone) { return !phone.sharedFrom && phone.autoRenew && !phone.listed; }

ConditionMark conditionMarkOf(const models::CloudPhone& phone, const AppPalette& palette, Instant now) {
  using models::PhoneCondition;
  // Checked before the condition is worked out, so a phone from a snapshot shows the muted dot
  // whatever its state.
  if (phone.fromSnapshot) return {.kind = ConditionMark::Kind::dot, .color = palette.textMuted};
  const auto condition = models::conditionOf(phone, now);
  switch (condition) {
    case PhoneCondition::settingUp: {
      const auto percent = phone.fillPercent();
      // While settling, the ring spins at fraction 0 and the percentage is ignored. Otherwise 45
      // percent becomes 0.45, and an unknown percentage counts as 0.
      return {.kind = ConditionMark::Kind::progressRing,
              .color = palette.accent,
              .fraction = phone.settling ? 0 : percent.value_or(0) / 100.0,
              .spins = phone.settling};
    }
    case PhoneCondition::starting:
    case PhoneCondition::restarting:
    case PhoneCondition::working:
      return {.kind = ConditionMark::Kind::spinningRing, .color = models::colorOf(condition, palette), .strokeWidth = 1.6};
    default:
      return {.kind = ConditionMark::Kind::dot, .color = models::colorOf(condition, palette)};
  }
}

std::optional<TimeStripLook> timeStripLookOf(const models::CloudPhone& phone, models::TimeLabelForm form, Instant now) {
  auto label = models::deviceTimeLeftLabel(phone, form, now);
  // No label means no strip, so callers must handle the empty result.
  if (!label) return std::nullopt;
  const bool spelled = form == models::TimeLabelForm::longForm;
  const double size = spelled ? 10.5 : 9;
  const Color color = phone.expiringSoon(now) ? TimeStripLook::soonColor : TimeStripLook::plainColor;
  return TimeStripLook{.label = std::move(*label),
                       .height = spelled ? 22.0 : 17.0,
                       .text = AppText::bodyFace(600, size, size, {.color = color, .tabular = true})};
}

}  // namespace zelvo::theme
