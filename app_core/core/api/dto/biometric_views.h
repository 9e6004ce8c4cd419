#pragma once

#include <optional>
#include <string>

#include "core/api/dto/json_view.h"

namespace zelvo::api {

// Why a phone asks for a fingerprint.
enum class BiometricReason { app, lockscreen, enroll };

// One open fingerprint request of a phone.
class ApiBiometricPrompt : public JsonView {
 public:
  using JsonView::JsonView;

  std::string promptId() const { return readText("prompt_id"); }
  // "lockscreen" or "enroll" exactly; anything else, absent included, is `app`.
  BiometricReason reason() const;
  bool open() const { return readFlag("open", true); }
};

// Fingerprint unlock on one phone.
class ApiBiometricState : public JsonView {
 public:
  using JsonView::JsonView;

  // Every flag false and no prompt: stands in for a phone where the feature is not offered. One shared instance.
  static const ApiBiometricState& unavailable();

  bool enabled() const { return readFlag("enabled"); }
  bool available() const { return readFlag("available"); }
  bool enrolled() const { return readFlag("enrolled"); }
  bool mayTouch() const { return readFlag("may_touch"); }
  // The "prompt" object when its "prompt_id" is a text; never fails.
  std::optional<ApiBiometricPrompt> prompt() const;
};

// The challenge to sign for one request.
class ApiBiometricChallenge : public JsonView {
 public:
  using JsonView::JsonView;

  std::string challengeId() const { return readText("challenge_id"); }
  // Passkey request options, handed on unchanged.
  JsonRef options() const { return readObjectOrEmpty("options"); }
};

// One past request.
class ApiBiometricLogEntry : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
  std::optional<Instant> at() const { return readInstant("at"); }
  std::string result() const { return readText("result"); }
  BiometricReason reason() const;
  std::string client() const { return readText("client"); }
  std::string passkeyLabel() const { return readText("passkey_label"); }
  // None when the user answered; else the person's name, or their number.
  std::optional<std::string> byWhom() const;
};

// One page of a phone's request history, in the service's order.
class ApiBiometricLog : public JsonView {
 public:
  using JsonView::JsonView;

  std::vector<ApiBiometricLogEntry> entries() const { return readViewsOnly<ApiBiometricLogEntry>("entries"); }
  // The cursor of the next older page; none on the last page.
  std::optional<std::string> next() const { return readTextOrNone("next"); }
};

}  // namespace zelvo::api
