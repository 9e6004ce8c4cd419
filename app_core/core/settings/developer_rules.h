#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/video_codec.h"
#include "core/models/app_release.h"
#include "core/models/region.h"
#include "core/util/clock.h"

namespace zelvo::settings {

// ---- Seven taps on the version ----------------------------------------------------------------------------------

// The taps counted toward developer settings so far; one chain per process, on the monotonic clock so that a change
// of the wall clock neither breaks nor completes it.
struct DeveloperTapChain {
  static constexpr int kTapsToUnlock = 7;

  int count = 0;
  std::optional<MonotonicTime> last;
};

// What one tap (while locked) does: unlock on the seventh, else maybe a toast.
struct DeveloperTapStep {
  bool unlock = false;
  std::optional<std::string> toast;
  bool operator==(const DeveloperTapStep&) const = default;
};

// Counts a tap at `now`: a gap of more than 2 s restarts the chain at this tap.
DeveloperTapStep tapDeveloperChain(DeveloperTapChain& chain, MonotonicTime now);

// The host part of `text` taken as an address; the whole text when it is none.
std::string addressHost(std::string_view text);
// `text` without one trailing "/".
std::string withoutTrailingSlash(std::string_view text);

// ---- Diagnostics ------------------------------------------------------------------------------------------------

struct DiagnosticsFacts {
  std::string appVersion;
  std::string userAgent;
  std::string apiBase;
  std::string realtimeUrl;
  bool realtimeConnected = false;
  std::optional<models::AppRelease> release;  // the last release answer, when one is known
  std::vector<models::Region> regions;
  std::map<std::string, models::RegionLatency> latency;
  bool signedIn = false;
  std::size_t devices = 0;
};

// The text support is handed: the version, the endpoints, the release, the latencies and the session, one fact a
// line. It names no account, address or token: this platform has no push token, so that line reads "-".
std::string diagnosticsText(const DiagnosticsFacts& facts);

// A region's latency as the developer page shows it: "not yet", "…", "N ms" or "no answer".
std::string latencyValue(const std::optional<models::RegionLatency>& latency);

// ---- The update row and check -----------------------------------------------------------------------------------

// The update row's status line: none before the first check.
std::optional<std::string> updateCheckSubtitle(bool checking, const std::optional<models::UpdateCheck>& last,
                                               const std::string& latestVersion);

// The toast that answers a finished check, for the outcomes that toast (not `available`).
enum class UpdateToastMark { check, clock, warning };
struct UpdateOutcomeToast {
  std::string text;
  UpdateToastMark mark = UpdateToastMark::check;
  bool operator==(const UpdateOutcomeToast&) const = default;
};
std::optional<UpdateOutcomeToast> updateOutcomeToast(models::UpdateCheck outcome);

// The offer of a newer version.
struct UpdateOffer {
  std::string title;
  std::string message;
  bool operator==(const UpdateOffer&) const = default;
};
UpdateOffer updateOffer(const std::optional<models::AppRelease>& release, std::string_view appVersion);

// Where the new version is fetched: the release's address trimmed, else the public site's download page.
std::string updateAddress(const std::optional<models::AppRelease>& release);

// ---- The video codec row ----------------------------------------------------------------------------------------

std::string codecRowSubtitle(const std::optional<api::StoredCodecChoice>& stored);
std::string codecRecheckToast(const std::optional<api::VideoCodec>& codec);

}  // namespace zelvo::settings
