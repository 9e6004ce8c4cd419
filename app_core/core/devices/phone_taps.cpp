#include "core/devices/phone_taps.h"

#include <algorithm>
#include <cctype>

#include "core/models/phone_condition.h"

namespace zelvo::devices {

using models::CloudPhone;
using models::DeviceStatus;
using models::PhoneCondition;

namespace {
constexpr const char* kStartFirst = "Start the phone first";
}

TapStep tapStepFor(const CloudPhone* phone, bool settled, Instant now) {
  if (!phone) return TapStep::nothing;
  if (phone->fromSnapshot) return phone->underMaintenance(now) ? TapStep::holdFresh : TapStep::open;
  if (phone->status == DeviceStatus::provisioning) return TapStep::holdSetup;
  if (phone->status == DeviceStatus::expired) {
    if (!settled) return TapStep::holdFresh;
    return phone->offersRenew(now) ? TapStep::renewPage : TapStep::phonePage;
  }
  if (phone->underMaintenance(now)) return TapStep::phonePage;
  return TapStep::open;
}

std::optional<std::string> whyPhoneNotUp(const CloudPhone& phone, Instant now) {
  if (phone.status == DeviceStatus::provisioning) return "Available when setup finishes";
  switch (models::conditionOf(phone, now)) {
    case PhoneCondition::starting:
    case PhoneCondition::restarting:
    case PhoneCondition::settingUp:
    case PhoneCondition::working: {
      std::string word = models::busyWordOf(phone, now).value_or("Working");
      std::transform(word.begin(), word.end(), word.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return "Available when " + word + " finishes";
    }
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
    case PhoneCondition::offline:
      break;
  }
  return kStartFirst;
}

std::optional<std::string> whyPhoneCannotOpen(const CloudPhone& phone, Instant now) {
  std::optional<std::string> why = whyPhoneNotUp(phone, now);
  if (why == kStartFirst) return std::nullopt;
  return why;
}

}  // namespace zelvo::devices
