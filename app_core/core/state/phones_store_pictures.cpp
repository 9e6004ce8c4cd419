// Phone pictures: the list-picture queue, stale refreshes, full pictures, last screens and the picture caches.
#include <cmath>
#include <utility>

#include "core/api/caches/image_size.h"
#include "core/api/cloud_phone_api.h"
#include "core/state/phones_store.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/util/async/timer.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"

namespace zelvo {

using models::CloudPhone;

namespace {

// How long ensureOpeningPicture waits for the stream to connect before it falls back to the full
// picture.
constexpr auto kStreamPatience = std::chrono::seconds(3);
constexpr auto kSyncAfterStream = std::chrono::seconds(2);
// A stored screen must be this much newer than the shown one to replace it.
constexpr auto kNewerScreen = std::chrono::seconds(2);

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

models::PictureBytes picture(std::string_view bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// Takes the bytes by value so that a caller can move a download in; the shared vector then takes
// over the buffer instead of copying it.
models::PictureBytes picture(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

}  // namespace

// ---- List pictures ---------------------------------------------------------------------------------------------

void PhonesStore::fetchPreview(const std::string& id, std::string etag, std::optional<Instant> capturedAt) {
  // A viewer window borrows the session and shows no phone list.
  if (host_.borrowedSession()) return;
  // A false answer means that there is nothing new to start, so no pump is posted.
  if (!pictures_.previews.ask(id, {std::move(etag), capturedAt})) return;
  postToMain(scope_.watch(), [this] { pumpPreviews(); });
}

// Starts downloads for as long as the queue hands out entries. An entry taken with start() must be
// given back with finish(): here when it is skipped, otherwise in runPreview, which then pumps
// again and so keeps the queue moving.
void PhonesStore::pumpPreviews() {
  while (std::optional<std::pair<std::string, PreviewAsk>> next = pictures_.previews.start()) {
    const CloudPhone* phone = deviceOrNull(next->first);
    // The phone may have gone since the ask, or may already show this picture. With "a7" asked and
    // "a7" shown, nothing is downloaded. A picture recalled from the cache has no etag on the
    // phone, so it doesn't count as shown here.
    if (!phone || (phone->listPicture && phone->listPictureEtag == next->second.etag)) {
      pictures_.previews.finish(next->first);
      continue;
    }
    scope_.spawn("phones", "list picture", runPreview(next->first, next->second));
  }
  settlePreviewWaiters();
}

void PhonesStore::settlePreviewWaiters() {
  if (!pictures_.previews.idle()) return;
  // The list is emptied before anyone is woken, so a waiter that calls previewsSettled again lands
  // in a fresh list and not in the one being walked.
  for (Completer<void>& waiter : std::exchange(pictures_.previewWaiters, {})) waiter.complete();
}

// Catches a failed download so that finish() and the next pump still run; otherwise the entry
// would stay started and the waiters would hang until their limit. The id and the ask are taken by
// value because the caller's loop variable is gone before the download ends.
Task<void> PhonesStore::runPreview(std::string id, PreviewAsk ask) {
  std::string failure;
  try {
    co_await loadPreview(id, ask);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog("phones", "no picture for " + id + " (" + failure + ")");
  pictures_.previews.finish(id);
  pumpPreviews();
}

// Shows the cached picture first, then asks the service. An answer without a value means that the
// phone has no picture and clears the shown one; an answer with zero bytes changes nothing.
Task<void> PhonesStore::loadPreview(std::string id, PreviewAsk ask) {
  const std::uint64_t generation = scope_.generation();
  if (std::optional<std::string> account = host_.sessionAccount()) recallListPicture(*account, id);
  co_await host_.pictureWait();  // an opening phone goes first
  // The session can change during any co_await, so the generation taken at the start is compared
  // again after each one before phone state is touched.
  if (!scope_.stillCurrent(generation)) co_return;
  // Read after the recall, which may have seeded this etag, and before the download. If "a7" is
  // kept before and after, the cache is not written again; if the download brings "b2", it is.
  const std::optional<std::string> keptBefore = api_->smallThumbnailEtag(id);
  std::optional<api::Bytes> bytes = co_await api_->deviceThumbnail(id, true);
  if (!scope_.stillCurrent(generation)) co_return;
  // Looked up after the last wait, because an iterator from before it could be stale once devices_
  // has changed.
  auto at = phoneAt(id);
  if (at == devices_.end() || (bytes && bytes->empty())) co_return;
  const bool shownBefore = at->listPicture || at->listPictureEtag;
  const std::optional<Instant> takenBefore = at->pictureTakenAt;
  if (ask.capturedAt) at->pictureTakenAt = ask.capturedAt;
  if (!bytes) {
    at->listPicture.reset();
    at->listPictureEtag.reset();
    dropListPicture(id);
    // No picture before and none now: after a load of thousands of phones without pictures, thousands of notices
    // would tell nothing.
    if (!shownBefore && at->pictureTakenAt == takenBefore) co_return;
  } else {
    // Must be checked before the next line moves the bytes away.
    const bool full = servesAsFullPicture(*bytes);
    at->listPicture = picture(std::move(*bytes));
    at->listPictureEtag = ask.etag;
    if (full) {
      // Large enough for the phone page: no second download.
      at->detailThumbnail = at->listPicture;
      // With the etag set too, ensureFullPreview finds the full picture up to date as long as the
      // phone's thumbnailEtag is the same.
      at->detailThumbnailEtag = ask.etag;
    }
    // A 304 answer gave back what the cache already has.
    if (api_->smallThumbnailEtag(id) != keptBefore) keepListPicture(id);
  }
  notify(id);
}

void PhonesStore::recallListPicture(const std::string& account, const std::string& id) {
  if (showCachedListPicture(account, id)) notify(id);
}

// Returns true only when the phone now shows a picture it didn't show before, so the caller knows
// whether to notify. The client can be seeded even when the answer is false.
bool PhonesStore::showCachedListPicture(const std::string& account, const std::string& id) {
  // Once the client keeps a thumbnail for the phone, it revalidates that one.
  if (scope_.disposed() || api_->smallThumbnailEtag(id)) return false;
  std::optional<api::ListPicture> cached = pictures_.listPictures->read(account, id);
  if (!cached) return false;
  // An entry without bytes can't be shown, so it is dropped rather than found again at the next
  // read.
  if (cached->bytes.empty()) {
    pictures_.listPictures->drop(account, id);
    return false;
  }
  // Seeded before the phone is looked up, so loadPreview's download can revalidate this picture
  // even if the phone already shows one.
  api_->seedSmallThumbnail(id, cached->etag, api::Bytes(cached->bytes.begin(), cached->bytes.end()));
  auto at = phoneAt(id);
  if (at == devices_.end() || at->listPicture) return false;
  // The etag stays unset, so the next merge still asks the service.
  at->listPicture = picture(cached->bytes);
  return true;
}

// Stores the shown list picture under the account and the client's etag. While no account is
// known, the id is parked, and keepListPicturesWaiting tries it again later.
void PhonesStore::keepListPicture(const std::string& id) {
  std::optional<std::string> account = host_.sessionAccount();
  if (!account) {
    pictures_.picturesAwaitingAccount.insert(id);
    return;
  }
  const CloudPhone* phone = deviceOrNull(id);
  std::optional<std::string> etag = api_->smallThumbnailEtag(id);
  if (!phone || !phone->listPicture || phone->listPicture->empty() || !etag) return;
  pictures_.listPictures->write(*account, id, {asText(*phone->listPicture), *etag});
}

void PhonesStore::keepListPicturesWaiting() {
  // If the account is still missing, keepListPicture parks the id again. The exchange makes that
  // insert go into a new set, not the one being looped over.
  for (const std::string& id : std::exchange(pictures_.picturesAwaitingAccount, {})) keepListPicture(id);
}

void PhonesStore::dropListPicture(const std::string& id) {
  if (std::optional<std::string> account = host_.sessionAccount()) pictures_.listPictures->drop(*account, id);
}

// Returns when the queue is idle or the limit has passed; running out of time is a normal end,
// while any other cancellation is passed on. A waiter that timed out stays in the list until the
// next settle.
Task<void> PhonesStore::previewsSettled(std::chrono::microseconds limit) {
  if (pictures_.previews.idle()) co_return;
  Completer<void> waiter;
  Future<void> settled = waiter.future();
  pictures_.previewWaiters.push_back(std::move(waiter));
  try {
    co_await withTimeout(limit, awaitFuture(settled), scope_.clock());
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
  }
}

// ---- Stale pictures --------------------------------------------------------------------------------------------

Task<void> PhonesStore::refreshStalePreviews() {
  if (!scope_.signedIn() || scope_.disposed()) co_return;
  // All refreshes are started before the first is awaited, so they overlap. Each is awaited in its
  // own try, so one failure doesn't end the wait for the rest.
  std::vector<Future<void>> refreshes;
  for (const std::string& id : stalePictures(devices_, pictures_.thumbnailRefreshAt, scope_.clock().now())) {
    refreshes.push_back(scope_.start("phones", refreshPreview(id)));
  }
  for (Future<void>& refresh : refreshes) {
    try {
      co_await refresh;
    } catch (const std::exception&) {
      // the old picture stays; the next round asks again
    }
  }
}

Task<void> PhonesStore::refreshPreview(std::string id) {
  // Noted before the request goes out, so a refresh that fails also leaves its time for
  // stalePictures to see.
  pictures_.thumbnailRefreshAt[id] = scope_.clock().now();
  std::optional<api::ApiThumbnail> thumbnail = co_await api_->refreshThumbnail(id);
  if (!thumbnail || scope_.disposed()) co_return;
  const std::string etag = thumbnail->etag();
  if (auto at = phoneAt(id); at != devices_.end()) {
    at->thumbnailEtag = etag;
    // A size of zero would give a useless ratio or a division by zero, so the old aspect stays.
    // 1080 by 2400 gives 0.45; without the casts, whole-number division could cut that to 0.
    if (thumbnail->width() > 0 && thumbnail->height() > 0) {
      at->aspect = static_cast<double>(thumbnail->width()) / static_cast<double>(thumbnail->height());
    }
  }
  fetchPreview(id, etag, thumbnail->capturedAt());
}

// ---- Full pictures ---------------------------------------------------------------------------------------------

void PhonesStore::ensureFullPreview(const std::string& id) {
  const CloudPhone* phone = deviceOrNull(id);
  if (scope_.disposed() || !phone) return;
  // The first test matters: two unset etags compare equal, and a phone with no full picture would
  // pass as up to date.
  if (phone->detailThumbnailEtag && phone->detailThumbnailEtag == phone->thumbnailEtag) return;
  const std::string etag = phone->thumbnailEtag.value_or("");
  auto asked = pictures_.fullPreviewAsked.find(id);
  // The entry stays after a successful answer, also one that says there is no picture, so repeated
  // calls don't download again until the etag changes or the entry is removed.
  if (asked != pictures_.fullPreviewAsked.end() && asked->second == etag) return;
  pictures_.fullPreviewAsked[id] = etag;
  scope_.spawn("phones", "full picture", fetchFullPreview(id, etag));
}

Task<void> PhonesStore::fetchFullPreview(std::string id, std::string etag) {
  const std::uint64_t generation = scope_.generation();
  std::optional<api::Bytes> bytes;
  std::string failure;
  try {
    bytes = co_await api_->deviceThumbnail(id);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  auto forgetAsk = [&] {
    // Only our own ask: a newer one for another etag stays.
    if (auto asked = pictures_.fullPreviewAsked.find(id); asked != pictures_.fullPreviewAsked.end() && asked->second == etag) {
      pictures_.fullPreviewAsked.erase(asked);
    }
  };
  if (!failure.empty()) {
    forgetAsk();
    debugLog("phones", "no full picture for " + id + " (" + failure + ")");
    co_return;
  }
  if (scope_.disposed() || generation != scope_.generation()) co_return;
  auto at = phoneAt(id);
  if (at == devices_.end()) co_return;
  // Zero bytes are treated like a failure: the shown picture stays and the ask is forgotten, so a
  // later ensureFullPreview can try again.
  if (bytes && bytes->empty()) {
    forgetAsk();
    co_return;
  }
  if (bytes) {
    at->detailThumbnail = picture(std::move(*bytes));
    at->detailThumbnailEtag = etag;
  } else {
    at->detailThumbnail.reset();
    at->detailThumbnailEtag.reset();
  }
  notify(id);
}

// Prefers the stored last screen, then gives the stream time to connect, and asks for the full
// picture if there is still no screen. A timeout and a failed connection both lead on to that last
// step.
Task<void> PhonesStore::ensureOpeningPicture(std::string id, Future<void> streamConnected) {
  co_await loadLastScreen(id);
  // Looks the phone up anew at each call, since the list may change during the wait and
  // keepLastScreen may have set a screen meanwhile.
  auto showsScreen = [this, &id] {
    const CloudPhone* phone = deviceOrNull(id);
    return phone && phone->lastScreen;
  };
  if (showsScreen()) co_return;
  try {
    co_await withTimeout(kStreamPatience, awaitFuture(std::move(streamConnected)), scope_.clock());
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
  } catch (const std::exception&) {
    // a stream that failed to connect still leaves the full picture to show
  }
  if (!scope_.disposed() && !showsScreen()) ensureFullPreview(id);
}

// ---- Last screens ----------------------------------------------------------------------------------------------

Task<void> PhonesStore::loadLastScreen(std::string id) {
  // The screen cache answers at once, so one read per phone is never overtaken by another.
  if (showStoredScreen(id)) notify(id);
  co_return;
}

bool PhonesStore::showStoredScreen(const std::string& id) {
  std::optional<Instant> stored = pictures_.screens->modified(id);
  if (!stored) return false;
  // The time is compared before the bytes are read, which spares a read when the shown screen is
  // recent enough. Shown at 10:00:00 and stored at 10:00:02, the shown one stays; stored at
  // 10:00:03, it is replaced.
  if (const CloudPhone* phone = deviceOrNull(id);
      phone && phone->lastScreen && phone->lastScreenAt && *stored - *phone->lastScreenAt <= kNewerScreen) {
    return false;
  }
  std::optional<api::LastScreen> screen = pictures_.screens->read(id);
  if (!screen || screen->bytes.empty() || !scope_.signedIn() || scope_.disposed()) return false;
  auto at = phoneAt(id);
  if (at == devices_.end()) return false;
  at->lastScreen = picture(screen->bytes);
  at->lastScreenAt = screen->at;
  at->lastScreenAspect = api::imageAspect(screen->bytes);
  return true;
}

// Shows the screen first and stores it afterwards. Empty bytes leave the old screen in place.
void PhonesStore::keepLastScreen(const std::string& id, const api::Bytes& bytes, std::optional<double> aspect) {
  auto at = phoneAt(id);
  if (at == devices_.end() || bytes.empty() || scope_.disposed()) return;
  at->lastScreen = picture(bytes);
  at->lastScreenAt = scope_.clock().now();
  // A missing, infinite, NaN, zero or negative aspect leaves the previous one standing.
  if (aspect && std::isfinite(*aspect) && *aspect > 0) at->lastScreenAspect = aspect;
  notify(id);
  pictures_.screens->write(id, asText(bytes));
}

// ---- Screenshots and the end of a stream -----------------------------------------------------------------------

Task<api::ApiScreenshot> PhonesStore::takeScreenshot(std::string id) {
  // Taken before the wait, because the store may be destroyed during it. Once the watch has ended,
  // no member may be used, and the shot is simply returned.
  const AliveWatch alive = scope_.watch();
  api::ApiScreenshot shot = co_await api_->screenshot(id);
  if (!alive) co_return shot;  // a screenshot outlives a viewer window's state
  if (const CloudPhone* phone = deviceOrNull(id)) {
    host_.localNotice(models::AppNotification::localEvent(
        "Screenshot saved", shot.filename() + " saved to Pictures on " + phone->name + ".", id));
    notify(id);
  }
  co_return shot;
}

void PhonesStore::previewSyncAfterStream(std::string id) {
  scope_.spawn("phones", "picture after stream", syncAfterStream(std::move(id)));
}

Task<void> PhonesStore::syncAfterStream(std::string id) {
  co_await sleepFor(kSyncAfterStream, scope_.clock());
  // Signing out or disposal can happen during the delay, so both are checked after it and not
  // before.
  if (!scope_.signedIn() || scope_.disposed()) co_return;
  co_await syncDevice(std::move(id));
}

// ---- Forgetting ------------------------------------------------------------------------------------------------

void PhonesStore::forgetPreviews() {
  pictures_.thumbnailRefreshAt.clear();
  pictures_.fullPreviewAsked.clear();
  pictures_.screens->clear();
  if (std::optional<std::string> account = host_.sessionAccount()) pictures_.listPictures->forget(*account);
  // The service's thumbnail etag and the screen's shape stay: they describe the phone, not a kept picture.
  for (CloudPhone& phone : devices_) {
    phone.listPicture.reset();
    phone.listPictureEtag.reset();
    phone.detailThumbnail.reset();
    phone.detailThumbnailEtag.reset();
    phone.pictureTakenAt.reset();
    phone.lastScreen.reset();
    phone.lastScreenAt.reset();
    phone.lastScreenAspect.reset();
  }
  notify();
}

// Resets the picture work of a session but leaves the phones' shown pictures and the account's
// stored list pictures as they are.
void PhonesStore::endPictureSession() {
  pictures_.previews.clearQueue();
  pictures_.picturesAwaitingAccount.clear();
  pictures_.fullPreviewAsked.clear();
  pictures_.thumbnailRefreshAt.clear();
  pictures_.screens->clear();
  // Comes after clearQueue, since waiters are released only when the queue is idle. If a download
  // is still running, runPreview's own pump settles them later.
  settlePreviewWaiters();
}

}  // namespace zelvo
