/*
 * Reduces a phone record to one condition and derives its colour and busy word, finds its
 * maintenance window, and separately judges the picture from frame rates. conditionOf is the
 * centre of the first part: busyWordOf asks it again instead of reading the status by itself, so
 * word and condition agree for the same `now`. In the second part explanation and isNotable share
 * one verdict, so a diagnosis is notable exactly when it has an explanation.
 */
#include "core/models/phone_condition.h"

#include <cmath>

#include "core/models/condition_color.h"
#include "core/theme/app_colors.h"

namespace zelvo::models {
namespace {

enum class FrameVerdict { unknown, frozen, losingInTransit, encoderBehind, healthy };

FrameVerdict verdictOf(const FrameDiagnosis& diagnosis) {
  if (diagnosis.produced == 0) {
    // Frames decoded while none were produced contradict each other, so no verdict is given.
    // Without a decoded rate, zero produced counts as frozen.
    return diagnosis.decoded && *diagnosis.decoded >= 1 ? FrameVerdict::unknown : FrameVerdict::frozen;
  }
  // With 30 produced the limit is 21, so 20 decoded means loss. This is tested before the target,
  // so loss wins when both rules apply.
  if (diagnosis.decoded && *diagnosis.decoded < 0.7 * diagnosis.produced) return FrameVerdict::losingInTransit;
  // With a target of 30 the limit is 24, so 23 produced is behind. Without a target this rule is
  // skipped.
  if (diagnosis.target && *diagnosis.target > 0 && diagnosis.produced < 0.8 * *diagnosis.target) {
    return FrameVerdict::encoderBehind;
  }
  return FrameVerdict::healthy;
}

// Rounds to the nearest whole number, so 29.97 shows as "30".
std::string wholeRate(double rate) { return std::to_string(std::llround(rate)); }

}  // namespace

theme::Color colorOf(PhoneCondition condition) { return colorOf(condition, theme::AppColors::palette()); }

theme::Color colorOf(PhoneCondition condition, const theme::AppPalette& palette) {
  switch (condition) {
    case PhoneCondition::online:
      return palette.online;
    case PhoneCondition::offline:
      return palette.offline;
    case PhoneCondition::starting:
    case PhoneCondition::restarting:
    case PhoneCondition::settingUp:
    case PhoneCondition::working:
      return palette.accent;
    case PhoneCondition::maintenance:
      return palette.maintenance;
    case PhoneCondition::unpaid:
    case PhoneCondition::suspended:
      return palette.warning;
    case PhoneCondition::expired:
      break;
  }
  return palette.error;
}

// The order of the tests decides which state wins, so moving one changes what users see. An
// expired phone with a "restarting" operation is still expired.
PhoneCondition conditionOf(const CloudPhone& phone, Instant now) {
  const DeviceStatus status = phone.status;
  const std::string operation = phone.operation.value_or("");
  if (status == DeviceStatus::expired) return PhoneCondition::expired;
  if (status == DeviceStatus::suspended) {
    // Only the presence of a reason counts, not its text.
    return phone.suspensionReason ? PhoneCondition::unpaid : PhoneCondition::suspended;
  }
  if (status == DeviceStatus::provisioning || operation == "provisioning") return PhoneCondition::settingUp;
  if (status == DeviceStatus::upgrading) return PhoneCondition::working;
  // An operation not named here counts as working, even an unfamiliar one. The optional itself
  // must be tested, because the empty text that stands for no operation differs from the three
  // names too. Those three wait until maintenance has been ruled out.
  if (phone.operation && operation != "starting" && operation != "stopping" && operation != "restarting") {
    return PhoneCondition::working;
  }
  // A reconnecting phone shows as maintenance even without a window, and a restart during
  // maintenance shows as maintenance too.
  if (phone.underMaintenance(now) || status == DeviceStatus::reconnecting) return PhoneCondition::maintenance;
  if (operation == "restarting") return PhoneCondition::restarting;
  // A stopping phone already counts as offline. This comes before the online test, since the
  // status may still be online while the operation is "stopping".
  if (operation == "stopping" || status == DeviceStatus::stopping) return PhoneCondition::offline;
  if (operation == "starting" || status == DeviceStatus::starting) return PhoneCondition::starting;
  if (status == DeviceStatus::online) return PhoneCondition::online;
  return PhoneCondition::offline;
}

std::optional<std::string> busyWordOf(const CloudPhone& phone, Instant now) {
  switch (conditionOf(phone, now)) {
    case PhoneCondition::settingUp:
      return "Setting up";
    case PhoneCondition::starting:
      return "Starting";
    case PhoneCondition::restarting:
      return "Restarting";
    case PhoneCondition::working:
      // An upgrade without an operation has no operation label to show, so it gets its own word.
      if (phone.status == DeviceStatus::upgrading && !phone.operation) return "Upgrading";
      return phone.operationLabel().value_or("Working");
    default:
      return std::nullopt;
  }
}

// Looks only at the window, so a phone whose condition is maintenance because it is reconnecting
// may give none here.
std::optional<MaintenanceWindow> activeMaintenanceOf(const CloudPhone& phone, Instant now) {
  if (phone.maintenance && phone.maintenance->activeAt(now)) return phone.maintenance;
  return std::nullopt;
}

std::optional<MaintenanceWindow> upcomingMaintenanceOf(const CloudPhone& phone, Instant now) {
  // A window that ends exactly at `now` is no longer upcoming.
  if (phone.maintenance && !phone.maintenance->activeAt(now) && phone.maintenance->endsAt > now) {
    return phone.maintenance;
  }
  return std::nullopt;
}

std::string FrameDiagnosis::label() const {
  return target ? wholeRate(produced) + "/" + wholeRate(*target) : wholeRate(produced);
}

std::string FrameDiagnosis::explanation() const {
  switch (verdictOf(*this)) {
    case FrameVerdict::frozen:
      return "Encoder produced no frames";
    case FrameVerdict::losingInTransit:
      return "Frames lost in transit";
    case FrameVerdict::encoderBehind:
      return "Phone behind its frame rate";
    case FrameVerdict::unknown:
    case FrameVerdict::healthy:
      break;
  }
  return {};
}

bool FrameDiagnosis::isNotable() const {
  const FrameVerdict verdict = verdictOf(*this);
  return verdict == FrameVerdict::frozen || verdict == FrameVerdict::losingInTransit ||
         verdict == FrameVerdict::encoderBehind;
}

}  // namespace zelvo::models
