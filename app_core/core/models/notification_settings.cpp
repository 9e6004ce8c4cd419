/*
 * Converts notification settings between the service's JSON and the app's value, and supplies the
 * defaults. Reading starts from a default object and lays the answer over it, so a partial answer
 * still gives complete settings. It is strict about the master switches and most quiet-hours
 * values, which throw when of the wrong kind, but passes over unusable category entries and zone
 * offsets. Writing walks the category table instead of the maps, so a map with gaps still yields a
 * full answer.
 */
#include "core/models/notification_settings.h"

#include <type_traits>

#include "core/api/dto/json_view.h"

namespace zelvo::models {
namespace {

using Json = nlohmann::json;

// A present value of the wrong kind fails the whole answer; absent or null keeps the current value.
template <class T>
void take(const Json& object, const char* key, T& field) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  constexpr bool kFlag = std::is_same_v<T, bool>;
  // Checking the kind before get makes the error name the key. A field that is not a bool is taken
  // as a text, so a field of another type would need its own branch.
  if (kFlag ? !it->is_boolean() : !it->is_string()) {
    throw NotificationSettingsFormatError(std::string("notification settings: \"") + key + "\" is not " +
                                          (kFlag ? "a truth value" : "a text"));
  }
  field = it->get<T>();
}

NotificationSettings::Switches allCategories(bool on) {
  NotificationSettings::Switches switches;
  for (const auto& entry : kNotificationCategories.values) switches[entry.value] = on;
  return switches;
}

// A category absent from the map counts as on, for push and e-mail alike.
bool switchOf(const NotificationSettings::Switches& switches, NotificationCategory category) {
  auto it = switches.find(category);
  return it == switches.end() || it->second;
}

}  // namespace

std::optional<NotificationCategory> parseNotificationCategory(std::string_view text) {
  return kNotificationCategories.parse(text);
}

NotificationSettings::Switches NotificationSettings::defaultPushOn() { return allCategories(true); }

NotificationSettings::Switches NotificationSettings::defaultEmailOn() {
  Switches switches = allCategories(true);
  switches[NotificationCategory::device] = false;
  return switches;
}

// Given entries overwrite the defaults one by one: passing only billing = false for push turns
// that one off and leaves the other push switches on and the e-mail defaults untouched.
NotificationSettings NotificationSettings::with(bool push, bool email, const Switches& pushOn,
                                                const Switches& emailOn) {
  NotificationSettings settings;
  settings.push = push;
  settings.email = email;
  for (const auto& [category, on] : pushOn) settings.pushOn[category] = on;
  for (const auto& [category, on] : emailOn) settings.emailOn[category] = on;
  return settings;
}

NotificationSettings NotificationSettings::fromJson(const Json& answer) {
  NotificationSettings settings;
  // An answer that is not an object, such as null or a list, gives the plain defaults and does not
  // throw.
  if (!answer.is_object()) return settings;
  take(answer, "push", settings.push);
  take(answer, "email", settings.email);

  if (auto categories = answer.find("categories"); categories != answer.end() && categories->is_object()) {
    for (const auto& [key, entry] : categories->items()) {
      std::optional<NotificationCategory> category = parseNotificationCategory(key);
      if (!category || !entry.is_object()) continue;
      // Push and e-mail are read independently: {"push": "yes", "email": false} keeps the current
      // push switch and turns e-mail off.
      if (auto push = entry.find("push"); push != entry.end() && push->is_boolean()) {
        settings.pushOn[*category] = push->get<bool>();
      }
      if (auto email = entry.find("email"); email != entry.end() && email->is_boolean()) {
        settings.emailOn[*category] = email->get<bool>();
      }
    }
  }

  if (auto quiet = answer.find("quiet_hours"); quiet != answer.end() && quiet->is_object()) {
    take(*quiet, "enabled", settings.quietHours);
    take(*quiet, "start", settings.quietStart);
    take(*quiet, "end", settings.quietEnd);
    take(*quiet, "allow_critical", settings.quietAllowCritical);
    // This value does not go through `take`: one that is not a number is ignored and the offset
    // stays empty.
    if (auto offset = quiet->find("timezone_offset_minutes"); offset != quiet->end() && offset->is_number()) {
      settings.timezoneOffsetMinutes = api::_int(&*offset);
    }
  }
  return settings;
}

nlohmann::ordered_json NotificationSettings::toJson(const Clock& clock) const {
  // An ordered object keeps the order of insertion, here that of the category table; the plain
  // json type would sort the keys by name.
  nlohmann::ordered_json categories = nlohmann::ordered_json::object();
  for (const auto& entry : kNotificationCategories.values) {
    categories[std::string(entry.name)] = {{"push", switchOf(pushOn, entry.value)},
                                           {"email", switchOf(emailOn, entry.value)}};
  }
  // The nested braces become JSON objects because each inner pair starts with a text. A pair whose
  // first element is not a text would turn its object into an array.
  return {
      {"push", push},
      {"email", email},
      {"categories", std::move(categories)},
      {"quiet_hours",
       {{"enabled", quietHours},
        {"start", quietStart},
        {"end", quietEnd},
        {"allow_critical", quietAllowCritical},
        {"timezone_offset_minutes", clock.utcOffsetMinutes(clock.now())}}},
  };
}

}  // namespace zelvo::models
