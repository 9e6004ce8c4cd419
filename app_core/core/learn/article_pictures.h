#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/async/completer.h"
#include "core/util/async/task.h"

namespace zelvo {

class SessionScope;

// The pictures of news posts and guides (thumbnails and article images), by address. One fetch per address at a
// time, whoever asks; the bytes kept in memory up to a bound, the least recently used going first.
class ArticlePictures {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Picture = std::shared_ptr<const Bytes>;
  // The client's checked fetch: the body, none for "no picture"; throws on failure.
  using Fetch = std::function<Task<std::optional<Bytes>>(std::string address)>;

  static constexpr std::size_t kMaxPictureBytes = 8 * 1024 * 1024;
  static constexpr std::size_t kMemoryBytes = 32 * 1024 * 1024;

  ArticlePictures(SessionScope& scope, Fetch fetch, std::size_t memoryBytes = kMemoryBytes);
  ArticlePictures(const ArticlePictures&) = delete;
  ArticlePictures& operator=(const ArticlePictures&) = delete;

  // https anywhere, plain http only to this machine; nothing else (no file:, data: or other schemes).
  static bool mayLoad(std::string_view address);

  // The picture when its bytes are in memory (and marks it recently used), else null.
  Picture inMemory(const std::string& address);
  // The picture, fetched when not in memory; null when the address is refused, the fetch fails or nothing came.
  [[nodiscard]] Task<Picture> load(std::string address);

  std::size_t memoryUsed() const { return used_; }

 private:
  [[nodiscard]] Task<Picture> fetchOnce(std::string address);
  void keep(const std::string& address, const Picture& picture);

  SessionScope& scope_;
  Fetch fetch_;
  std::size_t bound_;
  std::size_t used_ = 0;
  std::list<std::string> recent_;  // most recently used first
  struct Kept {
    Picture picture;
    std::list<std::string>::iterator place;
  };
  std::map<std::string, Kept, std::less<>> kept_;
  std::map<std::string, Future<Picture>, std::less<>> inFlight_;
};

}  // namespace zelvo
