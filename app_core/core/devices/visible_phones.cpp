/*
 * Narrows and orders the phone list for display, and holds the small text and sort rules that go
 * with it. The group choice is first resolved into a set of ids, then one pass over the phones
 * applies group, search and the view's filters, and the survivors are sorted. It works on pointers
 * to the caller's phones throughout, so those phones must outlive the result.
 */
#include "core/devices/visible_phones.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "core/models/phone_filters.h"

namespace zelvo::devices {
namespace {

using models::CloudPhone;

// The ids the group choice keeps; none means every phone.
std::optional<std::unordered_set<std::string>> groupMembers(const ListLens& lens,
                                                            const std::vector<const CloudPhone*>& phones) {
  // No set at all differs from an empty set: the first lets every phone through, the second hides
  // them all.
  if (!lens.groupId) return std::nullopt;
  std::unordered_set<std::string> ids;
  if (*lens.groupId == kUngrouped) {
    std::unordered_set<std::string> grouped;
    for (const models::DeviceGroup& group : lens.groups) grouped.insert(group.devices.begin(), group.devices.end());
    for (const CloudPhone* phone : phones) {
      if (!grouped.count(phone->id)) ids.insert(phone->id);
    }
    return ids;
  }
  // An unknown group id matches nothing and leaves the set empty. Ids of phones that are not in
  // the list do no harm, since the set is only asked about listed phones.
  for (const models::DeviceGroup& group : lens.groups) {
    if (group.id == *lens.groupId) ids.insert(group.devices.begin(), group.devices.end());
  }
  return ids;
}

}  // namespace

// Only the field is lowered here, so a needle with capitals would not match. An empty field is
// never a match, even for an empty needle.
bool holdsFolded(const std::string& field, const std::string& needle) {
  return !field.empty() && lowerCased(field).find(needle) != std::string::npos;
}

std::string lowerCased(const std::string& text) {
  // GLib returns a newly allocated string that must be released with g_free, which the deleter
  // does on every path.
  std::unique_ptr<gchar, decltype(&g_free)> down(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())),
                                                 &g_free);
  return down ? std::string(down.get()) : std::string();
}

bool isFiltered(const DeviceListView& view) {
  return view.status() || view.region() || view.share() || view.renew();
}

std::string countedSuffix(bool storedCopyShown, std::size_t n) {
  return storedCopyShown ? std::string() : " (" + std::to_string(n) + ")";
}

DeviceSort sortInForce(const DeviceListView& view, std::optional<DeviceSort> saved) {
  return view.sort().value_or(saved.value_or(DeviceSort::recent));
}

std::vector<const CloudPhone*> visiblePhones(const std::vector<const CloudPhone*>& byRecent, const ListLens& lens) {
  const DeviceListView& view = lens.view;
  // Resolved once before the loop, so each phone costs one lookup instead of a walk through the
  // groups.
  const std::optional<std::unordered_set<std::string>> members = groupMembers(lens, byRecent);
  const std::string needle = lowerCased(view.query());
  std::vector<const CloudPhone*> kept;
  kept.reserve(byRecent.size());
  for (const CloudPhone* phone : byRecent) {
    if (members && !members->count(phone->id)) continue;
    // One matching field is enough. An empty search must skip this test, because a phone whose
    // four fields are all empty would otherwise be dropped.
    if (!needle.empty() && !holdsFolded(phone->name, needle) && !holdsFolded(phone->code, needle) &&
        !holdsFolded(phone->model, needle) && !holdsFolded(phone->plan.name, needle)) {
      continue;
    }
    if (view.status() && !models::matches(*view.status(), phone->status)) continue;
    if (view.region() && phone->region.code != *view.region()) continue;
    if (view.share() && !models::matches(*view.share(), *phone)) continue;
    if (view.renew() && !models::matches(*view.renew(), *phone)) continue;
    kept.push_back(phone);
  }
  switch (lens.sort) {
    // The input already comes in this order and the filter pass keeps it.
    case DeviceSort::recent:
      break;
    case DeviceSort::name: {
      // Lower-cased once per phone, not once per comparison.
      std::vector<std::pair<std::string, const CloudPhone*>> keyed;
      keyed.reserve(kept.size());
      for (const CloudPhone* phone : kept) keyed.emplace_back(lowerCased(phone->name), phone);
      // Compares the names alone: comparing whole pairs would settle equal names by pointer
      // address and lose the recency order that the stable sort keeps.
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t i = 0; i < keyed.size(); ++i) kept[i] = keyed[i].second;
      break;
    }
    case DeviceSort::expiring:
      std::stable_sort(kept.begin(), kept.end(),
                       [](const CloudPhone* a, const CloudPhone* b) { return a->daysLeft < b->daysLeft; });
      break;
  }
  return kept;
}

}  // namespace zelvo::devices
