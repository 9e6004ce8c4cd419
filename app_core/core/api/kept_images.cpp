/*
 * Keeps pictures in a list ordered by use, with a map from key to list position that every change
 * must keep in step.
 */
#include "core/api/kept_images.h"

#include <utility>

namespace zelvo::api {

const KeptImages::Entry* KeptImages::find(const std::string& key) {
  auto found = byKey_.find(key);
  if (found == byKey_.end()) return nullptr;
  // Moving the node leaves its iterator valid, so the map needs no update.
  order_.splice(order_.begin(), order_, found->second);
  return &found->second->entry;
}

void KeptImages::keep(const std::string& key, std::string etag, Bytes bytes) {
  erase(key);
  if (bytes.size() > maxBytes_ || maxCount_ == 0) return;
  bytes_ += bytes.size();
  order_.push_front(Kept{key, Entry{std::move(etag), std::move(bytes)}});
  byKey_[key] = order_.begin();
  while (bytes_ > maxBytes_ || byKey_.size() > maxCount_) {
    // Copied, because erase destroys the node that holds this key.
    const std::string oldest = order_.back().key;
    erase(oldest);
  }
}

void KeptImages::erase(const std::string& key) {
  auto found = byKey_.find(key);
  if (found == byKey_.end()) return;
  bytes_ -= found->second->entry.bytes.size();
  order_.erase(found->second);
  byKey_.erase(found);
}

}  // namespace zelvo::api
