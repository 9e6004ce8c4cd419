/*
 * Decides from a phone record and the current time what a tap leads to, and words the reason a
 * phone is not up. The reason functions are layered: whyPhoneCannotOpen filters whyPhoneNotUp,
 * which turns to actionBusyWord for conditions without a fixed sentence. Nothing is stored here,
 * so a caller asks again when the record or the time changes.
 */
#include "core/devices/phone_taps.h"

#include "core/models/phone_condition.h"
#include "core/util/ascii_text.h"

namespace zelvo::devices {

using models::CloudPhone;
using models::DeviceStatus;
using models::PhoneCondition;

namespace {
// Also a marker: whyPhoneCannotOpen compares against this text, so both uses must keep sharing the
// constant.
constexpr const char* kStartFirst = "Start the phone first";
}  // namespace

TapStep tapStepFor(const CloudPhone* phone, bool settled, Instant now) {
  if (!phone) return TapStep::nothing;
  // A snapshot record is settled here; its status, even expired or provisioning, has no say.
  if (phone->fromSnapshot) return phone->underMaintenance(now) ? TapStep::holdFresh : TapStep::open;
  if (phone->status == DeviceStatus::provisioning) return TapStep::holdSetup;
  // Tested before maintenance, so an expired phone under maintenance still leads to its renewal.
  if (phone->status == DeviceStatus::expired) {
    if (!settled) return TapStep::holdFresh;
    return phone->offersRenew(now) ? TapStep::renewPage : TapStep::phonePage;
  }
  if (phone->underMaintenance(now)) return TapStep::phonePage;
  if (phone->status == DeviceStatus::suspended) return TapStep::sayWhy;
  return TapStep::open;
}

std::optional<std::string> actionBusyWord(const CloudPhone& phone, Instant now) {
  if (auto word = models::busyWordOf(phone, now)) return word;
  const bool stopping = phone.status == DeviceStatus::stopping || phone.operation == "stopping";
  if (stopping && models::conditionOf(phone, now) == PhoneCondition::offline) return "Stopping";
  return std::nullopt;
}

std::optional<std::string> whyPhoneNotUp(const CloudPhone& phone, Instant now) {
  if (phone.status == DeviceStatus::provisioning) return "Available when setup finishes";
  switch (models::conditionOf(phone, now)) {
    case PhoneCondition::expired:
      return "Renew the phone to use it";
    case PhoneCondition::maintenance:
      return "Back after maintenance";
    case PhoneCondition::unpaid:
      return "Available once the phone is paid for";
    case PhoneCondition::suspended:
      return "The phone is on hold";
    case PhoneCondition::online:
      return std::nullopt;
    case PhoneCondition::starting:
    case PhoneCondition::restarting:
    case PhoneCondition::settingUp:
    case PhoneCondition::working:
    case PhoneCondition::offline:
      // With a busy word such as "Upgrading" the code below gives "Available when upgrading
      // finishes".
      break;
  }
  // Busy, or stopped on its way down.
  if (auto word = actionBusyWord(phone, now)) return "Available when " + asciiLower(*word) + " finishes";
  return kStartFirst;
}

std::optional<std::string> whyPhoneCannotOpen(const CloudPhone& phone, Instant now) {
  std::optional<std::string> why = whyPhoneNotUp(phone, now);
  // Compares contents, not pointers. An online phone's empty optional is unequal and is returned
  // as none below.
  if (why == kStartFirst) return std::nullopt;
  return why;
}

}  // namespace zelvo::devices
