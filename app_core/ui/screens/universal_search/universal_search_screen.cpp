// One search over everything the user is likely to look for; the page only filters what the app state holds.
#include "ui/screens/universal_search/universal_search_screen.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/support/article_address.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/kit_look.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/support/article_screen.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/search_fields.h"
#include "ui/widgets/row_lines.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// The index ties three things together: slots_[i] takes its label from here, and `shown` in
// rebuild() follows the same order. rebuild() also fills slots 1 to 4 by number, so a change of
// order has to be made in all these places.
constexpr std::array<std::string_view, 5> kSearchSections{"Phones", "Settings", "Store", "Guides", "News"};

std::unique_ptr<Gtk::Label> searchLine(const std::string& text) {
  auto label = std::make_unique<Gtk::Label>();
  label->set_text(text);
  label->set_line_wrap(true);
  label->set_xalign(0);
  applyTextStyle(*label, AppText::body().withColor(AppColors::textSecondary()));
  return label;
}

}  // namespace

// ---- The phones found ----------------------------------------------------------------------------------------------

// A row and the texts it shows, filled again with another phone as the hits change or the page scrolls.
struct SearchPhoneRows::PhoneSlot : RecycledRowGroup::Slot {
  // The row's own title and subtitle, in its faces, but kept on one line each so that every row has one height.
  RowLines lines{AppText::bodyFace(500, 13.5, 13.5 * 1.28).withColor(AppColors::textPrimary()),
                 AppText::bodyFace(400, 11.5, 16).withColor(AppColors::textMuted())};
  // Declared after `lines` and therefore destroyed before it, as the row borrows `lines` for its
  // title widget.
  std::unique_ptr<SettingsRow> row;
  // Read by the tap handler at the moment of the tap, so a slot filled again opens the phone it
  // shows now.
  std::string id;
  Gtk::Widget& widget() override { return *row; }
};

SearchPhoneRows::SearchPhoneRows(std::function<void(const std::string&)> onTap)
    : RecycledRowGroup(Look{.dividerInset = 44}), onTap_(std::move(onTap)) {
  set_name("search-phones");
}

SearchPhoneRows::~SearchPhoneRows() = default;

std::unique_ptr<RecycledRowGroup::Slot> SearchPhoneRows::makeSlot() {
  auto slot = std::make_unique<PhoneSlot>();
  // The handler can keep this pointer: moving the unique_ptr out does not move the slot, and the
  // row that holds the handler is owned by that slot.
  PhoneSlot* raw = slot.get();
  slot->row = std::make_unique<SettingsRow>(SettingsRow::Options{
      .icon = &icons::phone,
      .onTap = [this, raw] { onTap_(raw->id); },
      .chevron = true,
      .titleWidget = &slot->lines});
  // The texts take the row's width; their ellipsis keeps them clear of the chevron.
  slot->lines.set_halign(Gtk::ALIGN_FILL);
  return slot;
}

// `index` must lie within hits_, which is not checked here; show() keeps the two in step by
// passing the list's size to setCount().
bool SearchPhoneRows::fill(Slot& filled, int index) {
  auto& slot = static_cast<PhoneSlot&>(filled);
  const search::PhoneHit& hit = hits_[static_cast<std::size_t>(index)];
  // A slot that already shows this hit is left alone, which spares the texts and the label a
  // needless update.
  if (slot.id == hit.id && slot.lines.title() == hit.title && slot.lines.subtitle() == hit.subtitle) return true;
  slot.id = hit.id;
  slot.lines.setTitle(hit.title);
  slot.lines.setSubtitle(hit.subtitle);
  if (PressScale* surface = slot.row->surface()) {
    // The options are copied and one field changed, so the others keep their values. A hit titled
    // "Alpha" with the subtitle "Basic" is labelled "Alpha, Basic".
    PressScale::Options options = surface->options();
    options.semanticLabel = hit.title + ", " + hit.subtitle;
    surface->setOptions(std::move(options));
  }
  return true;
}

void SearchPhoneRows::show(std::vector<search::PhoneHit> hits) {
  // An equal list returns early, so rebuild() can call this each time without comparing the phones
  // itself.
  if (hits == hits_) return;
  // Replaced before setCount(), because fill() reads hits_ and may be asked for rows as soon as
  // the count is set.
  hits_ = std::move(hits);
  setCount(static_cast<int>(hits_.size()));
}

// Covers only the rows bound at this moment, keyed by their index among the hits. The pointers are
// borrowed, and a row may show another phone after the next scroll.
std::map<int, SettingsRow*> SearchPhoneRows::rowsNow() const {
  std::map<int, SettingsRow*> rows;
  for (const auto& [index, slot] : bound()) rows.emplace(index, static_cast<PhoneSlot&>(*slot).row.get());
  return rows;
}

// ---- The page ------------------------------------------------------------------------------------------------------

UniversalSearchScreen::UniversalSearchScreen() {
  set_name("universal-search");
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "Search", .onBack = [this] {
                                                                   if (Navigator* navigator = Navigator::of(*this)) {
                                                                     navigator->maybePop();
                                                                   }
                                                                 }});
  setHeader(header_.get());
  field_ = std::make_unique<SearchField>(SearchField::Options{
      .controller = &controller_,
      .onChanged = [this](const std::string& text) { setQuery(text); },
      .hint = std::string(search::kSearchHint),
      .autofocus = true,
      .onCleared = [this] { setQuery(""); }});
  field_->set_margin_bottom(16);
  body().pack_start(*field_, Gtk::PACK_SHRINK);
  line_ = searchLine(std::string(search::kEmptyQueryLine));
  // Opts out of show_all(), so that showing a parent does not undo the visibility rebuild() has
  // chosen.
  line_->set_no_show_all(true);
  body().pack_start(*line_, Gtk::PACK_SHRINK);
  // Made before the loop below, which packs it into the first section.
  phoneRows_ = std::make_unique<SearchPhoneRows>([this](const std::string& id) {
    Pages::run(ActionKey::deviceTap, PageArgs{.phoneId = id, .from = this});
  });
  // The five sections in their fixed order, each shown only while it has hits.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    SectionSlot& slot = slots_[i];
    slot.label = std::make_unique<SectionLabel>(std::string(kSearchSections[i]));
    slot.box.pack_start(*slot.label, Gtk::PACK_SHRINK);
    // The phones keep this one widget for the life of the page, while the other four sections get
    // their rows from rebuild().
    if (i == 0) slot.box.pack_start(*phoneRows_, Gtk::PACK_SHRINK);
    // The order matters: once the flag is set, show_all() on this box does nothing, and the label
    // would stay hidden when the section appears.
    slot.box.show_all();
    slot.box.set_no_show_all(true);
    body().pack_start(slot.box, Gtk::PACK_SHRINK);
  }

  // The watched value holds five texts of each phone instead of the whole record. It tells
  // refreshPhones() that there is something to show; the index is then given the full records from
  // the store.
  phonesWatch_.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); },
      [](AppState& state) {
        PhoneKeys keys;
        keys.reserve(state.phones().devices().size());
        for (const models::CloudPhone& phone : state.phones().devices()) {
          keys.push_back({phone.id, phone.name, phone.code, phone.plan.name, phone.region.name});
        }
        return keys;
      },
      [this] { refreshPhones(); }));
  // The plans travel with the loaded flag, since setPlans() takes both.
  catalogueWatch_.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& state) -> EventStream<CatalogueChanged>& { return state.catalogue().changes(); },
      [](AppState& state) { return std::make_pair(state.catalogue().plans(), state.catalogue().catalogLoaded()); },
      [this] { refreshPlans(); }));
  learnWatch_.emplace(AppScope::select<LearnChanged>(
      *this, [](AppState& state) -> EventStream<LearnChanged>& { return state.learn().changes(); },
      [](AppState& state) { return ArticleKeys{state.learn().helpCategories(), state.learn().news()}; },
      [this] { refreshArticles(); }));
  // All three watches exist by now, so each of these calls also rebuilds the page. The later two
  // make again only the sections whose hits they changed.
  refreshPhones();
  refreshPlans();
  refreshArticles();
  // The loads wait until the page has had its first frame; the alive watch covers a page that is
  // destroyed before that.
  afterFirstFrame(*this, alive_.watch(), [this] { startReads(); });
}

UniversalSearchScreen::~UniversalSearchScreen() {
  // The watches go first so that no change can rebuild a page being taken apart. The header and
  // the children are then detached, because the members that own them are destroyed before the
  // base class that holds them.
  phonesWatch_.reset();
  catalogueWatch_.reset();
  learnWatch_.reset();
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  for (SectionSlot& slot : slots_) {
    for (Gtk::Widget* child : slot.box.get_children()) slot.box.remove(*child);
    slot.parts.clear();
  }
}

void UniversalSearchScreen::startReads() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // Failures leave their sections empty; the loads say so in the store, not here.
  if (!state->learn().helpCategories()) spawn("search", "help index", state->learn().loadKb(), alive_.token());
  if (!state->learn().newsLoaded()) spawn("search", "news", state->learn().loadNews(), alive_.token());
}

void UniversalSearchScreen::refreshPhones() {
  const PhoneKeys* keys = phonesWatch_ && phonesWatch_->value() ? phonesWatch_->value() : nullptr;
  // Without a model or a watched value the index gets an empty list, so phones from before cannot
  // be found any more.
  if (AppState* state = phonesWatch_ ? phonesWatch_->model() : nullptr; state && keys) {
    index_.setPhones(state->phones().devices());
  } else {
    index_.setPhones({});
  }
  rebuild();
}

void UniversalSearchScreen::refreshPlans() {
  if (catalogueWatch_ && catalogueWatch_->value()) {
    index_.setPlans(catalogueWatch_->value()->first, catalogueWatch_->value()->second);
  } else {
    index_.setPlans({}, false);
  }
  rebuild();
}

void UniversalSearchScreen::refreshArticles() {
  if (learnWatch_ && learnWatch_->value()) {
    // Guides are handed on as an optional: nullopt is also what the store gives before the help
    // index is there, so both cases reach the index in one form.
    index_.setGuides(learnWatch_->value()->first);
    index_.setNews(learnWatch_->value()->second, TimeZone::local());
  } else {
    index_.setGuides(std::nullopt);
    index_.setNews({}, TimeZone::local());
  }
  rebuild();
}

void UniversalSearchScreen::setQuery(const std::string& text) {
  // The reduced query is compared, not the typed text, so an edit that searchQuery() reduces to
  // the same query changes nothing on the page.
  std::string query = search::searchQuery(text);
  if (query == query_) return;
  query_ = std::move(query);
  rebuild();
}

void UniversalSearchScreen::rebuild() {
  // The watches call in while they are being made; the page is built once all three are there.
  if (!phonesWatch_ || !catalogueWatch_ || !learnWatch_) return;
  // The last results are set aside to be compared section by section below.
  search::SearchResults before = std::move(results_);
  // Needed because empty first results equal the empty `before`: by comparison alone a section
  // without hits would never get its group.
  const bool firstBuild = !built_;
  built_ = true;
  results_ = index_.find(query_);
  view_ = search::SearchIndex::viewFor(query_, results_);

  // The line serves two views, the hint for an empty query and the message that nothing matches,
  // and is hidden while there are results.
  line_->set_visible(view_ != search::SearchView::results);
  if (view_ == search::SearchView::hint) line_->set_text(std::string(search::kEmptyQueryLine));
  if (view_ == search::SearchView::nothingMatches) line_->set_text(search::nothingMatchesLine(query_));

  // A section whose hits did not change keeps its rows: a keystroke only makes what it changed.
  auto rowsOf = [this](std::vector<std::unique_ptr<SettingsRow>> rows, SectionSlot& slot) {
    // Destroying the old parts also takes their group out of the box, while the label stays.
    // `rows` holds raw pointers into the parts and is emptied with them.
    slot.parts.clear();
    slot.rows.clear();
    std::vector<Gtk::Widget*> children;
    for (auto& row : rows) {
      slot.rows.push_back(row.get());
      children.push_back(row.get());
      slot.parts.push_back(std::move(row));
    }
    // The group goes in last, so back() is the group, the only part packed into the box itself;
    // the rows are its children. With no rows an empty group is made, and the loop at the end
    // hides its section.
    slot.parts.push_back(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = children}));
    slot.box.pack_start(*slot.parts.back(), Gtk::PACK_SHRINK);
    slot.parts.back()->show();
  };
  // Serves guides and news alike, with `kind` telling the article page which one to open. The slug
  // is copied into the handler because the hits belong to results_, which the next rebuild
  // replaces.
  auto articleRows = [this](const std::vector<search::ArticleHit>& hits, ArticleKind kind) {
    std::vector<std::unique_ptr<SettingsRow>> rows;
    for (const search::ArticleHit& hit : hits) {
      rows.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
          .title = hit.title,
          .subtitle = hit.subtitle,
          .icon = &icons::book,
          .onTap = [this, kind, slug = hit.slug] { pushScreen(*this, std::make_unique<ArticleScreen>(kind, slug)); },
          .chevron = true}));
    }
    return rows;
  };

  phoneRows_->show(results_.phones);
  if (firstBuild || results_.places != before.places) {
    std::vector<std::unique_ptr<SettingsRow>> rows;
    // The places are held as pointers, but the handler copies the target and the title is a new
    // string, so a row keeps nothing of the place's text.
    for (const search::Place* place : results_.places) {
      rows.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
          .title = std::string(place->label),
          .icon = place->icon,
          .onTap = [this, target = place->target] { openPlace(target); },
          .chevron = true}));
    }
    rowsOf(std::move(rows), slots_[1]);
  }
  // Every plan row opens the store tab as a whole; the tap carries no plan with it.
  if (firstBuild || results_.plans != before.plans) {
    std::vector<std::unique_ptr<SettingsRow>> rows;
    for (const search::PlanHit& plan : results_.plans) {
      rows.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
          .title = plan.title,
          .value = plan.value,
          .subtitle = plan.subtitle,
          .icon = &icons::tag,
          .onTap = [this] { selectTab(shell::ShellTab::store); },
          .chevron = true}));
    }
    rowsOf(std::move(rows), slots_[2]);
  }
  if (firstBuild || results_.guides != before.guides) {
    rowsOf(articleRows(results_.guides, ArticleKind::guide), slots_[3]);
  }
  if (firstBuild || results_.news != before.news) rowsOf(articleRows(results_.news, ArticleKind::news), slots_[4]);

  // Margins depend on which sections are visible, so they are set on each rebuild. With hits only
  // in Settings and News, Settings comes first with a margin of 0 and News gets 20.
  sections_.clear();
  const std::array<bool, 5> shown{!results_.phones.empty(), !results_.places.empty(), !results_.plans.empty(),
                                  !results_.guides.empty(), !results_.news.empty()};
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    SectionSlot& slot = slots_[i];
    slot.box.set_visible(shown[i]);
    if (!shown[i]) continue;
    slot.label->set_margin_top(sections_.empty() ? 0 : 20);
    sections_.emplace_back(kSearchSections[i]);
  }
}

std::vector<SettingsRow*> UniversalSearchScreen::otherRows() const {
  std::vector<SettingsRow*> rows;
  // Starts at 1 because the phone rows are recycled and reached through rowsNow(). A hidden
  // section is passed over.
  for (std::size_t i = 1; i < slots_.size(); ++i) {
    if (slots_[i].box.get_visible()) rows.insert(rows.end(), slots_[i].rows.begin(), slots_[i].rows.end());
  }
  return rows;
}

void UniversalSearchScreen::openPlace(search::PlaceTarget target) {
  using search::PlaceTarget;
  // Sets `from` in one place, so a case gives only the arguments peculiar to its page.
  auto push = [this](PageKey key, PageArgs args = {}) {
    args.from = this;
    pushScreen(*this, Pages::build(key, args));
  };
  // Most targets are pushed over the search page, so going back returns to the results. The wallet
  // and store are tabs of the shell and are reached by leaving the page, while the top-up sheet is
  // run as an action from it.
  switch (target) {
    case PlaceTarget::profile: return push(PageKey::profile);
    case PlaceTarget::security: return push(PageKey::security);
    case PlaceTarget::sessions: return push(PageKey::sessions);
    case PlaceTarget::signInScanner: return push(PageKey::signInScanner);
    case PlaceTarget::proxies: return push(PageKey::proxies);  // as a page, with its own header
    // Two settings sections have full pages of their own.
    case PlaceTarget::appearance: return push(PageKey::settings, {.tab = "appearance"});
    case PlaceTarget::controls: return push(PageKey::settings, {.tab = "controls"});
    case PlaceTarget::notifications: return push(PageKey::notificationSettings);
    case PlaceTarget::privacy: return push(PageKey::privacy);
    case PlaceTarget::support: return push(PageKey::support);
    case PlaceTarget::walletTab: return selectTab(shell::ShellTab::wallet);
    case PlaceTarget::topUp: return Pages::run(ActionKey::showTopUpSheet, PageArgs{.from = this});
    case PlaceTarget::subscriptions: return push(PageKey::subscriptions);
    case PlaceTarget::activity: return push(PageKey::walletActivity);
    case PlaceTarget::storeTab: return selectTab(shell::ShellTab::store);
    case PlaceTarget::deleteAccount: return push(PageKey::deleteAccount);
  }
}

void UniversalSearchScreen::selectTab(int tab) {
  // Looked up while this page is still in place. After popToFirst() the page may be gone, so what
  // follows uses only this pointer and `tab`, never a member.
  Navigator* navigator = Navigator::of(*this);
  if (!navigator) return;
  // The search page goes first; the navigator that held it stays to find the shell from.
  navigator->popToFirst();
  AppShell::home(*navigator, tab);
}

}  // namespace zelvo::ui
