/*
 * Builds a searchable, paged list of support conversations and rebuilds it whenever one of its
 * inputs changes. A store change, a new search text, a palette change and a further page all end
 * in rebuild(), which filters the tickets, turns them into entries and a footer, and replaces the
 * widgets in the list. The screen's own pointers and vectors own most of these widgets, not the
 * GTK containers, so a child leaves its container before it is destroyed. The first mapping of the
 * screen starts the load of the tickets.
 */
#include "ui/screens/support/support_tickets_screen.h"

#include <gtkmm/label.h>
#include <gtkmm/viewport.h>

#include "core/state/app_state.h"
#include "core/state/phones_store.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/settings_host.h"
#include "ui/screens/support/support_compose_bar.h"
#include "ui/screens/support/support_status_views.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/search_fields.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kTicketListWidth = 760;
// Within this distance of the end the list shows its next page.
constexpr double kTicketListPagingReach = 400;

// The aggregate is filled by position, so the order must match Shown's fields. The last two are
// both bool, and swapping them would still compile.
SupportTicketsScreen::Shown ticketListShownOf(AppState& state) {
  const SupportStore& store = state.support();
  return {store.supportTickets(), store.supportTicketsLoaded(), store.supportTicketsKept()};
}

std::unique_ptr<Gtk::Label> ticketListText(const std::string& text, const theme::TextStyle& style,
                                           theme::Color color) {
  auto label = std::make_unique<Gtk::Label>();
  setPlainText(*label, text, style, true);
  // Justify centres the lines of a wrapped text against one another, while halign centres the
  // label in the list; a text of several lines needs both.
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_halign(Gtk::ALIGN_CENTER);
  applyTextStyle(*label, style.withColor(color));
  return label;
}

}  // namespace

SettingsRow& keepSupportTicketRow(const models::SupportTicket& ticket, Gtk::Widget& opener,
                                  const std::function<Gtk::Widget&(std::unique_ptr<Gtk::Widget>)>& keep) {
  // A read ticket leaves `dot` null, and the row is made without a trailing widget. The row only
  // points to its label and dot, so an owner that destroys from the back of its list removes the
  // row before them.
  Gtk::Widget* dot = ticket.unread ? &keep(std::make_unique<SupportUnreadDot>()) : nullptr;
  Gtk::Widget& label = keep(std::make_unique<SupportRowLabel>(ticket));
  // The tap handler copies the id but holds `opener` by reference: the ticket may go after this
  // call, while `opener` must outlive the row.
  auto row = std::make_unique<SettingsRow>(SettingsRow::Options{
      .icon = &icons::chat,
      .trailing = dot,
      .onTap = [&opener, id = ticket.id] { Pages::run(ActionKey::openSupportThread, {.from = &opener, .code = id}); },
      .chevron = true,
      .titleWidget = &label});
  // The reference is taken before the move, which leaves `row` empty; the widget keeps its address
  // under the new owner.
  SettingsRow& made = *row;
  keep(std::move(row));
  return made;
}

SupportTicketsScreen::SupportTicketsScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), column_(std::make_unique<ContentColumn>(kTicketListWidth)) {
  set_name("support-tickets-screen");
  searchSlot_.set_margin_bottom(16);
  // Keeps the show_all() below from revealing the search field; its visibility is decided in
  // rebuild().
  searchSlot_.set_no_show_all(true);
  buildTop();
  content_.set_margin_start(24);
  content_.set_margin_end(24);
  content_.set_margin_top(24);
  content_.set_margin_bottom(12);
  content_.pack_start(headerSlot_, false, false);
  content_.pack_start(searchSlot_, false, false);
  content_.pack_start(list_, false, false);
  column_->add(content_);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.add(*column_);
  // GTK wraps a child that cannot scroll by itself in a viewport with a shadow of its own, so
  // clearing the scrolled window's shadow is not enough.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  pack_start(scroller_, true, true);

  compose_ = std::make_unique<SupportComposeButton>(
      [](Gtk::Widget& bar) { Pages::run(ActionKey::showNewTicketSheet, {.from = &bar}); });
  pack_start(*compose_, false, false);
  show_all();

  // A scroll, and a new layout too: a first page that fits the window without scrolling still pages.
  const Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
  scrollWatch_.push_back(adjustment->signal_value_changed().connect([this] { pageIfNearEnd(); }));
  scrollWatch_.push_back(adjustment->signal_changed().connect([this] { pageIfNearEnd(); }));

  // The text typed so far survives the new search field, because it lives in searchText_, which
  // each field is given as its controller.
  paletteWatch_ = onPaletteChanged([this] {
    buildTop();
    rebuild();
  });
  // The last function lets only changes of the tickets topic through. watch_ is still empty while
  // this value is being made, which is why rebuild() and matches() test it before reading.
  watch_.emplace(AppScope::select<SupportChanged>(
      *this, [](AppState& state) -> EventStream<SupportChanged>& { return state.support().changes(); },
      ticketListShownOf, [this] { rebuild(); },
      [](const SupportChanged& change) { return change.topic == SupportChanged::Topic::tickets; }));
  // Mapping can happen many times, but started_ is set before the idle call is queued, so only the
  // first one queues a load.
  signal_map().connect([this] {
    if (started_) return;
    started_ = true;
    Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
      // The idle call holds a bare `this`, so the alive watch has to be tested before any member
      // is touched.
      if (!alive || !get_mapped()) return;
      if (AppState* state = AppScope::read(*this)) {
        // The load runs under the token of the state's scope, not one of this screen, so it is not
        // tied to the life of the page.
        spawn("support", "conversation list", state->support().loadSupportTickets(), state->scope().token());
      }
    });
  });
  rebuild();
}

// Scroll handlers and the state watch are cut first, so neither can rebuild during the teardown.
// The containers are then emptied, since the widgets belong to the unique_ptrs, and parts_ is
// released from the back so that a row goes before the label and dot it borrows.
SupportTicketsScreen::~SupportTicketsScreen() {
  for (sigc::connection& connection : scrollWatch_) connection.disconnect();
  watch_.reset();
  for (Gtk::Widget* child : headerSlot_.get_children()) headerSlot_.remove(*child);
  for (Gtk::Widget* child : searchSlot_.get_children()) searchSlot_.remove(*child);
  for (Gtk::Widget* child : list_.get_children()) list_.remove(*child);
  while (!parts_.empty()) parts_.pop_back();
}

void SupportTicketsScreen::buildTop() {
  // The old header and field must leave their slots before the assignments below destroy them.
  for (Gtk::Widget* child : headerSlot_.get_children()) headerSlot_.remove(*child);
  for (Gtk::Widget* child : searchSlot_.get_children()) searchSlot_.remove(*child);
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = "Your conversations",
      .subtitle = "Everything you have asked us",
      .onBack = [this] {
        if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
      }});
  header_->set_margin_bottom(16);
  headerSlot_.pack_start(*header_, false, false);
  header_->show_all();
  searchField_ = std::make_unique<SearchField>(SearchField::Options{
      .controller = &searchText_,
      .onChanged = [this](const std::string& text) { setSearch(text); },
      .hint = "Search conversations",
      .onCleared = [this] { setSearch(""); }});
  searchSlot_.pack_start(*searchField_, false, false);
  // A show_all() from the page stops at the slot, so the field is shown here by itself; it appears
  // once the slot is visible.
  searchField_->show_all();
}

bool SupportTicketsScreen::searchShown() const { return searchSlot_.get_visible(); }

void SupportTicketsScreen::setSearch(const std::string& text) {
  // The same text is ignored only while the list is at its first page; after paging, setting it
  // again returns to that page.
  if (text == search_ && shownOthers_ == kSupportListPage) return;
  search_ = text;
  // A call from the field finds the text already there; a call from elsewhere brings the field
  // into step.
  if (searchText_.text() != text) searchText_.setText(text);
  shownOthers_ = kSupportListPage;
  rebuild();
}

std::vector<models::SupportTicket> SupportTicketsScreen::matches() const {
  const Shown shown = watch_ && watch_->value() ? *watch_->value() : Shown{};
  AppState* state = AppScope::read(*this);
  // The function turns a phone's id into its name, or into nullopt when there is no state or the
  // store does not hold the phone.
  return supportMatching(shown.tickets, search_, [state](const std::string& id) -> std::optional<std::string> {
    if (!state) return std::nullopt;
    const models::CloudPhone* phone = state->phones().deviceOrNull(id);
    return phone ? std::optional<std::string>(phone->name) : std::nullopt;
  });
}

void SupportTicketsScreen::pageIfNearEnd() {
  const Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
  // With an upper bound of 2000 and a page size of 600 the end is 1400, so paging starts at 1000.
  // When everything fits the window the end is 0, the limit is -400 and the test passes at once.
  const double end = adjustment->get_upper() - adjustment->get_page_size();
  if (adjustment->get_value() < end - kTicketListPagingReach) return;
  const std::size_t next = supportNextShownCount(matches(), shownOthers_);
  // An unchanged count ends the cycle in which a rebuild alters the layout and the adjustment
  // calls in here again.
  if (next == shownOthers_) return;
  shownOthers_ = next;
  // Not while GTK is in the middle of a layout: the list is rebuilt from the main loop.
  Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
    if (alive) rebuild();
  });
}

void SupportTicketsScreen::rebuild() {
  const Shown shown = watch_ && watch_->value() ? *watch_->value() : Shown{};
  // Takes the number of all tickets, not of the matches, so a search that finds nothing does not
  // count as an empty list.
  searchSlot_.set_visible(supportSearchShown(shown.tickets.size(), search_));
  const std::vector<models::SupportTicket> found = matches();
  entries_ = supportListEntries(found, shownOthers_);
  footer_ = supportListFooter(shown.loaded, shown.kept, shown.tickets.size(), found.size());

  // The old widgets are unparented, then held in `old` until the new list stands. rows_ has raw
  // pointers into them and is cleared in the same step.
  for (Gtk::Widget* child : list_.get_children()) list_.remove(*child);
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  rows_.clear();
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  // `keep` only takes ownership, while `add` also packs the widget into the list. Rows and the
  // widgets they borrow use `keep` alone, as they sit inside a group, a row or a heading.
  auto add = [&](std::unique_ptr<Gtk::Widget> part, int top) {
    Gtk::Widget& made = keep(std::move(part));
    made.set_margin_top(top);
    list_.pack_start(made, false, false);
  };

  SettingsGroup::Options group;
  bool firstGroup = true;
  // Rows gather in `group` until an entry marked `last` closes it. A heading, two tickets, a
  // heading and one ticket give two groups, with a top margin of 0 on the first heading and 24 on
  // the second.
  for (const SupportListEntry& entry : entries_) {
    if (entry.heading) {
      auto count = std::make_unique<TextLine>(std::to_string(entry.count), AppText::dataS().withColor(AppColors::textMuted()));
      Gtk::Widget& trailing = keep(std::move(count));
      add(std::make_unique<SectionLabel>(*entry.heading, SectionLabel::Padding{.left = 4, .right = 4, .bottom = 10},
                                         &trailing),
          firstGroup ? 0 : 24);
      continue;
    }
    // An entry without a heading must carry a ticket, which is dereferenced here without a test.
    SettingsRow& row = keepSupportTicketRow(*entry.ticket, *this, keep);
    rows_.push_back(&row);
    group.children.push_back(&row);
    if (entry.last) {
      add(std::make_unique<SettingsGroup>(std::move(group)), 0);
      // The options were moved from, so the next group needs a fresh set with no children.
      group = {};
      firstGroup = false;
    }
  }

  switch (footer_) {
    case SupportListFooter::spinner: {
      auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 20, .strokeWidth = 2});
      spinner->set_halign(Gtk::ALIGN_CENTER);
      add(std::move(spinner), 32);
      break;
    }
    case SupportListFooter::space: {
      auto space = std::make_unique<Gtk::Box>();
      space->set_size_request(-1, 8);
      add(std::move(space), 0);
      break;
    }
    case SupportListFooter::noMatch:
      add(ticketListText(supportNoMatchLine(search_), AppText::bodySm(), AppColors::textSecondary()), 24);
      break;
    case SupportListFooter::empty:
      add(ticketListText("Nothing here yet", AppText::headingSm(), AppColors::textPrimary()), 40);
      add(ticketListText("Start one from here, or from the phone or charge it is about, so we already know what you "
                         "mean.",
                         AppText::bodySm(), AppColors::textSecondary()),
          6);
      break;
    case SupportListFooter::notKept:
      add(ticketListText("Not on this server yet", AppText::headingSm(), AppColors::textPrimary()), 40);
      add(ticketListText("This server does not keep support conversations yet.", AppText::bodySm(),
                         AppColors::textSecondary()),
          6);
      break;
  }
  list_.show_all();
  while (!old.empty()) old.pop_back();
}

bool SupportTicketsScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // When embedded, the page paints no background and what lies beneath stays visible. Outside, the
  // paint has to come before the base call, which draws the children over it.
  if (!SettingsHost::embedded(*this)) {
    setSourceColor(canvas->cobj(), AppColors::bg());
    canvas->paint();
  }
  return Gtk::Box::on_draw(canvas);
}

}  // namespace zelvo::ui
