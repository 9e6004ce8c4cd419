/*
 * Decides when a card charge press is still usable and turns it to and from the JSON kept on disk.
 * Reading is strict: a press without a usable key, amount or time, or one that has expired, comes
 * back as nothing.
 */
#include "core/state/saved_card_press.h"

#include "core/api/dto/instant_text.h"

namespace zelvo {

// Exactly kLifetime old already counts as expired. A time further ahead than kAheadAllowed does
// too, so a clock set back cannot stretch a press's life.
bool SavedCardPress::expired(Instant now) const { return now - at >= kLifetime || at - now > kAheadAllowed; }

std::optional<SavedCardPress> SavedCardPress::fromKept(const nlohmann::json& kept, Instant now) {
  if (!kept.is_object()) return std::nullopt;
  const auto key = kept.find("key");
  const auto cents = kept.find("cents");
  const auto at = kept.find("at");
  const auto unanswered = kept.find("unanswered");
  if (key == kept.end() || !key->is_string() || key->get<std::string>().empty()) return std::nullopt;
  if (cents == kept.end() || !cents->is_number_integer()) return std::nullopt;
  if (at == kept.end() || !at->is_string()) return std::nullopt;
  SavedCardPress press;
  press.key = key->get<std::string>();
  press.cents = cents->get<std::int64_t>();
  // Both limits are themselves allowed.
  if (press.cents < kMinCents || press.cents > kMaxCents) return std::nullopt;
  const std::optional<Instant> pressed = api::parseInstant(at->get<std::string>());
  if (!pressed) return std::nullopt;
  press.at = *pressed;
  press.unanswered = unanswered != kept.end() && unanswered->is_boolean() && unanswered->get<bool>();
  if (const auto card = kept.find("card"); card != kept.end()) press.card = api::ApiPaymentMethod::fromStored(*card);
  if (press.expired(now)) return std::nullopt;
  return press;
}

nlohmann::json SavedCardPress::toKept() const {
  nlohmann::json kept{{"key", key}, {"cents", cents}, {"at", api::formatInstant(at)}, {"unanswered", unanswered}};
  if (card) {
    kept["card"] = {{"id", card->id()}, {"brand", card->brand()}, {"last4", card->last4()}, {"is_default", true}};
  }
  return kept;
}

// Two missing cards match, one missing does not; otherwise only the id counts.
bool SavedCardPress::sameCard(const std::optional<api::ApiPaymentMethod>& other) const {
  if (!card || !other) return !card && !other;
  return card->id() == other->id();
}

}  // namespace zelvo
