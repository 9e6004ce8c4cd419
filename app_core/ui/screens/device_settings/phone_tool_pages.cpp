#include "ui/screens/device_settings/phone_tool_pages.h"

#include "ui/app/pages.h"
#include "ui/screens/device_settings/danger_zone.h"

namespace zelvo::ui {

void definePhoneToolPages() {
  Pages::define(ActionKey::showDangerZone, [](const PageArgs& args) {
    if (args.from) showDangerZone(*args.from, args.phoneId);
  });
}

}  // namespace zelvo::ui
