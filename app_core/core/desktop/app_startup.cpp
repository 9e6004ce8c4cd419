/*
 * Builds the main window's services one after another, each step using what the earlier ones left
 * in the result. The client comes first because the identity, the stored theme and the early
 * connections all go through it. The transport and the local store are moved out of the options,
 * so the theme is read from the store through the client.
 */
#include "core/desktop/app_startup.h"

#include "core/api/client_identity.h"
#include "core/api/local_store.h"
#include "core/api/token_store.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/platform/desktop_color_scheme.h"
#include "core/theme/app_colors.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

Task<StartedServices> prepareServices(StartupOptions options, Clock& clock) {
  StartedServices started;
  api::CloudPhoneApi::Options client;
  client.tokens = std::make_unique<api::SecureTokenStore>(options.hostStore(), clock);
  client.transport = std::move(options.transport);
  client.baseUrl = options.baseUrl;
  client.localStore = std::move(options.localStore);
  client.clock = &clock;
  started.api = std::make_unique<api::CloudPhoneApi>(std::move(client));

  // Not awaited; their failures are only logged.
  spawn("start", "preconnect", started.api->preconnect());
  if (!options.underTest) started.api->streaming().sockets.prewarm(started.api->realtimeUrl());

  started.vault = std::make_unique<api::AccountVault>(options.hostStore());

  co_await started.api->loadIdentity();

  std::optional<std::string> stored = co_await started.api->localStore().read(std::string(kThemeStoreKey));
  started.theme = parseThemeChoice(stored);
  const DesktopScheme desktop = options.desktop ? options.desktop->scheme() : DesktopScheme::none;
  const theme::AppPalette& palette = paletteFor(started.theme, desktop);
  if (options.applyPalette) {
    options.applyPalette(palette);
  } else {
    theme::AppColors::setPalette(palette);
  }

  // An AppImage updater removes its record while answering, so a kept update is offered to a
  // single start.
  if (options.updater) started.update = co_await options.updater->takePending();
  co_return started;
}

}  // namespace zelvo
