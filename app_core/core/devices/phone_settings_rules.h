#pragma once

#include <optional>
#include <string>

#include "core/models/cloud_phone.h"
#include "core/models/proxy_records.h"

// What a phone's settings page shows, without a display.
namespace zelvo::devices {

// How the page lets the user change the phone's model: not at all (the service does not take it), through the
// profile sheet (the service offers handset profiles), or by typing it in place.
enum class ModelRowKind { none, profileSheet, inPlace };

// The service features the page follows.
struct PhoneSettingsFlags {
  bool modelEditable = false;
  bool profilesOffered = false;  // offered and at least one loaded
};

struct PhoneSettingsView {
  std::string name;
  std::string subtitle;  // "<name> · <code>"
  ModelRowKind modelRow = ModelRowKind::none;
  // The profile sheet's row: the profile's name, else the model, else "Default". In place: the profile's name or
  // the model, possibly empty (the row then shows "Default").
  std::string modelValue;
  std::string android;
  std::string region;
  bool own = true;          // not shared with the user: restart, proxy, reset and delete
  bool fingerprint = false;  // the fingerprint section is placed
  bool operator==(const PhoneSettingsView&) const = default;
};

// `profileName` is the name of the phone's handset profile, when the profiles are loaded and it is among them.
PhoneSettingsView phoneSettingsView(const models::CloudPhone& phone, const PhoneSettingsFlags& flags,
                                    const std::optional<std::string>& profileName);

// The proxy row's value once loaded: "Off" without an enabled proxy, else its name, else its host.
std::string settingsProxyValue(const std::optional<models::DeviceProxy>& proxy);

}  // namespace zelvo::devices
