#pragma once

#include "integration/state/signed_in_fixture.h"

#include <chrono>
#include <memory>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo::test {

// The signed-in app state on a virtual clock that starts now, counting its notifications on request.
class SignedInState : public SignedInAppState {
 protected:
  explicit SignedInState(const Backing& makeBacking = nullptr) : SignedInAppState(makeBacking) { virtualTime(); }
  void TearDown() override {
    listening = ScopedConnection();
    SignedInAppState::TearDown();
  }

  // Counts the session's own notices from now on.
  int* countNotifications() { return countNotifications(state->sessionChanges()); }
  // Counts the notices of one store from now on.
  template <class Notice>
  int* countNotifications(EventStream<Notice>& notices) {
    listening = notices.listen([this](const Notice&) { ++notified; });
    return &notified;
  }

  int notified = 0;
  ScopedConnection listening;
};

}  // namespace zelvo::test
