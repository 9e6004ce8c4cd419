/*
 * Shows a settings row whose value arrives late: the row is first made without one, the load runs
 * after the first frame, and a successful read stores the proxy and makes the row again. A tap
 * pushes the proxy page, and its closing starts another load, so the row catches up with edits
 * made there.
 */
#include "ui/screens/device_settings/settings_proxy_row.h"

#include <variant>

#include "core/api/api_exception.h"
#include "core/devices/phone_settings_rules.h"
#include "core/state/app_state.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/retire_later.h"
#include "ui/screens/proxies/device_proxy_screen.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

ProxyRow::ProxyRow(std::string deviceId) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), deviceId_(std::move(deviceId)) {
  set_name("settings-proxy-row");
  rebuild();
  afterFirstFrame(*this, alive_.watch(),
                  [this] { spawn("phone settings", "read the phone's proxy", load(), alive_.token()); });
}

ProxyRow::~ProxyRow() {
  if (row_) remove(*row_);
}

std::optional<std::string> ProxyRow::value() const {
  // An empty proxy_ can also be the result of a finished read, so loaded_ tells "not read yet"
  // apart from it.
  if (!loaded_) return std::nullopt;
  return devices::settingsProxyValue(proxy_);
}

Task<void> ProxyRow::load() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  try {
    // The page may be destroyed during this wait, so no member is touched after it until alive is
    // checked. A read that throws ApiException skips the rebuild, which leaves the row as it was.
    std::optional<models::DeviceProxy> read = co_await state->proxies().loadProxy(deviceId_);
    if (!alive) co_return;
    proxy_ = std::move(read);
    loaded_ = true;
  } catch (const api::ApiException&) {
    // The row stays without a value.
    co_return;
  }
  rebuild();
}

void ProxyRow::open() {
  pushScreen<std::monostate>(*this, std::make_unique<DeviceProxyScreen>(deviceId_),
                             [alive = alive_.watch(), this](std::optional<std::monostate>) {
                               if (alive) spawn("phone settings", "read the phone's proxy", load(), alive_.token());
                             });
}

void ProxyRow::rebuild() {
  // From the row's own tap the old row may still be running: it goes at the next idle.
  retireLater(*this, row_);
  row_ = std::make_unique<SettingsRow>(
      SettingsRow::Options{.title = "Proxy", .value = value(), .icon = &icons::shield, .onTap = [this] { open(); },
                           .chevron = true});
  pack_start(*row_, true, true);
  row_->show();
}

}  // namespace zelvo::ui
