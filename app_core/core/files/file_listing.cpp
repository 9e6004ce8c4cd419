// The phone folder's listing as the file manager shows it, and the paths it holds selected.
#include "core/files/file_listing.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/devices/visible_phones.h"
#include "core/util/trim.h"

namespace zelvo::files {

// Pressing the sorted column flips its direction; another column starts ascending only if it is
// the name. From name ascending, a press on size gives the largest first, and a second press the
// smallest first.
SortOrder SortOrder::pressed(FilesSort head) const {
  if (head == column) return {column, !ascending};
  return {head, head == FilesSort::name};
}

std::vector<api::ApiFileEntry> shownEntries(const std::vector<api::ApiFileEntry>& listing, std::string_view filter,
                                            SortOrder order) {
  // Each entry's keys are read once: the views read their JSON afresh on every call.
  struct Row {
    // Points into the caller's listing, so sorting moves only these small rows and an entry is
    // copied once, at the end.
    const api::ApiFileEntry* entry;
    bool folder;
    std::string name;
    std::int64_t size;
    Instant modified;
  };
  const std::string needle = devices::lowerCased(std::string(trimWhitespace(filter)));
  std::vector<Row> rows;
  rows.reserve(listing.size());
  for (const api::ApiFileEntry& entry : listing) {
    std::string name = devices::lowerCased(entry.name());
    if (!needle.empty() && name.find(needle) == std::string::npos) continue;
    const std::optional<Instant> time = entry.modTime();
    // An entry without a time gets the default Instant, so undated entries tie with each other and
    // keep their listing order when sorted by time.
    rows.push_back({&entry, entry.isDir(), std::move(name), entry.size(), time.value_or(Instant{})});
  }
  auto column = [&order](const Row& a, const Row& b) {
    switch (order.column) {
      case FilesSort::name:
        return a.name < b.name;
      case FilesSort::size:
        return a.size < b.size;
      case FilesSort::modified:
        return a.modified < b.modified;
    }
    return false;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    // Decided before the direction is applied, so folders stay on top in descending order too.
    if (a.folder != b.folder) return a.folder;
    // Descending swaps the arguments instead of negating the result. Negation would call two equal
    // rows each less than the other, which breaks the ordering std::stable_sort requires.
    return order.ascending ? column(a, b) : column(b, a);
  });
  std::vector<api::ApiFileEntry> shown;
  shown.reserve(rows.size());
  for (const Row& row : rows) shown.push_back(*row.entry);
  return shown;
}

OrderedPaths::OrderedPaths(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) add(path);
}

void OrderedPaths::add(const std::string& path) {
  // The index tells whether the path is new, so adding one twice keeps its first position.
  if (index_.insert(path).second) order_.push_back(path);
}

void OrderedPaths::remove(const std::string& path) {
  // The list is searched only when the index held the path, so removing an unknown path is cheap.
  if (index_.erase(path) > 0) std::erase(order_, path);
}

void OrderedPaths::clear() {
  order_.clear();
  index_.clear();
}

void OrderedPaths::keepOnly(const std::unordered_set<std::string>& keep) {
  std::erase_if(order_, [&keep](const std::string& path) { return !keep.contains(path); });
  // Rebuilt from the filtered list, not from keep, which may name paths that were never selected.
  // Both members must hold the same paths for add and remove to work.
  index_ = {order_.begin(), order_.end()};
}

}  // namespace zelvo::files
