/*
 * Enters the builders of two proxy pages in the page table: one returns its page to whoever asked,
 * the other pushes its page itself.
 */
#include "ui/screens/proxies/proxy_pages.h"

#include <memory>
#include <optional>
#include <utility>

#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/screens/proxies/device_proxy_screen.h"
#include "ui/screens/proxies/proxies_screen.h"

namespace zelvo::ui {

void defineProxyPages() {
  Pages::define(PageKey::proxies, [](const PageArgs& args) { return std::make_unique<ProxiesScreen>(args.tab.empty()); });
  Pages::define(ActionKey::showDeviceProxy, [](const PageArgs& args) {
    // The push starts from the asking page, so without one the action does nothing.
    if (!args.from) return;
    std::optional<models::RememberedProxy> restore;
    if (args.rememberedProxy) restore = *args.rememberedProxy;
    pushScreen(*args.from, std::make_unique<DeviceProxyScreen>(args.phoneId, std::move(restore)));
  });
}

}  // namespace zelvo::ui
