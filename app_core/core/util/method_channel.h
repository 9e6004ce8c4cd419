#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/util/async/task.h"

namespace zelvo {

// What `invoke` throws at once when nobody serves the channel or the method; callers apply their fallback.
class MethodNotImplemented : public std::runtime_error {
 public:
  MethodNotImplemented(const std::string& channel, const std::string& method)
      : std::runtime_error("not implemented"), channel_(channel), method_(method) {}
  const std::string& channel() const { return channel_; }
  const std::string& method() const { return method_; }

 private:
  std::string channel_;
  std::string method_;
};

// Unregisters its handler when destroyed.
class MethodRegistration {
 public:
  MethodRegistration() = default;
  explicit MethodRegistration(std::function<void()> remove) : remove_(std::move(remove)) {}
  MethodRegistration(MethodRegistration&& other) noexcept : remove_(std::exchange(other.remove_, {})) {}
  MethodRegistration& operator=(MethodRegistration&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::exchange(other.remove_, {});
    }
    return *this;
  }
  ~MethodRegistration() { reset(); }

  void reset() {
    if (auto remove = std::exchange(remove_, {})) remove();
  }

 private:
  std::function<void()> remove_;
};

// In-process method channels between the app core and the program around it (the runner serves window and link
// channels; stores and links call them). A call names a channel ("cloudphone/screen"), a method and JSON arguments,
// and resolves with a JSON result or the handler's exception. Main thread only.
class MethodChannels {
 public:
  using Handler = std::function<Task<nlohmann::json>(nlohmann::json arguments)>;
  using SyncHandler = std::function<nlohmann::json(const nlohmann::json& arguments)>;

  MethodChannels();
  MethodChannels(const MethodChannels&) = delete;
  MethodChannels& operator=(const MethodChannels&) = delete;

  // Serves `method` on `channel` until the registration is dropped. A second handler for the same name is a
  // programming error (std::logic_error).
  [[nodiscard]] MethodRegistration serve(const std::string& channel, const std::string& method, Handler handler);
  [[nodiscard]] MethodRegistration serveSync(const std::string& channel, const std::string& method,
                                             SyncHandler handler);

  // The handler is looked up now: when there is none, the task throws MethodNotImplemented as soon as it is
  // awaited, without a turn of the loop. The task does not depend on this object staying alive.
  Task<nlohmann::json> invoke(const std::string& channel, const std::string& method,
                              nlohmann::json arguments = nullptr) const;

  bool isServed(const std::string& channel, const std::string& method) const;

 private:
  using Table = std::map<std::pair<std::string, std::string>, Handler>;
  std::shared_ptr<Table> handlers_;
};

// The process's channels: the runner serves here at start-up, the core calls here.
MethodChannels& methodChannels();

// A named channel on a set of channels: `MethodChannel("cloudphone/links").invoke("open", {{"url", url}})`.
class MethodChannel {
 public:
  explicit MethodChannel(std::string name, MethodChannels& channels = methodChannels())
      : name_(std::move(name)), channels_(&channels) {}

  const std::string& name() const { return name_; }
  Task<nlohmann::json> invoke(const std::string& method, nlohmann::json arguments = nullptr) const {
    return channels_->invoke(name_, method, std::move(arguments));
  }
  [[nodiscard]] MethodRegistration serve(const std::string& method, MethodChannels::Handler handler) const {
    return channels_->serve(name_, method, std::move(handler));
  }

 private:
  std::string name_;
  MethodChannels* channels_;
};

}  // namespace zelvo
