/*
 * Holds the frame of the main window: the tab pages, the navigator pane that phone pages are
 * pushed into, and beside it a sidebar with a swap column in a wide window or a menu strip with an
 * overlay sidebar in a narrow one. ShellNavigation keeps the tab, the open phone and the swap;
 * listeners on those values bring the stack, the sidebar and the search into line. Phone pages
 * share one push that lets at most one stand over the tabs. Work that must not run inside a layout
 * pass or a navigator's report waits for an idle callback.
 */
#include "ui/screens/shell/app_shell.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "core/platform/web_address.h"
#include "core/settings/settings_section.h"
#include "core/shell/app_menu_rows.h"
#include "core/shell/shell_keys.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/viewer/session_ahead.h"
#include "ui/app/pages.h"
#include "ui/desktop/window_frame.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/pane_scope.h"
#include "ui/runtime/route.h"
#include "ui/screens/device_detail/phone_actions.h"
#include "ui/screens/device_stage/device_stage.h"
#include "ui/screens/device_stage/phone_holds.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/screens/notifications/notification_tap.h"
#include "ui/screens/shell/app_shortcuts.h"
#include "ui/screens/shell/shell_overlay.h"
#include "ui/screens/shell/swap_column.h"
#include "ui/screens/sidebar/app_sidebar.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/shortcuts_dialog.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using shell::ShellTab;

// The shell built last, or null; a shell being destroyed clears it only if it is still the one
// named here.
AppShell* currentShell = nullptr;

// The pages of the tabs, in tab order, with the widest their column grows.
struct TabPage {
  std::optional<PageKey> key;
  std::optional<int> maxWidth;
};
// Looked up by tab index: the place in this list must match ShellTab's values, or a tab would show
// another's page.
constexpr std::array<TabPage, ShellTab::count> kTabPages{{
    {PageKey::devices, 1140},
    {PageKey::store, 1280},
    {PageKey::support, 760},
    {std::nullopt, std::nullopt},  // Account opens the settings dialog; its place stays empty
    {PageKey::wallet, 1140},
    {PageKey::learn, 760},
    {PageKey::proxies, 760},
}};

// The stack finds its pages by name: index 2 is "tab-2", both when buildPane() adds it and when
// showTab() picks it.
std::string tabName(int index) { return "tab-" + std::to_string(index); }

// A page pushed into the pane fades in over 200 ms and out over 120 ms.
constexpr auto kPaneEnter = std::chrono::milliseconds(200);
constexpr auto kPaneExit = std::chrono::milliseconds(120);

}  // namespace

AppShell::AppShell(int tab) {
  set_name("app-shell");
  set_visible_window(false);
  // Made first, because the listeners and showTab() below use it.
  navigation_ = std::make_unique<shell::ShellNavigation>(static_cast<shell::ShellHost&>(*this), tab, group_, listView_);
  currentShell = this;
  addressHook_ = WebAddress::onUncovered([this] { navigation_->syncAddress(); });

  listScope_ = std::make_unique<DeviceListScope>(*this, listView_);
  shortcuts_ = std::make_unique<AppShortcuts>();
  layers_.add(row_);
  shortcuts_->add(layers_);
  add(*shortcuts_);
  buildPane();
  row_.pack_end(*paneScope_, Gtk::PACK_EXPAND_WIDGET);

  // The search text is one: the sidebar's field edits the controller, the pages read the scope's text.
  listening_.push_back(search_.addListener([this] {
    // The flag stops the echo: setting the scope's text wakes the next listener, which would
    // otherwise write back into the controller that is being edited.
    if (searchSyncing_) return;
    searchSyncing_ = true;
    deviceSearch_.text.set(search_.text());
    searchSyncing_ = false;
  }));
  listening_.push_back(deviceSearch_.text.addListener([this] {
    if (searchSyncing_ || deviceSearch_.text.value() == search_.text()) return;
    searchSyncing_ = true;
    search_.setText(deviceSearch_.text.value());
    searchSyncing_ = false;
  }));
  listening_.push_back(listView_.addListener([this] {
    // A query changed in the list view goes to the field's controller, and from there through the
    // first listener to the pages; the comparison ends the round.
    if (listView_.value().query() != search_.text()) search_.setText(listView_.value().query());
  }));
  listening_.push_back(navigation_->tab.addListener([this] {
    showTab();
    updateSidebar();
  }));
  // The Support entry is marked while the settings dialog shows its support or status section.
  listening_.push_back(settings::settingsSectionShown().addListener([this] { updateSidebar(); }));
  for (Listenable* changes : std::initializer_list<Listenable*>{&navigation_->openPhoneId, &navigation_->swap, &group_}) {
    listening_.push_back(changes->addListener([this] {
      updateSidebar();
      updateSearchScope();
    }));
  }
  // A link kept while signed out, or handed over by a later launch, opens once someone is signed in.
  stateWatch_.emplace(watchSession(
      *this, [](AppState& state) { return std::pair(state.signedIn(), state.pendingLink); },
      [this] { followPendingLink(); }));
  showTab();
  publishKeys();
  row_.show_all();
  layers_.show();
  shortcuts_->show();
}

AppShell::~AppShell() {
  *alive_ = false;
  if (prepared_) letPreparedStageGo(prepared_->phoneId);
  shell::ShortcutBus::app().withdraw(&seat_);
  stateWatch_.reset();
  // The paint handler holds a bare pointer to this shell, so it must be disconnected before the
  // shell goes.
  dropAfterPaint();
  // The overlay was built on its sidebar, so it leaves the layers and is destroyed first.
  if (overlay_) layers_.Gtk::Container::remove(*overlay_);
  overlay_.reset();
  overlaySidebar_.reset();
  listening_.clear();
  // A newer shell may have taken over already, for example when the root navigator replaces its
  // routes; the pointer, the address and the title bar's actions then belong to it and are left
  // alone.
  if (currentShell == this) {
    currentShell = nullptr;
    addressHook_ = {};
    WebAddress::reset();
  }
  if (!currentShell) WindowFrame::actions.set(std::nullopt);
  paneWatch_ = {};
}

AppShell* AppShell::current() { return currentShell; }

AppShell* AppShell::of(const Gtk::Widget& context) {
  // Starts at the widget itself, so a shell is its own answer; outside of any shell the result is
  // null. The const_cast only serves the walk up the parents.
  for (auto* widget = const_cast<Gtk::Widget*>(&context); widget; widget = widget->get_parent()) {
    if (auto* shell = dynamic_cast<AppShell*>(widget)) return shell;
  }
  return nullptr;
}

// Goes to a tab from anywhere: inside a shell it just selects, elsewhere it builds a new shell and
// passes the tab as a slug. With neither a shell nor a root navigator nothing happens.
void AppShell::home(Gtk::Widget& context, int tab) {
  if (AppShell* shell = of(context)) {
    shell->select(tab);
    return;
  }
  // Outside the shell: the root navigator starts over with the shell the page table builds.
  if (Navigator* root = Navigator::rootOf(context)) {
    root->replaceAll(
        std::make_unique<PageRoute>(Pages::build(PageKey::shell, {.tab = shell::ShellTab::slug(tab)})));
  }
}

// Nests the pane from the outside in: scope, event box, navigator, and on the navigator's first
// route a stack with one column per tab. The stack owns the columns and they own the pages, so
// tabStack_ and tabPages_ are plain pointers that last as long as that route's widgets.
void AppShell::buildPane() {
  paneScope_ = std::make_unique<PaneScope>();
  paneHost_ = std::make_unique<Gtk::EventBox>();
  paneHost_->set_visible_window(false);
  paneHost_->set_name("shell-pane");
  paneScope_->add(*paneHost_);
  searchScope_ = std::make_unique<DeviceSearchScope>(*paneHost_, deviceSearch_);
  groupScope_ = std::make_unique<DeviceGroupScope>(*paneHost_, group_);
  stageScope_ = std::make_unique<DeviceStageScope>(*paneHost_, [this](const std::string& id) { openPhone(id); });
  pane_ = std::make_unique<Navigator>();
  pane_->set_name("shell-pane-navigator");
  paneHost_->add(*pane_);

  auto stack = std::make_unique<Gtk::Stack>();
  stack->set_hhomogeneous(false);
  stack->set_vhomogeneous(false);
  stack->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  for (int index = 0; index < ShellTab::count; ++index) {
    const auto& spec = kTabPages[index];
    auto column = Gtk::make_managed<ContentColumn>(spec.maxWidth);
    std::unique_ptr<Gtk::Widget> page =
        spec.key ? Pages::build(*spec.key, {.tab = ShellTab::slug(index)}) : std::make_unique<Gtk::Box>();
    tabPages_[index] = Gtk::manage(page.release());
    column->add(*tabPages_[index]);
    stack->add(*column, tabName(index));
  }
  stack->show_all();
  tabStack_ = stack.get();
  // The tab pages stand on the first route, which never animates.
  pane_->push(std::make_unique<PageRoute>(std::move(stack), std::chrono::milliseconds(0),
                                          std::chrono::milliseconds(0)));
  paneWatch_ = pane_->observe([this, alive = std::weak_ptr<bool>(alive_)](const RouteEvent& event) {
    // The checkout seat goes with its page, or once another page covers it.
    using navigation::StackChange;
    switch (event.change) {
      case StackChange::pushed: seatCovered(event.route); break;
      case StackChange::popped:
      case StackChange::removed: seatLeft(event.route); break;
      case StackChange::replaced:
        if (event.other) seatLeft(event.other);
        seatCovered(event.route);
        break;
    }
    // The navigator is still reporting its change here; in a later turn canGoBack and canGoForward
    // are read for the finished stack.
    Glib::signal_idle().connect_once([this, alive] {
      if (!alive.expired()) publishBar();
    });
  });
  paneScope_->show_all();
}

void AppShell::showTab() {
  if (tabStack_) tabStack_->set_visible_child(tabName(navigation_->tab.value()));
}

// ---- Layout

void AppShell::on_size_allocate(Gtk::Allocation& allocation) {
  LayoutPass pass;
  Gtk::EventBox::on_size_allocate(allocation);
  auto* top = get_toplevel();
  // The whole window's width decides, not this widget's; its own width stands in only when it has
  // no real toplevel.
  const int windowWidth = top && top->get_is_toplevel() ? top->get_allocated_width() : allocation.get_width();
  const bool wide = windowWidth >= kWideWindow;
  // wide_ is optional: while it is empty, neither true nor false equals it, so the first
  // allocation goes on to choose a layout even for a narrow window.
  if (wide_ == wide) return;
  // The sidebar comes or goes after this layout pass, never inside it.
  widthChange_ = Glib::signal_idle().connect([this, wide] {
    layoutFor(wide);
    return false;
  });
}

void AppShell::layoutFor(bool wide) {
  // Asked again for the layout already in place, it must not tear down and rebuild the sidebar.
  if (wide_ == wide) return;
  wide_ = wide;
  if (wide) {
    // The overlay belongs to a narrow window: it closes once the window is wide again.
    closeSidebar();
    if (strip_) {
      row_.remove(*strip_);
      strip_.reset();
    }
    sidebar_ = std::make_unique<AppSidebar>(AppSidebar::Inputs{});
    row_.pack_start(*sidebar_, Gtk::PACK_SHRINK);
    // The order in the row is sidebar at 0, swap column at 1, then the pane, which the constructor
    // packed from the end.
    row_.reorder_child(*sidebar_, 0);
    sidebar_->signalSearchField().connect([this](Gtk::Entry* entry) { deviceSearch_.setSidebarField(entry); });
    swapColumn_ = std::make_unique<SwapColumn>();
    row_.pack_start(*swapColumn_, Gtk::PACK_SHRINK);
    row_.reorder_child(*swapColumn_, 1);
    updateSidebar();
    sidebar_->show();
    swapColumn_->show();
  } else {
    if (sidebar_) {
      row_.remove(*sidebar_);
      sidebar_.reset();
      deviceSearch_.setSidebarField(nullptr);
    }
    if (swapColumn_) {
      row_.remove(*swapColumn_);
      swapColumn_.reset();
    }
    strip_ = std::make_unique<MenuStrip>([this] { toggleSidebar(); });
    row_.pack_start(*strip_, Gtk::PACK_SHRINK);
    row_.reorder_child(*strip_, 0);
    strip_->show();
  }
  updateSearchScope();
  publishKeys();
}

void AppShell::toggleSidebar() {
  // An open overlay closes at any width; opening is for the narrow window, where no sidebar stands
  // in the row.
  if (overlay_) {
    closeSidebar();
  } else if (narrow()) {
    openSidebar();
  }
}

void AppShell::openSidebar() {
  overlaySidebar_ = std::make_unique<AppSidebar>(AppSidebar::Inputs{});
  overlaySidebar_->set_halign(Gtk::ALIGN_START);
  overlay_ = std::make_unique<SidebarOverlay>(*overlaySidebar_, [this] { closeSidebar(); });
  layers_.add_overlay(*overlay_);
  updateSidebar();
  overlay_->show();
  // After the frame, and only while it is still open, the sidebar takes the focus so Escape reaches it.
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired() && overlay_ && get_mapped()) overlay_->focusSidebar();
  });
}

void AppShell::closeSidebar() {
  if (!overlay_) return;
  // Taken down after the press or key that closed it has been handled.
  layers_.Gtk::Container::remove(*overlay_);
  // Ownership moves into the idle callback and both members are null at once, so a second close
  // returns above and a new sidebar can open straight away. The order inside the callback counts:
  // the overlay goes before the sidebar it was built on.
  auto overlay = std::shared_ptr<SidebarOverlay>(overlay_.release());
  auto sidebar = std::shared_ptr<AppSidebar>(overlaySidebar_.release());
  Glib::signal_idle().connect_once([overlay, sidebar]() mutable {
    overlay.reset();
    sidebar.reset();
  });
}

bool AppShell::canSwapSidebar() const { return wide_.value_or(false); }

// An explicitly opened swap comes first. Without one, the Learn tab brings its categories in a
// wide window; in a narrow window, or on another tab, there is none.
std::optional<int> AppShell::effectiveSwap() const {
  if (auto swap = navigation_->swap.value()) return swap;
  if (navigation_->tab.value() == ShellTab::learn && canSwapSidebar()) return shell::kSwapLearnCategories;
  return std::nullopt;
}

bool AppShell::sidebarCollapsedPreference() const {
  AppState* state = AppScope::read(*this);
  return state && state->preferences().preferences().sidebarCollapsed();
}

// Only writes the preference; the sidebar itself follows when the preferences' change notice
// reaches updateSidebar().
void AppShell::setSidebarCollapsed(bool collapsed) {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  spawn("shell", "fold the sidebar",
        state->preferences().updatePreferences(
            [collapsed](models::Preferences& preferences) { preferences.setSidebarCollapsed(collapsed); }));
}

// Hands complete inputs to whichever sidebars exist, the overlay's and the row's, and refreshes
// the swap column on the way. It has to run after a change of tab, swap, open phone, group or
// collapse preference, because the inputs are snapshots: onFold, for one, keeps the collapsed
// value it was made with.
void AppShell::updateSidebar() {
  const bool overSupport = settingsOverSupport();
  if (overlaySidebar_) {
    // The overlay's sidebar: the selected tab, phones shown, not foldable, nothing swapped; every choice closes it.
    const int tab = navigation_->tab.value();
    overlaySidebar_->setInputs({
        .selectedTab = shell::sidebarSelectedTab(tab, overSupport),
        .onSelect =
            [this](int index) {
              closeSidebar();
              select(index);
            },
        .onOpenPhone =
            [this](const models::CloudPhone& phone) {
              closeSidebar();
              showDevice(phone);
            },
        .onPhoneMenu = [this](const models::CloudPhone& phone, double x, double y) { phoneMenu(phone.id, x, y); },
        .selectedPhoneId = navigation_->openPhoneId.value(),
        .showPhones = true,
        .search = &search_,
        .activeGroupId = shell::sidebarActiveGroup(tab, overSupport, group_.value()),
        .onOpenGroup =
            [this](const std::string& groupId) {
              closeSidebar();
              openGroup(groupId);
            },
    });
  }
  if (!sidebar_) return;
  updateSwapColumn();
  const auto swap = effectiveSwap();
  // Two swap values are not sidebar entries and are turned into the tab they belong to: the
  // checkout seat marks Phones and the learn categories mark Learn. Others, such as the wallet,
  // pass through unchanged.
  std::optional<int> swappedTab = swap;
  if (swap == shell::kSwapCheckoutSeat) swappedTab = ShellTab::phones;
  if (swap == shell::kSwapLearnCategories) swappedTab = ShellTab::learn;
  // A swap folds the sidebar whatever the preference says; the preference counts again once the
  // swap has ended.
  const bool collapsed = swap ? true : sidebarCollapsedPreference();
  const int tab = navigation_->tab.value();
  sidebar_->setInputs({
      .selectedTab = shell::sidebarSelectedTab(tab, overSupport),
      .swappedTab = swappedTab,
      .collapsed = collapsed,
      .onFold =
          [this, collapsed] {
            // The fold button has three meanings. With nothing swapped it flips the stored
            // preference. With the Learn categories, which come from the tab and are no swap that
            // could be closed, it leaves for Phones. With an opened swap it closes that.
            if (!effectiveSwap()) {
              setSidebarCollapsed(!collapsed);
            } else if (!navigation_->swap.value()) {
              select(ShellTab::phones);
            } else {
              navigation_->closeSwap();
            }
          },
      .onSelect = [this](int index) { select(index); },
      .onOpenPhone = [this](const models::CloudPhone& phone) { showDevice(phone); },
      .onPhoneMenu = [this](const models::CloudPhone& phone, double x, double y) { phoneMenu(phone.id, x, y); },
      .selectedPhoneId = navigation_->openPhoneId.value(),
      .showPhones = true,
      .search = &search_,
      .activeGroupId = shell::sidebarActiveGroup(tab, overSupport, group_.value()),
      .onOpenGroup = [this](const std::string& groupId) { openGroup(groupId); },
  });
}

bool AppShell::settingsOverSupport() const {
  return settings::sectionOverSupport(settings::settingsSectionShown().value());
}

void AppShell::phoneMenu(const std::string& phoneId, double x, double y) {
  Pages::run(ActionKey::showDeviceMenu, {.phoneId = phoneId, .from = this, .point = std::pair{x, y}});
}

void AppShell::updateSwapColumn() {
  if (!swapColumn_) return;
  const auto swap = effectiveSwap();
  if (!swap) {
    swapColumn_->showPage(std::nullopt);
    return;
  }
  auto closeSwap = [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) navigation_->closeSwap();
  };
  auto page = [this](PageKey key, std::string tab) {
    return [this, key, tab] { return Pages::build(key, {.tab = tab, .from = this}); };
  };
  switch (*swap) {
    case ShellTab::wallet:
      swapColumn_->showPage(SwapColumn::Page{*swap, page(PageKey::wallet, "wallet"), closeSwap, true});
      return;
    case ShellTab::proxies:
      swapColumn_->showPage(SwapColumn::Page{*swap, page(PageKey::proxies, ""), closeSwap, true});
      return;
    case shell::kSwapNotifications:
      swapColumn_->showPage(SwapColumn::Page{*swap, page(PageKey::notifications, ""), closeSwap, true});
      return;
    case shell::kSwapLearnCategories:
      swapColumn_->showPage(SwapColumn::Page{*swap,
                                             [this, alive = std::weak_ptr<bool>(alive_)] {
                                               // A choice there shows in the Learn page at the pane's root.
                                               auto toRoot = [this, alive] {
                                                 if (alive.expired()) return;
                                                 if (Navigator* pane = paneNavigator()) pane->popToFirst();
                                               };
                                               return Pages::build(PageKey::learnCategories,
                                                                   {.tab = "learn", .from = this, .onOpen = toRoot});
                                             },
                                         [this, alive = std::weak_ptr<bool>(alive_)] {
                                           // Closing here means leaving the tab: closeSwap() would
                                           // find no opened swap, and the categories would stay as
                                           // long as Learn is selected.
                                           if (!alive.expired()) select(ShellTab::phones);
                                         },
                                         false});
      return;
    case shell::kSwapCheckoutSeat: {
      // Copied, since the seat may have changed by the time the page is built; without a seat the
      // id is empty.
      const std::string phone = seat_ ? seat_->deviceId : std::string();
      swapColumn_->showPage(SwapColumn::Page{
          *swap, [this, phone] { return Pages::build(PageKey::checkoutPhones, {.phoneId = phone, .from = this}); },
          closeSwap, false, SwapColumn::kSeatWidth, phone});
      return;
    }
    default:
      swapColumn_->showPage(std::nullopt);
  }
}

void AppShell::updateSearchScope() {
  // True only when all three hold: a wide window, no opened swap, and a sidebar the user has not
  // folded.
  deviceSearch_.setInSidebar(canSwapSidebar() && !navigation_->swap.value() && !sidebarCollapsedPreference());
}

void AppShell::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::EventBox::on_hierarchy_changed(previousToplevel);
  // Put into a window that already has its size (after sign-in): the layout is chosen now, outside any layout pass,
  // so the first frame already has the sidebar or the strip instead of changing after it.
  if (!wide_) {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
      int width = 0, height = 0;
      window->get_size(width, height);
      // A width of 1 or less is not taken for a real size; wide_ then stays empty and the first
      // allocation chooses.
      if (width > 1) layoutFor(width >= kWideWindow);
    }
  }
  // The root navigator never pops the shell by itself: a back request goes through the shell's own rules.
  if (Route* route = Navigator::routeOf(*this)) {
    route->setPopGuard([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) navigation_->back();
      // False in either case: the navigator leaves the shell where it is, and back() has already
      // done the work.
      return false;
    });
  }
  AppState* state = AppScope::read(*this);
  preferencesWatch_ = {};
  phonesWatch_ = {};
  walletWatch_ = {};
  if (state) {
    walletWatch_ = state->wallet().changes().listen([this, state](const WalletChanged& changed) {
      if (changed.topic != WalletChanged::Topic::checkout) return;
      sayCheckoutPhase(shell::checkoutStateOf(state->wallet()));
    });
    preferencesWatch_ = state->preferences().changes().listen([this](const PreferencesChanged&) {
      updateSidebar();
      updateSearchScope();
    });
    phonesWatch_ = state->phones().changes().listen([this](const PhonesChanged& changed) {
      const auto& open = navigation_->openPhoneId.value();
      if (open && changed.concerns(*open)) navigation_->syncAddress();
    });
  }
}

void AppShell::on_map() {
  Gtk::EventBox::on_map();
  if (firstFrameQueued_) return;
  auto clock = get_frame_clock();
  // Without a frame clock there is nothing to connect to; the flag stays down, so the next map
  // tries again.
  if (!clock) return;
  firstFrameQueued_ = true;
  // After the first frame is painted, once.
  afterPaintClock_ = clock;
  // The plus sign turns the captureless lambda into a plain C function, and the shell travels as
  // the data pointer. The clock and the id are kept so that dropAfterPaint() can disconnect.
  afterPaintId_ = g_signal_connect(clock->gobj(), "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                                     static_cast<AppShell*>(self)->firstFramePainted();
                                   }),
                                   this);
  queue_draw();
}

bool AppShell::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The page-coloured ground of the panes, also where a tab's column leaves room.
  setSourceColor(canvas->cobj(), theme::AppColors::bg());
  // Painted before the base class draws the children, or it would cover them.
  canvas->paint();
  return Gtk::EventBox::on_draw(canvas);
}

void AppShell::firstFramePainted() {
  // Disconnected before the work, so another paint cannot start it twice; firstFrameQueued_ stays
  // set, so hiding and showing the shell does not repeat it either.
  dropAfterPaint();
  afterFirstFrame();
}

void AppShell::dropAfterPaint() {
  if (afterPaintClock_ && afterPaintId_) g_signal_handler_disconnect(afterPaintClock_->gobj(), afterPaintId_);
  afterPaintId_ = 0;
  afterPaintClock_.reset();
}

void AppShell::afterFirstFrame() {
  publishBar();
  navigation_->syncAddress();
  // A share invitation kept while signed out opens once someone is signed in.
  AppState* state = AppScope::read(*this);
  Navigator* root = Navigator::rootOf(*this);
  if (state && root && state->signedIn() && state->pendingInvite) {
    // Copied and cleared before the sheet is asked for, so a kept invitation is used once. While
    // nobody is signed in it stays in the state.
    const std::string code = *state->pendingInvite;
    state->pendingInvite.reset();
    Pages::run(ActionKey::showShareInviteSheet, {.from = this, .code = code});
  }
  followPendingLink();
}

// ---- Keys

void AppShell::publishKeys() {
  keys_.setMap(shell::bindShellKeys(shell::shellKeyMap(shell::kSidebarOrder),
                                    [this](shell::ShellCommand command, int tab) { runKey(command, tab); }));
}

void AppShell::runKey(shell::ShellCommand command, int tab) {
  using shell::ShellCommand;
  switch (command) {
    case ShellCommand::selectTab: select(tab); return;
    case ShellCommand::notifications: Pages::run(ActionKey::openNotifications, {.from = this}); return;
    case ShellCommand::nextTab: select(shell::steppedTab(selectedTab(), 1)); return;
    case ShellCommand::previousTab: select(shell::steppedTab(selectedTab(), -1)); return;
    case ShellCommand::back: goBack(); return;
    case ShellCommand::forward: goForward(); return;
    case ShellCommand::closePage: if (pane_) pane_->maybePop(); return;
    case ShellCommand::settings: showSettings(std::nullopt); return;
    case ShellCommand::shortcuts: (void)showShortcutsDialog(*this); return;
  }
}

// ---- ShellHost

void AppShell::showSettings(std::optional<std::string> section) {
  // The settings action takes its section in the tab field; empty opens Appearance.
  Pages::run(ActionKey::openSettings, {.tab = section.value_or(""), .from = this});
}

bool AppShell::paneCanPop() const { return pane_ && pane_->canPop(); }

void AppShell::popPane() {
  if (pane_) pane_->maybePop();
}

void AppShell::popPaneToFirst() {
  if (pane_) pane_->popToFirst();
}

void AppShell::queueMicrotask(std::function<void()> task) {
  // High priority puts the task ahead of the other idle callbacks in this class, which use GLib's
  // default idle priority.
  Glib::signal_idle().connect_once(std::move(task), Glib::PRIORITY_HIGH);
}

void AppShell::publishBar() {
  // canGoBack and canGoForward are plain values read now, so the bar has to be published again
  // after the stack changes. The handlers are kept outside the shell, which is why each checks
  // alive before it touches this.
  WindowFrame::actions.set(TitleBarActions{
      .openMenu =
          [this, alive = std::weak_ptr<bool>(alive_)](double x, double y) {
            if (!alive.expired()) openMenu(x, y);
          },
      .toggleSidebar =
          [this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.expired()) return;
            // In a narrow window the overlay opens or closes. In a wide one an opened swap closes
            // first, and only without one does the stored preference flip.
            if (narrow()) {
              toggleSidebar();
            } else if (navigation_->swap.value()) {
              navigation_->closeSwap();
            } else if (canSwapSidebar()) {
              setSidebarCollapsed(!sidebarCollapsedPreference());
            }
          },
      .goBack = [this, alive = std::weak_ptr<bool>(alive_)] { if (!alive.expired()) goBack(); },
      .goForward = [this, alive = std::weak_ptr<bool>(alive_)] { if (!alive.expired()) goForward(); },
      .canGoBack = navigation_->canGoBack(),
      .canGoForward = navigation_->canGoForward(),
  });
}

void AppShell::queueAfterFrame(std::function<void()> task) {
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_), task = std::move(task)] {
    // A task whose shell has gone or is not mapped is dropped, not kept for later.
    if (!alive.expired() && get_mapped()) task();
  });
}

void AppShell::sayCheckoutPhase(const shell::CheckoutState& checkout) {
  auto told = checkoutAnnouncer_.next(checkout);
  if (!told) return;
  const IconSpec* icon = &shell::checkoutIcon(told->phase);
  queueAfterFrame([this, text = std::move(told->text), icon] { Toast::show(*this, text, {.icon = icon}); });
}

void AppShell::openMenu(double x, double y) {
  std::vector<AppMenuEntry<std::string>> entries;
  for (const auto& row : shell::appMenuRows()) {
    entries.push_back({.label = row.label, .value = row.value, .icon = row.icon, .hint = row.hint});
  }
  showAppMenu<std::string>(*this, x, y, std::move(entries), {.width = shell::kAppMenuWidth},
                           [this, alive = std::weak_ptr<bool>(alive_)](std::optional<std::string> value) {
                             if (!alive.expired() && value && get_mapped()) runMenuChoice(*value);
                           });
}

void AppShell::runMenuChoice(const std::string& value) {
  using shell::AppMenuAction;
  switch (shell::appMenuAction(value)) {
    case AppMenuAction::newPhone: select(ShellTab::store); return;
    case AppMenuAction::settings: showSettings(std::nullopt); return;
    case AppMenuAction::shortcuts: (void)showShortcutsDialog(*this); return;
    case AppMenuAction::learn: select(ShellTab::learn); return;
    case AppMenuAction::support: select(ShellTab::support); return;
    case AppMenuAction::update: Pages::run(ActionKey::checkForUpdate, {.from = this}); return;
    case AppMenuAction::nothing: return;
  }
}

void AppShell::leaveApp() {
  // The desktop has no system back: there is nothing to leave to.
  debugLog("shell", "back at the first tab");
}

std::optional<std::string> AppShell::phoneName(const std::string& id) const {
  if (const auto* found = phone(id)) return found->name;
  return std::nullopt;
}

// The pane in screen coordinates: its place inside the window is added to the window's origin. A
// window at 100, 50 with the pane at 240, 40 inside it gives 340, 90. Empty until the pane is
// realized and has a width.
std::optional<Gdk::Rectangle> AppShell::paneRect() {
  if (!pane_ || !pane_->get_realized() || pane_->get_allocated_width() <= 0) return std::nullopt;
  auto* top = pane_->get_toplevel();
  int x = 0, y = 0, rootX = 0, rootY = 0;
  if (!top || !pane_->translate_coordinates(*top, 0, 0, x, y) || !top->get_window()) return std::nullopt;
  top->get_window()->get_origin(rootX, rootY);
  return Gdk::Rectangle(rootX + x, rootY + y, pane_->get_allocated_width(), pane_->get_allocated_height());
}

// ---- Phones

void AppShell::openDevice(const models::CloudPhone& phone) {
  // The record may be replaced while the rules run: they work on a copy.
  const models::CloudPhone copy = phone;
  shell::openDevice(*this, copy, clockOf(*this).now());
}

void AppShell::openDevice(const std::string& id) {
  // A phone the state does not know has no record for the opening rules to look at, so it goes
  // straight to openPhone().
  if (const auto* found = phone(id)) {
    openDevice(*found);
  } else {
    openPhone(id);
  }
}

void AppShell::openPhone(const std::string& id) { shell::openPhone(*this, id); }

bool AppShell::holdForSetup(const models::CloudPhone* phone) { return ui::holdForSetup(*this, phone); }
bool AppShell::holdForMaintenance(const models::CloudPhone* phone) { return ui::holdForMaintenance(*this, phone); }
bool AppShell::holdForFresh(const models::CloudPhone* phone) { return ui::holdForFresh(*this, phone); }
bool AppShell::holdForSuspension(const models::CloudPhone* phone) {
  AppState* state = AppScope::read(*this);
  return phone && state && ui::holdForSuspension(*this, *state, *phone);
}

// Borrowed from the state, and null for an unknown id or without a state; openDevice() copies the
// record before it runs the rules.
const models::CloudPhone* AppShell::phone(const std::string& id) const {
  AppState* state = AppScope::read(*this);
  return state ? state->phones().deviceOrNull(id) : nullptr;
}

void AppShell::markUsed(const std::string& id) {
  if (AppState* state = AppScope::read(*this)) state->phones().markUsed(id);
}

void AppShell::warmOpening(const std::string& id) {
  if (AppState* state = AppScope::read(*this)) state->warmups().opening(id);
}

// Makes a phone's stage page ahead, so that pushStage() only has to show it. prepared_ owns the
// page, and stage() lays it into the pane without a route. One page is kept ready at a time:
// another phone drops the first, while a phone already on stage or already prepared changes
// nothing.
void AppShell::prepareStage(const std::string& id) {
  if (!pane_ || stagedPhone() == id || (prepared_ && prepared_->phoneId == id)) return;
  if (prepared_) letPreparedStageGo(prepared_->phoneId);
  std::unique_ptr<Gtk::Widget> page = Pages::build(PageKey::deviceStage, {.phoneId = id, .from = this});
  if (!page) return;
  pane_->stage(*page);
  prepared_ = PreparedStage{id, std::move(page)};
}

void AppShell::letPreparedStageGo(const std::string& id) {
  // id may be a reference to prepared_->phoneId itself, as in the calls from prepareStage() and
  // the destructor, so it must not be read after the reset below.
  if (!prepared_ || prepared_->phoneId != id) return;
  // The shared pointer makes the closure copyable, which the idle slot needs; the page dies with
  // the last copy, after it has left its parent.
  auto page = std::make_shared<std::unique_ptr<Gtk::Widget>>(std::move(prepared_->page));
  prepared_.reset();
  if (pane_) pane_->unstage(**page);
  // Taken out after the unmap or release that lets it go: GTK may be walking the pane's pages then.
  Glib::signal_idle().connect_once([page] {
    if (auto* layer = dynamic_cast<Gtk::Container*>((*page)->get_parent())) layer->remove(**page);
  });
}

void AppShell::pushStage(const std::string& id) {
  // The stream session is asked for now, while the page that shows the phone is made (or, made ahead during the
  // press, only shown).
  std::shared_ptr<viewer::SessionAhead> ahead;
  if (AppState* state = AppScope::read(*this)) ahead = viewer::SessionAhead::ask(*state, id);
  std::unique_ptr<Gtk::Widget> page;
  if (prepared_ && prepared_->phoneId == id) {
    page = std::move(prepared_->page);
    prepared_.reset();
  } else {
    if (prepared_) letPreparedStageGo(prepared_->phoneId);
    page = Pages::build(PageKey::deviceStage, {.phoneId = id, .from = this});
  }
  if (auto* stage = dynamic_cast<DeviceStage*>(page.get())) stage->setSessionAhead(std::move(ahead));
  Route& route = pushIntoPane(id, std::move(page));
  // Set after the push, because pushIntoPane() clears staged_. The page's completion clears it
  // again, so the route pointer is not kept past the route's end.
  staged_ = Staged{id, &route};
}

std::optional<std::string> AppShell::stagedPhone() const {
  // A stage that is remembered but whose route is no longer active does not count.
  if (staged_ && staged_->route->isActive()) return staged_->phoneId;
  return std::nullopt;
}

// Goes back to a stage that is already there instead of pushing a new one: first it closes what
// lies over the shell in the root navigator, then what lies over the stage in the pane. Routes are
// compared by address. False means this phone has no active stage and nothing was closed.
bool AppShell::returnToStage(const std::string& id) {
  if (!pane_ || stagedPhone() != id) return false;
  Route* stage = staged_->route;
  // The shell's own route stays, so the window never empties.
  Route* shellRoute = Navigator::routeOf(*this);
  Navigator* root = shellRoute ? shellRoute->navigator() : nullptr;
  if (root && shellRoute->isActive()) root->popUntil([shellRoute](const Route& route) { return &route == shellRoute; });
  pane_->popUntil([stage](const Route& route) { return &route == stage; });
  return true;
}

void AppShell::pushDetail(const std::string& id) {
  pushIntoPane(id, Pages::build(PageKey::deviceDetail, {.phoneId = id, .from = this}));
}

void AppShell::pushRenew(const std::string& id) {
  pushIntoPane(id, Pages::build(PageKey::renew, {.phoneId = id, .from = this}));
}

// The one way for phone pages into the pane, in a fixed order: clear the old page and staged_,
// tell the navigation which phone is open, then push with a numbered completion.
Route& AppShell::pushIntoPane(const std::string& id, std::unique_ptr<Gtk::Widget> page) {
  // At most one phone page stands over the tab page: another phone replaces it.
  pane_->popToFirst();
  staged_.reset();
  navigation_->phonePageOpened(id);
  // A page of the same phone pushed again must not be closed by the old page's late completion.
  const auto push = ++panePushes_;
  auto route = std::make_unique<PageRoute>(std::move(page), kPaneEnter, kPaneExit);
  // Taken before the route moves into the navigator, which owns it from then on; pushStage() keeps
  // its address.
  Route& placed = *route;
  pane_->push<bool>(std::move(route), [this, id, push, alive = std::weak_ptr<bool>(alive_)](std::optional<bool>) {
    // Say push 1 showed phone A and push 2 shows A again: the first completion arrives with 1
    // while panePushes_ is 2 and is ignored. Without the number it would report A as closed
    // although its new page is open.
    if (alive.expired() || push != panePushes_) return;
    staged_.reset();
    navigation_->phonePageClosed(id);
  });
  return placed;
}

void defineShellActions() {
  Pages::define(ActionKey::openNotifications, [](const PageArgs& args) {
    // Without a widget to start from, the action does nothing.
    if (args.from) openNotifications(*args.from);
  });
}

}  // namespace zelvo::ui
