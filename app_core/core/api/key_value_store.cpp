#include "core/api/key_value_store.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <exception>

#include "core/api/stored_value_limit.h"
#include "core/platform/host.h"
#include "core/platform/private_files.h"
#include "core/util/async/cancellation.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"
#include "core/util/method_channel.h"
#include "core/util/unique_fd.h"

namespace zelvo::api {
namespace {

constexpr mode_t kStoreFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;

bool allowedInFileName(char c) {
  return g_ascii_isalnum(c) || c == '_' || c == '.' || c == '-';
}

void logFailure(const std::string& what, const std::string& key, int error) {
  debugLog("store", what + " " + key + " failed: " + g_strerror(error));
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The temporary sibling is unique per write: two overlapping writes of one key (from this process or another) never
// share it, so neither can truncate or rename the other's half-written file.
bool replaceFile(const std::filesystem::path& target, std::string_view contents, int& error) {
  std::string temporary = target.string() + ".XXXXXX.tmp";
  const int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, kStoreFileMode);
  if (fd < 0) {
    error = errno;
    return false;
  }
  // Straight-line code without exits, so the descriptor is closed exactly once.
  bool done = writeAll(fd, contents) && ::fsync(fd) == 0;
  error = errno;
  if (::close(fd) != 0 && done) {
    done = false;
    error = errno;
  }
  if (done && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
  if (done) error = errno;
  ::unlink(temporary.c_str());
  return false;
}

// The whole file, when it is no larger than a value may be. A larger one is damaged (nothing we keep comes near the
// limit) and is not read at all: reading it would hold the main loop and the memory for as long as it takes.
std::optional<std::string> readLimited(const std::filesystem::path& file, const std::string& key) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat facts {};
  if (::fstat(fd.get(), &facts) != 0) return std::nullopt;
  if (facts.st_size > static_cast<off_t>(kMaxStoredValueBytes)) {
    debugLog("store",
             "reading " + key + " failed: " + std::to_string(facts.st_size) + " bytes, more than a value may hold");
    return std::nullopt;
  }
  std::string contents;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return contents;
    contents.append(buffer, static_cast<std::size_t>(got));
    if (contents.size() > kMaxStoredValueBytes) {  // it grew while we read
      debugLog("store", "reading " + key + " failed: more than a value may hold");
      return std::nullopt;
    }
  }
}

}  // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::forHost() {
  if (Host::underTest()) return std::make_unique<ChannelKeyValueStore>();
  return std::make_unique<FileKeyValueStore>(Host::appData());
}

// File form.

FileKeyValueStore::FileKeyValueStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::string FileKeyValueStore::_fileFor(std::string_view key) {
  std::string name;
  name.reserve(key.size() + 5);
  for (char c : key) {
    if (allowedInFileName(c)) {
      name += c;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {  // one "_" per character, not per UTF-8 byte
      name += '_';
    }
  }
  return name + ".json";
}

Task<std::optional<std::string>> FileKeyValueStore::read(std::string key) {
  if (folder_.empty()) co_return std::nullopt;
  const std::filesystem::path file = folder_ / _fileFor(key);
  std::optional<std::string> contents = readLimited(file, key);
  if (!contents) co_return std::nullopt;
  if (!g_utf8_validate_len(contents->data(), contents->size(), nullptr)) co_return std::nullopt;
  nlohmann::json decoded = parseBoundedJson(*contents);
  if (!decoded.is_string()) co_return std::nullopt;  // invalid JSON too: parse gave "discarded"
  std::string value = decoded.get<std::string>();
  if (value.empty()) co_return std::nullopt;
  co_return value;
}

Task<void> FileKeyValueStore::write(std::string key, std::string value) {
  writeNow(key, value);
  co_return;
}

Task<void> FileKeyValueStore::remove(std::string key) {
  if (folder_.empty()) co_return;
  const std::filesystem::path file = folder_ / _fileFor(key);
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) logFailure("removing", key, errno);
  co_return;
}

void FileKeyValueStore::makeFolder() {
  if (!closedToOthers_) {
    // Once per store object, set before the attempt: a folder that cannot be narrowed is not retried.
    closedToOthers_ = true;
    if (ensurePrivateFolder(folder_)) return;
    debugLog("store", "could not make the data folder private");
  }
  g_mkdir_with_parents(folder_.c_str(), kPrivateFolderMode);
}

void FileKeyValueStore::writeNow(const std::string& key, const std::string& value) {
  if (folder_.empty()) return;
  std::string literal;
  try {
    literal = nlohmann::json(value).dump();
  } catch (const nlohmann::json::exception&) {
    debugLog("store", "writing " + key + " failed: the value is not UTF-8");
    return;
  }
  makeFolder();
  int error = 0;
  if (!replaceFile(folder_ / _fileFor(key), literal, error)) logFailure("writing", key, error);
}

// Channel form.

ChannelKeyValueStore::ChannelKeyValueStore() : ChannelKeyValueStore(methodChannels()) {}

ChannelKeyValueStore::ChannelKeyValueStore(MethodChannels& channels) : channels_(&channels) {}

Task<std::optional<std::string>> ChannelKeyValueStore::read(std::string key) {
  try {
    nlohmann::json arguments = {{"key", key}};
    nlohmann::json answer = co_await channels_->invoke(std::string(kChannel), "read", std::move(arguments));
    if (answer.is_string() && answer.get_ref<const std::string&>().size() > kMaxStoredValueBytes) {
      debugLog("store", "reading " + key + " failed: more than a value may hold");
    } else if (answer.is_string() && !answer.get_ref<const std::string&>().empty()) {
      co_return answer.get<std::string>();
    }
  } catch (const Cancelled&) {
    throw;  // the caller's own cancellation is not a store failure
  } catch (const std::exception&) {
  }
  co_return std::nullopt;
}

Task<void> ChannelKeyValueStore::write(std::string key, std::string value) {
  try {
    nlohmann::json arguments = {{"key", std::move(key)}, {"value", std::move(value)}};
    co_await channels_->invoke(std::string(kChannel), "write", std::move(arguments));
  } catch (const std::exception&) {
  }
}

Task<void> ChannelKeyValueStore::remove(std::string key) {
  try {
    nlohmann::json arguments = {{"key", std::move(key)}};
    co_await channels_->invoke(std::string(kChannel), "delete", std::move(arguments));
  } catch (const std::exception&) {
  }
}

}  // namespace zelvo::api
