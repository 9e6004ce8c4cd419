#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/region.h"
#include "core/util/scoped_connection.h"

namespace zelvo::api {
class CloudPhoneApi;
}

namespace zelvo {

// What the phone warm-up reads of the app state, and the change notification it follows while a phone is warm.
class WarmupHost {
 public:
  virtual ~WarmupHost() = default;

  virtual bool signedIn() const = 0;
  // The phone with this id from the current list.
  virtual std::optional<models::CloudPhone> deviceOrNull(const std::string& id) const = 0;
  // Its list row and detail are both loaded and the catalogue is not still awaited.
  virtual bool phoneSettled(const models::CloudPhone& phone) const = 0;
  // Phone viewers open in this process.
  virtual int openViewers() const = 0;
  // A frame report from the realtime metrics is held for the phone.
  virtual bool hasFrameReport(const std::string& id) const = 0;
  virtual std::vector<models::Region> regions() const = 0;
  virtual api::CloudPhoneApi& api() = 0;
  // The account's low-latency audio preference.
  virtual bool lowLatencyAudio() const = 0;
  // Runs `changed` after every change the app state announces, until the connection is dropped.
  [[nodiscard]] virtual ScopedConnection listen(std::function<void()> changed) = 0;
};

}  // namespace zelvo
