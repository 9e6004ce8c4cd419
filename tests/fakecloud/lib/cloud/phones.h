#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelvo::fakecloud {

// One page of the phone list.
struct PhonePage {
  std::vector<nlohmann::json> phones;
  std::optional<std::string> nextCursor;
};

// The phones of every account, each kept as the JSON object the service sends ("id", "name", "state", …) plus the
// owner's account id on the side. The list is served in the order phones were added. Lookups and pages go through
// indexes, so that a list of ten thousand phones measures the client and not the double.
class PhoneStore {
 public:
  void add(std::string accountId, nlohmann::json phone);
  bool remove(std::string_view phoneId);
  // Only the account's own entry of the phone (another account may list the same phone as shared with it).
  bool remove(std::string_view accountId, std::string_view phoneId);

  nlohmann::json* find(std::string_view accountId, std::string_view phoneId);
  const nlohmann::json* find(std::string_view accountId, std::string_view phoneId) const;
  std::vector<nlohmann::json> all(std::string_view accountId) const;

  // A page of at most min(limit, page size) phones after the cursor; a cursor that is not one of ours gives
  // std::nullopt.
  std::optional<PhonePage> page(std::string_view accountId, std::string_view cursor, int limit) const;
  void setPageSize(int size) { pageSize_ = size < 1 ? 1 : size; }
  int pageSize() const { return pageSize_; }

 private:
  struct Entry {
    std::string accountId;
    nlohmann::json phone;
  };
  void reindex();
  static std::string keyOf(std::string_view accountId, std::string_view phoneId);

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::vector<std::size_t>> byAccount_;  // positions in entries_, in order
  std::unordered_map<std::string, std::size_t> byKey_;                   // account and phone id -> position
  int pageSize_ = 5;
};

}  // namespace zelvo::fakecloud
