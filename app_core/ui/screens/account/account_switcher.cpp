/*
 * Lets the user switch, add or sign out of accounts, first from a small menu and then, when
 * "Manage accounts" is picked, from a sheet. Both hand back a SwitcherChoice: a string is the id
 * of a parked account, a SwitcherAction one of the fixed entries. showAccountSwitcher() waits for
 * that choice and starts the matching move, so neither menu nor sheet switches anything itself.
 * Signing out of another account is different: it starts from the sheet while that is open. The
 * sheet rebuilds its rows when the watched account facts change.
 */
#include "ui/screens/account/account_switcher.h"

#include <gtkmm/window.h>

#include "core/api/account_vault.h"
#include "core/shell/shell_icons.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/initials.h"
#include "core/util/trim.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/account/account_moves.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/sidebar/account_avatar.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kSwitcherWidth = 260;
constexpr int kSwitcherAvatarSize = 40;

// Turns the menu's callback into a future. The callback keeps its own copy of the completer, as
// this function doesn't wait for the answer, and the completed check lets only the first answer
// through. An empty answer means that nothing was chosen.
Future<std::optional<SwitcherChoice>> openSwitcherMenu(Gtk::Widget& anchor, const SwitcherFacts& facts) {
  Completer<std::optional<SwitcherChoice>> chosen;
  auto future = chosen.future();
  // Under the anchor's bottom-left corner; at the window's top-left corner when the anchor has no box.
  std::pair<double, double> at{0, 0};
  // With neither a box nor a toplevel that has a window, the point stays at 0, 0.
  if (const auto box = detail::globalBox(anchor)) {
    const auto point = theme::menuUnder(*box);
    at = {point.x, point.y};
  } else if (auto* window = dynamic_cast<Gtk::Window*>(anchor.get_toplevel()); window && window->get_window()) {
    int x = 0, y = 0;
    window->get_window()->get_origin(x, y);
    at = {x, y};
  }
  showAppMenu<SwitcherChoice>(anchor, at.first, at.second, switcherEntries(facts),
                              AppMenuOptions<SwitcherChoice>{.width = kSwitcherWidth},
                              [chosen](std::optional<SwitcherChoice> value) mutable {
                                if (!chosen.isCompleted()) chosen.complete(std::move(value));
                              });
  return future;
}

// Label and, when it says more, the address under it; both cut with an ellipsis.
std::unique_ptr<Gtk::Box> namesColumn(const std::string& label, const std::string& email,
                                      std::vector<std::unique_ptr<Gtk::Widget>>& parts) {
  // The caller receives the column, while its labels go into parts; both have to be kept for as
  // long as the names are shown.
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  column->set_valign(Gtk::ALIGN_CENTER);
  auto title = std::make_unique<Gtk::Label>(label);
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_max_width_chars(1);
  applyTextStyle(*title, AppText::bodyFace(600, 14, 18));
  column->pack_start(*title, false, false);
  parts.push_back(std::move(title));
  // An account whose label is its address gets one line, not the same text twice.
  if (!email.empty() && email != label) {
    auto line = std::make_unique<Gtk::Label>(email);
    line->set_xalign(0);
    line->set_ellipsize(Pango::ELLIPSIZE_END);
    line->set_max_width_chars(1);
    applyTextStyle(*line, AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}));
    column->pack_start(*line, false, false);
    parts.push_back(std::move(line));
  }
  return column;
}

// The add row's badge: a thin ring with a plus.
std::unique_ptr<PaintedBox> addBadge(theme::Color color) {
  return std::make_unique<PaintedBox>(
      [](int& width, int& height) { width = height = kSwitcherAvatarSize; },
      [color](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        // With a size of 40 the radius is 19.5, so the outer edge of the 1-wide line ends at 20
        // and isn't cut off. The plus, 18 wide, starts at (40 - 18) / 2 = 11.
        canvas->arc(width / 2, height / 2, kSwitcherAvatarSize / 2.0 - 0.5, 0, 2 * G_PI);
        setSourceColor(canvas->cobj(), AppColors::border());
        canvas->set_line_width(1);
        canvas->stroke();
        paintIconAt(canvas, icons::plus, color, (width - 18) / 2, (height - 18) / 2, 18);
      });
}

}  // namespace

// The heading, the account in use, one entry for each parked account and the add entry; "Manage
// accounts" follows only if something is parked. Two parked accounts make 6 entries, none makes 3.
// The heading carries no value and is disabled.
std::vector<AppMenuEntry<SwitcherChoice>> switcherEntries(const SwitcherFacts& facts) {
  std::vector<AppMenuEntry<SwitcherChoice>> entries;
  entries.push_back({.label = "Accounts", .enabled = false});
  entries.push_back({.label = facts.displayName,
                     .value = SwitcherChoice(SwitcherAction::current),
                     .icon = &icons::checkMark,
                     .hint = std::string("In use")});
  for (const api::ParkedAccount& account : facts.parked) {
    entries.push_back({.label = account.label(),
                       .value = SwitcherChoice(account.id),
                       .icon = &icons::person,
                       .hint = std::string("Switch")});
  }
  // At the limit the entry stays in place but disabled, and its label gives the reason. The 5 is
  // only text here: canAdd decides.
  entries.push_back({.label = facts.canAdd ? "Add account" : "Up to 5 accounts",
                     .value = SwitcherChoice(SwitcherAction::add),
                     .icon = &icons::plus,
                     .enabled = facts.canAdd});
  if (!facts.parked.empty()) {
    entries.push_back(
        {.label = "Manage accounts", .value = SwitcherChoice(SwitcherAction::manage), .icon = &icons::gear});
  }
  return entries;
}

// Runs from the tap to the end of the move. The anchor can go away during a wait, so after each
// menu or sheet it is asked for again through watch instead of being used by reference.
Task<void> showAccountSwitcher(Gtk::Widget& anchor) {
  WidgetWatch watch(&anchor);
  AppState* state = AppScope::read(anchor);
  if (!state) co_return;
  // Gathered once, before the menu opens; the entries are built from these facts alone.
  const SwitcherFacts facts{.displayName = std::string(trimWhitespace(state->account().displayName())),
                            .parked = state->account().others(),
                            .canAdd = state->account().canAddAccount()};
  const std::optional<SwitcherChoice> choice = co_await openSwitcherMenu(anchor, facts);
  Gtk::Widget* still = watch.shown();
  if (!choice || !still) co_return;
  if (const auto* id = std::get_if<std::string>(&*choice)) {
    co_await switchToAccount(*still, *id);
    co_return;
  }
  switch (std::get<SwitcherAction>(*choice)) {
    case SwitcherAction::current:
      break;
    case SwitcherAction::add:
      co_await addAnotherAccount(*still);
      break;
    case SwitcherAction::manage: {
      // The sheet answers with the same type as the menu, but it offers only a parked account's id
      // or the add action.
      auto closed = showAppSheet<SwitcherChoice>(
          *still, [] { return std::make_unique<AppSheet>(std::make_unique<AccountsSheet>()); });
      const std::optional<SwitcherChoice> picked = co_await std::move(closed);
      // The sheet has closed; its choice runs over the page below it.
      Gtk::Widget* context = watch.get();
      // The move gets the root navigator as its context, not the anchor; without one the choice is
      // dropped.
      Navigator* root = context ? Navigator::rootOf(*context) : nullptr;
      if (!picked || !root) co_return;
      if (const auto* id = std::get_if<std::string>(&*picked)) {
        co_await switchToAccount(*root, *id);
      } else if (std::get<SwitcherAction>(*picked) == SwitcherAction::add) {
        co_await addAnotherAccount(*root);
      }
      break;
    }
  }
}

// ---- The "Accounts" sheet --------------------------------------------------------------------------------------

AccountsSheet::AccountsSheet() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  setSheetTitle(title_, "Accounts");
  pack_start(title_, false, false);
  rows_.set_spacing(4);
  rows_.set_margin_top(14);
  pack_start(rows_, false, false);
  show_all();
  // rebuild() reads the state through watch_, so the watch has to come first.
  watch_.emplace(watchAccount(*this, [this] { rebuild(); }));
  rebuild();
}

AccountsSheet::~AccountsSheet() {
  // Ends the rebuilds first, then takes the rows off while the box and the widgets in parts_ both
  // still exist.
  watch_.reset();
  for (Gtk::Widget* child : rows_.get_children()) rows_.remove(*child);
}

// Builds every row again from the state. parts_ owns the widgets, and tapRows_ and signOutButtons_
// only point at some of them, so all three are emptied together once the old lines have left
// rows_. Without a state the list stays empty.
void AccountsSheet::rebuild() {
  for (Gtk::Widget* child : rows_.get_children()) rows_.remove(*child);
  parts_.clear();
  tapRows_.clear();
  signOutButtons_.clear();
  AppState* model = watch_ ? watch_->model() : nullptr;
  AppState* const* found = model ? &model : nullptr;
  AppState* state = found ? *found : nullptr;
  if (!state) return;

  // The account in use: not tappable.
  {
    auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    line->set_margin_top(8);
    line->set_margin_bottom(8);
    line->set_margin_start(4);
    line->set_margin_end(8);
    // While the identity loads, a shimmering bar takes the place of the names, but the accessible
    // name below is still set from the label.
    const bool loading = state->account().identityLoading();
    auto avatar = std::make_unique<AccountAvatar>(AccountAvatar::Options{.initials = state->account().initials(),
                                                                         .picture = state->account().avatar(),
                                                                         .size = kSwitcherAvatarSize,
                                                                         .loading = loading});
    line->pack_start(*avatar, false, false);
    parts_.push_back(std::move(avatar));
    const std::string label(trimWhitespace(state->account().displayName()));
    if (loading) {
      auto bar = std::make_unique<SkeletonBlock>(140, 13, 4);
      auto shimmer = std::make_unique<Shimmer>(*bar);
      shimmer->set_valign(Gtk::ALIGN_CENTER);
      shimmer->set_halign(Gtk::ALIGN_START);
      line->pack_start(*shimmer, true, true);
      parts_.push_back(std::move(shimmer));  // before its bar, which it lets go of as it goes
      parts_.push_back(std::move(bar));
    } else {
      auto names = namesColumn(label, state->account().accountEmail(), parts_);
      line->pack_start(*names, true, true);
      parts_.push_back(std::move(names));
    }
    auto check = std::make_unique<AppIcon>(icons::checkMark, 18, AppColors::accent());
    check->set_valign(Gtk::ALIGN_CENTER);
    line->pack_end(*check, false, false);
    parts_.push_back(std::move(check));
    if (auto accessible = line->get_accessible()) accessible->set_name(label + ", in use");
    rows_.pack_start(*line, false, false);
    parts_.push_back(std::move(line));
  }

  // Each line holds two targets side by side, the row that switches and the button that signs out.
  // The button is a sibling of the row, not its child, so it stays outside the row's tap area.
  for (const api::ParkedAccount& account : state->account().others()) {
    const std::string label = account.label();
    auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto inner = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    inner->set_margin_top(8);
    inner->set_margin_bottom(8);
    inner->set_margin_start(4);
    auto avatar = std::make_unique<AccountAvatar>(
        AccountAvatar::Options{.initials = accountInitials(label), .size = kSwitcherAvatarSize});
    inner->pack_start(*avatar, false, false);
    parts_.push_back(std::move(avatar));
    auto names = namesColumn(label, account.email, parts_);
    inner->pack_start(*names, true, true);
    parts_.push_back(std::move(names));
    // Closes the sheet with the id as its result, and showAccountSwitcher() then makes the switch.
    // The id is captured by value because account is only a reference to the loop's element.
    auto row = std::make_unique<PressScale>(PressScale::Options{
        .onTap = [this, id = account.id] { popModal(*this, SwitcherChoice(id)); },
        .semanticLabel = "Switch to " + label});
    row->add(*inner);
    parts_.push_back(std::move(inner));
    tapRows_.push_back(row.get());
    line->pack_start(*row, true, true);
    // The handler outlives the loop, so it holds a copy of the whole account. It doesn't close the
    // sheet itself; once the account leaves the list, the watch rebuilds the rows without it.
    auto signOut = std::make_unique<AppIconButton>(AppIconButton::Options{
        .icon = &icons::power,
        .onTap = [this, account] { spawn("accounts", "sign out another", signOutOtherAccount(*this, account)); },
        .size = 36,
        .iconSize = 18,
        .radius = 10,
        .backgroundColor = theme::Color(),
        .outlineColor = std::nullopt,
        .iconColor = AppColors::textMuted(),
        .tooltip = "Sign out of " + label});
    signOut->set_valign(Gtk::ALIGN_CENTER);
    signOutButtons_.push_back(signOut.get());
    line->pack_end(*signOut, false, false);
    parts_.push_back(std::move(row));
    parts_.push_back(std::move(signOut));
    rows_.pack_start(*line, false, false);
    parts_.push_back(std::move(line));
  }

  // The add row, 6 below the accounts.
  addEnabled_ = state->account().canAddAccount();
  const theme::Color tone = addEnabled_ ? AppColors::accent() : AppColors::textMuted();
  auto inner = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  inner->set_margin_top(8);
  inner->set_margin_bottom(8);
  inner->set_margin_start(4);
  auto badge = addBadge(tone);
  inner->pack_start(*badge, false, false);
  parts_.push_back(std::move(badge));
  auto text = std::make_unique<Gtk::Label>(addEnabled_ ? "Add account" : "Up to 5 accounts");
  text->set_xalign(0);
  applyTextStyle(*text, AppText::bodyFace(600, 14, 18, {.color = tone}));
  inner->pack_start(*text, true, true);
  parts_.push_back(std::move(text));
  PressScale::Options addOptions{.hoverTint = addEnabled_, .enabled = addEnabled_,
                                 .semanticLabel = std::string("Add account")};
  if (addEnabled_) addOptions.onTap = [this] { popModal(*this, SwitcherChoice(SwitcherAction::add)); };
  auto addRow = std::make_unique<PressScale>(std::move(addOptions));
  addRow->add(*inner);
  addRow->set_margin_top(6);
  parts_.push_back(std::move(inner));
  // Added last, so it is the final entry of tapRows_: with two parked accounts the switch rows are
  // at 0 and 1 and the add row at 2, while signOutButtons_ has 2 entries.
  tapRows_.push_back(addRow.get());
  rows_.pack_start(*addRow, false, false);
  parts_.push_back(std::move(addRow));
  rows_.show_all();
}

}  // namespace zelvo::ui
