#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/api/dto/json_view.h"

namespace zelvo::api {

// The prepaid wallet (also the answer of a top-up by saved card). Amounts in whole US cents.
class ApiWallet : public JsonView {
 public:
  using JsonView::JsonView;

  std::int64_t balanceCents() const { return readInt("balance_cents"); }
  bool playEnabled() const { return readFlag("play_enabled", true); }
  bool msStoreEnabled() const { return readFlag("msstore_enabled"); }
};

// Which ways of paying the service offers: its "payment_options" object, else the whole answer.
class ApiPaymentOptions : public JsonView {
 public:
  using JsonView::JsonView;

  bool checkout() const { return options().readFlag("checkout"); }
  bool play() const { return options().readFlag("play"); }
  // The options' "msstore_enabled", else their "msstore", else the whole answer's "msstore_enabled".
  bool msStore() const;

 private:
  JsonReader options() const;
};

// One saved card.
class ApiPaymentMethod : public JsonView {
 public:
  using JsonView::JsonView;

  // A card the app stored itself; accepted only when its "id" is a text.
  static std::optional<ApiPaymentMethod> fromStored(const Json& card);

  std::string id() const { return readText("id"); }
  std::string brand() const { return readText("brand"); }
  std::string last4() const { return readText("last4"); }
  bool isDefault() const { return readFlag("is_default"); }
  // "Visa", "Amex", … by the brand in any letter case; "Card" for any other brand.
  std::string brandName() const;
  std::string shortName() const { return brandName() + " " + last4(); }  // on a pay button
  std::string endingIn() const { return brandName() + " ending " + last4(); }  // in a sentence
};

// The shown name of a card network as a payment provider names it ("visa", "american_express"); "Card" otherwise.
std::string cardBrandName(std::string_view brand);

// One invoice: a purchase, renewal, upgrade or wallet top-up.
class ApiInvoice : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readRequiredText("id"); }
  std::string number() const { return readText("number"); }
  std::string kind() const { return readText("kind", "purchase"); }  // "topup" for a wallet load
  std::string status() const { return readText("status"); }
  // "stripe", "play", "msstore", "dev", or empty for the wallet's balance.
  std::string provider() const { return readText("provider"); }
  std::int64_t amountCents() const { return readInt("amount_cents"); }
  std::int64_t discountCents() const { return readInt("discount_cents"); }
  std::int64_t amountRefundedCents() const { return readInt("amount_refunded_cents"); }
  std::string couponCode() const { return readText("coupon_code"); }
  std::optional<Instant> at() const { return readInstant("at"); }
  std::optional<Instant> periodStart() const { return readInstant("period_start"); }
  std::optional<Instant> periodEnd() const { return readInstant("period_end"); }
  std::string plan() const { return readText("plan"); }
  std::string term() const { return readText("term"); }
  std::string deviceId() const { return readText("device_id"); }
  std::string deviceName() const { return readText("device_name"); }
  std::string cardBrand() const { return readText("card_brand"); }
  std::string cardLast4() const { return readText("card_last4"); }
  bool namesCard() const { return !cardBrand().empty() || !cardLast4().empty(); }
  bool viaPlay() const { return provider() == "play"; }
  // A paid top-up by card (or test payment) that can be refunded on request.
  bool isRefundableTopUp() const;
};

// One line of the wallet's activity; money in positive, money out negative.
class ApiWalletEntry : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
  std::string kind() const { return readText("kind"); }
  std::int64_t amountCents() const { return readInt("amount_cents"); }
  std::optional<Instant> createdAt() const { return readInstant("created_at"); }
  std::string title() const { return readText("title"); }
  std::string detail() const { return readText("detail"); }
  std::string deviceName() const { return readText("device_name"); }
  std::string plan() const { return readText("plan"); }
  std::string term() const { return readText("term"); }
  std::string provider() const { return readText("provider"); }
  std::string invoiceId() const { return readText("invoice_id"); }
};

}  // namespace zelvo::api
