#pragma once

#include <gdkmm/pixbuf.h>
#include <sigc++/signal.h>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <unordered_map>

#include "core/models/cloud_phone.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

// Pictures decoded at the size they are shown (phone pictures 540 pixels wide), kept by their bytes and that size in
// one cache of bounded size, least recently used first out. Only PNG or JPEG whose header gives a size is decoded,
// and only within the encoded, pixel and decoded limits: anything else is answered as no picture without decoding.
// Decoding runs in gdk-pixbuf's stream loader, off the drawing path. Main thread only.
class PictureCache {
 public:
  static constexpr int kDecodeWidth = 540;
  static constexpr std::size_t kDefaultLimit = 64u << 20;
  // Larger pictures are not decoded at all: the drawing shows its fallback glass.
  static constexpr std::size_t kMaxEncodedBytes = 16u << 20;
  static constexpr std::size_t kMaxDecodedBytes = 12u << 20;
  static constexpr double kMaxSourcePixels = 64e6;

  // A finished decode: the picture, or null when the bytes are no picture we show.
  using Decoded = Glib::RefPtr<Gdk::Pixbuf>;

  // Where a picture is shown: decoded to fit inside the box (or to cover it), never above its own size nor above
  // the decoded limit.
  struct Fit {
    int width = kDecodeWidth;
    int height = 0;  // 0: the width alone decides (phone pictures, scaled up or down to it)
    bool cover = false;
    bool operator==(const Fit&) const = default;
  };
  // The decoded size of `bytes` for `fit`, or none when they are refused undecoded.
  static std::optional<std::pair<int, int>> decodedSize(const models::PictureBytes& bytes, Fit fit);

  explicit PictureCache(std::size_t limitBytes = kDefaultLimit);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The decode of `bytes` when it is cached (now counted as the most recently used), else none.
  std::optional<Decoded> find(const models::PictureBytes& bytes);
  std::optional<Decoded> find(const models::PictureBytes& bytes, Fit fit);
  // Decodes `bytes` unless that already runs; `done` is called on the main loop with the result while the
  // returned connection lives. Bytes that cannot be a picture are answered at once.
  [[nodiscard]] ScopedConnection request(const models::PictureBytes& bytes, std::function<void(Decoded)> done) {
    return request(bytes, Fit{}, std::move(done));
  }
  [[nodiscard]] ScopedConnection request(const models::PictureBytes& bytes, Fit fit, std::function<void(Decoded)> done);

  std::size_t bytesHeld() const { return held_; }
  std::size_t limit() const { return limit_; }
  std::size_t entries() const { return entries_.size(); }
  std::size_t decodesStarted() const { return decodesStarted_; }

  // The process's cache, shared by every drawn phone.
  static PictureCache& shared();

 private:
  struct Key {
    models::PictureBytes bytes;
    Fit fit;
    std::size_t hash = 0;
    bool operator==(const Key& other) const;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const { return key.hash; }
  };
  struct Entry {
    Key key;
    Decoded image;
    std::size_t cost = 0;
  };
  struct Pending {
    sigc::signal<void(Decoded)> done;
  };

  static Key keyOf(const models::PictureBytes& bytes, Fit fit);
  Task<void> decode(Key key, int width, int height);
  void settle(const Key& key, Decoded image);
  void trim();

  std::size_t limit_;
  std::size_t held_ = 0;
  std::size_t decodesStarted_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
  std::unordered_map<Key, std::shared_ptr<Pending>, KeyHash> pending_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
