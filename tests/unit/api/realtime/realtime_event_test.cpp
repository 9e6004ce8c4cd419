/*
 * Feeds hand-written JSON messages to parseRealtimeEvent and checks which event struct the
 * returned variant holds. The type field picks the struct, and std::get throws when another one
 * came back, which fails the test. A type such as notification.read comes back as UnknownEvent
 * with the whole message kept. Several values of the wrong kind raise JsonTypeError, while a text
 * in storage_bytes falls back to another field.
 */
#include "core/api/realtime/realtime_event.h"

#include <gtest/gtest.h>

#include "core/api/dto/json_view.h"

namespace zelvo::api {
namespace {

using nlohmann::json;

// A cpu of 42 is taken as a percentage and becomes 0.42, while 0.42 stays as it is; 250 is clamped
// to 1.0 and -3 to 0.0. storage_bytes is divided by 1024^3, so 2147483648 gives 2.0 and wins over
// storage_gb 7. When it is not a number, storage_gb 7.5 is used.
TEST(RealtimeEvent, MetricsReadLoadAsAFractionAndStorageInGigabytes) {
  struct Case {
    json fields;
    double cpu;
    std::optional<double> storageGb;
  };
  const Case cases[] = {
      {{{"cpu", 0.42}}, 0.42, std::nullopt},
      {{{"cpu", 42}}, 0.42, std::nullopt},
      {{{"cpu", 250}}, 1.0, std::nullopt},
      {{{"cpu", -3}}, 0.0, std::nullopt},
      {{{"storage_bytes", 2147483648LL}, {"storage_gb", 7}}, 0, 2.0},
      {{{"storage_bytes", "lots"}, {"storage_gb", 7.5}}, 0, 7.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    json message = c.fields;
    message["type"] = "device.metrics";
    message["device_id"] = "ph1";
    auto event = std::get<DeviceMetricsEvent>(parseRealtimeEvent(message));
    EXPECT_DOUBLE_EQ(event.cpu, c.cpu);
    EXPECT_EQ(event.storageGb, c.storageGb);
    EXPECT_EQ(event.deviceId, "ph1");
  }
}

TEST(RealtimeEvent, EachKindReadsItsFields) {
  // Fractions are cut, not rounded: seq 7.9 gives 7, and pct 55.5 further down gives 55. A
  // maintenance key that holds null still counts as present.
  auto state = std::get<DeviceStateEvent>(parseRealtimeEvent(
      {{"type", "device.state"}, {"seq", 7.9}, {"device_id", "a"}, {"state", "running"}, {"maintenance", nullptr}}));
  EXPECT_EQ(state.seq, 7);
  EXPECT_TRUE(state.hasMaintenance);
  EXPECT_FALSE(state.maintenance);
  EXPECT_FALSE(state.cause);

  auto progress = std::get<DeviceProgressEvent>(
      parseRealtimeEvent({{"type", "device.progress"}, {"device_id", "a"}, {"pct", 55.5}, {"operation", "reset"}}));
  EXPECT_EQ(progress.pct, 55);
  EXPECT_EQ(progress.step, "");
  EXPECT_EQ(progress.operation, "reset");
  EXPECT_TRUE(progress.hasOperation);

  auto note = std::get<NotificationEvent>(parseRealtimeEvent({{"type", "notification"}, {"payload", nullptr}}));
  EXPECT_EQ(note.payload, json::object());
  EXPECT_EQ(note.notificationId, "");

  const json read = {{"type", "notification.read"}, {"seq", 3}, {"ids", {"n1"}}};
  auto unknown = std::get<UnknownEvent>(parseRealtimeEvent(read));
  EXPECT_EQ(unknown.type, "notification.read");
  EXPECT_EQ(unknown.message, read);
  EXPECT_EQ(eventSeq(unknown), 3);
}

TEST(RealtimeEvent, AValueOfTheWrongKindIsATypeErrorThatNamesOnlyTheKey) {
  const json cases[] = {
      {{"type", "device.state"}, {"state", "on"}},                                 // required text missing
      {{"type", "device.state"}, {"device_id", 5}, {"state", "on"}},               // required text of another kind
      {{"type", "device.progress"}, {"device_id", "a"}, {"pct", "50"}},            // number as text
      {{"type", "notification"}, {"payload", "secret-value"}},                     // payload not an object
      {{"type", "billing"}, {"seq", "1"}},                                         // seq as text
      {{"type", 12}},                                                              // type not a text
      {{"type", "device.metrics"}, {"device_id", "a"}, {"fps_target", "sixty"}},  // optional number as text
  };
  for (const json& message : cases) {
    SCOPED_TRACE(message.dump());
    // An exception of another type passes this catch and fails the test. Only the payload row can
    // trip the text check, since it alone holds that text.
    try {
      parseRealtimeEvent(message);
      ADD_FAILURE() << "parsed";
    } catch (const JsonTypeError& error) {
      EXPECT_EQ(std::string(error.what()).find("secret-value"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zelvo::api
