#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "cloud/fake_cloud.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/run_task.h"

namespace zelvo::test {

// A client of `cloud` on `clock`, keeping its values in `local` (the host's store when none), its identity loaded.
inline std::unique_ptr<api::CloudPhoneApi> clientOf(const fakecloud::FakeCloud& cloud, Clock& clock,
                                                    std::optional<api::LocalStore> local) {
  api::CloudPhoneApi::Options options;
  options.baseUrl = cloud.origin();
  options.clock = &clock;
  options.localStore = std::move(local);
  auto made = std::make_unique<api::CloudPhoneApi>(std::move(options));
  runTask(made->loadIdentity());
  return made;
}

// `state` goes once its background work has ended (so that no request is cut off in flight), then `client`. Work
// parked on the state's own clock (a refresh due later in virtual time) never ends by itself: after a short while
// it is cut off with the state, as when the app closes.
inline void endStateOver(std::unique_ptr<AppState>& state, std::unique_ptr<api::CloudPhoneApi>& client) {
  if (state) runLoopUntilWithin([&] { return state->pendingWork().empty(); }, std::chrono::seconds(2));
  state.reset();
  drainLoop();  // what the state's end cancelled unwinds
  client.reset();
}

// What every app-state fixture builds: the local service double, the local store its clients keep their values in
// (with their identity), a client of the double and the state over it; and the end of all that, once the state's
// background work has ended.
class StateOverCloud : public ::testing::Test {
 protected:
  ~StateOverCloud() override { endState(); }

  // The clients' local store on `backing`.
  void useLocalStore(std::shared_ptr<api::KeyValueStore> backing) { local.emplace(std::move(backing)); }
  // A client on the state's clock, which the double's scripted delays run on too.
  std::unique_ptr<api::CloudPhoneApi> newClient() {
    cloud.setClock(stateClock());
    return clientOf(cloud, stateClock(), local);
  }
  // The clock the fixture's client and states run on.
  virtual Clock& stateClock() = 0;
  // Runs the loop until the double holds `count` delayed answers: moving the state's clock on then lets them go.
  bool untilHeld(std::size_t count = 1) {
    return runLoopUntil([&] { return cloud.heldAnswers() >= count; });
  }
  // Runs the loop until `done`, moving `clock` on by `step` whenever the double holds delayed answers: for answers
  // whose order in time does not matter.
  bool untilDoneMovingOn(VirtualClock& clock, std::chrono::microseconds step, const std::function<bool()>& done) {
    return runLoopUntil([&] {
      // Moving the clock on drains the loop: what it lets go may be answered and held again meanwhile.
      while (!done() && cloud.heldAnswers() > 0) clock.advance(step);
      return done();
    });
  }
  // Runs the loop until everything the state started in the background has ended.
  bool settleWork() {
    return !state || runLoopUntilIdle([this] { return state->pendingWork(); });
  }
  // The state and the client go (see endStateOver). A fixture whose clock is its own calls this before the clock
  // goes.
  void endState() {
    cloud.releaseHeld();  // nobody moves the clock past their delays any more
    endStateOver(state, client);
  }

  std::optional<api::LocalStore> local;
  fakecloud::FakeCloud cloud;
  std::unique_ptr<api::CloudPhoneApi> client;
  std::unique_ptr<AppState> state;
};

}  // namespace zelvo::test
