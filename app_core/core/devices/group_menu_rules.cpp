/*
 * Holds the filtering, ticking and saving rules behind the groups submenu and the group editor.
 * Typed text goes through submenuQuery first, and its result is the query that groupTicks and
 * phonesMatching expect. groupTicks compares the selected phones with each group's members, while
 * groupFromEditor turns the editor's name and chosen ids into either an error or a group. The
 * functions only return values; saving is left to the caller.
 */
#include "core/devices/group_menu_rules.h"

#include <algorithm>

#include "core/devices/visible_phones.h"
#include "core/util/trim.h"

namespace zelvo::devices {
namespace {

// Only `text` is lower-cased here. The query must already be in lower case, as submenuQuery
// returns it; one with a capital letter would match nothing.
bool holds(const std::string& text, const std::string& query) {
  return query.empty() || lowerCased(text).find(query) != std::string::npos;
}

}  // namespace

std::string submenuQuery(std::string_view typed) { return lowerCased(std::string(trimWhitespace(typed))); }

std::vector<GroupTick> groupTicks(const std::vector<models::DeviceGroup>& groups,
                                  const std::vector<std::string>& phoneIds, const std::string& query) {
  std::vector<GroupTick> ticks;
  for (const models::DeviceGroup& group : groups) {
    if (!holds(group.name, query)) continue;
    const auto in = static_cast<std::size_t>(std::count_if(phoneIds.begin(), phoneIds.end(), [&](const std::string& id) {
      return std::find(group.devices.begin(), group.devices.end(), id) != group.devices.end();
    }));
    // With three phones, three in the group tick it, two make it partial and none leave both flags
    // false. The empty test matters because 0 of 0 would otherwise count as all.
    const bool all = !phoneIds.empty() && in == phoneIds.size();
    ticks.push_back({group.id, group.name, all, in > 0 && !all, group.devices.size()});
  }
  return ticks;
}

std::string_view groupsEmptyText(bool anyGroup) { return anyGroup ? "No groups match" : "No groups yet"; }

std::string newGroupFooterText(std::string_view typed) {
  const std::string_view text = trimWhitespace(typed);
  if (text.empty()) return "New group";
  return "New group \"" + std::string(text) + "\"";
}

std::string_view newGroupFooterLabel(std::size_t phones) {
  // Zero phones also get the plural wording.
  return phones == 1 ? "New group with this phone" : "New group with these phones";
}

std::vector<models::CloudPhone> phonesMatching(const std::vector<models::CloudPhone>& list, const std::string& query) {
  std::vector<models::CloudPhone> found;
  for (const models::CloudPhone& phone : list) {
    if (holds(phone.name, query) || holds(phone.code, query)) found.push_back(phone);
  }
  return found;
}

EditorSave groupFromEditor(const std::optional<models::DeviceGroup>& editing, std::string_view name,
                           const std::set<std::string>& chosen, const std::vector<models::CloudPhone>& list,
                           const std::string& newId) {
  const std::string_view trimmed = trimWhitespace(name);
  if (trimmed.empty()) return {.error = "Give the group a name"};
  models::DeviceGroup group{editing ? editing->id : newId, std::string(trimmed), {},
                            editing ? editing->color : std::nullopt};
  // Walking the list instead of `chosen` gives list order and drops chosen ids that are not
  // listed. The old members of an edited group are not carried over, so they stay only if they are
  // both chosen and listed.
  for (const models::CloudPhone& phone : list) {
    if (chosen.count(phone.id)) group.devices.push_back(phone.id);
  }
  return {.group = std::move(group)};
}

std::string chosenHeader(std::size_t chosen) { return "Phones · " + std::to_string(chosen) + " chosen"; }

bool everyPhoneChosen(const std::set<std::string>& chosen, const std::vector<models::CloudPhone>& list) {
  // all_of is true for an empty range, hence the test above. Chosen ids outside the list make no
  // difference.
  return !list.empty() &&
         std::all_of(list.begin(), list.end(), [&](const models::CloudPhone& phone) { return chosen.count(phone.id); });
}

}  // namespace zelvo::devices
