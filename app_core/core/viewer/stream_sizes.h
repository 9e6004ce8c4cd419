#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/models/cloud_phone.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
}

namespace zelvo::viewer {

// A stream size in whole pixels, and a preset offered to the user.
struct StreamSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool operator==(const StreamSize&) const = default;
};
struct StreamSizePreset {
  std::string label;
  StreamSize size;
  bool operator==(const StreamSizePreset&) const = default;
};

// The phones' screen shape, height over width: 20 : 9.
double hostAspect();
// `width` by the even height nearest to width x aspect (halves away from zero).
StreamSize streamSizeFor(std::int64_t width, double aspect);
// "240p", "480p", "720p" and "1080p" at the host aspect.
std::array<StreamSizePreset, 4> quickStreamSizes();
// The phone's stored size is one the user can pick: both sides set, the smaller one a preset width.
bool streamSizeAllowed(const models::CloudPhone& phone);

// Whether a stream session may be asked for before the user opens the phone: it is online or reconnecting, not
// under maintenance, and an own phone's stored size is one the user can pick while the service carries per-phone
// stream settings (a shared phone's size is its owner's).
bool mayAskSessionEarly(const models::CloudPhone& phone, bool serviceCarriesStream, Instant now);

// The size a viewer sets before asking for a stream session of the user's own phone whose stored size is not
// allowed, while the service carries per-phone stream settings; none otherwise.
std::optional<StreamSize> defaultResolutionFor(const models::CloudPhone* phone, bool serviceCarriesStream);
// Sets that size on the phone; a failure is logged and the opening goes on.
[[nodiscard]] Task<void> applyDefaultResolution(AppState& app, std::string deviceId);
// Saves the phone's stream size (none: the phone's own); the toast for a refusal, none when saved.
[[nodiscard]] Task<std::optional<std::string>> setDeviceResolution(AppState& app, std::string deviceId,
                                                                   std::optional<StreamSize> size);

}  // namespace zelvo::viewer
