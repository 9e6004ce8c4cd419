/*
 * Assembles the main window's root widget: the app state, the page layout, the root state that
 * steers navigation, and the watches that keep palette and lifecycle current. The root state calls
 * back through the private RootNavigation methods, which replace the pages or open the invitation.
 * Window signals are gathered in windowChanged(), and theme signals in syncPalette(). Construction
 * goes from state to layout to root state, and the destructor takes them down in the opposite
 * order.
 */
#include "ui/app/cloud_phone_app.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "core/api/cloud_phone_api.h"
#include "core/desktop/theme_rule.h"
#include "core/platform/desktop_color_scheme.h"
#include "core/state/app_state.h"
#include "ui/app/pages.h"
#include "ui/app/root_layout.h"
#include "ui/runtime/route.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

CloudPhoneApp::CloudPhoneApp(api::CloudPhoneApi& api, models::ThemeChoice theme, ColorSchemeSource& desktop,
                             Options options)
    : state_(std::make_unique<AppState>(api, api.clock())), desktop_(desktop) {
  set_name("cloud-phone-app");
  set_visible_window(false);
  // The vault and updater are handed over before root_->start(), so the start already finds them.
  if (options.vault) state_->account().setVault(*options.vault);
  if (options.updater) state_->releases().setUpdater(std::move(options.updater));
  layout_ = std::make_unique<RootLayout>(*state_);
  add(*layout_);

  lifecycleScope_ = std::make_unique<LifecycleScope>(*this, lifecycle_);
  root_ = std::make_unique<RootState>(*state_, static_cast<RootNavigation&>(*this), lifecycle_,
                                      RootState::Options{.underTest = options.underTest, .links = options.links});
  root_->start(theme);

  // The palette follows the theme choice and the desktop's preference.
  desktopWatch_ = desktop_.changes().listen([this](DesktopScheme) { syncPalette(); });
  themeWatch_ = state_->preferences().changes().listen([this](const PreferencesChanged& change) {
    if (change.topic == PreferencesChanged::Topic::theme) syncPalette();
  });
  // The watches report only changes, so the starting palette is applied here.
  syncPalette();

  if (options.startWithSplash)
    layout_->navigator().push(
        std::make_unique<PageRoute>(Pages::build(PageKey::splash, {.from = &layout_->navigator()})));
  show_all();
}

CloudPhoneApp::~CloudPhoneApp() {
  // These callbacks capture this object and use the layout or the state, so they are cut before
  // either goes.
  toastLater_.disconnect();
  windowWatches_.clear();
  desktopWatch_.disconnect();
  themeWatch_.disconnect();
  // Stops the renewal and the links, takes the hooks back and disposes the app state; the pages go next, while
  // the state they read still exists.
  root_.reset();
  if (layout_ && layout_->get_parent() == this) remove();
  layout_.reset();
}

void CloudPhoneApp::syncPalette() { applyPalette(paletteFor(state_->preferences().theme(), desktop_.scheme())); }

void CloudPhoneApp::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::EventBox::on_hierarchy_changed(previousToplevel);
  // The watches belong to the previous top-level window and must not outlive the move to another.
  // Without a new window none are set.
  windowWatches_.clear();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  windowWatches_.emplace_back(window->property_is_active().signal_changed().connect([this] { windowChanged(); }));
  windowWatches_.emplace_back(window->signal_window_state_event().connect(
      [this](GdkEventWindowState*) {
        windowChanged();
        return false;
      },
      true));
  // Connected to run after the default handler, so windowChanged() reads the mapped state already
  // updated.
  windowWatches_.emplace_back(window->signal_map().connect([this] { windowChanged(); }, true));
  windowWatches_.emplace_back(window->signal_unmap().connect([this] { windowChanged(); }, true));
  // The window may already be mapped or active when this widget joins it, and no signal would
  // tell.
  windowChanged();
}

void CloudPhoneApp::windowChanged() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  bool shown = window->get_mapped();
  if (auto gdkWindow = window->get_window()) {
    const auto state = gdkWindow->get_state();
    // A minimised window can still count as mapped, so its state flags are checked as well.
    if ((state & (Gdk::WINDOW_STATE_ICONIFIED | Gdk::WINDOW_STATE_WITHDRAWN)) != Gdk::WindowState(0)) shown = false;
  }
  // Before the window is first shown there is nothing to report: the lifecycle stays unknown.
  if (!shown && !lifecycle_.state()) return;
  lifecycle_.windowChanged(shown, window->is_active());
}

bool CloudPhoneApp::hasNavigator() const { return layout_ != nullptr; }

void CloudPhoneApp::resetToShell(std::optional<std::string> message) {
  Toast::dismiss();
  Navigator& navigator = layout_->navigator();
  navigator.replaceAll(std::make_unique<PageRoute>(Pages::build(PageKey::shell, {.tab = "phones"})));
  toastLater_.disconnect();
  if (!message) return;
  // After the next frame, in the new page's layer.
  toastLater_ = Glib::signal_idle().connect(
      [this, text = std::move(*message)] {
        // The page is looked up when the callback runs, as it may have changed since. Default idle
        // priority comes after GTK's layout and redraw work.
        if (Route* current = layout_->navigator().current()) Toast::show(current->widget(), text);
        return false;
      },
      Glib::PRIORITY_DEFAULT_IDLE);
}

void CloudPhoneApp::resetToEntry() {
  Toast::dismiss();
  // A message still waiting from resetToShell() must not appear over the entry page.
  toastLater_.disconnect();
  layout_->navigator().replaceAll(std::make_unique<PageRoute>(Pages::build(PageKey::entry, {.onboardingSeen = true})));
}

void CloudPhoneApp::showInvitation(std::string code) {
  Pages::run(ActionKey::showShareInviteSheet, {.from = &layout_->navigator(), .code = std::move(code)});
}

}  // namespace zelvo::ui
