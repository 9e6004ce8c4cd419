/*
 * Turns payload values into typed records and grades. Most fields go through the strict readers,
 * so a wrong kind throws and the message is dropped, while an unfamiliar word falls back to a
 * default such as idle or the back camera.
 */
#include "core/api/gateway/gateway_records.h"

#include <cctype>

#include "core/api/gateway/gateway_payload.h"

namespace zelvo::api {
namespace {

std::optional<int> intAt(const nlohmann::json& payload, std::string_view key) {
  auto whole = wholeAt(payload, key);
  return whole ? std::optional<int>(static_cast<int>(*whole)) : std::nullopt;
}

// Android names password fields "textPassword", "numberPassword", …: any letter case counts.
bool mentionsPassword(std::string kind) {
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return kind.find("password") != std::string::npos;
}

}  // namespace

StreamQuality streamQualityFromRtt(std::chrono::microseconds roundTrip) {
  // The cast drops the fraction, so 49999 microseconds count as 49 ms and grade excellent, and
  // 199999 as 199 ms and grade fair.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip).count();
  if (ms < 50) return StreamQuality::excellent;
  if (ms < 100) return StreamQuality::good;
  if (ms >= 200) return StreamQuality::poor;
  return StreamQuality::fair;
}

PhoneCallState phoneCallStateFrom(std::string_view state) {
  if (state == "ringing") return PhoneCallState::ringing;
  if (state == "active" || state == "offhook") return PhoneCallState::active;
  return PhoneCallState::idle;
}

CameraFacing parseCameraFacing(std::optional<std::string_view> value) {
  // An empty optional never equals the literal, so a missing value needs no check of its own.
  return value == "front" ? CameraFacing::front : CameraFacing::back;
}

CameraRequest CameraRequest::open(const nlohmann::json& payload) {
  auto facing = textAt(payload, "facing");
  CameraRequest request;
  request.isOpen = true;
  request.facing = parseCameraFacing(facing ? std::optional<std::string_view>(*facing) : std::nullopt);
  request.width = intAt(payload, "width");
  request.height = intAt(payload, "height");
  request.fps = intAt(payload, "fps");
  return request;
}

SessionResume SessionResume::fromJson(const nlohmann::json& payload) {
  // Read without flagAt on purpose of leniency: a missing or non-boolean value means not resumed,
  // whereas a wrong kind in the text fields below throws.
  auto resumed = payload.find("resumed");
  return SessionResume{
      .resumed = resumed != payload.end() && resumed->is_boolean() && resumed->get<bool>(),
      .reason = textAt(payload, "reason"),
      .iceState = textAt(payload, "ice_state"),
      .peerState = textAt(payload, "peer_state"),
  };
}

ImeState ImeState::fromJson(const nlohmann::json& payload) {
  // The results are discarded; the calls matter for their exception. A number under "hint" drops
  // the whole message.
  for (auto key : {"package", "hint", "method"}) textAt(payload, key);
  for (auto key : {"input_type", "ime_options"}) wholeAt(payload, key);
  ImeState state;
  state.shown = flagAt(payload, "shown").value_or(false);
  state.focused = flagAt(payload, "focused").value_or(false);
  state.kind = textAt(payload, "kind");
  state.action = textAt(payload, "action");
  auto secure = flagAt(payload, "secure");
  // A sent value wins, even false for a kind of "textPassword". Without one, "numberPassword"
  // gives true and a missing kind gives false.
  state.secure = secure ? *secure : state.kind && mentionsPassword(*state.kind);
  state.zelvo = flagAt(payload, "zelvo");
  return state;
}

}  // namespace zelvo::api
