#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/account_vault.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/desktop/desktop_updater.h"
#include "core/desktop/theme_rule.h"
#include "core/models/preferences.h"
#include "core/theme/app_palette.h"
#include "core/util/async/task.h"

namespace zelvo {

class ColorSchemeSource;

// The main window's process-wide services, made once at start in a fixed order.
struct StartedServices {
  std::unique_ptr<api::CloudPhoneApi> api;
  std::unique_ptr<api::AccountVault> vault;  // the remembered accounts, over the host's store
  models::ThemeChoice theme = models::ThemeChoice::dark;
  std::optional<PendingUpdate> update;
};

struct StartupOptions {
  // Each call makes a store over the host's key-value store (tokens, remembered accounts).
  std::function<std::unique_ptr<api::KeyValueStore>()> hostStore = [] { return api::KeyValueStore::forHost(); };
  ColorSchemeSource* desktop = nullptr;  // no preference when none
  DesktopUpdater* updater = nullptr;     // nothing kept when none
  bool underTest = false;                // no socket pre-warm
  std::optional<std::string> baseUrl;    // the configured origin when none
  std::optional<api::LocalStore> localStore;  // this client's values on the computer; the host's when none
  // Installs the palette of the theme rule (the UI's palette swap; the bare palette switch when none).
  std::function<bool(const theme::AppPalette&)> applyPalette;
  std::unique_ptr<api::ApiTransport> transport;  // the client's default when none
};

// The token store and the one service client (with its early connections), the remembered accounts, the client
// identity, the stored theme with the palette it gives, and an update kept from an earlier run: each step waits for
// the one before, except the early connections. The client, its token store and its early connections run on
// `clock` (the process's one).
[[nodiscard]] Task<StartedServices> prepareServices(StartupOptions options, Clock& clock);

}  // namespace zelvo
