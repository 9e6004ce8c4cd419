#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/api/caches/list_picture_cache.h"
#include "core/api/caches/screen_cache.h"
#include "core/models/cloud_phone.h"
#include "core/util/async/completer.h"
#include "core/util/time.h"

namespace zelvo {

// One list picture asked for: the service thumbnail's etag and its capture time.
struct PreviewAsk {
  std::string etag;
  std::optional<Instant> capturedAt;
  bool operator==(const PreviewAsk&) const = default;
};

// The list pictures waiting and being fetched. At most kInFlight fetches run at a time, started in the order the
// phones were first asked for; a phone that is fetched now waits when asked for with another etag.
class PreviewQueue {
 public:
  static constexpr std::size_t kInFlight = 3;

  // False when this very picture is being fetched now. A new ask for a queued phone replaces its etag and time and
  // keeps its place.
  bool ask(const std::string& id, PreviewAsk picture);
  // The next fetch to start, now marked in flight; none at the limit or when every queued phone is in flight.
  std::optional<std::pair<std::string, PreviewAsk>> start();
  // Marks the fetch of `id` as ended (after `start` or `skip` of a taken entry).
  void finish(const std::string& id) { inFlight_.erase(id); }
  bool idle() const { return inFlight_.empty() && queue_.empty(); }
  std::size_t inFlight() const { return inFlight_.size(); }
  // Forgets what waits; fetches in flight end on their own.
  void clearQueue() { queue_.clear(); }

 private:
  std::map<std::string, std::string> inFlight_;               // phone id -> etag
  std::vector<std::pair<std::string, PreviewAsk>> queue_;     // in order of first asking
};

// What the app state keeps about pictures beside the phone records.
struct PictureBook {
  PreviewQueue previews;
  std::vector<Completer<void>> previewWaiters;         // completed when nothing is queued or in flight
  std::set<std::string> picturesAwaitingAccount;       // fetched while the session's account was not known
  std::map<std::string, std::string> fullPreviewAsked;  // phone id -> the thumbnail etag asked for ("" for none)
  std::map<std::string, Instant> thumbnailRefreshAt;   // when a fresh thumbnail was last requested
  std::unique_ptr<api::ListPictureCache> listPictures = api::ListPictureCache::forHost();
  std::unique_ptr<api::ScreenCache> screens;  // made by the store, on its clock
};

// A phone's picture is stale after this long, counted both from its capture and from the last refresh we asked for.
inline constexpr std::chrono::seconds kPictureStaleAfter{120};
// At most this many fresh thumbnails are asked for at once.
inline constexpr std::size_t kStaleRefreshBatch = 4;

// The phones whose picture should be refreshed now, oldest picture first (none counts as the oldest), at most
// kStaleRefreshBatch: online, answered by the service, not being upgraded, and neither captured nor refreshed within
// kPictureStaleAfter.
std::vector<std::string> stalePictures(const std::vector<models::CloudPhone>& phones,
                                       const std::map<std::string, Instant>& refreshedAt, Instant now);

// A list picture this large (longer side in pixels) is good enough for the phone page too.
inline constexpr int kFullPictureAbove = 600;
bool servesAsFullPicture(const std::vector<std::uint8_t>& bytes);

}  // namespace zelvo
