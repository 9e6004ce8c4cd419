#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/dto/wire_enum.h"
#include "core/util/clock.h"

namespace zelvo::models {

enum class ControlStyle { floating, edgeTab, hidden };
enum class ControlSide { left, right };
enum class BackAction { controlsThenExit, exit };
enum class StreamFit { contain, cover };
enum class ThemeChoice { system, light, dark };

inline constexpr api::WireEnum<ControlStyle, 3> kControlStyles{
    "ControlStyle",
    {{
        {ControlStyle::floating, "floating", "floating", "Floating button"},
        {ControlStyle::edgeTab, "edgeTab", "edge_tab", "Edge tab"},
        {ControlStyle::hidden, "hidden", "hidden", "Hidden"},
    }}};
inline constexpr api::WireEnum<ControlSide, 2> kControlSides{
    "ControlSide",
    {{{ControlSide::left, "left", "left", "Left"}, {ControlSide::right, "right", "right", "Right"}}}};
inline constexpr api::WireEnum<BackAction, 2> kBackActions{
    "BackAction",
    {{
        {BackAction::controlsThenExit, "controlsThenExit", "controls_then_exit", "Shows the controls first"},
        {BackAction::exit, "exit", "exit", "Leaves the phone"},
    }}};
inline constexpr api::WireEnum<StreamFit, 2> kStreamFits{
    "StreamFit",
    {{{StreamFit::contain, "contain", "contain", "Fit"}, {StreamFit::cover, "cover", "cover", "Fill"}}}};
inline constexpr api::WireEnum<ThemeChoice, 3> kThemeChoices{
    "ThemeChoice",
    {{
        {ThemeChoice::system, "system", "system", "Follow the system"},
        {ThemeChoice::light, "light", "light", "Light"},
        {ThemeChoice::dark, "dark", "dark", "Dark"},
    }}};

// The line under a choice on the settings screens.
std::string_view hintOf(ControlStyle style);
std::string_view hintOf(BackAction action);
std::string_view hintOf(StreamFit fit);

// A user-made group of phones, kept in the preferences' extras.
struct DeviceGroup {
  std::string id;
  std::string name;
  std::vector<std::string> devices;  // in the user's order
  std::optional<std::string> color;  // "red", "orange", … "pink"

  // None unless an object with a text "id" and "name"; non-text devices and a non-text colour are dropped.
  static std::optional<DeviceGroup> fromJson(const nlohmann::json& value);
  nlohmann::ordered_json toJson() const;
  // "g" and the microseconds since 1970 in base 36; never the same twice in a process, even within a microsecond.
  static std::string newId(const Clock& clock);

  bool operator==(const DeviceGroup&) const = default;
};

// The account's viewer and desktop preferences as the service stores them. Extras this client does not know are
// handed back as they came.
struct Preferences {
  ControlStyle controlStyle = ControlStyle::floating;
  ControlSide controlSide = ControlSide::right;
  BackAction backAction = BackAction::controlsThenExit;
  StreamFit fit = StreamFit::contain;
  bool keepAwake = true;
  bool haptics = true;
  bool showStats = false;
  ThemeChoice theme = ThemeChoice::dark;
  nlohmann::json extras = nlohmann::json::object();

  // Missing parts keep their defaults, unknown choices fall back to them; a choice that is not a text or a switch
  // that is not a boolean throws `api::JsonTypeError`.
  static Preferences fromJson(const nlohmann::json& map);
  nlohmann::ordered_json toJson() const;

  bool lowLatencyAudio() const;
  void setLowLatencyAudio(bool on);
  bool lowestLatency() const;
  void setLowestLatency(bool on);
  bool autoFullscreen() const;
  void setAutoFullscreen(bool on);
  // Clamped to -0.85..0.85 on reading; stored rounded to three decimals.
  double controlOffset() const;
  void setControlOffset(double offset);
  std::set<std::string> mutedDevices() const;
  bool mutedFor(const std::string& phoneId) const;
  void setMuted(const std::string& phoneId, bool muted);
  std::vector<DeviceGroup> deviceGroups() const;
  void setDeviceGroups(const std::vector<DeviceGroup>& groups);
  bool sidebarCollapsed() const;
  void setSidebarCollapsed(bool collapsed);
  bool tourSeen() const;
  void setTourSeen(bool seen);

  bool operator==(const Preferences&) const = default;
};

}  // namespace zelvo::models
