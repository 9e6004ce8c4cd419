#pragma once

#include "core/models/cloud_phone.h"
#include "core/models/device_status.h"
#include "core/models/list_filters.h"
#include "core/models/sharing.h"

namespace zelvo::models {

// The one phone-list filter each status belongs to.
DeviceFilter deviceFilterOf(DeviceStatus status);
bool matches(DeviceFilter filter, DeviceStatus status);
// Only the user's own phones: a phone shared with the user matches neither value.
bool matches(RenewFilter filter, const CloudPhone& phone);
bool matches(ShareFilter filter, const CloudPhone& phone);

}  // namespace zelvo::models
