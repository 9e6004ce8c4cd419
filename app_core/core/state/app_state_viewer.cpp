// A viewer window's start: the session it borrows from the main window and what the opened phone needs first.
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"

namespace zelvo {

Task<void> AppState::bootstrapForViewer(bool seeded) {
  // The viewer window borrows the main window's session.
  scope_.begin();
  if (seeded) {
    // The seeded phone shows already; its plan and region wait for the catalogue.
    (void)preferences_.ensurePreferences();
    co_await catalogue_.loadCatalog();
    co_await phones_.loadDevicesWhole();
  } else {
    Future<void> catalogue = scope_.start("viewer", catalogue_.loadCatalog());
    co_await phones_.loadDevicesWhole();
    co_await catalogue;
    (void)preferences_.ensurePreferences();
  }
  notify(SessionChanged::Topic::firstLoad);
}

}  // namespace zelvo
