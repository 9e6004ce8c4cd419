// The gateway's received messages as the link reads them: one text frame, bounded JSON, then the readers of the
// payload records and values, and the media scan of an answer's SDP.

#include "core/api/gateway/gateway_connection.h"
#include "core/api/gateway/gateway_payload.h"
#include "core/api/gateway/gateway_records.h"
#include "core/util/bounded_json.h"
#include "fuzz_input.h"

namespace {

using Json = nlohmann::json;

void readPayload(const Json& payload) {
  using namespace zelvo::api;
  static const char* const kKeys[] = {"sdp",    "code",     "message", "retrying", "width",   "height", "fps", "min_ms",
                                      "max_ms", "fraction", "level",   "after_ms", "visible", "t",      "for"};
  for (const char* key : kKeys) {
    try {
      (void)textAt(payload, key);
    } catch (const PayloadKindError&) {
    }
    try {
      (void)flagAt(payload, key);
    } catch (const PayloadKindError&) {
    }
    try {
      (void)numberAt(payload, key);
    } catch (const PayloadKindError&) {
    }
    try {
      (void)wholeAt(payload, key);
    } catch (const PayloadKindError&) {
    }
  }
  try {
    (void)CameraRequest::open(payload);
    (void)SessionResume::fromJson(payload);
    (void)ImeState::fromJson(payload);
  } catch (const PayloadKindError&) {
    // a value of the wrong kind: the link drops the message
  }
  if (auto names = payload.find("capabilities"); names != payload.end()) (void)GatewayCapabilities::fromNames(*names);
  if (auto sdp = payload.find("sdp"); sdp != payload.end() && sdp->is_string()) {
    (void)GatewayConnection::mediaForAnswer(sdp->get_ref<const std::string&>());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zelvo::fuzz::textOf(data, size);
  (void)zelvo::api::GatewayConnection::mediaForAnswer(text);
  const Json message = zelvo::parseBoundedJson(text);
  if (!message.is_object()) return 0;
  auto payload = message.find("payload");
  if (payload == message.end() || payload->is_null()) {
    readPayload(Json::object());
  } else if (payload->is_object()) {
    readPayload(*payload);
  }
  readPayload(message);  // "pong" and "unknown_type" read the top level too
  return 0;
}
