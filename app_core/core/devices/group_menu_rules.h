#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/preferences.h"

namespace zelvo::devices {

// What a searchable submenu filters by: the typed text trimmed and lower-cased.
std::string submenuQuery(std::string_view typed);

// One group of the groups submenu of some phones.
struct GroupTick {
  std::string id;
  std::string name;
  bool ticked = false;   // every one of the phones is a member
  bool partial = false;  // some but not all are
  std::size_t members = 0;
  bool operator==(const GroupTick&) const = default;
};
// The groups, in order, whose lower-cased name contains `query` (all for an empty query).
std::vector<GroupTick> groupTicks(const std::vector<models::DeviceGroup>& groups,
                                  const std::vector<std::string>& phoneIds, const std::string& query);
// "No groups yet" when the account has none at all, else "No groups match".
std::string_view groupsEmptyText(bool anyGroup);
// "New group", or New group "typed" (the typed text trimmed, in its own case).
std::string newGroupFooterText(std::string_view typed);
// The footer's name for assistive technology.
std::string_view newGroupFooterLabel(std::size_t phones);

// The phones, in list order, whose lower-cased name or device code contains `query`.
std::vector<models::CloudPhone> phonesMatching(const std::vector<models::CloudPhone>& list, const std::string& query);

// The group editor's save: the error to show, or the group to save.
struct EditorSave {
  std::optional<std::string> error;
  std::optional<models::DeviceGroup> group;
};
// An edited group keeps its id and colour; a new group gets `newId` and no colour. Members are the chosen phones
// that are in the list, in list order.
EditorSave groupFromEditor(const std::optional<models::DeviceGroup>& editing, std::string_view name,
                           const std::set<std::string>& chosen, const std::vector<models::CloudPhone>& list,
                           const std::string& newId);
// "Phones · 3 chosen".
std::string chosenHeader(std::size_t chosen);
// Every phone of a non-empty list is chosen: the editor offers "Clear" rather than "Choose all".
bool everyPhoneChosen(const std::set<std::string>& chosen, const std::vector<models::CloudPhone>& list);

}  // namespace zelvo::devices
