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
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kSearchGroupRadius = 16;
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

SearchPhoneRows::SearchPhoneRows(std::function<void(const std::string&)> onTap) : onTap_(std::move(onTap)) {
  set_name("search-phones");
  set_hexpand(true);
  set_margin_bottom(14);  // as the other sections' groups
}

SearchPhoneRows::~SearchPhoneRows() {
  scrolled_.disconnect();
  placeLater_.disconnect();
  for (auto& [index, slot] : rows_) remove(*slot->row);
  for (auto& slot : spare_) remove(*slot->row);
}

std::unique_ptr<SearchPhoneRows::Slot> SearchPhoneRows::makeSlot() {
  auto slot = std::make_unique<Slot>();
  Slot* raw = slot.get();
  // The row's own title and subtitle, in its faces, but kept on one line each so that every row has one height.
  for (auto [label, style] : {std::pair{&slot->title, AppText::bodyFace(500, 13.5, 13.5 * 1.28).withColor(
                                                          AppColors::textPrimary())},
                              std::pair{&slot->subtitle, AppText::bodyFace(400, 11.5, 16).withColor(
                                                             AppColors::textMuted())}}) {
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    applyTextStyle(*label, style);
    slot->column.pack_start(*label, Gtk::PACK_SHRINK);
  }
  slot->subtitle.set_margin_top(2);
  slot->column.show_all();
  slot->row = std::make_unique<SettingsRow>(SettingsRow::Options{
      .icon = &icons::phone,
      .onTap = [this, raw] { onTap_(raw->id); },
      .chevron = true,
      .titleWidget = &slot->column});
  return slot;
}

void SearchPhoneRows::bind(Slot& slot, const search::PhoneHit& hit) {
  if (slot.id == hit.id && slot.title.get_text() == hit.title && slot.subtitle.get_text() == hit.subtitle) return;
  slot.id = hit.id;
  slot.title.set_text(hit.title);  // plain text, never markup
  slot.subtitle.set_text(hit.subtitle);
  if (PressScale* surface = slot.row->surface()) {
    PressScale::Options options = surface->options();
    options.semanticLabel = hit.title + ", " + hit.subtitle;
    surface->setOptions(std::move(options));
  }
}

void SearchPhoneRows::retire(std::unique_ptr<Slot> slot) {
  // Kept hidden for the next row that comes into view: binding costs far less than a new row.
  slot->row->hide();
  spare_.push_back(std::move(slot));
}

void SearchPhoneRows::show(std::vector<search::PhoneHit> hits) {
  if (hits == hits_) return;
  hits_ = std::move(hits);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->first < static_cast<int>(hits_.size())) {
      bind(*it->second, hits_[static_cast<std::size_t>(it->first)]);
      ++it;
    } else {
      retire(std::move(it->second));
      it = rows_.erase(it);
    }
  }
  if (rowHeight_ == 0) measureRows();
  queue_resize();
  place();
}

void SearchPhoneRows::measureRows() {
  if (hits_.empty()) return;
  // Every row is as tall as a row of the other groups, or as its own texts need at the width given.
  const std::unique_ptr<Slot> probe = makeSlot();
  bind(*probe, hits_.front());
  probe->row->show_all();
  int minimum = 0;
  int natural = 0;
  probe->row->get_preferred_width(minimum, natural);
  probe->row->get_preferred_height_for_width(width_ > 1 ? width_ : 600, minimum, natural);
  const int height = std::max(natural, static_cast<int>(std::ceil(theme::settingsRowMinHeight(true))));
  if (height == rowHeight_) return;
  rowHeight_ = height;
  queue_resize();
}

std::map<int, SettingsRow*> SearchPhoneRows::rowsNow() const {
  std::map<int, SettingsRow*> rows;
  for (const auto& [index, slot] : rows_) rows.emplace(index, slot->row.get());
  return rows;
}

void SearchPhoneRows::on_map() {
  Gtk::Fixed::on_map();
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW))) {
    scrolled_.disconnect();
    scrolled_ = scroller->get_vadjustment()->signal_value_changed().connect([this] { placeSoon(); });
  }
  place();
}

void SearchPhoneRows::on_unmap() {
  scrolled_.disconnect();
  Gtk::Fixed::on_unmap();
}

void SearchPhoneRows::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // The rows take the width they are given: a narrower page narrows them.
  minimum = natural = 0;
}

void SearchPhoneRows::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = static_cast<int>(hits_.size()) * rowHeight_;
}

void SearchPhoneRows::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void SearchPhoneRows::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (allocation.get_width() != width_) {
    width_ = allocation.get_width();
    measureRows();
  }
  for (auto& [index, slot] : rows_) {
    int minimum = 0;
    int natural = 0;
    slot->row->get_preferred_width(minimum, natural);
    slot->row->get_preferred_height_for_width(width_, minimum, natural);
    Gtk::Allocation place(allocation.get_x(), allocation.get_y() + index * rowHeight_, std::max(width_, 1), rowHeight_);
    slot->row->size_allocate(place);
  }
  placeSoon();
}

void SearchPhoneRows::placeSoon() {
  // After the scroller has moved its content and before the frame is drawn.
  if (placeLater_.connected()) return;
  placeLater_ = Glib::signal_idle().connect(
      [this] {
        place();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void SearchPhoneRows::place() {
  if (rowHeight_ == 0 || hits_.empty()) return;
  const int count = static_cast<int>(hits_.size());
  int first = 0;
  int last = std::min(count, 2 * kMargin + 12) - 1;  // before it is placed in a scroller: the first rows
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
  int x = 0;
  int y = 0;
  if (scroller && get_mapped() && translate_coordinates(*scroller, 0, 0, x, y)) {
    // `y` is where this group's top stands in the scroller's view.
    const int top = -y;
    const int bottom = top + scroller->get_allocated_height();
    first = std::clamp(top / rowHeight_ - kMargin, 0, count - 1);
    last = std::clamp(bottom / rowHeight_ + kMargin, 0, count - 1);
  }
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->first < first || it->first > last) {
      retire(std::move(it->second));
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  for (int index = first; index <= last; ++index) {
    if (rows_.contains(index)) continue;
    std::unique_ptr<Slot> slot;
    if (spare_.empty()) {
      slot = makeSlot();
      put(*slot->row, 0, index * rowHeight_);
    } else {
      slot = std::move(spare_.back());
      spare_.pop_back();
    }
    bind(*slot, hits_[static_cast<std::size_t>(index)]);
    slot->row->show();
    rows_.emplace(index, std::move(slot));
  }
}

bool SearchPhoneRows::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  cairo_save(cr);
  roundedRectangle(cr, 0, 0, width, height, kSearchGroupRadius);
  cairo_clip(cr);
  Gtk::Fixed::on_draw(canvas);
  // Dividers between the rows that exist, inset past the icon as in every group of icon rows.
  setSourceColor(cr, AppColors::divider());
  constexpr double kInset = 44;
  for (const auto& [index, slot] : rows_) {
    if (index + 1 >= static_cast<int>(hits_.size())) continue;
    cairo_rectangle(cr, kInset, (index + 1) * rowHeight_ - 1,
                    std::max(0.0, width - kInset - theme::kDividerRightInset), 1);
  }
  cairo_fill(cr);
  cairo_restore(cr);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, kSearchGroupRadius - 0.5);
  cairo_stroke(cr);
  return false;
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
  line_->set_no_show_all(true);
  body().pack_start(*line_, Gtk::PACK_SHRINK);
  phoneRows_ = std::make_unique<SearchPhoneRows>([this](const std::string& id) {
    Pages::run(ActionKey::deviceTap, PageArgs{.phoneId = id, .from = this});
  });
  // The five sections in their fixed order, each shown only while it has hits.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    SectionSlot& slot = slots_[i];
    slot.label = std::make_unique<SectionLabel>(std::string(kSearchSections[i]));
    slot.box.pack_start(*slot.label, Gtk::PACK_SHRINK);
    if (i == 0) slot.box.pack_start(*phoneRows_, Gtk::PACK_SHRINK);
    slot.box.show_all();
    slot.box.set_no_show_all(true);
    body().pack_start(slot.box, Gtk::PACK_SHRINK);
  }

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
  catalogueWatch_.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& state) -> EventStream<CatalogueChanged>& { return state.catalogue().changes(); },
      [](AppState& state) { return std::make_pair(state.catalogue().plans(), state.catalogue().catalogLoaded()); },
      [this] { refreshPlans(); }));
  learnWatch_.emplace(AppScope::select<LearnChanged>(
      *this, [](AppState& state) -> EventStream<LearnChanged>& { return state.learn().changes(); },
      [](AppState& state) { return ArticleKeys{state.learn().helpCategories(), state.learn().news()}; },
      [this] { refreshArticles(); }));
  refreshPhones();
  refreshPlans();
  refreshArticles();
  afterFirstFrame(*this, alive_.watch(), [this] { startReads(); });
}

UniversalSearchScreen::~UniversalSearchScreen() {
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
    index_.setGuides(learnWatch_->value()->first);
    index_.setNews(learnWatch_->value()->second, TimeZone::local());
  } else {
    index_.setGuides(std::nullopt);
    index_.setNews({}, TimeZone::local());
  }
  rebuild();
}

void UniversalSearchScreen::setQuery(const std::string& text) {
  std::string query = search::searchQuery(text);
  if (query == query_) return;
  query_ = std::move(query);
  rebuild();
}

void UniversalSearchScreen::rebuild() {
  // The watches call in while they are being made; the page is built once all three are there.
  if (!phonesWatch_ || !catalogueWatch_ || !learnWatch_) return;
  search::SearchResults before = std::move(results_);
  const bool firstBuild = !built_;
  built_ = true;
  results_ = index_.find(query_);
  view_ = search::SearchIndex::viewFor(query_, results_);

  line_->set_visible(view_ != search::SearchView::results);
  if (view_ == search::SearchView::hint) line_->set_text(std::string(search::kEmptyQueryLine));
  if (view_ == search::SearchView::nothingMatches) line_->set_text(search::nothingMatchesLine(query_));

  // A section whose hits did not change keeps its rows: a keystroke only makes what it changed.
  auto rowsOf = [this](std::vector<std::unique_ptr<SettingsRow>> rows, SectionSlot& slot) {
    slot.parts.clear();
    slot.rows.clear();
    std::vector<Gtk::Widget*> children;
    for (auto& row : rows) {
      slot.rows.push_back(row.get());
      children.push_back(row.get());
      slot.parts.push_back(std::move(row));
    }
    slot.parts.push_back(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = children}));
    slot.box.pack_start(*slot.parts.back(), Gtk::PACK_SHRINK);
    slot.parts.back()->show();
  };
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
    for (const search::Place* place : results_.places) {
      rows.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
          .title = std::string(place->label),
          .icon = place->icon,
          .onTap = [this, target = place->target] { openPlace(target); },
          .chevron = true}));
    }
    rowsOf(std::move(rows), slots_[1]);
  }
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
  for (std::size_t i = 1; i < slots_.size(); ++i) {
    if (slots_[i].box.get_visible()) rows.insert(rows.end(), slots_[i].rows.begin(), slots_[i].rows.end());
  }
  return rows;
}

void UniversalSearchScreen::openPlace(search::PlaceTarget target) {
  using search::PlaceTarget;
  auto push = [this](PageKey key, PageArgs args = {}) {
    args.from = this;
    pushScreen(*this, Pages::build(key, args));
  };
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
  Navigator* navigator = Navigator::of(*this);
  if (!navigator) return;
  // The search page goes first; the navigator that held it stays to find the shell from.
  navigator->popToFirst();
  AppShell::home(*navigator, tab);
}

}  // namespace zelvo::ui
