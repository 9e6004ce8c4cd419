/*
 * Decides which list pictures are fetched and when: a queue that merges repeated asks and limits
 * parallel fetches, a choice of phones whose picture has grown old, and a size test on encoded
 * image bytes. An entry moves from the waiting list to the in-flight map in `start` and leaves
 * that map only through `finish`, so a caller that skips `finish` loses a slot.
 */
#include "core/state/phone_pictures.h"

#include <algorithm>
#include <string_view>

#include "core/api/caches/image_size.h"

namespace zelvo {

bool PreviewQueue::ask(const std::string& id, PreviewAsk picture) {
  if (auto fetching = inFlight_.find(id); fetching != inFlight_.end() && fetching->second == picture.etag) return false;
  auto queued = std::find_if(queue_.begin(), queue_.end(), [&id](const auto& entry) { return entry.first == id; });
  if (queued != queue_.end()) {
    queued->second = std::move(picture);
  } else {
    queue_.emplace_back(id, std::move(picture));
  }
  return true;
}

std::optional<std::pair<std::string, PreviewAsk>> PreviewQueue::start() {
  if (inFlight_.size() >= kInFlight) return std::nullopt;
  // A phone whose fetch is running is passed over, so phones queued behind it can start first.
  auto next = std::find_if(queue_.begin(), queue_.end(),
                           [this](const auto& entry) { return !inFlight_.count(entry.first); });
  if (next == queue_.end()) return std::nullopt;
  // Moved out before the erase, which invalidates `next`.
  std::pair<std::string, PreviewAsk> taken = std::move(*next);
  queue_.erase(next);
  inFlight_[taken.first] = taken.second.etag;
  return taken;
}

std::vector<std::string> stalePictures(const std::vector<models::CloudPhone>& phones,
                                       const std::map<std::string, Instant>& refreshedAt, Instant now) {
  // A missing time counts as old, and so does an age of exactly 120 s.
  auto oldEnough = [now](std::optional<Instant> at) { return !at || now - *at >= kPictureStaleAfter; };
  std::vector<const models::CloudPhone*> stale;
  for (const models::CloudPhone& phone : phones) {
    if (phone.status != models::DeviceStatus::online || phone.fromSnapshot || phone.upgrading) continue;
    auto refreshed = refreshedAt.find(phone.id);
    if (!oldEnough(phone.pictureTakenAt)) continue;
    if (!oldEnough(refreshed == refreshedAt.end() ? std::nullopt : std::optional<Instant>(refreshed->second))) continue;
    stale.push_back(&phone);
  }
  auto takenAt = [](const models::CloudPhone* phone) { return phone->pictureTakenAt.value_or(Instant{}); };
  // Ties, such as several phones without a picture, keep the list's order.
  std::stable_sort(stale.begin(), stale.end(),
                   [&takenAt](const auto* a, const auto* b) { return takenAt(a) < takenAt(b); });
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < stale.size() && i < kStaleRefreshBatch; ++i) ids.push_back(stale[i]->id);
  return ids;
}

bool servesAsFullPicture(const std::vector<std::uint8_t>& bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::optional<std::pair<int, int>> size = api::imageSize(view);
  // Strictly above: 338 x 600 fails and 338 x 601 passes; bytes with no readable size give false.
  return size && std::max(size->first, size->second) > kFullPictureAbove;
}

}  // namespace zelvo
