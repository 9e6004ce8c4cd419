/*
 * Builds the support home from a snapshot of the support store and rebuilds its body when that
 * snapshot changes. Two methods share the work: placeMode decides what surrounds the body (header,
 * back chip, bottom bar) from where the page stands, and rebuild fills the body itself. Both
 * depend on embedded_, so a change of mode found by placeMode ends in a rebuild. The body's
 * widgets are owned by parts_ while the containers only hold them, and the raw pointers kept for
 * rows and buttons point into parts_. The store is asked to load after the page is first mapped.
 */
#include "ui/screens/support/support_screen.h"

#include <gtkmm/label.h>
#include <gtkmm/viewport.h>

#include "core/platform/launcher.h"
#include "core/state/app_state.h"
#include "core/support/support_list_rules.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/support/support_compose_bar.h"
#include "ui/screens/support/support_status_views.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/pane_toolbar.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kSupportHomeWidth = 760;

SupportScreen::Shown supportHomeShownOf(AppState& state) {
  const SupportStore& store = state.support();
  return {store.supportTickets(), store.supportTicketsLoaded(), store.supportUnreadCount(), store.supportContact()};
}

// The chat app in the browser; the number itself when no browser takes it, for the person to dial by hand.
Task<void> openSupportChat(Gtk::Widget* context, models::SupportWhatsApp contact) {
  // Taken before the wait, because the page can be destroyed while the browser is being opened.
  WidgetWatch watch(context);
  const bool opened = co_await Launcher::open(contact.link());
  Gtk::Widget* still = watch.get();
  // The toast needs a page that is still alive and on screen, so a person who has moved on sees
  // nothing.
  if (opened || !still || !still->get_mapped()) co_return;
  Toast::show(*still, contact.number, {.icon = &icons::warningMark});
}

}  // namespace

SupportScreen::SupportScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), column_(std::make_unique<ContentColumn>(kSupportHomeWidth)) {
  set_name("support-screen");
  content_.set_margin_start(24);
  content_.set_margin_end(24);
  content_.set_margin_top(24);
  content_.set_margin_bottom(28);
  // Keeps the show_all below from revealing the header, whose visibility placeMode alone decides.
  headerSlot_.set_no_show_all(true);
  content_.pack_start(headerSlot_, false, false);
  content_.pack_start(body_, false, false);
  column_->add(content_);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.add(*column_);
  // The scrolled window wraps a child that can't scroll by itself in a viewport, which draws a
  // shadow of its own unless told not to.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  pack_start(scroller_, true, true);
  pack_start(barSlot_, false, false);
  show_all();

  // Must exist before the first rebuild, which reads the snapshot from it.
  watch_.emplace(AppScope::select<SupportChanged>(
      *this, [](AppState& state) -> EventStream<SupportChanged>& { return state.support().changes(); },
      supportHomeShownOf, [this] { rebuild(); }));
  hostWatch_.emplace(*this, [this] { placeMode(); });
  // Colours are handed to the labels and icons when they are made, so a new palette needs them
  // made again.
  paletteWatch_ = onPaletteChanged([this] { placeMode(true); });
  signal_map().connect([this] {
    // The back chip depends on the page stack this page landed on.
    placeMode();
    // The page can be mapped many times, but the loads are asked for at most once.
    if (started_) return;
    started_ = true;
    Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
      // By the time the idle call runs the page may be destroyed or hidden, so alive has to be
      // tested before any member is touched.
      if (!alive || !get_mapped()) return;
      if (AppState* state = AppScope::read(*this)) {
        spawn("support", "conversations", state->support().loadSupportTickets(), state->scope().token());
        spawn("support", "contact", state->support().loadSupportContact(), state->scope().token());
      }
    });
  });
  // Set ahead of placeMode so that it finds no change of mode and the body is built once, by the
  // rebuild below.
  embedded_ = SettingsHost::embedded(*this);
  placeMode();
  rebuild();
}

SupportScreen::~SupportScreen() {
  // The watches go first, so that no change can call rebuild or placeMode while the page is being
  // taken apart. The widgets then leave their slots before their owners destroy them.
  watch_.reset();
  hostWatch_.reset();
  for (Gtk::Widget* child : headerSlot_.get_children()) headerSlot_.remove(*child);
  for (Gtk::Widget* child : body_.get_children()) body_.remove(*child);
  for (Gtk::Widget* child : barSlot_.get_children()) barSlot_.remove(*child);
  while (!parts_.empty()) parts_.pop_back();
}

void SupportScreen::placeMode(bool restyle) {
  const bool embedded = SettingsHost::embedded(*this);
  Navigator* navigator = Navigator::of(*this);
  // Being able to pop is not enough: the page's own route must exist and must not be the first
  // one.
  const bool back = navigator && navigator->canPop() && Navigator::routeOf(*this) != nullptr &&
                    !Navigator::routeOf(*this)->isFirst();
  const bool modeChanged = embedded != embedded_;
  embedded_ = embedded;

  // The title bar gets its back action when it is made, so a change of back means a new header. It
  // is made in the dialog too, and only its slot is hidden there.
  if (!header_ || back != hadBack_ || restyle) {
    for (Gtk::Widget* child : headerSlot_.get_children()) headerSlot_.remove(*child);
    hadBack_ = back;
    ScreenHeader::Options options{.title = "Support"};
    if (back) {
      options.onBack = [this] {
        if (Navigator* nav = Navigator::of(*this)) nav->maybePop();
      };
    }
    header_ = std::make_unique<ScreenHeader>(std::move(options));
    header_->set_margin_bottom(16);
    headerSlot_.pack_start(*header_, false, false);
    header_->show_all();
  }
  headerSlot_.set_visible(!embedded);

  // The bar exists only outside the dialog, so composeBar() is null inside it.
  if (!embedded && !compose_) {
    compose_ = std::make_unique<SupportComposeButton>([this](Gtk::Widget& bar) { message(bar); });
    barSlot_.pack_start(*compose_, false, false);
    compose_->show_all();
  } else if (embedded && compose_) {
    barSlot_.remove(*compose_);
    compose_.reset();
  }
  // The body places its own "New conversation" button by mode, and its colours are fixed when it
  // is built.
  if (modeChanged || restyle) rebuild();
}

void SupportScreen::seeAll() { pushScreen(*this, Pages::build(PageKey::supportTickets, {.from = this})); }

// No onCreated is given, so the action itself opens the new conversation, provided `from` still
// exists by then.
void SupportScreen::message(Gtk::Widget& from) { Pages::run(ActionKey::showNewTicketSheet, {.from = &from}); }

void SupportScreen::openWhatsApp(models::SupportWhatsApp contact) {
  spawn("support", "chat contact", openSupportChat(this, std::move(contact)));
}

void SupportScreen::rebuild() {
  // A copy, so the rest of the method works on one unchanging state. Without a value yet it is the
  // default, not loaded and with no tickets, which gives the spinner.
  const Shown shown = watch_ && watch_->value() ? *watch_->value() : Shown{};
  for (Gtk::Widget* child : body_.get_children()) body_.remove(*child);
  // The old parts leave the body now but stay alive until the new ones are in place. The raw
  // pointers below are cleared because they would otherwise outlive them.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  rows_.clear();
  seeAll_ = nullptr;
  contactRow_ = nullptr;
  newButton_ = nullptr;
  line_ = supportConversationsLine(shown.unread);
  // Takes ownership and returns a reference for packing. Children must be kept before the
  // container that holds them, since parts are destroyed from the last to the first.
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  auto add = [&](std::unique_ptr<Gtk::Widget> part, int top) -> Gtk::Widget& {
    Gtk::Widget& made = keep(std::move(part));
    made.set_margin_top(top);
    body_.pack_start(made, false, false);
    return made;
  };
  auto newButton = [&]() -> Gtk::Widget& {
    auto button = std::make_unique<ToolbarButton>(ToolbarButton::Options{
        .icon = &icons::plusSign, .label = "New conversation", .onTap = [this] { message(*this); }, .primary = true});
    newButton_ = button.get();
    return keep(std::move(button));
  };

  // The spinner is for having nothing to show yet: two tickets with the load unfinished are
  // listed, while no tickets after a finished load give the empty text.
  if (!shown.loaded && shown.tickets.empty()) {
    block_ = Block::spinner;
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 18, .strokeWidth = 2});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    add(std::move(spinner), 24);
  } else if (!shown.tickets.empty()) {
    block_ = Block::conversations;
    auto trailing = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    if (line_) {
      auto text = std::make_unique<Gtk::Label>();
      setPlainText(*text, *line_, AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}), false);
      trailing->pack_start(keep(std::move(text)), false, false);
    }
    if (embedded_) trailing->pack_start(newButton(), false, false);
    trailing->set_valign(Gtk::ALIGN_CENTER);
    // The label gets only a pointer to this box, so parts_ has to own it.
    Gtk::Widget& end = keep(std::move(trailing));
    add(std::make_unique<SectionLabel>("Your conversations", SectionLabel::Padding{.left = 4, .bottom = 10}, &end), 0);

    SettingsGroup::Options group{.radius = 16};
    // Exactly kSupportHomeRows tickets fill the group without a see-all row; one more adds it, and
    // its title counts all the tickets, not just the hidden ones.
    const std::size_t count = std::min(shown.tickets.size(), kSupportHomeRows);
    for (std::size_t i = 0; i < count; ++i) {
      SettingsRow& row = keepSupportTicketRow(shown.tickets[i], *this, keep);
      rows_.push_back(&row);
      group.children.push_back(&row);
    }
    if (shown.tickets.size() > kSupportHomeRows) {
      const std::string title = supportSeeAllTitle(shown.tickets.size());
      // In the accent, which the row itself keeps for links only.
      Gtk::Widget& text = keep(std::make_unique<TextLine>(
          title, AppText::bodyFace(500, 13.5, 13.5 * 1.28).withColor(AppColors::accent())));
      auto row = std::make_unique<SettingsRow>(
          SettingsRow::Options{.title = title, .onTap = [this] { seeAll(); }, .chevron = true, .titleWidget = &text});
      seeAll_ = row.get();
      group.children.push_back(&keep(std::move(row)));
    }
    add(std::make_unique<SettingsGroup>(std::move(group)), 0);
  } else {
    block_ = Block::empty;
    auto text = std::make_unique<Gtk::Label>();
    setPlainText(*text,
                 "Nothing open. A person reads every message and answers it here. Reporting a problem from the phone "
                 "or the charge it is about tells us more than starting from scratch.",
                 AppText::bodySm().withColor(AppColors::textSecondary()), true);
    add(std::move(text), 0);
    if (embedded_) {
      Gtk::Widget& button = newButton();
      button.set_halign(Gtk::ALIGN_START);
      button.set_margin_top(14);
      body_.pack_start(button, false, false);
    }
  }

  // Independent of the block above, so the contact can appear even under the spinner.
  if (shown.contact) {
    add(std::make_unique<SectionLabel>("Other ways to reach us", SectionLabel::Padding{.left = 4, .bottom = 10}), 28);
    Gtk::Widget& icon = keep(std::make_unique<AppIcon>(icons::externalLink, 16, AppColors::textMuted()));
    auto row = std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = "Chat on WhatsApp",
        .subtitle = shown.contact->number,
        .icon = &icons::chat,
        .trailing = &icon,
        .onTap = [this, contact = *shown.contact] { openWhatsApp(contact); }});
    contactRow_ = row.get();
    Gtk::Widget& placed = keep(std::move(row));
    add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {&placed}}), 0);
  }
  // The new widgets start hidden. After this the old parts are destroyed from the back, containers
  // before the children they held.
  body_.show_all();
  while (!old.empty()) old.pop_back();
}

bool SupportScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // In the dialog the page paints no background, leaving what lies behind it visible.
  if (!embedded_) {
    setSourceColor(canvas->cobj(), AppColors::bg());
    canvas->paint();
  }
  return Gtk::Box::on_draw(canvas);
}

}  // namespace zelvo::ui
