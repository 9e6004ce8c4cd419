#pragma once

#include <gtkmm/widget.h>

#include <memory>
#include <optional>
#include <string>

#include "ui/screens/settings/settings_dialog.h"

namespace zelvo::ui {

// What the dialog shows under the section header for one section: an account page, developer settings or the support
// pages (with a page stack of their own, put in `supportNavigator`), or the section's rows in one scrolling list.
std::unique_ptr<Gtk::Widget> makeSettingsBody(SettingsSection section, const std::optional<std::string>& ticketId,
                                              PreferenceSave save, Navigator*& supportNavigator);

// The rows of the six row sections, in one scrolling list; none for the page sections.
std::unique_ptr<Gtk::Widget> makeSettingsRows(SettingsSection section, PreferenceSave save);

// Under the profile: "Log out", and "Delete account", which closes the dialog for the deletion page.
class ProfileFooter : public Gtk::Box {
 public:
  ProfileFooter();
  ~ProfileFooter() override;
  void logOut();
  void deleteAccount();
};

}  // namespace zelvo::ui
