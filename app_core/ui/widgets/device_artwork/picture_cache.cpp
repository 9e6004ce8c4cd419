/*
 * Turns encoded pictures into pixbufs at the size they are shown and keeps them in a
 * least-recently-used list bounded by bytes. A request is answered from the cache, refused from
 * the header's size, or joined to a decode that already runs; otherwise it starts one. The decode
 * ends in settle, which stores the result, evicts old entries and then wakes the listeners.
 * Refused bytes and failed decodes are stored as null images, so they are not tried again while
 * cached. The index holds iterators into the list, so both must change together.
 */
#include "ui/widgets/device_artwork/picture_cache.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <cmath>
#include <string_view>

#include "core/api/caches/image_size.h"
#include "core/util/async/gio.h"
#include "core/util/async/spawn.h"
#include "core/util/gptr.h"

namespace zelvo::ui {

namespace {

std::string_view viewOf(const models::PictureBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

std::size_t costOf(const PictureCache::Decoded& image) {
  if (!image) return 64;  // a remembered failure costs next to nothing
  return static_cast<std::size_t>(image->get_rowstride()) * static_cast<std::size_t>(image->get_height());
}

}  // namespace

std::optional<std::pair<int, int>> PictureCache::decodedSize(const models::PictureBytes& bytes, Fit fit) {
  if (!bytes || bytes->empty() || bytes->size() > kMaxEncodedBytes) return std::nullopt;
  const auto size = api::imageSize(viewOf(bytes));
  if (!size || size->first <= 0 || size->second <= 0) return std::nullopt;
  const double sourceWidth = size->first;
  const double sourceHeight = size->second;
  if (sourceWidth * sourceHeight > kMaxSourcePixels) return std::nullopt;
  if (fit.height <= 0) {
    // Phone pictures: always this wide, refused when that makes them too tall.
    const double height = std::max(1.0, std::round(fit.width * sourceHeight / sourceWidth));
    // At 540 wide and 4 bytes a pixel the limit allows a height of 5825; 5826 is refused.
    if (height * fit.width * 4 > static_cast<double>(kMaxDecodedBytes)) return std::nullopt;
    return std::pair{fit.width, static_cast<int>(height)};
  }
  if (fit.width <= 0) return std::nullopt;
  const double across = fit.width / sourceWidth;
  const double down = fit.height / sourceHeight;
  // Fitting takes the smaller ratio, covering the larger: 1000x500 in a 200x200 box gives 200x100,
  // or 400x200 with cover. The cap at 1 keeps small sources at their own size.
  double scale = std::min(1.0, fit.cover ? std::max(across, down) : std::min(across, down));
  // A box larger than the decoded limit gets a smaller picture rather than none.
  const double pixels = sourceWidth * sourceHeight * scale * scale;
  const double room = static_cast<double>(kMaxDecodedBytes) / 4;
  // Pixels grow with the square of the scale, hence the root: four times too many pixels halve it.
  if (pixels > room) scale *= std::sqrt(room / pixels);
  const int width = std::max(1, static_cast<int>(std::floor(sourceWidth * scale)));
  const int height = std::max(1, static_cast<int>(std::floor(sourceHeight * scale)));
  return std::pair{width, height};
}

bool PictureCache::Key::operator==(const Key& other) const {
  if (!(fit == other.fit)) return false;
  if (bytes == other.bytes) return true;
  // Equal contents in separate buffers count as one picture; the hash is compared first so that
  // differing bytes rarely need a full comparison.
  return hash == other.hash && bytes && other.bytes && *bytes == *other.bytes;
}

PictureCache::Key PictureCache::keyOf(const models::PictureBytes& bytes, Fit fit) {
  std::size_t hash = bytes ? std::hash<std::string_view>{}(viewOf(bytes)) : 0;
  hash ^= (static_cast<std::size_t>(fit.width) * 31 + static_cast<std::size_t>(fit.height)) * 2 + (fit.cover ? 1 : 0);
  return {bytes, fit, hash};
}

PictureCache::PictureCache(std::size_t limitBytes) : limit_(limitBytes) {}

PictureCache::~PictureCache() = default;

PictureCache& PictureCache::shared() {
  static PictureCache cache;
  return cache;
}

std::optional<PictureCache::Decoded> PictureCache::find(const models::PictureBytes& bytes) {
  return find(bytes, Fit{});
}

std::optional<PictureCache::Decoded> PictureCache::find(const models::PictureBytes& bytes, Fit fit) {
  if (!bytes) return std::nullopt;
  const auto found = index_.find(keyOf(bytes, fit));
  if (found == index_.end()) return std::nullopt;
  // Splicing moves the node without invalidating the iterator that the index holds.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->image;
}

ScopedConnection PictureCache::request(const models::PictureBytes& bytes, Fit fit,
                                       std::function<void(Decoded)> done) {
  // An empty optional means not cached, while a cached null is a known failure and is answered
  // too. Here and on refusal done runs before request returns, so the caller has no connection
  // yet.
  if (auto cached = find(bytes, fit)) {
    done(*cached);
    return {};
  }
  const auto size = decodedSize(bytes, fit);
  if (!size) {
    if (bytes) settle(keyOf(bytes, fit), {});
    done({});
    return {};
  }
  Key key = keyOf(bytes, fit);
  auto& pending = pending_[key];
  const bool start = !pending;
  if (start) pending = std::make_shared<Pending>();
  // Listening starts before the decode is spawned. Dropping the connection silences this listener,
  // but the decode goes on and its result is cached.
  ScopedConnection connection = sigc::connection(pending->done.connect(std::move(done)));
  if (start) {
    ++decodesStarted_;
    spawn("pictures", "decode", decode(std::move(key), size->first, size->second), alive_.token());
  }
  return connection;
}

Task<void> PictureCache::decode(Key key, int width, int height) {
  auto alive = alive_.watch();
  // The stream reads the shared bytes in place; the copy of the pointer keeps them alive until it is done.
  auto* holder = new models::PictureBytes(key.bytes);
  GPtr<GBytes> data(g_bytes_new_with_free_func(holder->get()->data(), holder->get()->size(),
                                                [](gpointer owned) { delete static_cast<models::PictureBytes*>(owned); },
                                                holder));
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data.get()));
  Decoded image;
  try {
    GPtr<GdkPixbuf> decoded = co_await gioAsync(
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user) {
          gdk_pixbuf_new_from_stream_at_scale_async(stream.get(), width, height, FALSE, cancellable, callback,
                                                    user);
        },
        [](GAsyncResult* result, GError** error) { return GPtr<GdkPixbuf>(gdk_pixbuf_new_from_stream_finish(result, error)); });
    image = Glib::wrap(decoded.release());
  } catch (const GioError&) {
    // Not a picture after all: the fallback glass stands in for it.
  }
  // The cache may have been destroyed during the wait, so no member may be touched before this
  // check.
  if (!alive) co_return;
  settle(key, image);
}

void PictureCache::settle(const Key& key, Decoded image) {
  if (index_.find(key) == index_.end()) {
    const std::size_t cost = costOf(image);
    entries_.push_front({key, image, cost});
    index_.emplace(key, entries_.begin());
    held_ += cost;
    trim();
  }
  const auto pending = pending_.find(key);
  if (pending == pending_.end()) return;
  // The shared pointer keeps the signal alive while it emits. The slot is erased first, so a
  // listener that asks for the same key again meets the cached entry, not a finished decode.
  const auto waiting = pending->second;
  pending_.erase(pending);
  waiting->done.emit(image);
}

void PictureCache::trim() {
  // The newest entry stays even when it alone is over the limit: it is the one being shown.
  while (held_ > limit_ && entries_.size() > 1) {
    const Entry& oldest = entries_.back();
    // oldest refers into the list, so its cost and key are used before the node is popped.
    held_ -= oldest.cost;
    index_.erase(oldest.key);
    entries_.pop_back();
  }
}

}  // namespace zelvo::ui
