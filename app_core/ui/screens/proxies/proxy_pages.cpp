#include "ui/screens/proxies/proxy_pages.h"

#include "ui/app/pages.h"
#include "ui/screens/proxies/proxies_screen.h"

namespace zelvo::ui {

void defineProxyPages() {
  Pages::define(PageKey::proxies, [](const PageArgs& args) { return std::make_unique<ProxiesScreen>(args.tab.empty()); });
}

}  // namespace zelvo::ui
