/*
 * Interprets the wallet answers that need more than a plain field read: which payment options
 * apply, whether a stored card is usable, how its brand is shown and whether an invoice is a
 * refundable top-up.
 */
#include "core/api/dto/wallet_views.h"

#include <array>
#include <utility>

#include "core/util/ascii_text.h"

namespace zelvo::api {

JsonReader ApiPaymentOptions::options() const {
  if (JsonRef options = readObject("payment_options")) return JsonReader(std::move(options));
  return JsonReader(shared());
}

bool ApiPaymentOptions::msStore() const {
  JsonReader o = options();
  // Presence decides, not truth: options holding just "msstore" as false give false, even if the
  // whole answer's "msstore_enabled" is true.
  if (o.find("msstore_enabled") || o.find("msstore")) return o.readFlag({"msstore_enabled", "msstore"});
  return readFlag("msstore_enabled");
}

std::optional<ApiPaymentMethod> ApiPaymentMethod::fromStored(const Json& card) {
  if (!card.is_object()) return std::nullopt;
  auto id = card.find("id");
  if (id == card.end() || !id->is_string()) return std::nullopt;
  return ApiPaymentMethod(card);
}

std::string ApiPaymentMethod::brandName() const { return cardBrandName(brand()); }

std::string cardBrandName(std::string_view brand) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames{{
      {"visa", "Visa"},
      {"mastercard", "Mastercard"},
      {"amex", "Amex"},
      {"american_express", "Amex"},
      {"discover", "Discover"},
      {"jcb", "JCB"},
      {"diners", "Diners Club"},
      {"diners_club", "Diners Club"},
      {"unionpay", "UnionPay"},
  }};
  // The table's keys are lower case, so "VISA" matches only after this step; a new entry needs a
  // lower-case key too.
  std::string lower = asciiLower(brand);
  for (const auto& [wire, shown] : kNames) {
    if (wire == lower) return std::string(shown);
  }
  return "Card";
}

bool ApiInvoice::isRefundableTopUp() const {
  std::string by = provider();
  // An invoice without a kind reads as "purchase" and is refused.
  return kind() == "topup" && status() == "paid" && (by == "stripe" || by == "dev");
}

}  // namespace zelvo::api
