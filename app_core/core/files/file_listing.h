#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/api/dto/file_views.h"

namespace zelvo::files {

enum class FilesSort { name, size, modified };

// What a press on a column head leaves: the same column turns the direction round; another column starts ascending
// for names and descending for sizes and times, the largest and newest first.
struct SortOrder {
  FilesSort column = FilesSort::name;
  bool ascending = true;

  SortOrder pressed(FilesSort head) const;
  bool operator==(const SortOrder&) const = default;
};

// The listing as the list shows it: the entries whose name holds the filter (trimmed, in any case), folders first
// in either direction, then by the column. Entries that compare equal keep no particular order.
std::vector<api::ApiFileEntry> shownEntries(const std::vector<api::ApiFileEntry>& listing, std::string_view filter,
                                            SortOrder order);

// Paths in the order they were added, each once.
class OrderedPaths {
 public:
  OrderedPaths() = default;
  explicit OrderedPaths(const std::vector<std::string>& paths);

  bool contains(const std::string& path) const { return index_.contains(path); }
  bool empty() const { return order_.empty(); }
  std::size_t size() const { return order_.size(); }
  const std::vector<std::string>& paths() const { return order_; }

  void add(const std::string& path);
  void remove(const std::string& path);
  void clear();
  // Keeps only the paths `keep` holds.
  void keepOnly(const std::unordered_set<std::string>& keep);

  bool operator==(const OrderedPaths& other) const { return order_ == other.order_; }

 private:
  std::vector<std::string> order_;
  std::unordered_set<std::string> index_;
};

}  // namespace zelvo::files
