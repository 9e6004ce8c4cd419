/*
 * Turns a phone record and the service's features into the plain values its settings page shows,
 * with every fallback settled here.
 */
#include "core/devices/phone_settings_rules.h"

namespace zelvo::devices {

PhoneSettingsView phoneSettingsView(const models::CloudPhone& phone, const PhoneSettingsFlags& flags,
                                    const std::optional<std::string>& profileName) {
  PhoneSettingsView view;
  view.name = phone.name;
  view.subtitle = phone.name + " · " + phone.code;
  // An empty profile name is treated like a missing one, so the phone's model stands in for it.
  const std::string named = profileName && !profileName->empty() ? *profileName : phone.model;
  if (flags.modelEditable) {
    view.modelRow = flags.profilesOffered ? ModelRowKind::profileSheet : ModelRowKind::inPlace;
    // "Default" is filled in only for the profile sheet; in place, an empty value is passed on.
    // When the model is not editable, neither field is touched.
    view.modelValue = view.modelRow == ModelRowKind::profileSheet && named.empty() ? "Default" : named;
  }
  view.android = phone.android;
  view.region = phone.region.name;
  // `own` is also the guard for the line below: `sharedFrom` is read there only when it holds a
  // value.
  view.own = !phone.sharedFrom.has_value();
  // A shared phone's section stands only where its owner lets this user confirm fingerprints.
  view.fingerprint = view.own || phone.sharedFrom->allowBiometric;
  return view;
}

std::string settingsProxyValue(const std::optional<models::DeviceProxy>& proxy) {
  // A proxy that is stored but disabled reads the same as none.
  if (!proxy || !proxy->enabled) return "Off";
  return proxy->name.empty() ? proxy->host : proxy->name;
}

}  // namespace zelvo::devices
