/*
 * Loads article pictures and keeps their bytes within a memory bound. A load tries the address
 * check, the memory and a running fetch in turn before it starts fetchOnce, which clears its own
 * inFlight_ entry and passes the bytes to keep. kept_ and recent_ hold the same addresses and
 * used_ the sum of their sizes, so all three must change together.
 */
#include "core/learn/article_pictures.h"

#include <exception>
#include <utility>

#include "core/platform/web_address.h"
#include "core/state/session_scope.h"
#include "core/util/debug_log.h"

namespace zelvo {

ArticlePictures::ArticlePictures(SessionScope& scope, Fetch fetch, std::size_t memoryBytes)
    : scope_(scope), fetch_(std::move(fetch)), bound_(memoryBytes) {}

bool ArticlePictures::mayLoad(std::string_view address) {
  const auto parsed = WebAddress::parse(address);
  return parsed && parsed->isWeb() && parsed->isSecureOrThisMachine();
}

ArticlePictures::Picture ArticlePictures::inMemory(const std::string& address) {
  const auto found = kept_.find(address);
  if (found == kept_.end()) return nullptr;
  // Splicing moves the list node without copying it, so the iterator stored in `place` stays
  // valid.
  recent_.splice(recent_.begin(), recent_, found->second.place);
  return found->second.picture;
}

Task<ArticlePictures::Picture> ArticlePictures::load(std::string address) {
  if (!mayLoad(address)) co_return nullptr;
  if (Picture picture = inMemory(address)) co_return picture;
  auto running = inFlight_.find(address);
  if (running == inFlight_.end()) {
    Future<Picture> fetching = scope_.start("learn", fetchOnce(address));
    // A fetch that ended at once has nothing to share, and its end has passed: keeping it would keep it for good.
    if (fetching.isReady()) co_return co_await fetching;
    running = inFlight_.emplace(address, std::move(fetching)).first;
  }
  // The future is copied out before waiting, because fetchOnce erases the map entry when it ends
  // and `running` would then dangle.
  Future<Picture> wait = running->second;
  co_return co_await wait;
}

Task<ArticlePictures::Picture> ArticlePictures::fetchOnce(std::string address) {
  Picture picture;
  try {
    std::optional<Bytes> bytes = co_await fetch_(address);
    if (bytes && !bytes->empty()) picture = std::make_shared<const Bytes>(std::move(*bytes));
  } catch (const std::exception& error) {
    debugLog("learn", std::string("picture not read (") + error.what() + ")");
  }
  // Reached after a caught failure too. Nothing is kept in that case, so a later load fetches
  // again.
  inFlight_.erase(address);
  if (picture) keep(address, picture);
  co_return picture;
}

void ArticlePictures::keep(const std::string& address, const Picture& picture) {
  if (picture->size() > bound_ || kept_.contains(address)) return;
  // With a bound of 10, sizes 5 and 3 kept and 4 coming in, the 3 goes if it is the oldest, and 5
  // + 4 fits. Callers still holding a dropped picture keep their bytes through the shared pointer.
  while (used_ + picture->size() > bound_ && !recent_.empty()) {
    const auto oldest = kept_.find(recent_.back());
    used_ -= oldest->second.picture->size();
    kept_.erase(oldest);
    recent_.pop_back();
  }
  recent_.push_front(address);
  kept_.emplace(address, Kept{picture, recent_.begin()});
  used_ += picture->size();
}

}  // namespace zelvo
