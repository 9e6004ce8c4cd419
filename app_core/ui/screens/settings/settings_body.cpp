/*
 * Makes the widget that fills the dialog for one section. Page sections get their own screen,
 * support gets a page stack whose navigator is also handed to the caller, and the remaining
 * sections are asked for as rows. When no rows come back a placeholder line stands in, so the
 * result is not null. The footer under the profile acts outside the body: it runs the sign-out
 * action, or swaps the whole dialog for the deletion page.
 */
#include "ui/screens/settings/settings_body.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/app/pages.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/account/privacy_screen.h"
#include "ui/screens/account/profile_screen.h"
#include "ui/screens/account/security_screen.h"
#include "ui/screens/account/signed_in_devices_screen.h"
#include "ui/screens/developer/developer_screen.h"
#include "ui/screens/support/support_screen.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

// A section whose rows are not in the app yet: its name and a calm line, in the scrolling list.
std::unique_ptr<Gtk::Widget> unbuiltSection(SettingsSection section) {
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_shadow_type(Gtk::SHADOW_NONE);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(20);
  column->set_margin_end(20);
  column->set_margin_bottom(24);
  auto* line = Gtk::make_managed<Gtk::Label>(std::string(settings::sectionTitle(section)) +
                                             " settings are not in the app yet.");
  line->set_xalign(0);
  line->set_line_wrap(true);
  applyTextStyle(*line, AppText::bodyFace(400, 13, 18, {.color = AppColors::textSecondary()}));
  column->pack_start(*line, false, false);
  scroller->add(*column);
  // GTK wraps a child that cannot scroll by itself in a viewport, which has a shadow of its own,
  // so both shadows have to be turned off.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller->get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  scroller->show_all();
  return scroller;
}

// The support home with its own page stack; a conversation given to the dialog stands on top of it.
std::unique_ptr<Gtk::Widget> supportStack(const std::optional<std::string>& ticketId, Navigator*& supportNavigator) {
  auto navigator = std::make_unique<Navigator>();
  // The home goes in first, so that going back from a conversation lands on it.
  navigator->push(settingsPage(std::make_unique<SupportScreen>()));
  if (ticketId && !ticketId->empty()) {
    // Without a builder set through setSupportThreadPage there is no page, and the stack opens on
    // the support home alone.
    if (auto thread = buildSupportThreadPage(*ticketId)) navigator->push(settingsPage(std::move(thread)));
  }
  navigator->show_all();
  // A borrowed pointer: the returned widget owns the navigator, so the caller must drop the
  // pointer before it destroys that widget.
  supportNavigator = navigator.get();
  return navigator;
}

}  // namespace

ProfileFooter::ProfileFooter() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  auto* rule = Gtk::make_managed<Hairline>();
  pack_start(*rule, false, false);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  line->set_margin_top(12);
  auto* logOutButton = Gtk::make_managed<AppTextButton>(AppTextButton::Options{.label = "Log out", .onTap = [this] { logOut(); }});
  auto* deleteButton = Gtk::make_managed<AppTextButton>(
      AppTextButton::Options{.label = "Delete account", .onTap = [this] { deleteAccount(); }, .color = AppColors::error()});
  line->pack_start(*logOutButton, false, false);
  line->pack_end(*deleteButton, false, false);
  pack_start(*line, false, false);
  show_all();
}

ProfileFooter::~ProfileFooter() = default;

void ProfileFooter::logOut() { Pages::run(ActionKey::signOutThisAccount, {.from = this}); }

void ProfileFooter::deleteAccount() {
  // Looked up before the dialog is popped, while this footer is still inside the root's widget
  // tree.
  Navigator* root = Navigator::rootOf(*this);
  if (!root) return;
  // The dialog is the root's top page: it goes, and the deletion page takes its place.
  popModal(*this);
  // Only the local root is used from here on, since popping the dialog can take this footer with
  // it.
  root->push(std::make_unique<PageRoute>(Pages::build(PageKey::deleteAccount, {})));
}

std::unique_ptr<Gtk::Widget> makeSettingsBody(SettingsSection section, const std::optional<std::string>& ticketId,
                                              PreferenceSave save, Navigator*& supportNavigator) {
  // Cleared first, so that null tells the caller the section has no page stack.
  supportNavigator = nullptr;
  std::unique_ptr<Gtk::Widget> body;
  switch (section) {
    case SettingsSection::profile:
      body = std::make_unique<ProfileScreen>(std::nullopt, std::make_unique<ProfileFooter>());
      break;
    case SettingsSection::security: body = std::make_unique<SecurityScreen>(); break;
    case SettingsSection::sessions: body = std::make_unique<SignedInDevicesScreen>(); break;
    case SettingsSection::privacy: body = std::make_unique<PrivacyScreen>(); break;
    case SettingsSection::support: body = supportStack(ticketId, supportNavigator); break;
    case SettingsSection::developer: body = std::make_unique<DeveloperScreen>(); break;
    default: body = makeSettingsRows(section, std::move(save)); break;
  }
  // Reached when makeSettingsRows has nothing for the section; the other cases make a widget
  // themselves.
  if (!body) body = unbuiltSection(section);
  // Plain show leaves alone the children that a page has hidden itself, which show_all would bring
  // back.
  body->show();
  return body;
}


}  // namespace zelvo::ui
