/*
 * Works out which stream sizes a phone may have and writes them to the service. The preset widths
 * are the one list behind both the sizes offered and the test of a stored size.
 * defaultResolutionFor() picks the size to set before a session is asked for, and
 * applyDefaultResolution() saves it without letting a failure stop the opening, while
 * setDeviceResolution() returns the service's refusal as text for the user.
 */
#include "core/viewer/stream_sizes.h"

#include <algorithm>
#include <cmath>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/util/async/cancellation.h"
#include "core/util/debug_log.h"

namespace zelvo::viewer {

namespace {
constexpr std::array<std::int64_t, 4> kPresetWidths{240, 480, 720, 1080};
constexpr std::int64_t kDefaultWidth = 480;
}  // namespace

double hostAspect() { return 20.0 / 9.0; }

// Half the height is rounded and then doubled, which keeps it even. At 20 : 9, 480 gives 533.3,
// rounded to 533 and doubled to 1066; 240 gives 266.7, so 267 and 534.
StreamSize streamSizeFor(std::int64_t width, double aspect) {
  return {width, 2 * static_cast<std::int64_t>(std::round(static_cast<double>(width) * aspect / 2))};
}

std::array<StreamSizePreset, 4> quickStreamSizes() {
  std::array<StreamSizePreset, 4> presets;
  for (std::size_t i = 0; i < kPresetWidths.size(); ++i) {
    presets[i] = {std::to_string(kPresetWidths[i]) + "p", streamSizeFor(kPresetWidths[i], hostAspect())};
  }
  return presets;
}

bool streamSizeAllowed(const models::CloudPhone& phone) {
  if (!phone.stream.width || !phone.stream.height) return false;
  // The smaller side is compared, so a size stored lying down, such as 1066 by 480, passes as
  // well. The longer side is not checked against the aspect.
  const std::int64_t smaller = std::min(*phone.stream.width, *phone.stream.height);
  return std::find(kPresetWidths.begin(), kPresetWidths.end(), smaller) != kPresetWidths.end();
}

bool mayAskSessionEarly(const models::CloudPhone& phone, bool serviceCarriesStream, Instant now) {
  if (phone.status != models::DeviceStatus::online && phone.status != models::DeviceStatus::reconnecting) return false;
  if (phone.underMaintenance(now)) return false;
  // An own phone with another size would first need the default set, so its session cannot be
  // asked for yet.
  return phone.sharedFrom || !serviceCarriesStream || streamSizeAllowed(phone);
}

std::optional<StreamSize> defaultResolutionFor(const models::CloudPhone* phone, bool serviceCarriesStream) {
  if (!phone || phone->sharedFrom || !serviceCarriesStream || streamSizeAllowed(*phone)) return std::nullopt;
  return streamSizeFor(kDefaultWidth, hostAspect());
}

Task<void> applyDefaultResolution(AppState& app, std::string deviceId) {
  const std::optional<StreamSize> size =
      defaultResolutionFor(app.phones().deviceOrNull(deviceId), app.phones().serviceCarriesStream());
  if (!size) co_return;
  // Named first: GCC 12 destroys an aggregate built inside a co_await expression twice.
  api::StreamSettingsChange change{.height = size->height, .width = size->width};
  try {
    co_await app.phones().updateDeviceStream(deviceId, std::move(change));
  } catch (const std::exception& error) {
    debugLog("viewer[resolution]", std::string("default not set (") + error.what() + ")");
  }
}

Task<std::optional<std::string>> setDeviceResolution(AppState& app, std::string deviceId,
                                                     std::optional<StreamSize> size) {
  api::StreamSettingsChange change;
  if (size) {
    change.width = size->width;
    change.height = size->height;
  } else {
    change.clearResolution = true;
  }
  try {
    // Only the service's own refusals become text; other exceptions go on to the caller.
    co_await app.phones().updateDeviceStream(std::move(deviceId), std::move(change));
  } catch (const api::ApiException& error) {
    if (error.status() == 403) co_return std::string("This phone's owner sets what it streams at");
    co_return "Couldn't save: " + error.message();
  }
  co_return std::nullopt;
}

}  // namespace zelvo::viewer
