/*
 * Ties settings requests to what opens for them, turning a request's tab and code into a section
 * and an optional conversation id. The action opens the dialog from the widget that asked, while
 * the full page puts the same dialog content in a host. Both use the same two helpers to read the
 * request.
 */
#include "ui/screens/settings/settings_pages.h"

#include <gtkmm/widget.h>

#include "core/state/app_state.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/settings_host.h"
#include "ui/screens/settings/appearance_screen.h"
#include "ui/screens/settings/notification_settings_screen.h"
#include "ui/screens/settings/preferences_screen.h"
#include "ui/screens/settings/settings_dialog.h"

namespace zelvo::ui {
namespace {

// The section a request names: none given opens Appearance, a name the dialog does not show opens Profile.
SettingsSection requestedSection(const PageArgs& args) {
  if (args.tab.empty()) return SettingsSection::appearance;
  // With no source widget, or no state found from it, developer mode counts as locked.
  AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
  const bool developer = state && state->preferences().developerUnlocked();
  for (SettingsSection section : settings::shownSections(developer)) {
    if (settings::sectionName(section) == args.tab) return section;
  }
  return SettingsSection::profile;
}

std::optional<std::string> ticketOf(const PageArgs& args) {
  return args.code.empty() ? std::nullopt : std::optional<std::string>(args.code);
}

}  // namespace

void defineSettingsPages() {
  Pages::define(ActionKey::openSettings, [](const PageArgs& args) {
    // A request without a source widget does nothing. The returned future is dropped, so nothing
    // here waits for the dialog to close.
    if (args.from) (void)showSettingsDialog(*args.from, requestedSection(args), ticketOf(args));
  });
  Pages::define(PageKey::notificationSettings,
                [](const PageArgs&) { return std::make_unique<NotificationSettingsScreen>(); });
  // An empty tab matches neither name below and reaches the dialog, which requestedSection then
  // opens at Appearance.
  Pages::define(PageKey::settings, [](const PageArgs& args) -> std::unique_ptr<Gtk::Widget> {
    // Two sections have full pages of their own, with more than the dialog's rows.
    if (args.tab == settings::sectionName(SettingsSection::appearance)) return std::make_unique<AppearanceScreen>();
    if (args.tab == settings::sectionName(SettingsSection::controls)) return std::make_unique<PreferencesScreen>();
    return std::make_unique<SettingsHost>(
        std::make_unique<SettingsDialog>(requestedSection(args), ticketOf(args), true));
  });
}

}  // namespace zelvo::ui
