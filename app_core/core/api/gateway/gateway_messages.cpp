// The link's handling of the gateway's messages.

#include <set>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/gateway/gateway_payload.h"
#include "core/api/gateway_address.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

// A payload value as a log line shows it.
std::string shown(const nlohmann::json& payload, std::string_view key) {
  // Strings appear without quotes and other kinds as JSON, so 12 gives "12". Unlike the typed
  // readers, this accepts a value of any kind.
  auto found = payload.find(key);
  if (found == payload.end()) return "null";
  return found->is_string() ? found->get<std::string>() : found->dump();
}

// Goes through wholeAt, so a fraction is dropped, and a value that is not a number throws and
// drops the message instead of being logged.
std::string wholeShown(const nlohmann::json& payload, std::string_view key) {
  auto whole = wholeAt(payload, key);
  return whole ? std::to_string(*whole) : "null";
}

// A true "retrying" makes an error count as busy whatever its code is.
bool isBusy(const std::optional<std::string>& code, std::optional<bool> retrying) {
  return code == "phone_busy" || code == "phone_starting" || retrying.value_or(false);
}

// An unsupported "foreground" (or one the gateway did not name) fails the promotion.
bool failsForeground(const std::optional<std::string>& type) { return !type || type->empty() || type == "foreground"; }

}  // namespace

// Checks the envelope, then holds the message or dispatches it. A message without a text "type" is
// ignored, and so is one whose payload is neither null nor an object. An absent or null payload
// becomes an empty object, so the branches in dispatch can search it without checking.
void GatewayConnection::handle(const nlohmann::json& message) {
  auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return;
  nlohmann::json payload = nlohmann::json::object();
  if (auto found = message.find("payload"); found != message.end() && !found->is_null()) {
    if (!found->is_object()) return;
    payload = *found;
  }
  const auto& name = type->get_ref<const std::string&>();
  try {
    // The check sits inside the try because heldWhileParked reads typed values from an "error"
    // payload and can throw as well.
    if (parked_ && heldWhileParked(name, payload)) {
      // The whole message is kept, not just its payload, because dispatch also reads "t" and "for"
      // from the top level.
      heldIncoming_.push_back(message);
      return;
    }
    dispatch(name, payload, message);
  } catch (const PayloadKindError&) {
    // A value of the wrong kind: the message is dropped.
  }
}

// Decides which messages wait while the link is parked. Types in the list pass at once, and any
// other type is held, including ones dispatch does not recognise. Errors are split by content:
// "phone_starting" is held, while "session_replaced" passes, so a final end is reported without
// delay. A new message type that must work while parked has to be added to the list.
bool GatewayConnection::heldWhileParked(const std::string& type, const nlohmann::json& payload) const {
  static const std::set<std::string, std::less<>> kHandledAtOnce = {
      "answer", "ice", "auth_ok", "paused", "resumed", "alive", "pong", "capabilities", "viewers", "session_resume",
      "foreground_ok", "unknown_type"};
  if (type == "error") return isBusy(textAt(payload, "code"), flagAt(payload, "retrying"));
  return !kHandledAtOnce.contains(type);
}

void GatewayConnection::replaceCapabilities(const nlohmann::json& names) {
  capabilities_ = GatewayCapabilities::fromNames(names);
}

// Routes one message to the state, callback or signal that belongs to its type; unrecognised types
// fall through without effect. Branches read and check their values before changing state or
// emitting, so a PayloadKindError leaves nothing half applied. Keep that order when adding a
// branch.
void GatewayConnection::dispatch(const std::string& type, const nlohmann::json& payload,
                                 const nlohmann::json& message) {
  if (type == "answer") {
    auto sdp = textAt(payload, "sdp").value_or("");
    auto names = payload.find("capabilities");
    bool listed = names != payload.end() && !names->is_null();
    if (listed && !names->is_array()) throw PayloadKindError("capabilities", "a list");
    // The list replaces the earlier one rather than adding to it, so an answer without
    // capabilities clears what was known.
    replaceCapabilities(listed ? *names : nlohmann::json::array());
    // An answer that does not list "auth_message" marks this gateway through refusesPreconnect,
    // since a socket opened ahead depends on sending the ticket as a message.
    bool takesAuthMessage = listed && std::find(names->begin(), names->end(), "auth_message") != names->end();
    if (!takesAuthMessage && session_) {
      if (auto key = gatewayKey(session_->gatewayUrl)) refusesPreconnect(*key);
    }
    // The completer takes one result. A further answer still refreshes the capabilities above, but
    // its SDP is ignored.
    if (!answer_.isCompleted()) answer_.complete(std::move(sdp));
  } else if (type == "ice") {
    if (onRemoteCandidate) onRemoteCandidate(payload);
  } else if (type == "auth_ok" || type == "paused" || type == "resumed" || type == "alive") {
    // Counted as traffic when it arrived.
  } else if (type == "session_resume") {
    auto resume = SessionResume::fromJson(payload);
    // Capabilities are optional here: without a list the known ones stay, and a value of another
    // kind is skipped instead of dropping the resume. They are replaced before sessionResumes
    // fires, so its listeners find the new set in place.
    if (auto names = payload.find("capabilities"); names != payload.end() && names->is_array()) {
      replaceCapabilities(*names);
      multiTouchChanges.emit(capabilities_.multiTouch);
    }
    sessionResumes.emit(resume);
  } else if (type == "capabilities") {
    auto names = payload.find("capabilities");
    if (names != payload.end() && !names->is_null() && !names->is_array()) {
      throw PayloadKindError("capabilities", "a list");
    }
    replaceCapabilities(names != payload.end() ? *names : nlohmann::json::array());
    multiTouchChanges.emit(capabilities_.multiTouch);
  } else if (type == "pong") {
    // The echoed "t" may sit in the payload or beside it. It is subtracted from nowMicros(), so it
    // must be a microsecond reading of that same clock: sent at 1000000 and heard at 1045000 gives
    // 45 ms, graded excellent.
    auto sent = wholeAt(payload, "t");
    if (!sent) sent = wholeAt(message, "t");
    if (!sent || *sent < 1) return;
    std::chrono::microseconds roundTrip(nowMicros() - *sent);
    quality.emit(roundTrip, streamQualityFromRtt(roundTrip));
  } else if (type == "foreground_ok") {
    settleForeground(true);
  } else if (type == "viewers") {
    auto count = wholeAt(payload, "count");
    // A missing count or one below 1 is ignored, and the last known count stays.
    if (!count || *count < 1) return;
    viewerCount_ = static_cast<int>(*count);
    viewers.emit(*viewerCount_);
  } else if (type == "unknown_type") {
    // The refused type is looked up in the payload first, then in the top-level "for". With
    // neither, the refusal still fails a foreground promotion and is emitted as an empty name.
    auto unknown = textAt(payload, "type");
    if (!unknown) unknown = textAt(message, "for");
    if (failsForeground(unknown)) settleForeground(false);
    unsupportedType.emit(unknown.value_or(""));
  } else if (type == "ice_stalled") {
    debugLog("gateway", "no ICE checks after " + shown(payload, "after_ms") + " ms");
    iceStalled.emit();
  } else if (type == "camera_open") {
    cameraRequests.emit(CameraRequest::open(payload));
  } else if (type == "camera_close") {
    cameraRequests.emit(CameraRequest::close());
  } else if (type == "mic_open" || type == "mic_close") {
    micRequests.emit(type == "mic_open");
  } else if (type == "call_state") {
    callState.emit(phoneCallStateFrom(textAt(payload, "state").value_or("")));
  } else if (type == "biometric") {
    auto promptId = textAt(payload, "prompt_id");
    // A prompt without an id is dropped; otherwise the raw payload is passed on.
    if (promptId && !promptId->empty()) biometricPrompts.emit(payload);
  } else if (type == "clipboard") {
    clipboard.emit(textAt(payload, "text").value_or(""));
  } else if (type == "ime") {
    ime.emit(ImeState::fromJson(payload));
  } else if (type == "keyboard_sync_ok") {
    // A confirmation that leaves out "enabled" counts as enabled.
    keyboardSync.emit(flagAt(payload, "enabled").value_or(true));
  } else if (type == "stream_quality") {
    auto level = textAt(payload, "level");
    auto reason = textAt(payload, "reason").value_or("");
    auto choice = parseStreamQualityChoice(level ? std::optional<std::string_view>(*level) : std::nullopt);
    // Only a concrete level is taken from the gateway; an unreadable level or "automatic" changes
    // nothing. The flag is set before the emit, so listeners already see it.
    if (!choice || *choice == StreamQualityChoice::automatic) return;
    qualityFromGateway_ = true;
    streamQuality.emit(*choice, reason);
  } else if (type == "playout_delay") {
    debugLog("gateway", "picture smoothing " + shown(payload, "min_ms") + "-" + shown(payload, "max_ms") + " ms (" +
                            shown(payload, "source") + ")");
  } else if (type == "rotation") {
    auto rotation = wholeAt(payload, "rotation");
    // Only 0 to 3 pass, after wholeAt has dropped any fraction: 1.9 is told as 1, and 4 is
    // ignored.
    if (!rotation || *rotation < 0 || *rotation > 3) return;
    rotationTold.emit(static_cast<int>(*rotation));
  } else if (type == "display_size") {
    debugLog("gateway", "phone screen now " + wholeShown(payload, "width") + "x" + wholeShown(payload, "height"));
  } else if (type == "display_shape_failed") {
    debugLog("gateway",
             "phone screen not reshaped (" + shown(payload, "code") + ": " + shown(payload, "message") + ")");
  } else if (type == "keyboard_inset_ok") {
    debugLog("gateway", "keyboard band at " + shown(payload, "fraction"));
  } else if (type == "keyboard_inset_failed") {
    debugLog("gateway", "keyboard band refused (" + shown(payload, "code") + ": " + shown(payload, "message") + ")");
  } else if (type == "error") {
    handleError(payload);
  }
}

// Sorts an error into a passing notice or a cause to remember. Background, clipboard and busy
// errors leave errorCode_ and errorMessage_ alone, so they cannot be mistaken later for the reason
// the link ended; the remaining branches store both.
void GatewayConnection::handleError(const nlohmann::json& payload) {
  auto code = textAt(payload, "code");
  auto text = textAt(payload, "message");
  auto retrying = flagAt(payload, "retrying");
  auto forType = textAt(payload, "type");
  if (code == "background_session") {
    debugLog("gateway", "said too much on a background session");
  } else if (code == "clipboard_failed") {
    clipboardFailed.emit(text.value_or(""));
  } else if (isBusy(code, retrying)) {
    phoneBusy.emit(code.value_or(""));
  } else if (code == "unknown_type") {
    errorCode_ = code;
    errorMessage_ = text;
    if (failsForeground(forType)) settleForeground(false);
    unsupportedType.emit(forType.value_or(""));
  } else if (code == "session_replaced" || code == "device_in_use") {
    // No close code exists at this point, so the error code alone makes GatewayEnd::isFinal() true
    // for the end emitted here.
    errorCode_ = code;
    errorMessage_ = text;
    // The end is final; the gateway keeps the socket open and the owner decides when to close it.
    ended.emit(GatewayEnd{std::nullopt, "", false, code, text});
  } else {
    // Reported with the socket's coming close ("device_maintenance" among them).
    errorCode_ = code;
    errorMessage_ = text;
  }
}

}  // namespace zelvo::api
