#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/state/warmup_host.h"

namespace zelvo::test {

// The warm-up's view of an app with nothing in the way: signed in, every phone online and settled, no viewer open
// and none watched, the regions given. For the benchmark and the tests that warm a phone of the service double.
class SettledWarmupHost final : public WarmupHost {
 public:
  explicit SettledWarmupHost(api::CloudPhoneApi& api, std::vector<models::Region> regions = {})
      : api_(api), regions_(std::move(regions)) {}

  bool signedIn() const override { return true; }
  std::optional<models::CloudPhone> deviceOrNull(const std::string& id) const override {
    models::CloudPhone phone;
    phone.id = id;
    phone.status = models::DeviceStatus::online;
    return phone;
  }
  bool phoneSettled(const models::CloudPhone&) const override { return true; }
  int openViewers() const override { return 0; }
  bool hasFrameReport(const std::string&) const override { return false; }
  std::vector<models::Region> regions() const override { return regions_; }
  api::CloudPhoneApi& api() override { return api_; }
  bool lowLatencyAudio() const override { return false; }
  ScopedConnection listen(std::function<void()>) override { return {}; }

 private:
  api::CloudPhoneApi& api_;
  std::vector<models::Region> regions_;
};

}  // namespace zelvo::test
