/*
 * Derives catalogue values that need more than one plain member read, such as fallback names, an
 * offer's length in hours and the usable entries of a list. Members of the wrong type are often
 * treated as absent, but a term id that is not text throws. ApiOffer::listFrom filters the offers
 * first, so the views it returns have a text plan and a non-empty text id.
 */
#include "core/api/dto/catalogue_views.h"

#include <glib.h>

#include <algorithm>
#include <limits>

#include "core/util/ascii_text.h"

namespace zelvo::api {
namespace {

// Treats an explicit null like a missing key, so callers test one pointer for both.
const Json* presentMember(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

std::string ApiTermPrice::termId() const {
  JsonView term(_term());
  // Only a missing or null nested id falls back to "term_id"; a number here throws instead.
  if (const Json* id = presentMember(term.json(), "id")) {
    if (!id->is_string()) throw JsonTypeError("\"term\".\"id\"", "text", id);
    return id->get<std::string>();
  }
  return readText("term_id");
}

std::int64_t ApiTermPrice::days() const { return _int(presentMember(*_term(), "days")); }

std::string ApiPlan::name() const {
  if (std::optional<std::string> text = readTextOrNone("name")) return std::move(*text);
  return id();
}

std::int64_t ApiOffer::hours() const {
  // The largest day count that can be multiplied by 24 without overflow; larger counts are capped
  // to it.
  constexpr std::int64_t kMaxDays = std::numeric_limits<std::int64_t>::max() / 24;
  // Tries "hours", then "days", then the id; zero or negative values count as not given.
  if (std::int64_t hours = readInt("hours"); hours > 0) return hours;
  if (std::int64_t days = readInt("days"); days > 0) return std::min(days, kMaxDays) * 24;
  // An id ending in "_" and a count of hours ("_12h") or days ("_3d"), scanned by hand: ids come from the service
  // and a regular expression would recurse once per digit.
  const std::string offerId = id();
  // Three characters is the shortest form that can match, as in "_3d".
  if (offerId.size() < 3 || (offerId.back() != 'h' && offerId.back() != 'd')) return 0;
  const std::size_t unit = offerId.size() - 1;
  std::size_t first = unit;
  while (first > 0 && g_ascii_isdigit(offerId[first - 1])) --first;
  // Rejects an id with no digits before the unit, one that is digits from the start ("12h"), and
  // one whose digits do not follow "_".
  if (first == unit || first == 0 || offerId[first - 1] != '_') return 0;
  std::int64_t count = 0;
  for (std::size_t i = first; i < unit; ++i) {
    // Leaves room for the largest next digit, so count * 10 + 9 still fits.
    if (count > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return 0;  // beyond 64 bits: unreadable
    count = count * 10 + (offerId[i] - '0');
  }
  // For "trial_3d", first stops at 6 and count is 3, giving 72; "trial_12h" gives 12.
  return offerId.back() == 'd' ? std::min(count, kMaxDays) * 24 : count;
}

std::optional<std::vector<std::string>> ApiOffer::regions() const {
  JsonRef value = readRaw("regions");
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> codes;
  for (const Json& element : *value) {
    if (std::optional<std::string> code = _text(&element)) codes.push_back(std::move(*code));
  }
  // A list without one usable code reads the same as no list, so callers never receive an empty
  // vector.
  if (codes.empty()) return std::nullopt;
  return codes;
}

bool ApiOffer::claimable() const {
  JsonRef value = readRaw("claimable");
  // Only a literal false closes the offer; a missing value, null or the text "false" leaves it
  // claimable.
  return !(value && value->is_boolean() && !value->get<bool>());
}

bool ApiOffer::isAppOnly() const {
  JsonRef why = reason();
  // The reason counts only while the offer is not claimable; a leftover "app_only" on a claimable
  // one is ignored.
  return !claimable() && why && why->is_string() && why->get_ref<const std::string&>() == "app_only";
}

std::optional<std::int64_t> ApiOffer::numberIfAny(std::string_view key) const {
  const Json* value = find(key);
  // A number written as text, such as "5", gives none and does not reach _int.
  if (!value || !value->is_number()) return std::nullopt;
  return _int(value);
}

std::optional<std::string> ApiOffer::_text(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  std::string text = std::string(asciiTrim(value->get_ref<const std::string&>()));
  if (text.empty()) return std::nullopt;
  return text;
}

std::vector<ApiOffer> ApiOffer::listFrom(const JsonRef& answer) {
  std::vector<ApiOffer> offers;
  if (!answer || !answer->is_object()) return offers;
  auto list = answer->find("offers");
  if (list == answer->end() || !list->is_array()) return offers;
  for (const Json& element : *list) {
    if (!element.is_object()) continue;
    const Json* offerId = presentMember(element, "id");
    const Json* plan = presentMember(element, "plan");
    // One unusable element is skipped without losing the rest of the list.
    if (!offerId || !offerId->is_string() || offerId->get_ref<const std::string&>().empty()) continue;
    if (!plan || !plan->is_string()) continue;
    // The view refers to the element inside the answer, not to a copy.
    offers.emplace_back(JsonRef(answer, &element));
  }
  return offers;
}

bool ApiCouponPreview::isLifetime() const {
  JsonRef duration = readRaw("duration");
  return duration && duration->is_string() && duration->get_ref<const std::string&>() == "lifetime";
}

std::string ApiRegion::name() const {
  if (std::optional<std::string> text = readTextOrNone("name")) return std::move(*text);
  return code();
}

std::vector<std::string> ApiRegion::plansSoldOut() const {
  std::vector<std::string> plans;
  const Json* value = find({"plans_sold_out", "plans_out_of_stock"});
  if (!value || !value->is_array()) return plans;
  for (const Json& element : *value) {
    // Empty texts and other types are dropped, so each returned plan is a non-empty text.
    if (element.is_string() && !element.get_ref<const std::string&>().empty()) {
      plans.push_back(element.get<std::string>());
    }
  }
  return plans;
}

std::optional<std::string> ApiRegion::probeUrl() const {
  std::optional<std::string> url = readTextOrNone("probe_url");
  // An empty address counts as none, so callers need only test the optional.
  if (url && url->empty()) return std::nullopt;
  return url;
}

}  // namespace zelvo::api
