/*
 * Builds the app's sidebar in one of two forms, a full column or a narrow rail, and keeps it in
 * step with the app state. Inputs and palette changes go to build(), which makes the widgets anew
 * when the form differs and otherwise falls through to refresh(); state changes go straight to
 * refresh(). refresh() updates the widgets in place and swaps the search field and the list area
 * as phones come and go. owned_ keeps most widgets alive while raw pointers give access to them,
 * so those pointers are valid only until the next releaseForm().
 */
#include "ui/screens/sidebar/app_sidebar.h"

#include <gtkmm/label.h>

#include <tuple>

#include "core/app_info.h"
#include "core/shell/shell_icons.h"
#include "core/shell/shell_tab.h"
#include "core/shell/sidebar_counts.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/startup_steps.h"
#include "ui/app/pages.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/sidebar/account_avatar.h"
#include "ui/screens/sidebar/sidebar_groups.h"
#include "ui/screens/sidebar/sidebar_pieces.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/key_hint.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/search_fields.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

// Whether there is a phone, and whether phones are loading: the two facts refreshListArea() hands
// to shell::sidebarListArea(). Watching them covers both the list area and the presence of the
// search field.
std::pair<bool, bool> phonesFacts(AppState& state) {
  return {!state.phones().devices().empty(), state.phones().devicesLoading()};
}

// Who the identity row shows: initials, picture, whether it still loads, the name.
using IdentityFacts = std::tuple<std::string, std::optional<api::Bytes>, bool, std::string>;

IdentityFacts identityOf(AppState& state) {
  const AccountStore& account = state.account();
  return {account.initials(), account.avatar(), account.identityLoading(), account.displayName()};
}

// Shared by the releases watch and refresh(), so what is watched and what is shown are worked out
// the same way.
shell::UpdateNotice noticeOf(AppState& state) {
  auto& releases = state.releases();
  return shell::updateNotice(releases.downloadProgress(), releases.downloadedVersion(), releases.restarting());
}

}  // namespace

// One subscription for each part of the state that the sidebar shows. They are optional because
// the struct is made empty in the initializer list and filled in the constructor body, where the
// widget can be passed to AppScope::select().
struct AppSidebar::Watches {
  std::optional<AppScope::Selected<AccountChanged, IdentityFacts>> account;
  std::optional<AppScope::Selected<PhonesChanged, std::pair<bool, bool>>> phones;
  std::optional<AppScope::Selected<ReleasesChanged, shell::UpdateNotice>> releases;
  std::optional<AppScope::Selected<SupportChanged, int>> support;
  std::optional<AppScope::Selected<NotificationsChanged, int>> notifications;
};

std::array<int, 6> AppSidebar::order() { return shell::kSidebarOrder; }

AppSidebar::AppSidebar(Inputs inputs) : inputs_(std::move(inputs)), watches_(std::make_unique<Watches>()) {
  set_name("app-sidebar");
  set_visible_window(true);
  set_hexpand(false);
  watches_->account.emplace(AppScope::select<AccountChanged>(
      *this, [](AppState& state) -> EventStream<AccountChanged>& { return state.account().changes(); }, identityOf,
      [this] { refresh(); }));
  watches_->phones.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); }, phonesFacts,
      [this] { refresh(); }));
  watches_->releases.emplace(AppScope::select<ReleasesChanged>(
      *this, [](AppState& state) -> EventStream<ReleasesChanged>& { return state.releases().changes(); }, noticeOf,
      [this] { refresh(); }));
  watches_->support.emplace(AppScope::select<SupportChanged>(
      *this, [](AppState& state) -> EventStream<SupportChanged>& { return state.support().changes(); },
      [](AppState& state) { return shell::supportUnreadCount(state); }, [this] { refresh(); }));
  watches_->notifications.emplace(AppScope::select<NotificationsChanged>(
      *this, [](AppState& state) -> EventStream<NotificationsChanged>& { return state.notifications().changes(); },
      [](AppState& state) { return shell::unreadCount(state); }, [this] { refresh(); }));
  // Labels keep the colours they were styled with: a new palette builds the form again.
  paletteWatch_ = onPaletteChanged([this] {
    // An empty form_ equals no form, so build() cannot take its shortcut to refresh() and has to
    // make the widgets again.
    form_.reset();
    build();
  });
  build();
}

// Takes the widgets apart in order while the members still exist; left to member destruction, the
// order would follow their declarations instead.
AppSidebar::~AppSidebar() { releaseForm(); }

// Packs the widget and keeps it in owned_, returning a pointer that borrows it. Hold the contents
// of a box before the box itself: releaseForm() destroys from the back, so the fold button, held
// before its header, outlives the header.
template <class T>
T* AppSidebar::hold(Gtk::Box& box, std::unique_ptr<T> widget, bool expand) {
  T* raw = widget.get();
  box.pack_start(*raw, expand ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
  owned_.push_back(std::move(widget));
  return raw;
}

void AppSidebar::releaseForm() {
  // The search field and the list area are owned outside owned_ but sit in slots that owned_
  // keeps, so they have to leave before the slots are destroyed. Listeners are not told here;
  // build() does that itself.
  dropSearch(false);
  if (listArea_ && listSlot_) listSlot_->remove(*listArea_);
  listArea_.reset();
  if (column_) releaseChild(*this);
  column_.reset();
  // Innermost last-made first: a holder goes before what it holds.
  while (!owned_.empty()) owned_.pop_back();
}

AppState* AppSidebar::state() const { return AppScope::read(*this); }

void AppSidebar::setInputs(Inputs inputs) {
  // A field and its listener are tied to the controller they were made with. Without the drop,
  // refreshSearch() would keep the old field whenever both controllers agree on having text or
  // having none.
  const bool newController = inputs.search != inputs_.search;
  inputs_ = std::move(inputs);
  if (newController) dropSearch();
  build();
}

// Null while the area shows skeletons or the no-phones message, and while there is no area at all.
SidebarPhoneList* AppSidebar::phoneList() const { return dynamic_cast<SidebarPhoneList*>(listArea_.get()); }

Gtk::Entry* AppSidebar::searchEntry() const { return search_ ? &search_->field().entry() : nullptr; }

void AppSidebar::build() {
  // The three facts that decide which widgets exist. Of onFold only its presence counts: a
  // different callback needs no new form, because the buttons read inputs_.onFold when tapped.
  const Form form{inputs_.collapsed, inputs_.showPhones, static_cast<bool>(inputs_.onFold)};
  if (form_ == form && column_) {
    refresh();
    return;
  }
  form_ = form;
  // Read before releaseForm(), which clears searchHint_. Listeners then hear null once for the
  // lost entry, and refresh() at the end announces a new one if a field is made.
  const bool hadSearch = searchHint_ != nullptr;
  releaseForm();
  if (hadSearch) searchFieldChanged_.emit(nullptr);
  // These pointers still refer to the widgets just destroyed. Clearing them matters beyond safety
  // of access: a form fills in only what it has, and refresh() skips whatever stayed null or
  // empty.
  searchSlot_ = nullptr;
  listSlot_ = nullptr;
  // With no remembered area, refreshListArea() cannot take the new, empty slot for one that is
  // already filled.
  listAreaShown_.reset();
  rows_.clear();
  railItems_.clear();
  notificationsRow_ = nullptr;
  railNotifications_ = railExpand_ = railRestart_ = nullptr;
  foldButton_ = nullptr;
  sectionHeader_ = nullptr;
  notice_ = nullptr;
  identity_ = nullptr;
  railAvatar_ = nullptr;
  column_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  set_size_request(inputs_.collapsed ? kRailWidth : kFullWidth, -1);
  if (inputs_.collapsed) {
    buildRail();
  } else {
    buildFull();
  }
  add(*column_);
  column_->show_all();
  refresh();
}

void AppSidebar::buildFull() {
  auto& column = *column_;
  // Header: the wordmark, and the fold button when the sidebar can fold here.
  auto header = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 9);
  header->set_margin_start(18);
  header->set_margin_end(12);
  header->set_margin_top(18);
  header->set_margin_bottom(14);
  auto* mark = Gtk::make_managed<BrandMark>(22);
  mark->set_valign(Gtk::ALIGN_CENTER);
  header->pack_start(*mark, Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(std::string(kAppName));
  applyTextStyle(*title, AppText::bodyFace(600, 15, 20));
  title->set_xalign(0);
  header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  // Decided at build time, which is why Form records whether onFold is set: gaining or losing it
  // brings a new form, with or without the button.
  if (inputs_.onFold) {
    auto fold = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::chevronLeft,
                                                                       .onTap = [this] { if (inputs_.onFold) inputs_.onFold(); },
                                                                       .size = 28,
                                                                       .iconSize = 14,
                                                                       .radius = 8,
                                                                       .backgroundColor = theme::Color(),
                                                                       .outlineColor = std::nullopt,
                                                                       .iconColor = AppColors::textSecondary(),
                                                                       .tooltip = std::string("Collapse sidebar")});
    fold->set_valign(Gtk::ALIGN_CENTER);
    foldButton_ = hold(*header, std::move(fold));
  }
  hold(column, std::move(header));

  auto rows = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  rows->set_margin_start(10);
  rows->set_margin_end(10);
  int position = 0;
  for (const auto& entry : shell::sidebarEntries()) {
    auto row = std::make_unique<SidebarRow>(SidebarItemLook{.icon = entry.icon, .title = std::string(entry.title)},
                                            nullptr);
    // Taken before the row moves into its KeyHint, which owns it from then on. Rows go in the
    // order of sidebarEntries(), since refresh() matches the two by index. The row has no tap
    // handler until refresh() gives it one.
    rows_.push_back(row.get());
    // The counter is raised before it is used, so the first entry shows the key 1, the second 2.
    hold(*rows, std::make_unique<KeyHint>(KeyHint::Options{.keys = std::to_string(++position),
                                                             .alignment = kHintCentreRight,
                                                             .offsetX = -6},
                                            std::move(row)));
  }
  auto notifications =
      std::make_unique<SidebarRow>(SidebarItemLook{.icon = &icons::bell, .title = "Notifications"}, nullptr);
  notificationsRow_ = hold(*rows, std::move(notifications));
  hold(column, std::move(rows));

  if (inputs_.showPhones) {
    auto plus = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::plus,
                                                                       .onTap = [this] {
                                                                         Pages::run(ActionKey::createGroupInline,
                                                                                    {.from = this});
                                                                       },
                                                                       .size = 24,
                                                                       .iconSize = 15,
                                                                       .radius = 7,
                                                                       .backgroundColor = theme::Color(),
                                                                       .outlineColor = std::nullopt,
                                                                       .iconColor = AppColors::textSecondary(),
                                                                       .tooltip = std::string("New group")});
    auto section = std::make_unique<SectionLabel>("Groups", SectionLabel::Padding{18, 18, 12, 8}, plus.get());
    owned_.push_back(std::move(plus));  // before the section, so it goes after it
    sectionHeader_ = hold(column, std::move(section));
    auto searchSlot = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    searchSlot->set_margin_start(12);
    searchSlot->set_margin_end(12);
    searchSlot->set_margin_bottom(6);
    searchSlot_ = hold(column, std::move(searchSlot));
    // The slot takes the spare height and starts empty; refreshListArea() fills it once the form
    // is complete.
    listSlot_ = hold(column, std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL), true);
  } else {
    // Without a phone list an empty box takes the spare height, so the update notice and the
    // identity row stay at the bottom.
    hold(column, std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL), true);
  }

  notice_ = hold(column, std::make_unique<UpdateNoticeView>([this] { restartToUpdate(); }));
  // The first callback, which opens the identity menu, is handed two numbers and ignores them; the
  // second opens the account switcher.
  auto identity =
      std::make_unique<IdentityRow>([this](double, double) { showIdentityMenu(); }, [this] { showAccountSwitcher(); });
  identity_ = identity.get();
  hold(column, std::make_unique<KeyHint>(KeyHint::Options{.keys = ",", .alignment = kHintCentreRight, .offsetX = -44},
                                           std::move(identity)));
}

void AppSidebar::buildRail() {
  auto& column = *column_;
  auto* mark = Gtk::make_managed<BrandMark>(24);
  mark->set_halign(Gtk::ALIGN_CENTER);
  mark->set_margin_top(18);
  mark->set_margin_bottom(12);
  column.pack_start(*mark, Gtk::PACK_SHRINK);
  auto items = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  railExpand_ = hold(*items, std::make_unique<RailItem>(
                                   SidebarItemLook{.icon = &icons::chevronRight, .title = "Expand sidebar"},
                                   [this] { if (inputs_.onFold) inputs_.onFold(); }));
  railExpand_->set_margin_bottom(10);
  for (const auto& entry : shell::sidebarEntries()) {
    // The items keep the order of sidebarEntries() here too. A rail item has no KeyHint around it,
    // so hold() can own it directly and return the pointer to keep.
    railItems_.push_back(hold(
        *items, std::make_unique<RailItem>(SidebarItemLook{.icon = entry.icon, .title = std::string(entry.title)},
                                           nullptr)));
  }
  railNotifications_ =
      hold(*items, std::make_unique<RailItem>(SidebarItemLook{.icon = &icons::bell, .title = "Notifications"},
                                                [this] { openNotifications(); }));
  hold(column, std::move(items));
  hold(column, std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL), true);
  auto bottom = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  // Made without a title: refresh() supplies the label from the update notice.
  railRestart_ = hold(*bottom, std::make_unique<RailItem>(SidebarItemLook{.icon = &icons::download},
                                                            [this] { restartToUpdate(); }));
  // build() calls show_all() on the whole column; this keeps the item out of that, leaving its
  // visibility to refresh().
  railRestart_->set_no_show_all(true);
  hold(*bottom, std::make_unique<RailItem>(SidebarItemLook{.icon = &icons::switchAccount, .title = "Switch account"},
                                             [this] { showAccountSwitcher(); }));
  auto avatar = std::make_unique<AccountAvatar>(AccountAvatar::Options{.size = 30});
  railAvatar_ = avatar.get();
  auto press = std::make_unique<PressScale>(PressScale::Options{.onTap = [this] { showIdentityMenu(); },
                                                                .pressedScale = 0.95,
                                                                .semanticLabel = std::string("Account and settings"),
                                                                .focusRadius = 17});
  press->add(*avatar);
  // Goes into owned_ before the PressScale that contains it, so that the holder is destroyed first
  // and the avatar after it.
  owned_.push_back(std::move(avatar));
  press->set_halign(Gtk::ALIGN_CENTER);
  press->set_margin_top(6);
  press->set_margin_bottom(14);
  hold(*bottom, std::move(press));
  hold(column, std::move(bottom));
}

// Brings whichever form stands up to date without making its fixed widgets again. With no app
// state it falls back to zero counts, an empty notice and "?" for the initials. The loops over
// rows_ and railItems_ need no test for the form, since the list of the other form is empty.
void AppSidebar::refresh() {
  if (!column_) return;
  AppState* app = state();
  const int supportCount = app ? shell::supportUnreadCount(*app) : 0;
  const int unread = app ? shell::unreadCount(*app) : 0;
  const auto& entries = shell::sidebarEntries();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const int tab = entries[i].tab;
    // A full row is marked by the selected tab alone, while a rail item also weighs swappedTab.
    // The support tab alone carries a count; other tabs pass 0. The tap captures the tab number
    // but reads inputs_.onSelect when it runs.
    rows_[i]->update({.icon = entries[i].icon,
                      .title = std::string(entries[i].title),
                      .selected = inputs_.selectedTab == tab,
                      .count = tab == shell::ShellTab::support ? supportCount : 0},
                     [this, tab] { if (inputs_.onSelect) inputs_.onSelect(tab); });
  }
  if (notificationsRow_) {
    notificationsRow_->update({.icon = &icons::bell, .title = "Notifications", .count = unread},
                              [this] { openNotifications(); });
  }
  for (std::size_t i = 0; i < railItems_.size(); ++i) {
    const int tab = entries[i].tab;
    railItems_[i]->update({.icon = entries[i].icon,
                           .title = std::string(entries[i].title),
                           .selected = shell::railMarks(tab, inputs_.selectedTab, inputs_.swappedTab),
                           .count = tab == shell::ShellTab::support ? supportCount : 0},
                          [this, tab] { if (inputs_.onSelect) inputs_.onSelect(tab); });
  }
  if (railNotifications_) {
    railNotifications_->update({.icon = &icons::bell,
                                .title = "Notifications",
                                .selected = shell::railMarksNotifications(inputs_.swappedTab),
                                .count = unread},
                               [this] { openNotifications(); });
  }
  const auto notice = app ? noticeOf(*app) : shell::UpdateNotice{};
  if (notice_) notice_->update(notice);
  if (railRestart_) {
    railRestart_->update({.icon = &icons::download, .title = notice.railLabel(), .count = 1},
                         [this] { restartToUpdate(); });
    // Set on each refresh, so the item appears and goes with the notice although the form stays
    // the same.
    railRestart_->set_visible(notice.railShows());
  }
  const IdentityRow::Look identity{.initials = app ? app->account().initials() : std::string("?"),
                                   .picture = app ? app->account().avatar() : std::nullopt,
                                   .loading = app && app->account().identityLoading(),
                                   .text = app ? app->account().displayName() : std::string()};
  if (identity_) identity_->update(identity);
  if (railAvatar_) {
    // setOptions() replaces all options at once, so the size is given again: left out, it would
    // fall back to the default of 26 and shrink the rail's avatar.
    railAvatar_->setOptions(
        {.initials = identity.initials, .picture = identity.picture, .size = 30, .loading = identity.loading});
  }
  refreshSearch();
  refreshListArea();
}

void AppSidebar::refreshSearch() {
  // No slot means the rail, or a full form without phones: there is nowhere to put a field.
  if (!searchSlot_) return;
  AppState* app = state();
  const bool hasPhones = app && !app->phones().devices().empty();
  if (!hasPhones || !inputs_.search) {
    dropSearch();
    return;
  }
  const bool hasText = !inputs_.search->text().empty();
  // Compares whether there is text, not the text itself. Typing "a" into an empty field turns
  // false to true and makes the field again; going on to "ab" leaves it alone, and deleting
  // everything makes it once more.
  if (search_ && hasText == searchHadText_) return;
  // The clear button comes and goes with the text: the field is made again, keeping the focus it had.
  const bool focused = search_ && search_->field().entry().has_focus();
  // Silent, because a new entry follows at once: listeners go straight from the old entry to the
  // new one, with no null between.
  dropSearch(false);
  searchHadText_ = hasText;
  TextController* controller = inputs_.search;
  auto field = std::make_unique<ToolbarSearch>(ToolbarSearch::Options{.controller = controller,
                                                                     .query = controller->text(),
                                                                     .onClear = [controller] { controller->clear(); },
                                                                     .hint = "Search phones"});
  // Borrowed from the KeyHint that is about to own the field, so search_ and searchHint_ have to
  // be cleared together, as dropSearch() does.
  search_ = field.get();
  searchHint_ = std::make_unique<KeyHint>(KeyHint::Options{.keys = "F", .alignment = kHintCentreRight, .offsetX = -4},
                                          std::move(field));
  searchSlot_->pack_start(*searchHint_, Gtk::PACK_SHRINK);
  searchHint_->show_all();
  // Ties the field to its text: each change the controller reports comes back here, and most end
  // at the check above.
  searchWatch_ = controller->addListener([this] { refreshSearch(); });
  if (focused) {
    auto& entry = search_->field().entry();
    // A plain grab_focus() selects the whole text of an entry, and the next key would replace what
    // was typed. Position -1 puts the caret at the end, where typing goes on.
    entry.grab_focus_without_selecting();
    entry.set_position(-1);
  }
  searchFieldChanged_.emit(&search_->field().entry());
}

// Undoes what refreshSearch() made: widget, listener and borrowed pointer. With no field it
// returns before the signal, so repeated calls do not send null again. `tell` is false where the
// caller announces the outcome itself or nobody should hear of it.
void AppSidebar::dropSearch(bool tell) {
  if (!searchHint_) return;
  if (auto* parent = searchHint_->get_parent()) parent->remove(*searchHint_);
  searchWatch_ = {};
  search_ = nullptr;
  searchHint_.reset();
  if (tell) searchFieldChanged_.emit(nullptr);
}

void AppSidebar::refreshListArea() {
  if (!listSlot_) return;
  AppState* app = state();
  const bool hasPhones = app && !app->phones().devices().empty();
  const auto area = shell::sidebarListArea(hasPhones, app && app->phones().devicesLoading());
  // The same kind of area stays in place, and a phone list is merely given the new inputs. A
  // different kind is removed from the slot and destroyed before its successor is made.
  if (listAreaShown_ == area) {
    if (auto* list = phoneList()) list->setInputs(inputs_);
    return;
  }
  if (listArea_) listSlot_->remove(*listArea_);
  listArea_.reset();
  listAreaShown_ = area;
  switch (area) {
    case shell::SidebarListArea::skeletons:
      listArea_ = makeSidebarSkeletons();
      break;
    case shell::SidebarListArea::noPhonesYet:
      listArea_ = makeNoPhonesYet();
      break;
    case shell::SidebarListArea::phones:
      listArea_ = std::make_unique<SidebarPhoneList>(inputs_, clockOf(*this));
      break;
  }
  listSlot_->pack_start(*listArea_, Gtk::PACK_EXPAND_WIDGET);
  listArea_->show();
}

void AppSidebar::openNotifications() { Pages::run(ActionKey::openNotifications, {.from = this}); }
void AppSidebar::showIdentityMenu() { Pages::run(ActionKey::showIdentityMenu, {.from = this}); }
void AppSidebar::showAccountSwitcher() { Pages::run(ActionKey::showAccountSwitcher, {.from = this}); }

void AppSidebar::restartToUpdate() {
  // Does nothing without an app state; otherwise the restart runs as a spawned task and the tap
  // returns without waiting for it.
  if (AppState* app = state()) spawn("sidebar", "restart to update", app->releases().restartToUpdate());
}

bool AppSidebar::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  cairo_t* cr = canvas->cobj();
  // The background goes first and the base class draws the children over it. The divider fills the
  // last pixel column: in a sidebar 300 wide it spans x from 299 to 300.
  setSourceGradient(cr, AppColors::sheen(AppColors::navSurface(), 0.03), 0, height);
  cairo_paint(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_rectangle(cr, width - 1, 0, 1, height);
  cairo_fill(cr);
  // Once per process: every later frame pays only for the flag.
  static bool phonesReported = false;
  // Frames with skeletons or the no-phones message do not count: the step waits for the first
  // frame in which a phone list exists.
  if (!phonesReported && phoneList()) {
    phonesReported = true;
    startupStep("sidebar phones drawn");
  }
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
