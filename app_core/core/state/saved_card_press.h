#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/api/dto/wallet_views.h"
#include "core/util/time.h"

namespace zelvo {

// One charge of a saved card: its amount, the idempotency key every repeat of it carries, the card, when it was
// first pressed and whether the service has given a definite answer yet.
struct SavedCardPress {
  static constexpr std::chrono::seconds kLifetime{86400};
  // A clock set back a little must not make a fresh press look like one from the future.
  static constexpr std::chrono::seconds kAheadAllowed{300};
  static constexpr std::int64_t kMinCents = 100;
  static constexpr std::int64_t kMaxCents = 50000;

  std::int64_t cents = 0;
  std::string key;
  std::optional<api::ApiPaymentMethod> card;
  Instant at;
  bool unanswered = false;

  bool expired(Instant now) const;
  // The kept form; none for a value that is not a press or one expired at `now`.
  static std::optional<SavedCardPress> fromKept(const nlohmann::json& kept, Instant now);
  nlohmann::json toKept() const;
  // The same card, or no card on both sides.
  bool sameCard(const std::optional<api::ApiPaymentMethod>& other) const;
};

}  // namespace zelvo
