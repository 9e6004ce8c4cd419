/*
 * Picks the small texts shown for a renewal length, working only from the phone and the length
 * passed in. The badge that lengthBadge returns is handed on to lengthSpokenLabel, so the spoken
 * text carries the same words as the visible badge.
 */
#include "core/checkout/renew_pieces.h"

#include <cmath>

#include "core/models/cloud_phone.h"
#include "core/util/fmt.h"

namespace zelvo::checkout {

std::optional<LengthBadge> lengthBadge(const models::CloudPhone& phone, const models::RenewLength& length) {
  const bool shared = phone.sharedFrom.has_value();
  if (length.term == phone.term) {
    return LengthBadge{shared ? "owner's term" : "your term", LengthBadge::Tone::muted};
  }
  // Without a list price above the price there is no sale, only a possible term saving. A shared
  // phone counts as 0 here and so gets no badge.
  if (!length.listPriceCents || length.priceCents >= *length.listPriceCents) {
    const std::int64_t saving = shared ? 0 : length.term.savingsIn(phone.plan);
    if (saving < 1) return std::nullopt;
    return LengthBadge{"Save " + std::to_string(saving) + "%", LengthBadge::Tone::online};
  }
  // A sale label from the plan's offer wins; an empty one falls through to the computed
  // percentage.
  if (const std::optional<models::TermOffer> offer = length.term.offerIn(phone.plan);
      offer && !offer->saleLabel.empty()) {
    return LengthBadge{offer->saleLabel, LengthBadge::Tone::online};
  }
  // 799 cents against a list price of 999 gives 20.02, shown as "20% off".
  const double off = 100.0 - static_cast<double>(length.priceCents) * 100.0 / static_cast<double>(*length.listPriceCents);
  return LengthBadge{std::to_string(std::llround(off)) + "% off", LengthBadge::Tone::online};
}

std::string lengthSpokenLabel(const models::RenewLength& length, const std::optional<LengthBadge>& badge) {
  std::string label = std::string(length.term.label()) + ", " + length.price() + ", " + length.perDay();
  if (badge) label += ", " + badge->text;
  if (length.listPriceCents && *length.listPriceCents > length.priceCents) {
    label += ", was " + Fmt::priceCents(*length.listPriceCents);
  }
  return label;
}

std::string runsLead(const models::CloudPhone& phone) {
  if (phone.status == models::DeviceStatus::expired) return "Starts now, runs to ";
  return phone.sharedFrom ? "Phone runs to " : "Runs to ";
}

std::string renewButtonLabel(bool pricesLoading) { return pricesLoading ? "Checking prices…" : "Renew"; }

}  // namespace zelvo::checkout
