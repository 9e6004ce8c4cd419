#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/api/caches/cache_files.h"
#include "core/util/clock.h"

namespace zelvo::api {

// The last picture of a phone's screen and when it was kept.
struct LastScreen {
  std::string bytes;
  Instant at;
};

// The last screen of each phone, kept across restarts so that the viewer has something to show before live
// pictures arrive. Not capped; emptied by `clear`. Never fails its callers.
class ScreenCache {
 public:
  virtual ~ScreenCache() = default;
  virtual std::optional<LastScreen> read(const std::string& id) = 0;
  virtual void write(const std::string& id, const std::string& bytes) = 0;
  virtual std::optional<Instant> modified(const std::string& id) = 0;
  virtual void clear() = 0;

  // The memory form under test, else the file form in the app's cache folder.
  static std::unique_ptr<ScreenCache> forHost(Clock& clock);
};

// One file per phone under "<cache>/last_screens", the image bytes as they are; the time is the file's.
class FileScreenCache final : public ScreenCache {
 public:
  explicit FileScreenCache(CacheFolderSource cacheFolder);

  std::optional<LastScreen> read(const std::string& id) override;
  void write(const std::string& id, const std::string& bytes) override;
  std::optional<Instant> modified(const std::string& id) override;
  void clear() override;

 private:
  const std::filesystem::path& folder();

  CacheFolderSource cacheFolder_;
  std::optional<std::filesystem::path> folder_;
};

class MemoryScreenCache final : public ScreenCache {
 public:
  explicit MemoryScreenCache(Clock& clock) : clock_(clock) {}

  std::optional<LastScreen> read(const std::string& id) override;
  void write(const std::string& id, const std::string& bytes) override;
  std::optional<Instant> modified(const std::string& id) override;
  void clear() override;

 private:
  Clock& clock_;
  std::map<std::string, LastScreen> screens_;
};

}  // namespace zelvo::api
