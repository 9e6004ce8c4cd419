#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/util/async/task.h"
#include "core/util/listenable.h"

namespace zelvo {

// The flag names switched on for the account. This platform reads none: every flag is off, and nothing tests a
// flag by name.
class FeatureFlags : public Listenable {
 public:
  const std::set<std::string>& enabled() const { return enabled_; }
  bool isOn(const std::string& name) const { return enabled_.count(name) > 0; }
  std::uint64_t readGeneration() const { return readGeneration_; }
  bool disposed() const { return disposed_; }

  // Completes at once; nothing is read here.
  [[nodiscard]] Task<void> refresh();
  // The end of a session: a read still running is dropped and every flag goes off, without notifying.
  void reset();
  // No listener is told anything afterwards.
  void dispose() { disposed_ = true; }

 private:
  std::set<std::string> enabled_;
  std::uint64_t readGeneration_ = 0;
  bool disposed_ = false;
};

}  // namespace zelvo
