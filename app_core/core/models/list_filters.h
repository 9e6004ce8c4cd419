#pragma once

#include "core/api/dto/wire_enum.h"

namespace zelvo::models {

// Phone-list filters. A value's name is its form in the "/devices" address ("status" and "renew" query keys).
enum class DeviceFilter { running, starting, stopped, expired, maintenance };

inline constexpr api::WireEnum<DeviceFilter, 5> kDeviceFilters{
    "DeviceFilter",
    {{
        {DeviceFilter::running, "running", "running", "Running"},
        {DeviceFilter::starting, "starting", "starting", "Setting up"},
        {DeviceFilter::stopped, "stopped", "stopped", "Stopped"},
        {DeviceFilter::expired, "expired", "expired", "Expired"},
        {DeviceFilter::maintenance, "maintenance", "maintenance", "Maintenance"},
    }}};

enum class RenewFilter { on, off };

inline constexpr api::WireEnum<RenewFilter, 2> kRenewFilters{
    "RenewFilter",
    {{
        {RenewFilter::on, "on", "on", "Auto-renew on"},
        {RenewFilter::off, "off", "off", "Auto-renew off"},
    }}};

}  // namespace zelvo::models
