#include "ui/app/pages.h"

#include <gtkmm/widget.h>

#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/devices/phone_taps.h"

namespace zelvo::ui {

// Each area adds its pages and actions here as it lands; what is missing stays a titled placeholder.
void definePages() {
  Pages::define(PageKey::devices, [](const PageArgs&) { return std::make_unique<DevicesScreen>(); });
  definePhoneTaps();
}

}  // namespace zelvo::ui
