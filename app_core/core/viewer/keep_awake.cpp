/*
 * Each Hold carries one count of a KeepAwake, and its release or destruction gives the count back;
 * shared() passes the changes to the runner in a spawned task.
 */
#include "core/viewer/keep_awake.h"

#include <nlohmann/json.hpp>

#include "core/util/async/spawn.h"
#include "core/util/method_channel.h"

namespace zelvo::viewer {

namespace {
Task<void> tellScreen(bool on) {
  try {
    nlohmann::json arguments = nlohmann::json::object();
    arguments["on"] = on;
    co_await methodChannels().invoke("cloudphone/screen", "keepAwake", std::move(arguments));
  } catch (const std::exception&) {
    // a runner that cannot keep the screen awake changes nothing here
  }
}
}  // namespace

KeepAwake::Hold& KeepAwake::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = std::exchange(other.owner_, nullptr);
  }
  return *this;
}

// The pointer is cleared first, so releasing twice, as when the destructor follows an explicit
// release, lowers the count once.
void KeepAwake::Hold::release() {
  KeepAwake* owner = std::exchange(owner_, nullptr);
  if (owner && --owner->count_ == 0) owner->tell_(false);
}

KeepAwake::Hold KeepAwake::hold() {
  if (count_++ == 0) tell_(true);
  return Hold(this);
}

KeepAwake& KeepAwake::shared() {
  static KeepAwake instance([](bool on) { spawn("viewer", "keep awake", tellScreen(on)); });
  return instance;
}

}  // namespace zelvo::viewer
