#include "ui/screens/proxies/proxy_pages.h"

#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/screens/proxies/device_proxy_screen.h"
#include "ui/screens/proxies/proxies_screen.h"

namespace zelvo::ui {

void defineProxyPages() {
  Pages::define(PageKey::proxies, [](const PageArgs& args) { return std::make_unique<ProxiesScreen>(args.tab.empty()); });
  Pages::define(ActionKey::showDeviceProxy, [](const PageArgs& args) {
    if (args.from) pushScreen(*args.from, std::make_unique<DeviceProxyScreen>(args.phoneId));
  });
}

}  // namespace zelvo::ui
