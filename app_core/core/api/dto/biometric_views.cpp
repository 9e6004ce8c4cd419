/*
 * Works out the fingerprint views' less direct values: the reason, the open prompt and who
 * answered. Prompts and log entries share one mapping of reasons.
 */
#include "core/api/dto/biometric_views.h"

namespace zelvo::api {
namespace {

BiometricReason reasonOf(const Json* value) {
  if (value && value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (text == "lockscreen") return BiometricReason::lockscreen;
    if (text == "enroll") return BiometricReason::enroll;
  }
  return BiometricReason::app;
}

}  // namespace

BiometricReason ApiBiometricPrompt::reason() const { return reasonOf(find("reason")); }

const ApiBiometricState& ApiBiometricState::unavailable() {
  static const ApiBiometricState instance(Json::object());
  return instance;
}

std::optional<ApiBiometricPrompt> ApiBiometricState::prompt() const {
  const JsonRef object = readObjectIfAny("prompt");
  // The contains test must come first, since [] on a const object requires the key to exist.
  if (!object || !object->contains("prompt_id") || !(*object)["prompt_id"].is_string()) return std::nullopt;
  return ApiBiometricPrompt(object);
}

BiometricReason ApiBiometricLogEntry::reason() const { return reasonOf(find("reason")); }

std::optional<std::string> ApiBiometricLogEntry::byWhom() const {
  const JsonReader by(readObjectOrEmpty("by"));
  // Only this flag gives none; without a name the result is the number's text, even if that is
  // empty.
  if (by.readFlag("you")) return std::nullopt;
  std::string name = by.readText("name");
  if (!name.empty()) return name;
  return by.readText("number");
}

}  // namespace zelvo::api
