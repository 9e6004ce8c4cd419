#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/api/caches/cache_files.h"

namespace zelvo::api {

// A phone's list thumbnail with the ETag it was served with.
struct ListPicture {
  std::string bytes;
  std::string etag;
  bool operator==(const ListPicture&) const = default;
};

// The list thumbnails of each account (the scope), kept across restarts. Never fails its callers.
class ListPictureCache {
 public:
  virtual ~ListPictureCache() = default;
  virtual std::optional<ListPicture> read(const std::string& scope, const std::string& id) = 0;
  virtual void write(const std::string& scope, const std::string& id, const ListPicture& picture) = 0;
  virtual void forget(const std::string& scope) = 0;
  virtual void drop(const std::string& scope, const std::string& id) = 0;

  // The memory form under test, else the file form in the app's cache folder.
  static std::unique_ptr<ListPictureCache> forHost();
};

// One file per picture under "<cache>/list_pictures/<scope>/<id>": two bytes of ETag length (big-endian), the ETag,
// then the image. Pictures above 256 KiB are not kept; each scope is trimmed to 16 MiB, oldest first.
class FileListPictures final : public ListPictureCache {
 public:
  static constexpr std::size_t kMaxPictureBytes = 262144;
  static constexpr std::uintmax_t kMaxScopeBytes = 16777216;

  explicit FileListPictures(CacheFolderSource cacheFolder);

  std::optional<ListPicture> read(const std::string& scope, const std::string& id) override;
  void write(const std::string& scope, const std::string& id, const ListPicture& picture) override;
  void forget(const std::string& scope) override;
  void drop(const std::string& scope, const std::string& id) override;

  std::filesystem::path _folder(const std::string& scope) const;
  std::filesystem::path _file(const std::string& scope, const std::string& id) const;

 private:
  CacheFolderSource cacheFolder_;
};

class MemoryListPictures final : public ListPictureCache {
 public:
  std::optional<ListPicture> read(const std::string& scope, const std::string& id) override;
  void write(const std::string& scope, const std::string& id, const ListPicture& picture) override;
  void forget(const std::string& scope) override;
  void drop(const std::string& scope, const std::string& id) override;

 private:
  std::map<std::string, std::map<std::string, ListPicture>> scopes_;
};

}  // namespace zelvo::api
