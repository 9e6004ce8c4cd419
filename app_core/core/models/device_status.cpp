/*
 * Keeps the name, label, transitional flag and colour role of each device status in one table and
 * answers lookups from it. A status value is its row number, so the getters index the table
 * directly, and named() turns a matching row back into a status. Text from the service goes
 * through fromState, which adds a fallback on top of named().
 */
#include "core/models/device_status.h"

#include <array>

#include "core/theme/app_colors.h"

namespace zelvo::models {
namespace {

using theme::AppColors;

// The table holds a role, not a colour, so color() asks AppColors anew on each call.
enum class Role { accent, online, warning, offline, error, maintenance };

struct Entry {
  std::string_view name;
  std::string_view label;
  bool transitional;
  Role role;
};

// The rows must stay in the order of DeviceStatus::Value: a row out of place would give a status
// another one's name, label and colour.
constexpr std::array<Entry, 10> kStatuses{{
    {"provisioning", "Setting up", true, Role::accent},
    {"starting", "Starting", true, Role::accent},
    {"online", "Online", false, Role::online},
    {"reconnecting", "Reconnecting", true, Role::warning},
    {"suspended", "Suspended", false, Role::warning},
    {"stopping", "Stopping", true, Role::warning},
    {"offline", "Offline", false, Role::offline},
    {"expired", "Expired", false, Role::error},
    {"maintenance", "Maintenance", false, Role::maintenance},
    {"upgrading", "Upgrading\u2026", true, Role::accent},
}};

}  // namespace

DeviceStatus DeviceStatus::fromState(std::string_view state) {
  const std::optional<DeviceStatus> status = named(state);
  // "upgrading" has a row, so named() finds it, but as a reported state it reads as offline, like
  // an unknown text.
  if (!status || *status == upgrading) return offline;
  return *status;
}

std::optional<DeviceStatus> DeviceStatus::named(std::string_view name) {
  for (std::size_t i = 0; i < kStatuses.size(); ++i) {
    // The match is exact, letter case included.
    if (kStatuses[i].name == name) return DeviceStatus(static_cast<Value>(i));
  }
  return std::nullopt;
}

std::string_view DeviceStatus::name() const { return kStatuses[value_].name; }
std::string_view DeviceStatus::label() const { return kStatuses[value_].label; }
bool DeviceStatus::isTransitional() const { return kStatuses[value_].transitional; }

theme::Color DeviceStatus::color() const {
  switch (kStatuses[value_].role) {
    case Role::accent:
      return AppColors::accent();
    case Role::online:
      return AppColors::online();
    case Role::warning:
      return AppColors::warning();
    case Role::offline:
      return AppColors::offline();
    case Role::error:
      return AppColors::error();
    case Role::maintenance:
      break;
  }
  return AppColors::maintenance();
}

}  // namespace zelvo::models
