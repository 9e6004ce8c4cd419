#pragma once

#include <functional>
#include <optional>

#include "core/state/device_list_view.h"

namespace zelvo::ui {

class DevicesScreen;

// The filter sheet over the phone list: status, region, sharing and auto-renew, each tap changing the list at once
// and redrawing the sheet; "Clear" clears the four filters and leaves search, group and sort alone.
void showPhoneFilters(DevicesScreen& screen);

// The sort sheet, for a Sort button without a laid-out box: `chosen` gets the tapped sort, or none when dismissed.
void showSortSheet(DevicesScreen& screen, std::function<void(std::optional<DeviceSort>)> chosen);

}  // namespace zelvo::ui
