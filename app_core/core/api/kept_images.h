#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include "core/api/api_transport.h"

namespace zelvo::api {

// The last picture fetched under each key with its ETag, for revalidation, in memory for the life of the client.
// Bounded in bytes and in count: past either, the pictures used longest ago go first.
class KeptImages {
 public:
  static constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;
  static constexpr std::size_t kMaxCount = 512;

  struct Entry {
    std::string etag;
    Bytes bytes;
  };

  KeptImages(std::size_t maxBytes = kMaxBytes, std::size_t maxCount = kMaxCount)
      : maxBytes_(maxBytes), maxCount_(maxCount) {}

  // The picture kept under `key`, now the most recently used; null when none is. Valid until the next change.
  const Entry* find(const std::string& key);
  // Keeps `bytes` under `key`, replacing what was kept; a picture larger than the whole budget is not kept.
  void keep(const std::string& key, std::string etag, Bytes bytes);
  void erase(const std::string& key);

  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return byKey_.size(); }

 private:
  struct Kept {
    std::string key;
    Entry entry;
  };
  using Order = std::list<Kept>;  // most recently used first

  std::size_t maxBytes_;
  std::size_t maxCount_;
  std::size_t bytes_ = 0;
  Order order_;
  std::unordered_map<std::string, Order::iterator> byKey_;
};

}  // namespace zelvo::api
