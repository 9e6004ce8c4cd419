#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/async/task.h"

namespace zelvo {
class MethodChannels;
}

namespace zelvo::api {

// Text values by key. No operation ever fails its caller: a value that cannot be read is none, a write or removal
// that fails is dropped (and logged as one debug line).
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  virtual Task<std::optional<std::string>> read(std::string key) = 0;
  virtual Task<void> write(std::string key, std::string value) = 0;
  virtual Task<void> remove(std::string key) = 0;

  // A new store on every call: the "cloudphone/secure_store" channel under test, else files in Host::appData().
  static std::unique_ptr<KeyValueStore> forHost();
};

// One file per key in `folder`, holding the value as one JSON string literal without a trailing newline. The folder
// is made private (0700) at this object's first write; files are 0600 and replaced in one step, so a reader sees
// the old or the new value whole. An empty folder path keeps nothing (reads none, writes dropped).
class FileKeyValueStore final : public KeyValueStore {
 public:
  explicit FileKeyValueStore(std::filesystem::path folder);

  Task<std::optional<std::string>> read(std::string key) override;
  Task<void> write(std::string key, std::string value) override;
  Task<void> remove(std::string key) override;

  const std::filesystem::path& folder() const { return folder_; }
  // "a/b c:d" → "a_b_c_d.json": every character outside A-Z a-z 0-9 _ . - becomes "_".
  static std::string _fileFor(std::string_view key);

 private:
  void writeNow(const std::string& key, const std::string& value);
  void makeFolder();

  std::filesystem::path folder_;
  bool closedToOthers_ = false;
};

// The same operations as calls on the method channel "cloudphone/secure_store" ("read", "write", "delete"), used in
// test mode. No time limit of its own; a channel nobody serves fails at once and reads as none.
class ChannelKeyValueStore final : public KeyValueStore {
 public:
  ChannelKeyValueStore();
  explicit ChannelKeyValueStore(MethodChannels& channels);

  Task<std::optional<std::string>> read(std::string key) override;
  Task<void> write(std::string key, std::string value) override;
  Task<void> remove(std::string key) override;

  static constexpr std::string_view kChannel = "cloudphone/secure_store";

 private:
  MethodChannels* channels_;
};

}  // namespace zelvo::api
