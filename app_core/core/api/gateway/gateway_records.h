#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::api {

// The link grade from the heartbeat's round trip, best first.
enum class StreamQuality { excellent, good, fair, poor };
// Graded in whole milliseconds: below 50 excellent, below 100 good, 200 and more poor, else fair.
StreamQuality streamQualityFromRtt(std::chrono::microseconds roundTrip);

// What the answer's video carries: a video track, or PNG pictures on the "frames" data channel.
enum class StreamMedia { videoTrack, pngFrames };

enum class PhoneCallState { idle, ringing, active };
// "ringing" rings; "active" and "offhook" are a call; anything else is idle.
PhoneCallState phoneCallStateFrom(std::string_view state);

enum class CameraFacing { back, front };
// "front" is front; anything else, none included, is back.
CameraFacing parseCameraFacing(std::optional<std::string_view> value);

// The phone asks for the host's camera, or lets it go.
struct CameraRequest {
  bool isOpen = false;
  CameraFacing facing = CameraFacing::back;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<int> fps;

  // From a "camera_open" payload; throws PayloadKindError on a value of the wrong kind.
  static CameraRequest open(const nlohmann::json& payload);
  static CameraRequest close() { return {}; }
  bool operator==(const CameraRequest&) const = default;
};

// The gateway's answer to a resume.
struct SessionResume {
  bool resumed = false;
  std::optional<std::string> reason;
  std::optional<std::string> iceState;
  std::optional<std::string> peerState;

  static SessionResume fromJson(const nlohmann::json& payload);
  bool operator==(const SessionResume&) const = default;
};

// The phone's on-screen keyboard.
struct ImeState {
  bool shown = false;
  bool focused = false;
  std::optional<std::string> kind;
  std::optional<std::string> action;
  // "secure" when sent, else whether the field's kind mentions a password.
  bool secure = false;
  std::optional<bool> zelvo;

  // Also checks the kinds of the keys it does not keep; throws PayloadKindError.
  static ImeState fromJson(const nlohmann::json& payload);
  bool operator==(const ImeState&) const = default;
};

}  // namespace zelvo::api
