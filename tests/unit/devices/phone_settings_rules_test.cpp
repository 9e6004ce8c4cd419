// What a phone's settings page shows by ownership and the service's features, and its proxy row's value.
#include <gtest/gtest.h>

#include "core/devices/phone_settings_rules.h"

namespace zelvo::devices {
namespace {

// An own phone with each text filled in; tests copy it and change only the field they are about.
models::CloudPhone settingsPhone() {
  models::CloudPhone phone;
  phone.id = "ph_1";
  phone.name = "Work phone";
  phone.code = "EU-7K2";
  phone.model = "Pixel 8";
  phone.android = "Android 14";
  phone.region.name = "Frankfurt";
  return phone;
}

TEST(PhoneSettingsView, ModelRowFollowsTheServicesFeatures) {
  models::CloudPhone unnamed = settingsPhone();
  unnamed.model.clear();
  struct Case {
    const char* what;
    models::CloudPhone phone;
    PhoneSettingsFlags flags;
    std::optional<std::string> profile;
    ModelRowKind row;
    std::string value;
  };
  // The editable flag goes first: without it there is no row and no value, although both a profile
  // and a model are given. With profiles the value falls back from the profile's name to the
  // phone's model and then to "Default". Without profiles a missing model stays an empty text, so
  // that the field can be typed into.
  const Case cases[] = {
      {"model not taken", settingsPhone(), {.modelEditable = false, .profilesOffered = true}, "Pixel 9",
       ModelRowKind::none, ""},
      {"profiles: the profile's name", settingsPhone(), {.modelEditable = true, .profilesOffered = true}, "Pixel 9",
       ModelRowKind::profileSheet, "Pixel 9"},
      {"profiles, none matching: the model", settingsPhone(), {.modelEditable = true, .profilesOffered = true},
       std::nullopt, ModelRowKind::profileSheet, "Pixel 8"},
      {"profiles, no model: Default", unnamed, {.modelEditable = true, .profilesOffered = true}, std::nullopt,
       ModelRowKind::profileSheet, "Default"},
      {"no profiles: typed in place", settingsPhone(), {.modelEditable = true, .profilesOffered = false},
       std::nullopt, ModelRowKind::inPlace, "Pixel 8"},
      {"no profiles, no model: empty in place", unnamed, {.modelEditable = true, .profilesOffered = false},
       std::nullopt, ModelRowKind::inPlace, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PhoneSettingsView view = phoneSettingsView(c.phone, c.flags, c.profile);
    EXPECT_EQ(view.modelRow, c.row);
    EXPECT_EQ(view.modelValue, c.value);
  }
}

TEST(PhoneSettingsView, OwnershipDecidesTheToolsAndTheFingerprintSection) {
  // Profiles are left out here, since only ownership changes between the views below.
  const PhoneSettingsFlags flags{.modelEditable = true};
  const PhoneSettingsView own = phoneSettingsView(settingsPhone(), flags, std::nullopt);
  // The subtitle joins the phone's name and its code.
  EXPECT_EQ(own.subtitle, "Work phone · EU-7K2");
  EXPECT_EQ(own.android, "Android 14");
  EXPECT_EQ(own.region, "Frankfurt");
  EXPECT_TRUE(own.own);
  EXPECT_TRUE(own.fingerprint);

  models::CloudPhone shared = settingsPhone();
  // `allowBiometric` is not set, and the section stays hidden until the share grants it. An own
  // phone needs no such grant.
  shared.sharedFrom = models::SharedFrom{.id = "sh_1", .owner = "o@x.test"};
  const PhoneSettingsView refused = phoneSettingsView(shared, flags, std::nullopt);
  EXPECT_FALSE(refused.own);
  EXPECT_FALSE(refused.fingerprint);
  shared.sharedFrom->allowBiometric = true;
  EXPECT_TRUE(phoneSettingsView(shared, flags, std::nullopt).fingerprint);
}

// The value is chosen in order: no proxy or a disabled one is "Off", then the name if there is
// one, then the host. The last check keeps the name "Office" set to show that being disabled wins
// over it. Scheme and port do not appear in the value.
TEST(PhoneSettingsView, ProxyValueIsOffItsNameOrItsHost) {
  models::DeviceProxy proxy{.scheme = "socks5", .host = "proxy.example.net", .port = 1080};
  EXPECT_EQ(settingsProxyValue(std::nullopt), "Off");
  EXPECT_EQ(settingsProxyValue(proxy), "proxy.example.net");
  proxy.name = "Office";
  EXPECT_EQ(settingsProxyValue(proxy), "Office");
  proxy.enabled = false;
  EXPECT_EQ(settingsProxyValue(proxy), "Off");
}

}  // namespace
}  // namespace zelvo::devices
