/*
 * Converts the search text, filters, sort and group of a device list between a query map, a typed
 * view and an address. fromQuery() cleans or drops what it cannot use, and toQuery() writes only
 * the fields that are set, in a fixed order, which address() then encodes. copyWith() derives a
 * changed view and leaves the original alone, and hash() covers the same seven fields.
 */
#include "core/state/device_list_view.h"

#include <glib.h>

#include <functional>

#include "core/text/rune_limit.h"
#include "core/util/form_encoding.h"
#include "core/util/trim.h"

namespace zelvo {

namespace {

using models::DeviceFilter;
using models::RenewFilter;
using models::ShareFilter;

constexpr int kQueryLimit = 100;  // code points

inline constexpr api::WireEnum<ShareFilter, 2> kShareFilters{"ShareFilter",
                                                             {{
                                                                 {ShareFilter::sharedWithMe, "sharedWithMe", "sharedWithMe"},
                                                                 {ShareFilter::sharedByMe, "sharedByMe", "sharedByMe"},
                                                             }}};

// The first `limit` code points of valid UTF-8; invalid text is cut at its first bad byte.
std::string firstCodePoints(std::string_view text, int limit) {
  const char* end = nullptr;
  // The result is ignored because `end` is set either way: to the first bad byte, or to the end of
  // valid text. For "ab", a stray 0xFF and "cd", it stops after "ab".
  g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end);
  return std::string(runePrefix(text.substr(0, static_cast<std::size_t>(end - text.data())), limit));
}

template <typename E, std::size_t N>
std::optional<E> enumFrom(const std::map<std::string, std::string>& query, const char* key,
                          const api::WireEnum<E, N>& names) {
  auto it = query.find(key);
  return it == query.end() ? std::nullopt : names.parse(it->second);
}

std::optional<std::string> idFrom(const std::map<std::string, std::string>& query, const char* key) {
  auto it = query.find(key);
  if (it == query.end() || !DeviceListView::isId(it->second)) return std::nullopt;
  return it->second;
}

template <typename T>
void apply(std::optional<T>& field, const DeviceListView::Change<T>& change) {
  // `passed` separates "leave alone" from "clear": a passed change with an empty value resets the
  // field, which a bare optional could not express.
  if (change.passed) field = change.value;
}

}  // namespace

// Accepts 1 to 64 ASCII letters, digits, "_" or "-", whatever the locale; other ids are refused,
// not trimmed.
bool DeviceListView::isId(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  for (unsigned char c : text) {
    if (!g_ascii_isalnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

DeviceListView DeviceListView::fromQuery(const std::map<std::string, std::string>& query) {
  DeviceListView view;
  if (auto it = query.find("q"); it != query.end()) {
    // Trimmed before cutting, so leading spaces do not use up the limit.
    view.query_ = firstCodePoints(trimWhitespace(it->second), kQueryLimit);
  }
  view.status_ = enumFrom(query, "status", models::kDeviceFilters);
  view.region_ = idFrom(query, "region");
  view.share_ = enumFrom(query, "shared", kShareFilters);
  view.renew_ = enumFrom(query, "renew", models::kRenewFilters);
  view.sort_ = enumFrom(query, "sort", kDeviceSorts);
  view.group_ = idFrom(query, "group");
  return view;
}

DeviceListView::Query DeviceListView::toQuery() const {
  Query out;
  if (!query_.empty()) out.emplace_back("q", query_);
  if (status_) out.emplace_back("status", models::kDeviceFilters.wireOf(*status_));
  if (region_) out.emplace_back("region", *region_);
  if (share_) out.emplace_back("shared", kShareFilters.wireOf(*share_));
  if (renew_) out.emplace_back("renew", models::kRenewFilters.wireOf(*renew_));
  if (sort_) out.emplace_back("sort", kDeviceSorts.wireOf(*sort_));
  if (group_) out.emplace_back("group", *group_);
  return out;
}

std::string DeviceListView::address() const {
  Query query = toQuery();
  // With the query "a" and the region "eu" this gives "/devices?q=a&region=eu".
  return query.empty() ? std::string("/devices") : "/devices?" + formEncode(query);
}

// Takes values as given, without the trimming, cutting or isId() check of fromQuery().
DeviceListView DeviceListView::copyWith(const Changes& changes) const {
  DeviceListView view = *this;
  if (changes.query) view.query_ = *changes.query;
  apply(view.status_, changes.status);
  apply(view.region_, changes.region);
  apply(view.share_, changes.share);
  apply(view.renew_, changes.renew);
  apply(view.sort_, changes.sort);
  apply(view.group_, changes.group);
  return view;
}

std::size_t DeviceListView::hash() const {
  std::size_t seed = std::hash<std::string>{}(query_);
  // Each step mixes in the seed so far, so the same id as region or as group normally hashes
  // differently.
  auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  // Adding 1 keeps an enum value of 0 apart from an unset field, which gives 0.
  auto enumHash = [](const auto& field) { return field ? static_cast<std::size_t>(*field) + 1 : 0; };
  auto textHash = [](const std::optional<std::string>& field) {
    return field ? std::hash<std::string>{}(*field) + 1 : 0;
  };
  mix(enumHash(status_));
  mix(textHash(region_));
  mix(enumHash(share_));
  mix(enumHash(renew_));
  mix(enumHash(sort_));
  mix(textHash(group_));
  return seed;
}

std::string DeviceListView::toString() const { return "DeviceListView(" + address() + ")"; }

}  // namespace zelvo
