/*
 * Converts the account's preferences to and from JSON and gives typed access to the settings kept
 * in `extras`. The viewer and theme fields are members of their own, while the other settings live
 * as loose keys in `extras`, read and written there on every call. Readers of those keys never
 * throw on an unexpected type but fall back to a default or skip the entry. Most setters remove
 * the key when the value equals the default, so that an untouched setting and one set back look
 * the same. Keys without an accessor pass through untouched from `fromJson` to `toJson`.
 */
#include "core/models/preferences.h"

#include <glib.h>

#include <algorithm>
#include <array>

#include "core/api/dto/json_view.h"

namespace zelvo::models {
namespace {

using nlohmann::json;

// The names below are the keys under which settings are stored in `extras`; after a change to one,
// values saved under the old key are no longer found.
constexpr std::string_view kLowLatencyAudio = "viewer_low_latency_audio";
constexpr std::string_view kLowestLatency = "viewer_lowest_latency";
constexpr std::string_view kAutoFullscreen = "viewer_auto_fullscreen";
constexpr std::string_view kControlOffset = "viewer_control_offset";
constexpr std::string_view kMutedDevices = "viewer_muted_devices";
constexpr std::string_view kGroups = "desktop_groups";
constexpr std::string_view kSidebarCollapsed = "desktop_sidebar_collapsed";
constexpr std::string_view kTour = "viewer_tour";

// A missing key gives `fallback`, and so does a text the table does not know. `fromJson` passes
// the field's present value, which on a fresh object is its default.
template <typename E, std::size_t N>
E choice(const api::WireEnum<E, N>& values, const api::JsonReader& object, const char* key, E fallback) {
  const std::optional<std::string> wire = object.readTextOrNone(key);
  return wire ? values.parse(*wire, fallback) : fallback;
}

std::string base36(std::int64_t value) {
  static constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Unsigned, so the remainder below is always a valid index into the digits.
  auto rest = static_cast<std::uint64_t>(value);
  std::string text;
  // Digits come out lowest first and are put in front: 46 gives "a" (10), then "1", so "1a". The
  // body runs at least once, so 0 gives "0" and not an empty text.
  do {
    text.insert(text.begin(), kDigits[rest % 36]);
    rest /= 36;
  } while (rest > 0);
  return text;
}

}  // namespace

std::string_view hintOf(ControlStyle style) {
  switch (style) {
    case ControlStyle::floating:
      return "A round button you can drag anywhere";
    case ControlStyle::edgeTab:
      return "A small tab tucked into the screen edge";
    case ControlStyle::hidden:
      break;
  }
  return "Nothing over the stream; Back opens controls";
}

std::string_view hintOf(BackAction action) {
  return action == BackAction::exit ? "One press leaves the phone" : "Press once for the controls, twice to leave";
}

std::string_view hintOf(StreamFit fit) {
  return fit == StreamFit::cover ? "Edge to edge, trimming the long sides" : "The whole screen, with bars if needed";
}

std::optional<DeviceGroup> DeviceGroup::fromJson(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("id");
  const auto name = value.find("name");
  // Both texts are required, but they may be empty.
  if (id == value.end() || !id->is_string() || name == value.end() || !name->is_string()) return std::nullopt;
  DeviceGroup group{.id = id->get<std::string>(), .name = name->get<std::string>()};
  if (const auto devices = value.find("devices"); devices != value.end() && devices->is_array()) {
    for (const json& device : *devices) {
      if (device.is_string()) group.devices.push_back(device.get<std::string>());
    }
  }
  if (const auto color = value.find("color"); color != value.end() && color->is_string()) {
    group.color = color->get<std::string>();
  }
  return group;
}

nlohmann::ordered_json DeviceGroup::toJson() const {
  nlohmann::ordered_json out{{"id", id}, {"name", name}, {"devices", devices}};
  // Without a colour the key is left out instead of written as null.
  if (color) out["color"] = *color;
  return out;
}

std::string DeviceGroup::newId(const Clock& clock) {
  // Two groups made within one microsecond would otherwise share an id; step past the last one handed out.
  static std::int64_t last = 0;
  const std::int64_t now = clock.now().time_since_epoch().count();
  // Two calls at tick 1000 give 1000 and then 1001. The same step keeps ids rising when the clock
  // is set back, since `last` never falls.
  last = std::max(now, last + 1);
  return "g" + base36(last);
}

Preferences Preferences::fromJson(const json& map) {
  Preferences preferences;
  // Anything but an object is replaced by an empty one, which has no sections to read.
  const api::JsonReader document(map.is_object() ? map : json::object());
  if (const api::JsonRef viewerObject = document.readObjectIfAny("viewer")) {
    const api::JsonReader viewer(viewerObject);
    preferences.controlStyle = choice(kControlStyles, viewer, "control_style", preferences.controlStyle);
    preferences.controlSide = choice(kControlSides, viewer, "control_side", preferences.controlSide);
    preferences.backAction = choice(kBackActions, viewer, "back_action", preferences.backAction);
    preferences.fit = choice(kStreamFits, viewer, "fit", preferences.fit);
    preferences.keepAwake = viewer.readFlag("keep_awake", preferences.keepAwake);
    preferences.haptics = viewer.readFlag("haptics", preferences.haptics);
    preferences.showStats = viewer.readFlag("show_stats", preferences.showStats);
  }
  if (const api::JsonRef appearance = document.readObjectIfAny("appearance")) {
    preferences.theme = choice(kThemeChoices, api::JsonReader(appearance), "theme", preferences.theme);
  }
  // Copied whole, with no check of the keys, which is what lets unknown settings survive a later
  // save.
  if (const api::JsonRef extras = document.readObjectIfAny("extras")) preferences.extras = *extras;
  return preferences;
}

nlohmann::ordered_json Preferences::toJson() const {
  // An ordered object writes its keys in the order listed here, not sorted.
  nlohmann::ordered_json viewer{{"control_style", kControlStyles.wireOf(controlStyle)},
                                {"control_side", kControlSides.wireOf(controlSide)},
                                {"back_action", kBackActions.wireOf(backAction)},
                                {"fit", kStreamFits.wireOf(fit)},
                                {"keep_awake", keepAwake},
                                {"haptics", haptics},
                                {"show_stats", showStats}};
  nlohmann::ordered_json out;
  out["viewer"] = std::move(viewer);
  out["appearance"] = {{"theme", kThemeChoices.wireOf(theme)}};
  out["extras"] = nlohmann::ordered_json(extras);
  return out;
}

namespace {

// Returns a pointer into `extras` itself, not a copy, so it must not be used after that entry is
// erased. A missing key gives null.
const json* extra(const json& extras, std::string_view key) {
  const auto found = extras.find(key);
  return found == extras.end() ? nullptr : &*found;
}

bool storedTrue(const json& extras, std::string_view key) {
  const json* value = extra(extras, key);
  // Only a real boolean true counts; a stored 1 or "true" reads as off.
  return value && value->is_boolean() && value->get<bool>();
}

void storeTrueOrRemove(json& extras, std::string_view key, bool on) {
  if (on) {
    extras[std::string(key)] = true;
  } else {
    // Off is stored as no key at all, which `storedTrue` reads as false. Writing false instead
    // would make two equal settings differ under `operator==`, which compares `extras` too.
    extras.erase(std::string(key));
  }
}

}  // namespace

bool Preferences::lowLatencyAudio() const { return storedTrue(extras, kLowLatencyAudio); }
void Preferences::setLowLatencyAudio(bool on) { storeTrueOrRemove(extras, kLowLatencyAudio, on); }
bool Preferences::lowestLatency() const { return storedTrue(extras, kLowestLatency); }
void Preferences::setLowestLatency(bool on) { storeTrueOrRemove(extras, kLowestLatency, on); }
bool Preferences::sidebarCollapsed() const { return storedTrue(extras, kSidebarCollapsed); }
void Preferences::setSidebarCollapsed(bool collapsed) { storeTrueOrRemove(extras, kSidebarCollapsed, collapsed); }

bool Preferences::autoFullscreen() const {
  const json* value = extra(extras, kAutoFullscreen);
  // On by default, so the logic is the reverse of `storedTrue`: only a stored boolean false turns
  // it off, and a value of another type leaves it on.
  return !(value && value->is_boolean() && !value->get<bool>());
}

void Preferences::setAutoFullscreen(bool on) {
  if (on) {
    // On is the default here, so it is the value that removes the key.
    extras.erase(std::string(kAutoFullscreen));
  } else {
    extras[std::string(kAutoFullscreen)] = false;
  }
}

double Preferences::controlOffset() const {
  const json* value = extra(extras, kControlOffset);
  if (!value || !value->is_number()) return -0.1;
  // Limits what is read, not what is stored: a stored 2 reads as 0.85 and stays 2 in `extras`.
  return std::clamp(value->get<double>(), -0.85, 0.85);
}

void Preferences::setControlOffset(double offset) {
  std::array<char, G_ASCII_DTOSTR_BUF_SIZE> text{};
  // Rounds by way of text: 0.12345 becomes "0.123" and then 0.123. The GLib calls use a point as
  // decimal mark in any locale, so the user's language can't change the result.
  g_ascii_formatd(text.data(), static_cast<int>(text.size()), "%.3f", offset);
  extras[std::string(kControlOffset)] = g_ascii_strtod(text.data(), nullptr);
}

std::set<std::string> Preferences::mutedDevices() const {
  std::set<std::string> ids;
  const json* value = extra(extras, kMutedDevices);
  if (!value || !value->is_array()) return ids;
  for (const json& id : *value) {
    if (id.is_string()) ids.insert(id.get<std::string>());
  }
  return ids;
}

bool Preferences::mutedFor(const std::string& phoneId) const { return mutedDevices().contains(phoneId); }

void Preferences::setMuted(const std::string& phoneId, bool muted) {
  // Reads the whole list, changes one id and writes it all back, so duplicates and entries that
  // are not texts disappear with the first change.
  std::set<std::string> ids = mutedDevices();
  if (muted) {
    ids.insert(phoneId);
  } else {
    ids.erase(phoneId);
  }
  if (ids.empty()) {
    extras.erase(std::string(kMutedDevices));
  } else {
    extras[std::string(kMutedDevices)] = ids;  // a set iterates in ascending order
  }
}

std::vector<DeviceGroup> Preferences::deviceGroups() const {
  std::vector<DeviceGroup> groups;
  const json* value = extra(extras, kGroups);
  if (!value || !value->is_array()) return groups;
  for (const json& element : *value) {
    // An element `fromJson` rejects is skipped and the others keep their order; saving this result
    // again therefore drops the rejected one.
    if (std::optional<DeviceGroup> group = DeviceGroup::fromJson(element)) groups.push_back(std::move(*group));
  }
  return groups;
}

void Preferences::setDeviceGroups(const std::vector<DeviceGroup>& groups) {
  // No groups means no key, which `deviceGroups` reads as an empty list.
  if (groups.empty()) {
    extras.erase(std::string(kGroups));
    return;
  }
  json array = json::array();
  // Converts from the ordered JSON type, because `extras` holds the plain one, which sorts its
  // keys.
  for (const DeviceGroup& group : groups) array.push_back(json(group.toJson()));
  extras[std::string(kGroups)] = std::move(array);
}

bool Preferences::tourSeen() const {
  const json* value = extra(extras, kTour);
  // Accepts any number from 1 up, whole or not; a boolean true is not a number and reads as not
  // seen.
  return value && value->is_number() && value->get<double>() >= 1;
}

void Preferences::setTourSeen(bool seen) {
  if (seen) {
    extras[std::string(kTour)] = 1;
  } else {
    extras.erase(std::string(kTour));
  }
}

}  // namespace zelvo::models
