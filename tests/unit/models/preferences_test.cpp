#include "core/models/preferences.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/api/dto/json_view.h"
#include "core/util/virtual_clock.h"

namespace zelvo::models {
namespace {

using nlohmann::json;

TEST(Preferences, DefaultsChoicesAndRoundTrip) {
  const Preferences defaults = Preferences::fromJson(json::object());
  EXPECT_EQ(defaults, Preferences{});
  EXPECT_EQ(defaults.theme, ThemeChoice::dark);
  EXPECT_TRUE(defaults.extras.empty());

  const json document = json::parse(R"({
      "viewer": {"control_style": "edge_tab", "control_side": "left", "back_action": "exit", "fit": "COVER",
                 "keep_awake": false, "haptics": null, "show_stats": true, "future": 1},
      "appearance": {"theme": "system"},
      "extras": {"someone_elses": {"nested": [1, "two", null]}, "viewer_tour": 2.5}})");
  const Preferences read = Preferences::fromJson(document);
  EXPECT_EQ(read.controlStyle, ControlStyle::edgeTab);
  EXPECT_EQ(read.controlSide, ControlSide::left);
  EXPECT_EQ(read.backAction, BackAction::exit);
  EXPECT_EQ(read.fit, StreamFit::contain);  // wire names are exact
  EXPECT_FALSE(read.keepAwake);
  EXPECT_TRUE(read.haptics);
  EXPECT_TRUE(read.showStats);
  EXPECT_EQ(read.theme, ThemeChoice::system);
  EXPECT_TRUE(read.tourSeen());

  const nlohmann::ordered_json written = read.toJson();
  EXPECT_EQ(written.dump(),
            R"({"viewer":{"control_style":"edge_tab","control_side":"left","back_action":"exit","fit":"contain",)"
            R"("keep_awake":false,"haptics":true,"show_stats":true},"appearance":{"theme":"system"},)"
            R"("extras":{"someone_elses":{"nested":[1,"two",null]},"viewer_tour":2.5}})");
  EXPECT_EQ(Preferences::fromJson(json(written)), read);
}

TEST(Preferences, WrongKindsInTypedPlacesFailTheDocument) {
  const char* documents[] = {
      R"({"viewer": {"control_style": 1}})",
      R"({"viewer": {"keep_awake": "yes"}})",
      R"({"appearance": {"theme": true}})",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    EXPECT_THROW(Preferences::fromJson(json::parse(document)), api::JsonTypeError);
  }
  // Only the typed places inside the sections are checked; a section of another kind is passed over.
  EXPECT_EQ(Preferences::fromJson(json::parse(R"({"viewer": "compact", "extras": [1]})")), Preferences{});
}

TEST(Preferences, ExtrasSwitchesAndOffset) {
  Preferences preferences;
  EXPECT_FALSE(preferences.lowLatencyAudio());
  preferences.setLowLatencyAudio(true);
  preferences.setLowestLatency(true);
  preferences.setSidebarCollapsed(true);
  EXPECT_EQ(preferences.extras, json::parse(R"({"viewer_low_latency_audio": true, "viewer_lowest_latency": true,
                                                 "desktop_sidebar_collapsed": true})"));
  preferences.setLowLatencyAudio(false);
  EXPECT_FALSE(preferences.extras.contains("viewer_low_latency_audio"));

  const std::pair<json, bool> fullscreen[] = {{json(), true}, {true, true}, {"false", true}, {0, true}, {false, false}};
  for (const auto& [stored, on] : fullscreen) {
    SCOPED_TRACE(stored.dump());
    Preferences p;
    if (!stored.is_null()) p.extras["viewer_auto_fullscreen"] = stored;
    EXPECT_EQ(p.autoFullscreen(), on);
  }
  preferences.setAutoFullscreen(false);
  EXPECT_EQ(preferences.extras["viewer_auto_fullscreen"], false);
  preferences.setAutoFullscreen(true);
  EXPECT_FALSE(preferences.extras.contains("viewer_auto_fullscreen"));

  const std::pair<json, double> offsets[] = {{json(), -0.1}, {1.2, 0.85}, {-3, -0.85}, {"0.3", -0.1}, {0.4, 0.4}};
  for (const auto& [stored, offset] : offsets) {
    SCOPED_TRACE(stored.dump());
    Preferences p;
    if (!stored.is_null()) p.extras["viewer_control_offset"] = stored;
    EXPECT_DOUBLE_EQ(p.controlOffset(), offset);
  }
  preferences.setControlOffset(0.12345);
  EXPECT_EQ(preferences.extras["viewer_control_offset"].dump(), "0.123");
  preferences.setControlOffset(1.5);
  EXPECT_EQ(preferences.extras["viewer_control_offset"], 1.5);  // clamped only when read
  EXPECT_EQ(preferences.controlOffset(), 0.85);
}

TEST(Preferences, MutedPhonesSortedAndRemovedWhenNone) {
  Preferences preferences;
  preferences.extras["viewer_muted_devices"] = json::parse(R"(["p9", 4, null])");
  EXPECT_EQ(preferences.mutedDevices(), (std::set<std::string>{"p9"}));
  preferences.setMuted("p5", true);
  preferences.setMuted("p1", true);
  EXPECT_EQ(preferences.extras["viewer_muted_devices"], json::parse(R"(["p1", "p5", "p9"])"));
  EXPECT_TRUE(preferences.mutedFor("p5"));
  for (const char* id : {"p1", "p5", "p9"}) preferences.setMuted(id, false);
  EXPECT_FALSE(preferences.extras.contains("viewer_muted_devices"));
}

TEST(DeviceGroup, ParsingWritingAndStorage) {
  Preferences preferences;
  preferences.extras["desktop_groups"] = json::parse(R"([
      {"id": "g1", "name": "Work", "devices": ["a", 3, "b"], "color": "teal"},
      {"id": "g2"},
      {"id": 7, "name": "Numbered"},
      "junk",
      {"id": "g3", "name": "Play", "color": 4}])");
  const std::vector<DeviceGroup> groups = preferences.deviceGroups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (DeviceGroup{"g1", "Work", {"a", "b"}, "teal"}));
  EXPECT_EQ(groups[1].toJson().dump(), R"({"id":"g3","name":"Play","devices":[]})");

  preferences.setDeviceGroups(groups);
  EXPECT_EQ(preferences.deviceGroups(), groups);
  preferences.setDeviceGroups({});
  EXPECT_FALSE(preferences.extras.contains("desktop_groups"));
  preferences.extras["desktop_groups"] = "not a list";
  EXPECT_TRUE(preferences.deviceGroups().empty());
}

TEST(DeviceGroup, IdsWithinOneMicrosecondDiffer) {
  VirtualClock clock;
  const std::string first = DeviceGroup::newId(clock);
  const std::string second = DeviceGroup::newId(clock);
  EXPECT_NE(first, second);
  const std::regex form("^g[0-9a-z]{1,63}$");
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  clock.advance(std::chrono::hours(1));
  const std::string later = DeviceGroup::newId(clock);
  EXPECT_NE(later, second);
}

TEST(DeviceGroup, IdIsTheTimeInBase36) {
  // 36^11 microseconds: far beyond any id handed out earlier in this process.
  VirtualClock clock(Instant(std::chrono::microseconds(131621703842267136LL)));
  EXPECT_EQ(DeviceGroup::newId(clock), "g100000000000");
  EXPECT_EQ(DeviceGroup::newId(clock), "g100000000001");
}

}  // namespace
}  // namespace zelvo::models
