#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models/list_filters.h"
#include "core/models/sharing.h"

namespace zelvo {

// The orders of the phone list; none in a view means `recent`.
enum class DeviceSort { recent, name, expiring };

inline constexpr api::WireEnum<DeviceSort, 3> kDeviceSorts{"DeviceSort",
                                                            {{
                                                                {DeviceSort::recent, "recent", "recent"},
                                                                {DeviceSort::name, "name", "name"},
                                                                {DeviceSort::expiring, "expiring", "expiring"},
                                                            }}};

// How the phone list is looked at: search, filters, order and group. Immutable; round-trips through the query of
// the "/devices" address, where unknown or invalid values are dropped, never rejected.
class DeviceListView {
 public:
  using Query = std::vector<std::pair<std::string, std::string>>;

  // A field argument of copyWith: not passed keeps the value, passed none clears it.
  template <typename T>
  struct Change {
    bool passed = false;
    std::optional<T> value;
    static Change keep() { return {}; }
    static Change to(std::optional<T> value) { return {true, std::move(value)}; }
  };
  struct Changes {
    std::optional<std::string> query;  // replaces the search; an empty text clears it
    Change<models::DeviceFilter> status;
    Change<std::string> region;
    Change<models::ShareFilter> share;
    Change<models::RenewFilter> renew;
    Change<DeviceSort> sort;
    Change<std::string> group;
  };

  DeviceListView() = default;

  static DeviceListView fromQuery(const std::map<std::string, std::string>& query);
  // The set fields only, in the order q, status, region, shared, renew, sort, group.
  Query toQuery() const;
  // "/devices", or "/devices?" and the form-encoded query.
  std::string address() const;
  DeviceListView copyWith(const Changes& changes) const;

  const std::string& query() const { return query_; }
  const std::optional<models::DeviceFilter>& status() const { return status_; }
  const std::optional<std::string>& region() const { return region_; }
  const std::optional<models::ShareFilter>& share() const { return share_; }
  const std::optional<models::RenewFilter>& renew() const { return renew_; }
  const std::optional<DeviceSort>& sort() const { return sort_; }
  const std::optional<std::string>& group() const { return group_; }

  bool operator==(const DeviceListView&) const = default;
  std::size_t hash() const;
  // "DeviceListView(" + address + ")"
  std::string toString() const;

  // A region code or group id fit for the address: 1 to 64 of A-Z, a-z, 0-9, "_" and "-".
  static bool isId(const std::string& text);

 private:
  std::string query_;
  std::optional<models::DeviceFilter> status_;
  std::optional<std::string> region_;
  std::optional<models::ShareFilter> share_;
  std::optional<models::RenewFilter> renew_;
  std::optional<DeviceSort> sort_;
  std::optional<std::string> group_;
};

}  // namespace zelvo

template <>
struct std::hash<zelvo::DeviceListView> {
  std::size_t operator()(const zelvo::DeviceListView& view) const { return view.hash(); }
};
