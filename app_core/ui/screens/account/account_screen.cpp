/*
 * Builds the account page and keeps it in step with the app's state. Two watches, one on the
 * account and one on a few preferences, both end in refresh(), which updates the header in place,
 * adds or removes the e-mail reminder, and then builds the rows afresh in rebuildSections(). The
 * header, number group, log-out button and maker credit live as long as the page, while the rows
 * belong to sectionParts_ and last only until the next rebuild. refresh() takes its state from
 * watch_, so it has no effect before that watch exists or while it has no model.
 */
#include "ui/screens/account/account_screen.h"

#include <gtkmm/viewport.h>

#include "core/account/account_summaries.h"
#include "core/shell/shell_icons.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/content_column.h"
#include "ui/screens/account/account_moves.h"
#include "ui/screens/account/account_number_group.h"
#include "ui/screens/account/account_page_parts.h"
#include "core/shell/sidebar_counts.h"
#include "ui/screens/account/account_switcher.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/sidebar/account_avatar.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/screens/support/system_status.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kAccountColumnWidth = 640;

}  // namespace

// ---- Header ------------------------------------------------------------------------------------------------------

AccountHeader::AccountHeader() : PressScale({.semanticLabel = std::string("Personal details")}) {
  row_.set_margin_top(10);
  row_.set_margin_bottom(10);
  row_.set_margin_start(6);
  row_.set_margin_end(6);
  avatar_ = std::make_unique<AccountAvatar>(AccountAvatar::Options{.size = 56});
  avatar_->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(*avatar_, false, false);

  name_.set_xalign(0);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  // With an ellipsis set, a limit of one character keeps the label's natural width tiny, so a long
  // name can't widen the page; texts_ expands in the row and gives the label the width that is
  // left.
  name_.set_max_width_chars(1);
  applyTextStyle(name_, AppText::bodyFace(700, 18, 23));
  line_.set_xalign(0);
  line_.set_ellipsize(Pango::ELLIPSIZE_END);
  line_.set_max_width_chars(1);
  applyTextStyle(line_, AppText::bodyFace(400, 13, 17, {.color = AppColors::textSecondary()}));
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(name_, false, false);
  texts_.pack_start(line_, false, false);
  row_.pack_start(texts_, true, true);

  // Two shimmering bars while the identity loads.
  for (const auto& [width, height] : {std::pair{140, 15}, std::pair{180, 11}}) {
    auto bar = std::make_unique<SkeletonBlock>(width, height, 4);
    auto shimmer = std::make_unique<Shimmer>(*bar);
    shimmer->set_halign(Gtk::ALIGN_START);
    barColumn_.pack_start(*shimmer, false, false);
    // The shimmer lets go of its bar as it goes, so it goes first.
    bars_.push_back(std::move(shimmer));
    bars_.push_back(std::move(bar));
  }
  barColumn_.set_valign(Gtk::ALIGN_CENTER);
  // show_all() on the row or the page passes over this column, so the bars stay hidden until
  // update() finds the identity loading.
  barColumn_.set_no_show_all(true);
  row_.pack_start(barColumn_, true, true);

  pillIcon_ = std::make_unique<AppIcon>(icons::switchAccount, 16, AppColors::textPrimary());
  pillLabel_.set_text("Switch");
  applyTextStyle(pillLabel_, AppText::bodyFace(600, 13, 16));
  pillRow_.pack_start(*pillIcon_, false, false);
  pillRow_.pack_start(pillLabel_, false, false);
  pillRow_.set_margin_start(14);
  pillRow_.set_margin_end(14);
  pillRow_.set_valign(Gtk::ALIGN_CENTER);
  // The handler looks pill_ up when tapped, after this assignment is done, and passes the pill as
  // the menu's anchor. The focus radius of 18 is half the requested height of 36.
  pill_ = std::make_unique<PressScale>(PressScale::Options{
      .onTap = [this] { spawn("accounts", "switcher", showAccountSwitcher(*pill_)); },
      .semanticLabel = std::string("Switch account"),
      .focusRadius = 18});
  pill_->add(pillRow_);
  pill_->set_size_request(-1, 36);
  pill_->set_valign(Gtk::ALIGN_CENTER);
  // Connected ahead of the default handler, so the outline is drawn before the icon and label;
  // returning false lets that handler still run. The half-pixel inset puts the 1-wide line on
  // whole pixels: at a height of 36 the outline is 35 high with a radius of 17.5, which makes the
  // ends half circles.
  pill_->signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& canvas) {
        const double width = pill_->get_allocated_width();
        const double height = pill_->get_allocated_height();
        roundedRectangle(canvas->cobj(), 0.5, 0.5, width - 1, height - 1, (height - 1) / 2);
        setSourceColor(canvas->cobj(), AppColors::border());
        canvas->set_line_width(1);
        canvas->stroke();
        return false;
      },
      false);
  row_.pack_end(*pill_, false, false);
  add(row_);
  row_.show_all();
}

// pillRow_ and row_ are plain members lent to the pill and to this widget, so both are unhooked
// while parent and child still exist.
AccountHeader::~AccountHeader() {
  if (pill_) pill_->remove();
  remove();
}

void AccountHeader::update(const AppState& state) {
  loading_ = state.account().identityLoading();
  avatar_->setOptions(
      {.initials = state.account().initials(), .picture = state.account().avatar(), .size = 56, .loading = loading_});
  // Tests accountName(), not displayName(). A name of two blanks trims to nothing, so the second
  // line asks for a name instead of showing the address, while the first line still shows
  // displayName().
  const bool named = !trimWhitespace(state.account().accountName()).empty();
  name_.set_text(loading_ ? std::string() : std::string(trimWhitespace(state.account().displayName())));
  line_.set_text(loading_ ? std::string() : named ? state.account().accountEmail() : std::string("Add your name"));
  texts_.set_visible(!loading_);
  barColumn_.set_visible(loading_);
  // The column's no-show-all flag keeps show_all() from reaching its children, and set_visible()
  // reveals just the column itself, so the bars have to be shown one by one.
  if (loading_) {
    for (Gtk::Widget* child : barColumn_.get_children()) child->show_all();
  }
}

// ---- Page --------------------------------------------------------------------------------------------------------

AccountScreen::AccountScreen() : column_(std::make_unique<ContentColumn>(kAccountColumnWidth)) {
  set_name("account-screen");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  content_.set_margin_start(24);
  content_.set_margin_end(24);
  content_.set_margin_top(24);
  content_.set_margin_bottom(28);

  header_ = std::make_unique<AccountHeader>();
  header_->setOptions({.onTap = [this] { openSettings("profile"); }, .semanticLabel = std::string("Personal details")});
  content_.pack_start(*header_, false, false);
  number_ = std::make_unique<AccountNumberGroup>();
  number_->set_margin_top(14);
  content_.pack_start(*number_, false, false);
  content_.pack_start(sections_, false, false);

  // Made once and kept: rebuildSections() takes the button out and packs it again each time, so it
  // is not part of sectionParts_.
  logOut_ = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Log out",
      .onTap = [this] { spawn("accounts", "log out", signOutThisAccount(*this)); },
      .color = AppColors::error(),
      .style = AppText::bodyFace(600, 14, 18)});
  logOut_->set_size_request(-1, 48);
  maker_ = std::make_unique<MakerCredit>();
  maker_->set_margin_top(18);

  column_->add(content_);
  scroller_.add(*column_);
  // GTK wraps a child that can't scroll by itself in a Viewport, which has a shadow of its own
  // besides the scroller's.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  add(scroller_);
  show_all();
  // Has to exist before refresh() is called below, since refresh() reads the model through it.
  watch_.emplace(watchAccount(*this, [this] { refresh(); }));
  // Some rows show preferences, which the account's watch doesn't select: the theme's label, the
  // Controls summary and the developer subtitle. A preference that a row starts to show has to
  // join this tuple and PreferenceFacts, or changing it won't by itself refresh the page.
  preferencesWatch_.emplace(AppScope::select<PreferencesChanged>(
      *this, [](AppState& state) -> EventStream<PreferencesChanged>& { return state.preferences().changes(); },
      [](AppState& state) {
        const PreferencesStore& store = state.preferences();
        return PreferenceFacts{store.theme(), store.preferences().controlStyle, store.preferences().backAction,
                               store.developerUnlocked()};
      },
      [this] { refresh(); }));
  refresh();
}

AccountScreen::~AccountScreen() {
  // The watches go first so that no change starts a refresh while the page is being taken apart.
  // The children are owned by members, not by the boxes, so they are detached while they still
  // exist. get_children() returns a separate list, so removing inside the loop doesn't disturb it.
  preferencesWatch_.reset();
  watch_.reset();
  for (Gtk::Widget* child : sections_.get_children()) sections_.remove(*child);
  for (Gtk::Widget* child : content_.get_children()) content_.remove(*child);
}

bool AccountScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

// card_ stays alive after it is taken off the page, so having a parent is what tells shown from
// hidden.
VerifyEmailCard* AccountScreen::reminder() { return card_ && card_->get_parent() ? card_.get() : nullptr; }

// Returns the first exact match. The pointer is borrowed from a widget in sectionParts_ and is
// dead after the next rebuild, so it must not be kept across a change of state.
SettingsRow* AccountScreen::row(const std::string& title) {
  for (auto& [facts, row] : rows_)
    if (facts.title == title) return row;
  return nullptr;
}

// Reads the facts noted when the row was built, not the widget. An empty result has two meanings:
// no row has this title, or the row has no subtitle, as with "Legal".
std::optional<std::string> AccountScreen::subtitleOf(const std::string& title) const {
  for (const auto& [facts, row] : rows_)
    if (facts.title == title) return facts.subtitle;
  return std::nullopt;
}

// Also empty for a row whose text sits in the subtitle, such as "Controls".
std::optional<std::string> AccountScreen::valueOf(const std::string& title) const {
  for (const auto& [facts, row] : rows_)
    if (facts.title == title) return facts.value;
  return std::nullopt;
}

void AccountScreen::refresh() {
  AppState* model = watch_ ? watch_->model() : nullptr;
  AppState* const* found = model ? &model : nullptr;
  if (!found) return;
  AppState& state = **found;
  header_->update(state);

  // The reminder keeps its own sending state across rebuilds: only its place changes.
  const bool remind = state.signedIn() && !state.account().emailVerified();
  if (remind && !card_) card_ = std::make_unique<VerifyEmailCard>(state);
  // Signing out and confirming the address both end here, as either makes remind false. The card
  // is only detached, so it can come back later.
  if (card_ && !remind && card_->get_parent()) content_.remove(*card_);
  // pack_start() puts the card behind what is already there; index 2 moves it after the header (0)
  // and the number group (1), ahead of sections_. The parent check keeps a placed card from being
  // packed twice.
  if (card_ && remind && !card_->get_parent()) {
    content_.pack_start(*card_, false, false);
    content_.reorder_child(*card_, 2);
    card_->show_all();
  }
  rebuildSections(state);
}

// Makes a row with a chevron and files it in three places: group gets a pointer for the
// SettingsGroup, rows_ the facts for look-ups by title, and sectionParts_ the ownership. The
// accessory is borrowed, so the caller has to keep it alive as long as the row. Rows that need a
// title colour or a trailing widget are built by hand in rebuildSections().
SettingsRow& AccountScreen::addRow(std::vector<Gtk::Widget*>& group, RowFacts facts, const IconSpec* icon,
                                   std::function<void()> onTap, Gtk::Widget* accessory) {
  auto row = std::make_unique<SettingsRow>(SettingsRow::Options{.title = facts.title,
                                                                .value = facts.value,
                                                                .subtitle = facts.subtitle,
                                                                .icon = icon,
                                                                .onTap = std::move(onTap),
                                                                .chevron = true,
                                                                .accessory = accessory});
  SettingsRow& made = *row;
  group.push_back(row.get());
  rows_.emplace_back(std::move(facts), row.get());
  sectionParts_.push_back(std::move(row));
  return made;
}

void AccountScreen::rebuildSections(AppState& state) {
  // Detaching comes before freeing, and rows_ is emptied before sectionParts_ because it points
  // into widgets kept there. logOut_ is detached here too but not freed.
  for (Gtk::Widget* child : sections_.get_children()) sections_.remove(*child);
  rows_.clear();
  sectionParts_.clear();

  // Adds a heading and a group to the page. The children are only pointers; their owners are
  // already in sectionParts_ when this is called.
  auto section = [this](const char* title, std::vector<Gtk::Widget*> children) {
    auto label = std::make_unique<SectionLabel>(title, SectionLabel::Padding{.left = 4, .top = 22, .bottom = 10});
    sections_.pack_start(*label, false, false);
    sectionParts_.push_back(std::move(label));
    auto group = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(children)});
    sections_.pack_start(*group, false, false);
    sectionParts_.push_back(std::move(group));
  };

  std::vector<Gtk::Widget*> accountRows;
  const account::SecurityFacts security{.loading = state.account().accountLoading(),
                                        .authenticator = state.account().twoFactorEnabled(),
                                        .emailCodes = state.account().emailTwoFactorEnabled(),
                                        .passkeys = state.account().passkeyCount()};
  addRow(accountRows, {"Sign-in and security", account::securitySummary(security), std::nullopt},
         &icons::shield, [this] { openSettings("security"); });
  addRow(accountRows, {"Where you're signed in", std::nullopt, std::nullopt}, &icons::phone,
         [this] { openSettings("sessions"); });
  section("Account", std::move(accountRows));

  const PreferencesStore& preferences = state.preferences();
  std::vector<Gtk::Widget*> preferenceRows;
  // RowFacts is filled by position as title, subtitle, value: the theme's label goes in as the
  // value, the Controls summary below as the subtitle.
  addRow(preferenceRows,
         {"Appearance", std::nullopt, std::string(models::kThemeChoices.labelOf(preferences.theme()))}, &icons::sparkles,
         [this] { openSettings("appearance"); });
  addRow(preferenceRows, {"Controls", account::viewerSummary(preferences.preferences()), std::nullopt},
         &icons::sliders, [this] { openSettings("controls"); });
  addRow(preferenceRows, {"Notifications", std::nullopt, std::nullopt}, &icons::bell,
         [this] { openSettings("notifications"); });
  addRow(preferenceRows, {"Privacy", std::nullopt, std::nullopt}, &icons::lock,
         [this] { openSettings("privacy"); });
  section("Preferences", std::move(preferenceRows));

  std::vector<Gtk::Widget*> helpRows;
  // This is the count from the shell namespace; the function of the same name in this namespace
  // returns a fixed 0. With no unread replies no dot is made, and the row gets a null accessory.
  supportDot_ = shell::supportUnreadCount(state) != 0;
  std::unique_ptr<StatusDot> unread;
  if (supportDot_) {
    unread = std::make_unique<StatusDot>(StatusDot::Options{.color = AppColors::accent(), .size = 8});
    if (auto accessible = unread->get_accessible()) accessible->set_name("Unread reply");
    unread->set_valign(Gtk::ALIGN_CENTER);
  }
  addRow(helpRows, {"Support", account::supportRepliesLine(shell::supportUnreadCount(state)), std::nullopt},
         &icons::headset, [this] { openSupport(); }, unread.get());
  // A row lets go of the widgets it borrows as it goes, so they go after it.
  if (unread) sectionParts_.push_back(std::move(unread));
  addRow(helpRows, {"Help centre", std::nullopt, std::nullopt}, &icons::book,
         [this] { Pages::run(ActionKey::openHelpCentre, {.from = this}); });
  {
    // The row borrows the status widget as its trailing part, so the row is put into sectionParts_
    // ahead of it, as with the dot above. valueOf() will return the text the widget had at this
    // moment, since rows_ stores a copy.
    auto status = std::make_unique<SystemStatusSummary>();
    const std::string said = status->shown().text;
    auto row = std::make_unique<SettingsRow>(SettingsRow::Options{.title = "System status",
                                                                  .icon = &icons::signal,
                                                                  .trailing = status.get(),
                                                                  .onTap = [this] { openSettings("status"); },
                                                                  .chevron = true});
    helpRows.push_back(row.get());
    rows_.push_back({{"System status", std::nullopt, said}, row.get()});
    sectionParts_.push_back(std::move(row));
    sectionParts_.push_back(std::move(status));
  }
  addRow(helpRows, {"Legal", std::nullopt, std::nullopt}, &icons::document,
         [this] { openSettings("legal"); });
  section("Help", std::move(helpRows));

  logOut_->set_margin_top(18);
  sections_.pack_start(*logOut_, false, false);

  auto remove = std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Delete account",
      .subtitle = std::string("Erase this account and everything on it"),
      .icon = &icons::trash,
      .onTap = [this] { pushScreen(*this, Pages::build(PageKey::deleteAccount, {.from = this})); },
      .titleColor = AppColors::error()});
  // Noted by hand because addRow() isn't used, so that row() and subtitleOf() find this row as
  // well.
  rows_.push_back({{"Delete account", std::string("Erase this account and everything on it"), std::nullopt}, remove.get()});
  auto removeGroup = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {remove.get()}});
  removeGroup->set_margin_top(10);
  sections_.pack_start(*removeGroup, false, false);
  sectionParts_.push_back(std::move(remove));
  sectionParts_.push_back(std::move(removeGroup));

  // VersionRow makes its settings row itself; rows_ points at that inner row, which lives as long
  // as the VersionRow kept in sectionParts_.
  auto version = std::make_unique<VersionRow>(preferences.developerUnlocked());
  version->set_margin_top(22);
  rows_.push_back({{"Zelvo Cloud", preferences.developerUnlocked() ? std::optional<std::string>("Developer settings")
                                                                   : std::nullopt,
                    std::nullopt},
                   &version->versionRow()});
  sections_.pack_start(*version, false, false);
  sectionParts_.push_back(std::move(version));

  // Packed by the first rebuild only, and from the end, so the credit stays at the bottom while
  // the sections above it change.
  if (!maker_->get_parent()) content_.pack_end(*maker_, false, false);
  sections_.show_all();
  maker_->show_all();
}

// The name goes on unchecked as the tab to open, so a new row has to pass one that the settings
// know.
void AccountScreen::openSettings(std::string section) {
  Pages::run(ActionKey::openSettings, {.tab = std::move(section), .from = this});
}

// Inside the shell, support is a tab and gets selected; with no shell above this widget it is
// pushed as a page of its own.
void AccountScreen::openSupport() {
  if (AppShell* shell = AppShell::of(*this)) {
    shell->select(shell::ShellTab::support);
    return;
  }
  pushScreen(*this, Pages::build(PageKey::support, {.from = this}));
}

}  // namespace zelvo::ui
