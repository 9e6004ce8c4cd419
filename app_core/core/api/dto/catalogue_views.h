#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/json_view.h"

namespace zelvo::api {

// One plan's price for one billing term. The term is a nested "term" object or only a top-level "term_id".
class ApiTermPrice : public JsonView {
 public:
  using JsonView::JsonView;

  std::string termId() const;
  std::int64_t days() const;
  std::int64_t priceCents() const { return readInt("price_cents"); }
  std::int64_t listPriceCents() const { return readInt("list_price_cents", priceCents()); }
  bool onSale() const { return readFlag("on_sale"); }
  std::string saleLabel() const { return readText("sale_label"); }
  std::string display() const { return readText("display"); }
  std::int64_t savingsPct() const { return readInt("savings_pct"); }

  JsonRef _term() const { return readObjectOrEmpty("term"); }
};

// One sellable phone size.
class ApiPlan : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readRequiredText("id"); }
  std::string name() const;
  std::int64_t vcpu() const { return readInt("vcpu"); }
  std::int64_t ramGb() const { return readInt("ram_gb"); }
  std::int64_t storageGb() const { return readInt("storage_gb"); }
  std::int64_t priceCents() const { return readInt("price_cents"); }  // the monthly price
  bool popular() const { return readFlag("popular"); }
  std::optional<std::int64_t> streamFps() const { return readNumberOrNone("stream_fps"); }
  TypedList<std::string> androidVersions() const { return readTexts("android_versions"); }
  std::vector<ApiTermPrice> terms() const { return readEachView<ApiTermPrice>("terms"); }
};

// A special offer: a trial or a bundle on one plan.
class ApiOffer : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
  std::string plan() const { return readText("plan"); }
  std::int64_t hours() const;
  std::optional<std::vector<std::string>> regions() const;  // none: every region
  std::int64_t priceCents() const { return readInt("price_cents"); }
  std::optional<std::int64_t> listPriceCents() const { return numberIfAny("list_price_cents"); }
  std::optional<std::string> renewTerm() const { return readNonEmptyText("renew_term"); }
  std::optional<std::int64_t> renewPriceCents() const { return readIntOrNone("renew_price_cents"); }
  std::optional<std::string> kind() const { return _text(find("kind")); }
  std::optional<std::string> tag() const { return _text(find("tag")); }
  std::optional<std::string> note() const { return _text(find("note")); }
  bool autoRenew() const { return readTrueOnly("auto_renew"); }
  // Only the JSON false makes an offer unclaimable.
  bool claimable() const;
  JsonRef reason() const { return readRaw("reason"); }
  // Shown, but only the mobile app may take it.
  bool isAppOnly() const;
  std::optional<Instant> endsAt() const { return readInstant("ends_at"); }
  std::optional<std::int64_t> perAccountLimit() const { return numberIfAny("per_account_limit"); }
  std::int64_t bonusHours() const { return readInt("bonus_hours"); }
  bool bonusOnRenewals() const { return readTrueOnly("bonus_on_renewals"); }

  // The offers of an offers answer; a malformed answer gives none rather than failing.
  static std::vector<ApiOffer> listFrom(const JsonRef& answer);
  static std::vector<ApiOffer> listFrom(const Json& answer) { return listFrom(shareJson(answer)); }
  // A text that is not empty after trimming, trimmed; anything else none.
  static std::optional<std::string> _text(const Json* value);

 private:
  std::optional<std::int64_t> numberIfAny(std::string_view key) const;
};

// What a coupon would do to one order.
class ApiCouponPreview : public JsonView {
 public:
  using JsonView::JsonView;

  std::string code() const { return readText("code"); }
  std::string description() const { return readText("description"); }
  bool isLifetime() const;
  std::int64_t discountCents() const { return readInt("discount_cents"); }
  std::int64_t totalCents() const { return readInt("total_cents"); }
};

// One server location.
class ApiRegion : public JsonView {
 public:
  using JsonView::JsonView;

  std::string code() const { return readRequiredText("code"); }
  std::string name() const;
  std::string zone() const { return readText("zone"); }
  bool available() const { return readFlag({"available", "active"}, true); }
  std::optional<std::string> unavailableMessage() const { return readTextOrNone("unavailable_message"); }
  bool soldOut() const { return readFlag({"sold_out", "out_of_stock"}); }
  std::vector<std::string> plansSoldOut() const;
  std::optional<std::string> soldOutMessage() const { return readTextOrNone("sold_out_message"); }
  std::optional<std::string> probeUrl() const;
};

}  // namespace zelvo::api
