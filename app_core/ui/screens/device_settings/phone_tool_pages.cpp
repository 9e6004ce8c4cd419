/*
 * Registers the phone settings page and two side-panel openings in the table of pages, where they
 * are reached by key.
 */
#include "ui/screens/device_settings/phone_tool_pages.h"

#include "ui/app/pages.h"
#include "ui/screens/device_settings/danger_zone.h"
#include "ui/screens/device_settings/device_settings_screen.h"

namespace zelvo::ui {

void definePhoneToolPages() {
  Pages::define(ActionKey::showDangerZone, [](const PageArgs& args) {
    // An opening needs a widget to start from; without `from` the action does nothing.
    if (args.from) showDangerZone(*args.from, args.phoneId);
  });
  Pages::define(PageKey::phoneSettings,
                [](const PageArgs& args) { return std::make_unique<DeviceSettingsScreen>(args.phoneId); });
  Pages::define(ActionKey::showDeviceSettings, [](const PageArgs& args) {
    if (args.from) (void)showDeviceSettings(*args.from, args.phoneId);
  });
}

}  // namespace zelvo::ui
