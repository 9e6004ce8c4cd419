/*
 * Sorts phones into the list's filters: each status maps to one device filter, and the `matches`
 * overloads test a phone or its status against one filter value.
 */
#include "core/models/phone_filters.h"

namespace zelvo::models {

DeviceFilter deviceFilterOf(DeviceStatus status) {
  switch (status.value()) {
    case DeviceStatus::online:
    case DeviceStatus::reconnecting:
      return DeviceFilter::running;
    case DeviceStatus::provisioning:
    case DeviceStatus::starting:
      return DeviceFilter::starting;
    case DeviceStatus::expired:
      return DeviceFilter::expired;
    case DeviceStatus::maintenance:
    case DeviceStatus::upgrading:
      return DeviceFilter::maintenance;
    case DeviceStatus::offline:
    case DeviceStatus::suspended:
    case DeviceStatus::stopping:
      break;
  }
  // Reached by the break above and by any value the switch does not list, so no status is left
  // without a filter.
  return DeviceFilter::stopped;
}

bool matches(DeviceFilter filter, DeviceStatus status) { return deviceFilterOf(status) == filter; }

bool matches(RenewFilter filter, const CloudPhone& phone) {
  if (phone.sharedFrom) return false;
  return phone.autoRenew == (filter == RenewFilter::on);
}

bool matches(ShareFilter filter, const CloudPhone& phone) {
  return matches(filter, phone.sharedFrom.has_value(), phone.shareCount);
}

}  // namespace zelvo::models
