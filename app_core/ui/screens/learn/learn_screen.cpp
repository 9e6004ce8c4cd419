/*
 * Lays out the Learn page and keeps it in step with the learn store, the window's width and the
 * search field. Tab, topic, kind, news and guides come from the store as a Shown snapshot; the
 * query and whether search is open belong to the page. A pick is written to the store, whose watch
 * calls rebuild, while a change to the search calls rebuild directly. Rebuild remakes everything
 * under the header, and buildHeader keeps its widgets unless their form has to change. The content
 * is owned by parts_, and pointers such as band_, tabs_ and featured_ only borrow from it, so they
 * are reset on each rebuild.
 */
#include "ui/screens/learn/learn_screen.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <utility>

#include "core/learn/article_content.h"
#include "core/learn/learn_lists.h"
#include "core/learn/thumbnail_rules.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/fmt.h"
#include "ui/screens/learn/learn_pieces.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/news_thumbnail/news_thumbnail.h"
#include "ui/widgets/search_fields.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kLearnRowWidth = 132;
// Written with 16.0 because 16 / 9 in whole numbers would be 1. At a width of 132 the pictures
// come out 74.25 high.
constexpr double kLearnRowAspect = 16.0 / 9;

// Loads that fail are recorded by the store itself.
Task<void> learnLoadAll(LearnStore* learn) {
  // The loads run one after the other: the news is asked for only once the guides' load has
  // finished.
  co_await learn->loadKb();
  co_await learn->loadNews();
}

Task<void> learnLoadNews(LearnStore* learn) { co_await learn->loadNews(); }

bool learnDark() { return theme::AppColors::palette().brightness == theme::Brightness::dark; }

}  // namespace

LearnScreen::Shown LearnScreen::Shown::of(AppState& state) {
  // The values are matched to Shown's fields by position, so a new field has to be added at the
  // same place in both. LearnCategories takes its snapshot through this function too.
  const LearnStore& learn = state.learn();
  return {learn.learnTab(),  learn.learnTopic(),     learn.learnKind(),      learn.news(),
          learn.newsLoaded(), learn.newsFailed(), learn.helpCategories(), learn.helpFailed()};
}

LearnScreen::LearnScreen(bool inShell) : inShell_(inShell) {
  set_name("learn-screen");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(20);
  column_.set_margin_end(20);
  column_.set_margin_bottom(24);
  column_.pack_start(headerSlot_, false, false);
  column_.pack_start(contentSlot_, false, false);
  scroller_.add(column_);
  overlay_.add(scroller_);
  pinnedSlot_.set_valign(Gtk::ALIGN_START);
  // The same side margins as the column, so the band doesn't shift sideways when it moves between
  // the two.
  pinnedSlot_.set_margin_start(20);
  pinnedSlot_.set_margin_end(20);
  // Keeps the show_all at the end of the constructor from showing the empty slot; placeBand shows
  // and hides it by hand.
  pinnedSlot_.set_no_show_all(true);
  overlay_.add_overlay(pinnedSlot_);
  add(overlay_);
  scroller_.get_vadjustment()->signal_value_changed().connect([this] { placeBand(); });
  watch_.emplace(AppScope::select<LearnChanged>(
      *this, [](AppState& state) -> EventStream<LearnChanged>& { return state.learn().changes(); }, Shown::of,
      [this] { rebuild(); }));
  // Labels and icons take their colours when they are made, so a new palette needs new widgets.
  paletteWatch_ = onPaletteChanged([this] { rebuild(); });
  // The guides, then the news, once the page has drawn.
  signal_map().connect([this] {
    // A widget is mapped again each time it comes back on screen, but this first load should run
    // once.
    if (started_) return;
    started_ = true;
    Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
      // The page may be gone by the time the idle callback runs. The watch is captured by value,
      // so it can be asked before `this` is touched.
      if (!alive) return;
      if (AppState* state = AppScope::read(*this)) state->scope().spawn("learn", "learn page", learnLoadAll(&state->learn()));
    });
  });
  rebuild();
  show_all();
}

LearnScreen::~LearnScreen() {
  // First, so that no store change can start a rebuild during the teardown. The widgets are then
  // taken out of their containers before parts_ destroys them.
  watch_.reset();
  if (band_ && band_->get_parent()) static_cast<Gtk::Container*>(band_->get_parent())->remove(*band_);
  for (Gtk::Widget* child : contentSlot_.get_children()) contentSlot_.remove(*child);
  for (Gtk::Widget* child : headerSlot_.get_children()) headerSlot_.remove(*child);
  parts_.clear();
}

bool LearnScreen::categoriesBeside(const Gtk::Widget& context) {
  // Before the page stands in a window, its topmost widget is not a Gtk::Window and the answer is
  // no. The constructor's rebuild therefore makes the narrow layout, and the first allocation in a
  // wide window corrects it.
  const auto* window = dynamic_cast<const Gtk::Window*>(context.get_toplevel());
  return window && window->get_allocated_width() >= kBesideWidth;
}

void LearnScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Bin::on_size_allocate(allocation);
  // Only compares here. Rebuild is what sets wide_, and that ends the mismatch that asked for it.
  const bool wide = inShell_ && categoriesBeside(*this);
  if (wide != wide_) {
    // Not inside the allocation itself.
    Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
      if (alive) rebuild();
    });
  }
}

// Once the page scrolls past the band, the band stands over the top of the page and its place keeps its height.
void LearnScreen::placeBand() {
  // There is no band in the wide layout, yet the scroll handler still calls this.
  if (!band_ || !bandHolder_) return;
  int x = 0, y = 0;
  const bool placed = bandHolder_->translate_coordinates(column_, 0, 0, x, y);
  // y is where the holder starts within the scrolled column. With the holder at 300, a scroll of
  // 300 leaves the band in place and 301 pins it.
  const bool pin = placed && scroller_.get_vadjustment()->get_value() > y;
  // Runs on every scroll step, so the band changes parent only when the answer changes.
  if (pin == bandPinned_) return;
  if (pin) {
    // The holder takes on the band's height before the band leaves. Otherwise the column would
    // shrink and the rows below would jump up.
    bandHolder_->set_size_request(-1, band_->get_allocated_height());
    bandHolder_->remove(*band_);
    pinnedSlot_.pack_start(*band_, false, false);
    pinnedSlot_.show();
  } else {
    pinnedSlot_.remove(*band_);
    pinnedSlot_.hide();
    bandHolder_->pack_start(*band_, false, false);
    // Back to the natural height, now that the band itself fills the holder again.
    bandHolder_->set_size_request(-1, -1);
  }
  bandPinned_ = pin;
}

bool LearnScreen::LearnBandGround::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // Painted before the children, so they stand on the page's colour and not on whatever lies
  // beneath this box.
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Box::on_draw(canvas);
}

bool LearnScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

LearnScreen::Shown LearnScreen::shown() const { return watch_ && watch_->value() ? *watch_->value() : Shown{}; }

std::string LearnScreen::title() const {
  const Shown now = shown();
  return learnTitleOf(now.tab, now.topic, now.kind, now.categories);
}

Gtk::Widget* LearnScreen::row(const std::string& title) {
  // An exact match, the first one if titles repeat. The widget lasts only until the next rebuild.
  for (auto& [name, widget] : rows_)
    if (name == title) return widget;
  return nullptr;
}

void LearnScreen::open(const std::string& address) { spawn("learn", "open article", openArticle(this, address)); }

void LearnScreen::setQuery(const std::string& typed) {
  // Compares what learnQuery makes of the text, so typing that doesn't change the query leaves the
  // lists alone.
  const std::string query = learnQuery(typed);
  if (query == query_) return;
  query_ = query;
  rebuild();
}

void LearnScreen::setSearching(bool on) {
  if (on == searching_) return;
  searching_ = on;
  // Closing the search drops the text along with the query, or the list would stay filtered with
  // no field to show why.
  if (!on) {
    query_.clear();
    searchText_.clear();
  }
  rebuild();
}

void LearnScreen::closeSearch() { setSearching(false); }

void LearnScreen::pickTab(int index) {
  AppState* state = AppScope::read(*this);
  // The tabs report a tap on the current tab as well; without this check it would wipe the query.
  if (!state || index == state->learn().learnTab()) return;
  // Cleared before the store is told, because the store's change leads to a rebuild that reads the
  // query.
  query_.clear();
  searchText_.clear();
  state->learn().pickLearnTab(index);
  if (index == 1) state->scope().spawn("learn", "news", learnLoadNews(&state->learn()));
}

// The title row and the search field stay while only the lists change, so typing keeps its place.
void LearnScreen::buildHeader() {
  const Shown now = shown();
  // The tab decides the hint, the width decides the layout and the search state decides the icon
  // and the field. If none of them changed, the widgets can stay, and with them the cursor in the
  // search field.
  const bool sameHeader = headerRow_ && headerTab_ == now.tab && headerWide_ == wide_ && headerSearching_ == searching_;
  if (sameHeader) {
    // Only the wide title follows the picked topic or kind; the narrow one is a fixed "Learn".
    if (wide_ && titleLabel_) titleLabel_->set_text(title());
    return;
  }
  headerTab_ = now.tab;
  headerWide_ = wide_;
  headerSearching_ = searching_;
  for (Gtk::Widget* child : headerSlot_.get_children()) headerSlot_.remove(*child);
  headerRow_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  headerRow_->set_margin_top(20);
  headerRow_->set_margin_bottom(12);
  const std::string hint = now.tab == 1 ? "Search news" : "Search guides";
  // Both start out empty, since the wide layout has no toggle and the narrow one has a field only
  // while searching.
  toggle_.reset();
  searchField_.reset();
  if (wide_) {
    titleLabel_ = learnLabel(title(), AppText::title(), 1);
    // learnLabel turns wrapping on. The title shares its row with the field, so it stays on one
    // line and shortens instead.
    titleLabel_->set_line_wrap(false);
    headerRow_->pack_start(*titleLabel_, true, true);
    // The text lives in searchText_, which belongs to the page, so it survives when the field is
    // replaced on a change of layout.
    searchField_ = std::make_unique<SearchField>(SearchField::Options{
        .controller = &searchText_,
        .onChanged = [this](const std::string& text) { setQuery(text); },
        .hint = hint,
        .onCleared = [this] {
          // In the wide layout the field is permanent, so clearing it only empties the query. In
          // the narrow one, clearing closes the search altogether.
          searchText_.clear();
          setQuery("");
        }});
    searchField_->set_size_request(260, -1);
    headerRow_->pack_end(*searchField_, false, false);
    headerSlot_.pack_start(*headerRow_, false, false);
  } else {
    titleLabel_ = learnLabel("Learn", AppText::title(), 1);
    headerRow_->pack_start(*titleLabel_, true, true);
    toggle_ = std::make_unique<AppIconButton>(AppIconButton::Options{
        .icon = searching_ ? &icons::closeCross : &icons::searchGlyph,
        .onTap = [this] { setSearching(!searching_); },
        .tooltip = searching_ ? std::string("Close search") : hint});
    headerRow_->pack_end(*toggle_, false, false);
    headerSlot_.pack_start(*headerRow_, false, false);
    if (searching_) {
      searchField_ = std::make_unique<SearchField>(SearchField::Options{
          .controller = &searchText_,
          .onChanged = [this](const std::string& text) { setQuery(text); },
          .hint = hint,
          .autofocus = true,
          .onCleared = [this] { closeSearch(); }});
      searchField_->set_margin_bottom(12);
      headerSlot_.pack_start(*searchField_, false, false);
    }
  }
  headerSlot_.show_all();
}

void LearnScreen::rebuild() {
  // Set before buildHeader, which chooses its layout by it.
  wide_ = inShell_ && categoriesBeside(*this);
  buildHeader();
  const Shown now = shown();
  for (Gtk::Widget* child : contentSlot_.get_children()) contentSlot_.remove(*child);
  // Moved aside, not destroyed, because band_ still points into these parts and is used a few
  // lines below. They go when this function returns.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  // The band leaves its place before the old parts go.
  if (band_ && band_->get_parent()) static_cast<Gtk::Container*>(band_->get_parent())->remove(*band_);
  // placeBand acts only on a change of this flag, so it has to match the new, unpinned state.
  if (bandPinned_) {
    pinnedSlot_.hide();
    bandPinned_ = false;
  }
  band_ = nullptr;
  bandHolder_ = nullptr;
  tabs_ = nullptr;
  chips_ = nullptr;
  featured_ = nullptr;
  quietLink_ = nullptr;
  rowTitles_.clear();
  notes_.clear();
  rows_.clear();
  // The page's slot only displays the part and parts_ owns it. The returned reference is to the
  // widget itself, so it stays good when the vector grows.
  const auto add = [&](std::unique_ptr<Gtk::Widget> part, int top) -> Gtk::Widget& {
    part->set_margin_top(top);
    contentSlot_.pack_start(*part, false, false);
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  const auto note = [&](const std::string& text, const theme::TextStyle& style, int top) {
    notes_.push_back(text);
    add(learnLabel(text, style), top);
  };

  // The featured post.
  const bool allPicked = now.tab == 1 ? !now.kind : !now.topic;
  // A search hides the banner. Next to the categories column it also needs "all" to be picked:
  // with a topic chosen, a wide window shows no banner while a narrow one still does.
  if (query_.empty() && (!wide_ || allPicked)) {
    if (auto post = featuredOf(now.news, learnDark())) {
      const std::string address = Site::newsPost(post->slug);
      auto banner = std::make_unique<LearnFeatured>(*post, [this, address] { open(address); });
      featured_ = banner.get();
      add(std::move(banner), 4);
    }
  }

  // The tabs and chips (narrow only).
  if (!wide_) {
    // The band: its own box, which stays pinned at the top while the page scrolls under it.
    auto holder = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    bandHolder_ = holder.get();
    add(std::move(holder), 12);
    auto band = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    band_ = band.get();
    parts_.push_back(std::move(band));
    // The band's contents are owned by parts_ like the rest, so they go with the next rebuild.
    const auto bandAdd = [&](std::unique_ptr<Gtk::Widget> part) {
      band_->pack_start(*part, false, false);
      parts_.push_back(std::move(part));
    };
    auto tabs = std::make_unique<LearnTabs>(std::vector<std::string>{"Tutorials", "News"}, now.tab,
                                            [this](int index) { pickTab(index); });
    tabs_ = tabs.get();
    bandAdd(std::move(tabs));
    std::vector<LearnChips::Choice> choices;
    std::optional<std::string> selected;
    if (now.tab == 1) {
      choices.push_back({std::nullopt, "All"});
      for (const NewsKind& kind : newsKinds()) choices.push_back({std::string(kind.kind), std::string(kind.plural)});
      selected = now.kind;
    } else if (now.categories && !now.categories->empty()) {
      choices.push_back({std::nullopt, "All"});
      for (const models::KbCategory& category : *now.categories) choices.push_back({category.slug, category.title});
      selected = now.topic;
    }
    // Happens on the guides tab while there are no categories; the news tab has at least "All". A
    // gap of 16 then stands in for the chips.
    if (choices.empty()) {
      auto gap = std::make_unique<Gtk::Box>();
      gap->set_size_request(-1, 16);
      bandAdd(std::move(gap));
    } else {
      // The tab is the one the chips were made for, so a pick is written to the right list
      // whatever the store holds by then. "All" is sent as an empty string.
      const int tab = now.tab;
      auto chips = std::make_unique<LearnChips>(choices, selected, [this, tab](std::optional<std::string> value) {
        AppState* state = AppScope::read(*this);
        if (!state) return;
        if (tab == 1) {
          state->learn().pickLearnKind(value.value_or(""));
        } else {
          state->learn().pickLearnTopic(value.value_or(""));
        }
      });
      chips_ = chips.get();
      bandAdd(std::move(chips));
    }
    band_->show_all();
    placeBand();
  }

  const auto pictureRow = [&](std::unique_ptr<ArticleThumbnail> picture, const std::string& title,
                              std::unique_ptr<Gtk::Widget> subtitle, const std::string& address) {
    auto made = std::make_unique<LearnPictureRow>(std::move(picture), title, std::move(subtitle),
                                                  [this, address] { open(address); });
    rowTitles_.push_back(title);
    rows_.emplace_back(title, made.get());
    // The title has already been added, so a size of 1 means the first row, which gets a margin of
    // 8 where the others get 16.
    add(std::move(made), rowTitles_.size() == 1 ? 8 : 16);
  };
  const auto quiet = [&](const std::string& label, const std::string& address) {
    auto link = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = label, .onTap = [this, address] { open(address); }, .color = AppColors::textSecondary()});
    link->set_halign(Gtk::ALIGN_START);
    quietLink_ = &add(std::move(link), 12);
  };

  if (now.tab == 1) {
    // News.
    if (!now.newsLoaded) {
      auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 18});
      spinner->set_halign(Gtk::ALIGN_CENTER);
      // The spinner stands for news that isn't loaded yet. After that, posts at hand are listed
      // even if newsFailed is set; the flag matters only when there are none.
      add(std::move(spinner), 24);
    } else if (!now.news.empty()) {
      const auto posts = newsShown(now.news, now.kind, query_);
      if (posts.empty()) note("No news matches that.", AppText::body(), 12);
      for (const models::NewsPost& post : posts) {
        auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        // Only the line is handed on to the row, so its children are managed and go with it. The
        // date label below is released from its unique_ptr for that reason, or it would have two
        // owners.
        line->pack_start(*Gtk::manage(new LearnKindTag(post.kind)), false, false);
        // A post without a date shows its tag alone.
        if (post.publishedAt) {
          line->pack_start(*Gtk::manage(learnLabel(Fmt::date(*post.publishedAt),
                                                   AppText::meta().withColor(AppColors::textMuted()))
                                            .release()),
                           false, false);
        }
        pictureRow(std::make_unique<NewsThumbnail>(post, kLearnRowWidth, kLearnRowAspect), post.title,
                   std::move(line), Site::newsPost(post.slug));
      }
      quiet("All news", std::string(Site::kOrigin) + "/news");
    } else {
      auto card = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      card->set_margin_top(12);
      auto icon = Gtk::make_managed<AppIcon>(icons::planSparkles, 22, AppColors::textMuted());
      icon->set_halign(Gtk::ALIGN_CENTER);
      card->pack_start(*icon, false, false);
      const std::string heading = now.newsFailed ? "Couldn't load the news" : "Nothing new right now";
      const std::string sentence = now.newsFailed ? "The same posts are on our website."
                                                  : "New features and announcements will show up here.";
      // Only the heading is recorded in notes_, not the sentence under it.
      notes_.push_back(heading);
      auto headingLabel = learnLabel(heading, AppText::heading());
      headingLabel->set_xalign(0.5);
      card->pack_start(*Gtk::manage(headingLabel.release()), false, false);
      auto sentenceLabel = learnLabel(sentence, AppText::body());
      sentenceLabel->set_xalign(0.5);
      // The alignment above centres the text as a block; this centres the separate lines once the
      // sentence wraps.
      sentenceLabel->set_justify(Gtk::JUSTIFY_CENTER);
      card->pack_start(*Gtk::manage(sentenceLabel.release()), false, false);
      if (now.newsFailed) {
        const std::string address = std::string(Site::kOrigin) + "/news";
        auto button = Gtk::make_managed<SecondaryButton>(
            SecondaryButton::Options{.label = "Open news on the website", .onPressed = [this, address] { open(address); }});
        button->set_halign(Gtk::ALIGN_CENTER);
        card->pack_start(*button, false, false);
      }
      add(std::move(card), 12);
    }
  } else {
    // Guides.
    if (!now.categories && !now.helpFailed) {
      // Waits only while there are neither categories nor a failure. Categories at hand are used
      // even after a failed load.
      auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 18});
      spinner->set_halign(Gtk::ALIGN_CENTER);
      add(std::move(spinner), 24);
    } else if (hasGuides(now.categories)) {
      // hasGuides has to be false for absent categories, because they are dereferenced here
      // without another check.
      const auto guides = guidesShown(*now.categories, now.topic, query_);
      if (guides.empty()) note("No guides match that.", AppText::body(), 12);
      for (const GuideRow& guide : guides) {
        pictureRow(std::make_unique<GuideThumbnail>(guide.article, guide.icon, kLearnRowWidth, kLearnRowAspect),
                   guide.article.title, learnLabel(guide.category, AppText::meta().withColor(AppColors::textMuted()), 1),
                   Site::kbArticle(guide.article.slug));
      }
    } else {
      // Covers both a failed load and a service without guides. The built-in guides follow the
      // query but no topic, and the link below them leads to the full list.
      for (const BuiltInGuide& guide : builtInGuidesShown(query_)) {
        // The thumbnail is given a function instead of finished options, so each call takes the
        // tint from the palette of that moment.
        auto picture = std::make_unique<ArticleThumbnail>([scene = guide.scene()] {
          return ArticleThumbnail::Options{.scene = scene, .tint = sceneTintColor(SceneTint::gold, AppColors::palette()),
                                           .width = kLearnRowWidth, .aspect = kLearnRowAspect};
        });
        pictureRow(std::move(picture), std::string(guide.title),
                   learnLabel(std::string(guide.subtitle), AppText::meta().withColor(AppColors::textMuted()), 1),
                   std::string(Site::kOrigin) + std::string(guide.path));
      }
      quiet("All guides", std::string(Site::kOrigin) + "/kb");
    }
  }
  // New GTK 3 widgets start out hidden, so every rebuild has to show what it added.
  contentSlot_.show_all();
}

}  // namespace zelvo::ui
