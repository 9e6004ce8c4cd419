/*
 * Shows the store page from the catalogue and the buyer's selection, and builds it anew when
 * either changes. Selection, catalogue, email-verification and layout-width changes post to
 * rebuildSoon_, whose rebuild() tears the widgets down and picks a notice, the staged layout or
 * the one-page layout. effective() resolves selection_ against the current catalogue into the one
 * value that the builders and buy() work from. parts_ owns the widgets a rebuild discards, while
 * tabs_, offerRow_ and embedded_ can outlive a rebuild and are then updated in place. Loads run as
 * spawned tasks, and their results come back through the catalogue's change stream.
 */
#include "ui/screens/store/store_screen.h"

#include <algorithm>

#include "core/models/checkout_prices.h"
#include "core/state/app_state.h"
#include "core/state/store_billing_facts.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/pane_scope.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/checkout/checkout_notes.h"
#include "ui/screens/checkout/checkout_sheet.h"
#include "ui/screens/checkout/summary_panel.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/screens/store/offer_row.h"
#include "ui/screens/store/store_blocks.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/announce.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/wrap_flow.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Both layouts hand this cap to a ContentColumn, so the side margins set on their inner boxes
// count towards it.
constexpr int kStoreMaxWidth = 1280;
constexpr int kStoreColumnGap = 14;
// The staged column's side margin, under which a scrolling offer row runs.
constexpr double kStoreStagedInset = 16;

// What the page reads of the catalogue; a change of any of it rebuilds the page.
struct StoreCatalogueShown {
  bool loaded = false;
  bool failed = false;
  std::vector<models::Plan> plans;
  std::vector<models::Region> regions;
  std::vector<models::SpecialOffer> offers;
  // The defaulted comparison covers each field, so a field added here takes part in change
  // detection without further code, provided its type can be compared.
  bool operator==(const StoreCatalogueShown&) const = default;
};

// The lists are copied into the snapshot, so an earlier snapshot still holds the old values after
// the store changes its own. The initialiser is positional and must follow the field order of the
// struct.
StoreCatalogueShown storeCatalogueOf(AppState& app) {
  const CatalogueStore& catalogue = app.catalogue();
  return {catalogue.catalogLoaded(), catalogue.catalogFailed(), catalogue.plans(), catalogue.regions(),
          catalogue.specialOffers()};
}

}  // namespace

// The subscriptions behind the page's rebuilds. Their callbacks capture the page, so the
// destructor drops them before any other member goes. The header only declares the type, which is
// why the destructor has to be defined here, where it is complete.
struct StoreScreen::Watches {
  std::optional<AppScope::Selected<CatalogueChanged, StoreCatalogueShown>> catalogue;
  std::optional<AppScope::Selected<AccountChanged, bool>> verified;
  std::optional<PaneScope::Watch> pane;
};

StoreScreen::StoreScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), watches_(std::make_unique<Watches>()) {
  set_name("store-screen");
  set_app_paintable(true);
  // Shared by the catalogue and account watches. It posts a rebuild instead of running one, so the
  // widgets are not torn down from inside a change notification.
  auto soon = [this] { rebuildSoon_.post(); };
  watches_->catalogue.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& app) -> EventStream<CatalogueChanged>& { return app.catalogue().changes(); },
      storeCatalogueOf, soon));
  // The selector narrows account changes to the verified flag, the one account value the page
  // reads: it decides whether the staged layout carries the banner.
  watches_->verified.emplace(AppScope::select<AccountChanged>(
      *this, [](AppState& app) -> EventStream<AccountChanged>& { return app.account().changes(); },
      [](AppState& app) { return app.account().emailVerified(); }, soon));
  // Width matters only when it crosses the layout limit. A page built at 900 ignores a change to
  // 700 but is rebuilt at 1000. While a notice is shown builtWide_ is empty, and width changes do
  // nothing.
  watches_->pane.emplace(PaneScope::watch(*this, [this] {
    if (builtWide_ && *builtWide_ != wide()) rebuildSoon_.post();
  }));
  rebuild();
  // The loads start once the page stands in the window, where it reaches the app state.
  auto opened = std::make_shared<bool>(false);
  // The map signal comes again each time the page is hidden and shown, so the flag limits the
  // opening loads to the first time. It is shared because the lambda is stored by copy and has to
  // change it.
  signal_map().connect([this, opened] {
    if (*opened) return;
    *opened = true;
    openingLoads();
  });
  // The wallet load waits for the first frame, and is skipped if the page is no longer mapped by
  // then.
  afterFirstFrame(*this, alive_.watch(), [this] {
    if (!get_mapped()) return;
    if (AppState* app = AppScope::read(*this)) spawn("store", "wallet", app->wallet().loadWallet(), app->scope().token());
  });
}

// The shell owns the page through GTK: by now its container may be gone, so the parts go with the members.
StoreScreen::~StoreScreen() { watches_.reset(); }

// Prefers the width PaneScope gives and falls back to the page's own allocation. The limit itself
// counts as wide: 959 gives the staged layout, 960 the one-page layout.
bool StoreScreen::wide() const {
  std::optional<double> width = PaneScope::widthOrWindowOf(*this);
  if (!width) width = get_allocated_width();
  return *width >= kOnePageWidth;
}

// A second route to the same check as the pane watch, for when the page's own allocation changes.
// The rebuild is posted because replacing children in the middle of a size allocation would
// disturb the layout pass under way.
void StoreScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  if (builtWide_ && *builtWide_ != wide()) rebuildSoon_.post();
}

void StoreScreen::on_map() {
  Gtk::Box::on_map();
  // The shortcut is set on map and cleared on unmap, so F5 refreshes the store only while this
  // page is on screen.
  shortcuts_.setMap({{shell::activator({.key = GDK_KEY_F5}), [this] { refresh(); }}});
}

void StoreScreen::on_unmap() {
  shortcuts_.setMap({});
  Gtk::Box::on_unmap();
}

// Fills the background before the base class draws the children, so they land on top of it.
bool StoreScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Box::on_draw(canvas);
}

// ---- Loads

void StoreScreen::openingLoads() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  const CancellationToken token = state->scope().token();
  // The three loads are independent tasks and may finish in any order. Within the regions task,
  // latency waits for the region list. They share the app scope's token, so they are tied to that
  // scope and not to the page.
  spawn("store", "catalogue", state->catalogue().ensureCatalogue(), token);
  spawn("store", "regions", regionsThenLatency(), token);
  spawn("store", "offers", state->catalogue().loadSpecialOffers(), token);
}

// A coroutine on the page that may outlive it: the alive watch is taken before the first
// suspension and tested before the page is touched again.
Task<void> StoreScreen::regionsThenLatency() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  co_await state->catalogue().refreshRegions();
  // The order of the tests matters: get_mapped() reads the page and may run only once the watch
  // says it still exists. A hidden page skips the measurement.
  if (!alive || !get_mapped()) co_return;
  try {
    co_await state->catalogue().ensureRegionLatency(true);
  } catch (const std::exception&) {
    // A failed measurement shows as no answer.
  }
}

// F5, the overshoot at the top and the button of the empty notice all come here. The flag goes up
// before the task starts, so repeated requests during a refresh are dropped, and the posted
// rebuild shows the spinner through buildHead().
void StoreScreen::refresh() {
  if (refreshing_) return;
  refreshing_ = true;
  rebuildSoon_.post();
  spawn("store", "refresh", runRefresh());
}

// Lowers refreshing_ whether the refresh succeeded or threw. If that step were skipped, refresh()
// would return early from then on and the spinner would stay.
Task<void> StoreScreen::runRefresh() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (state) {
    try {
      co_await state->catalogue().refreshStore();
    } catch (const std::exception&) {
      // Refusals are swallowed: the page keeps what it shows.
    }
  }
  // The page may have been destroyed during the wait, so no member is touched before this test.
  if (!alive) co_return;
  refreshing_ = false;
  rebuildSoon_.post();
}

// ---- Selection

std::optional<StoreScreen::Effective> StoreScreen::effective() const {
  // The scope lookup takes a non-const widget, hence the cast; nothing on the page is changed
  // here.
  AppState* state = AppScope::read(const_cast<StoreScreen&>(*this));
  if (!state) return std::nullopt;
  const CatalogueStore& catalogue = state->catalogue();
  const auto& plans = catalogue.plans();
  if (plans.empty()) return std::nullopt;
  Effective at;
  // The result indexes the list unchecked, so planIndex() must return a position within the given
  // size. The empty list, which has no such position, was ruled out above.
  at.index = selection_.planIndex(plans.size());
  at.plan = plans[static_cast<std::size_t>(at.index)];
  at.region = selection_.regionFor(at.plan, catalogue.regions());
  // False without a region, so a true value also guarantees that at.region is set. buildOnePage()
  // relies on this when it dereferences the region.
  at.sells = at.region && at.region->sells(at.plan);
  at.offer = selection_.offerFor(catalogue.specialOffersFor(at.plan), at.region);
  at.version = selection_.versionFor(at.plan);
  at.outOfStockEverywhere = store::outOfStockEverywhere(at.plan, catalogue.regions());
  at.terms = models::termsOf(StoreBillingFacts(*state), at.plan);
  return at;
}

// Ignores an index outside the current list: with three plans, 0 to 2 are accepted while -1 and 3
// change nothing. The terms are worked out for the new plan, not for the one still shown.
void StoreScreen::selectPlan(int index) {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  const auto& plans = state->catalogue().plans();
  if (index < 0 || static_cast<std::size_t>(index) >= plans.size()) return;
  const models::Plan& plan = plans[static_cast<std::size_t>(index)];
  selection_.selectPlan(index, plan, state->catalogue().regions(), models::termsOf(StoreBillingFacts(*state), plan));
  rebuildSoon_.post();
}

void StoreScreen::selectRegion(const models::Region& region) {
  // The region is chosen for the plan in effect, so the call does nothing until the catalogue has
  // a plan.
  const std::optional<Effective> at = effective();
  AppState* state = AppScope::read(*this);
  if (!at || !state) return;
  selection_.selectRegion(region, at->plan, state->catalogue().regions(), state->catalogue().specialOffersFor(at->plan));
  rebuildSoon_.post();
}

void StoreScreen::selectTerm(models::BillingTerm term) {
  selection_.selectTerm(term);
  rebuildSoon_.post();
}

void StoreScreen::selectOffer(const models::SpecialOffer& offer) {
  selection_.selectOffer(offer);
  rebuildSoon_.post();
}

void StoreScreen::selectVersion(const std::string& version) {
  selection_.selectVersion(version);
  rebuildSoon_.post();
}

// Called by the embedded checkout. The rebuild it leads to may destroy that very checkout, so it
// has to be posted and not run while the checkout's callback is still on the stack. The same holds
// for the other select actions and their controls.
void StoreScreen::soldOut() {
  selection_.soldOut();
  rebuildSoon_.post();
}

// Resolves the selection again at the moment of the press, since stock or regions may have changed
// after the button was built. With no plan, no region or no stock the press does nothing.
void StoreScreen::buy() {
  const std::optional<Effective> at = effective();
  if (!at || !at->region || !at->sells || at->outOfStockEverywhere) return;
  spawn("store", "checkout sheet",
        showCheckoutSheet(*this, at->version, at->offer, at->plan, *at->region, selection_.term()));
}

// ---- Building

void StoreScreen::clearParts() {
  // The kept parts leave their parents first; everything else goes.
  if (tabs_ && tabs_->get_parent()) tabs_->get_parent()->remove(*tabs_);
  // embedded_ sits inside a SummaryPanel held by parts_, so it must be taken out before
  // parts_.clear() destroys that panel.
  if (embedded_ && embedded_->get_parent()) embedded_->get_parent()->remove(*embedded_);
  if (offerRow_ && offerRow_->get_parent()) offerRow_->get_parent()->remove(*offerRow_);
  for (Gtk::Widget* child : get_children()) remove(*child);
  parts_.clear();
  // These point into widgets that parts_ has just destroyed and would dangle until the next build.
  bar_ = nullptr;
  buy_ = nullptr;
  unavailableFact_.reset();
}

void StoreScreen::rebuild() {
  AppState* state = AppScope::read(*this);
  clearParts();
  // Stays empty unless a plan layout is built below, which switches off the width checks while a
  // notice or skeleton is up.
  builtWide_.reset();
  if (!state) return;
  const CatalogueStore& catalogue = state->catalogue();
  if (!catalogue.catalogLoaded()) {
    awaitedPlans_ = true;
    // Failure counts only while nothing is loaded. Once there is a catalogue, a later failed load
    // does not replace the page with the failure notice.
    body_ = catalogue.catalogFailed() ? Body::failed : Body::loading;
    tabs_.reset();
    embedded_.reset();
    if (body_ == Body::failed) {
      buildWayOut(StoreNotice::catalogueFailed([this] {
        if (AppState* app = AppScope::read(*this)) spawn("store", "catalogue again", app->catalogue().retryCatalogue());
      }));
    } else {
      buildWayOut(std::make_unique<StoreSkeleton>());
    }
    return;
  }
  // Said once, when the plans this page waited for arrive.
  if (awaitedPlans_) {
    awaitedPlans_ = false;
    announce(*this, "Plans loaded");
  }
  // The app state was checked above, so an empty result here means that the catalogue loaded with
  // no plans in it.
  const std::optional<Effective> at = effective();
  if (!at) {
    body_ = Body::empty;
    tabs_.reset();
    embedded_.reset();
    buildWayOut(StoreNotice::noPlans([this] { refresh(); }));
    return;
  }
  const bool isWide = wide();
  // Records the width class this build is for; on_size_allocate() and the pane watch compare
  // against it.
  builtWide_ = isWide;
  body_ = isWide ? Body::onePage : Body::staged;
  if (isWide) buildOnePage(*at);
  else buildStaged(*at);
}

// Fills the page with a single notice or skeleton. Used for the loading, failed and empty bodies,
// which have no buy button or summary bar.
void StoreScreen::buildWayOut(std::unique_ptr<Gtk::Widget> child) {
  auto way = std::make_unique<StoreWayOut>(std::move(child));
  pack_start(*way, true, true);
  parts_.push_back(std::move(way));
  show_all();
}

void StoreScreen::buildChoices(Gtk::Box& column, const Effective& at, bool staged) {
  AppState* state = AppScope::read(*this);
  const CatalogueStore& catalogue = state->catalogue();
  // Hands a widget to parts_ and returns a reference for packing. The reference stays good when
  // parts_ grows, because the vector moves the owning pointers and not the widgets.
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    Gtk::Widget& shown = *part;
    parts_.push_back(std::move(part));
    return shown;
  };

  // Plan tabs over the plan's figures.
  std::vector<bool> outOfStock;
  // One flag per plan in catalogue order, so PlanTabs can match flags to plans by position.
  for (const models::Plan& plan : catalogue.plans())
    outOfStock.push_back(store::outOfStockEverywhere(plan, catalogue.regions()));
  if (!tabs_) {
    tabs_ = std::make_unique<PlanTabs>(catalogue.plans(), at.index, outOfStock, [this](int index) { selectPlan(index); });
  } else {
    tabs_->update(catalogue.plans(), at.index, outOfStock);
  }
  column.pack_start(*tabs_, false, false);

  // Server.
  std::unique_ptr<Gtk::Widget> ping;
  if (at.sells) ping = std::make_unique<RegionPing>(at.region);
  column.pack_start(keep(std::make_unique<StoreSectionHeading>("Server", std::move(ping))), false, false);
  const std::vector<models::Region> ordered = store::regionsInPillOrder(at.plan, catalogue.regions());
  const bool anySells = std::any_of(ordered.begin(), ordered.end(), [&](const models::Region& r) { return r.sells(at.plan); });
  // The card comes in addition to the pills. It is given the plan when some region is available
  // but none sells this plan, and nothing when no region is available at all.
  if (!anySells) {
    const bool anyAvailable =
        std::any_of(ordered.begin(), ordered.end(), [](const models::Region& r) { return r.available; });
    column.pack_start(keep(std::make_unique<NoRegionsCard>(anyAvailable ? std::optional(at.plan) : std::nullopt)),
                      false, false);
  }
  auto pills = std::make_unique<WrapFlow>(8, 8, layout::WrapAlign::start);
  pills->set_name("store-region-pills");
  for (const models::Region& region : ordered) {
    const bool chosen = at.region && at.region->code == region.code;
    // Left empty for a region that does not sell the plan: its pill is still drawn but has no
    // action.
    std::function<void()> onTap;
    if (region.sells(at.plan)) onTap = [this, region] { selectRegion(region); };
    pills->append(std::make_unique<RegionPill>(region, chosen, at.plan, std::move(onTap)));
  }
  column.pack_start(keep(std::move(pills)), false, false);

  // Android version, for two or more.
  if (at.plan.androidVersions.size() >= 2) {
    // With one version or none there is nothing to choose and the section is left out; at.version
    // still goes to the checkout.
    column.pack_start(keep(std::make_unique<StoreSectionHeading>("Android version")), false, false);
    auto versions = std::make_unique<WrapFlow>(8, 8, layout::WrapAlign::start);
    versions->set_name("store-versions");
    for (const std::string& version : at.plan.androidVersions) {
      versions->append(std::make_unique<VersionCard>(VersionCard::Options{
          .version = version, .selected = version == at.version, .onTap = [this, version] { selectVersion(version); }}));
    }
    column.pack_start(keep(std::move(versions)), false, false);
  }

  // Duration: the plan's offers, then its terms.
  column.pack_start(keep(std::make_unique<StoreSectionHeading>("Duration")), false, false);
  OfferRow::Options offerOptions{.plan = at.plan,
                                 .offers = catalogue.specialOffersFor(at.plan),
                                 .terms = at.terms,
                                 .chosenId = at.offer ? std::optional(at.offer->id) : std::nullopt,
                                 .region = at.region,
                                 .onSelect = [this](const models::SpecialOffer& offer) { selectOffer(offer); },
                                 .inset = staged ? kStoreStagedInset : 0.0,
                                 .now = state->scope().clock().now()};
  // The row exists only while the plan has offers. Otherwise the same widget is updated across
  // rebuilds, and clearParts() has already detached it so that it can be packed again.
  if (offerOptions.offers.empty()) {
    offerRow_.reset();
  } else if (!offerRow_) {
    offerRow_ = std::make_unique<OfferRow>(std::move(offerOptions));
  } else {
    offerRow_->update(std::move(offerOptions));
  }
  if (offerRow_) {
    offerRow_->set_margin_bottom(12);
    column.pack_start(*offerRow_, false, false);
  }
  std::vector<Gtk::Widget*> tiles;
  for (const models::BillingTerm term : at.terms) {
    // An offer and a term are never both marked. While an offer is in effect no tile is selected,
    // even though selection_.term() still holds a term.
    auto tile = std::make_unique<TermTile>(TermTile::Options{
        .plan = at.plan, .term = term, .selected = !at.offer && term == selection_.term(),
        .onTap = [this, term] { selectTerm(term); }});
    tile->set_name(std::string("store-term-") + std::string(term.name()));
    tiles.push_back(&keep(std::move(tile)));
  }
  column.pack_start(keep(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = tiles})), false, false);

  // Reassurance.
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->pack_start(keep(std::make_unique<StoreCheckDisc>(16)), false, false);
  auto words = std::make_unique<Gtk::Label>();
  setPlainText(*words, "Your apps and data stay with your phone.",
               AppText::bodyFace(400, 13, 18, {.color = AppColors::textSecondary()}), true);
  row->pack_start(keep(std::move(words)), false, false);
  row->set_margin_top(16);
  row->set_margin_bottom(staged ? 16 : 24);
  column.pack_start(keep(std::move(row)), false, false);
}

// Adds the header and, during a refresh, a spinner under it. The spinner is made anew on each
// build and disappears with the rebuild that runRefresh() posts at its end.
void StoreScreen::buildHead(Gtk::Box& column, const Effective& at, bool staged) {
  auto header = std::make_unique<StoreHeader>(at.plan, selection_.term(), staged);
  column.pack_start(*header, false, false);
  parts_.push_back(std::move(header));
  if (!refreshing_) return;
  auto mark = std::make_unique<Spinner>(Spinner::Options{});
  mark->set_halign(Gtk::ALIGN_CENTER);
  mark->set_name("store-refreshing");
  column.pack_start(*mark, false, false);
  parts_.push_back(std::move(mark));
}

void StoreScreen::buildStaged(const Effective& at) {
  // This layout opens the checkout as a sheet through buy(), so an embedded checkout left from the
  // wide layout is dropped.
  embedded_.reset();
  AppState* state = AppScope::read(*this);
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  // The side margins equal kStoreStagedInset, which buildChoices() passes to the offer row; change
  // them together.
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  buildHead(*column, at, true);
  if (state && !state->account().emailVerified()) {
    auto banner = std::make_unique<VerifyEmailBanner>("buy");
    // Keeps the closing show_all() from descending into the banner and showing children it has
    // hidden. The banner itself then needs its own show().
    banner->set_no_show_all(true);
    banner->show();
    banner->set_margin_top(12);
    column->pack_start(*banner, false, false);
    parts_.push_back(std::move(banner));
  }
  buildChoices(*column, at, true);
  auto content = std::make_unique<ContentColumn>(kStoreMaxWidth);
  content->add(*column);
  scroller->add(*content);
  // A touchpad pulled past the top refreshes as F5 does, also when the column fits.
  scroller->signal_edge_overshot().connect([this](Gtk::PositionType edge) {
    if (edge == Gtk::POS_TOP) refresh();
  });
  pack_start(*scroller, true, true);

  const store::BuyButton label = store::stagedBuyButton(at.plan, at.outOfStockEverywhere, at.offer, at.sells);
  auto button = std::make_unique<PrimaryButton>(PrimaryButton::Options{
      .label = label.label, .onPressed = [this] { buy(); }, .expand = true, .enabled = label.enabled});
  button->set_name("store-buy");
  // Taken before the button is moved into the summary bar, which owns it from then on.
  buy_ = button.get();
  auto bar = std::make_unique<StoreSummaryBar>(
      StoreSummaryBar::Options{.plan = at.plan,
                               .term = selection_.term(),
                               .offer = at.offer,
                               .terms = at.terms,
                               .outOfStockEverywhere = at.outOfStockEverywhere,
                               .region = at.region,
                               .sells = at.sells},
      std::move(button));
  bar_ = bar.get();
  pack_start(*bar, false, false);
  // Ownership moves to parts_ after the packing, since the calls above still use the local
  // pointers.
  parts_.push_back(std::move(column));
  parts_.push_back(std::move(content));
  parts_.push_back(std::move(scroller));
  parts_.push_back(std::move(bar));
  show_all();
}

void StoreScreen::buildOnePage(const Effective& at) {
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, kStoreColumnGap);
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(24);
  column->set_margin_top(20);
  buildHead(*column, at, false);
  buildChoices(*column, at, false);
  scroller->add(*column);
  row->pack_start(*scroller, true, true);

  // The summary column starts level with the first choice: the title line at the text scale plus 46.
  const int top = static_cast<int>(AppText::title().lineHeight() * textScale()) + 46;
  // Plain pointers in display order, balance first and summary second; the widgets themselves
  // belong to parts_ or embedded_.
  std::vector<Gtk::Widget*> children;
  auto balance = std::make_unique<BalancePanel>(at.plan, selection_.term());
  children.push_back(balance.get());
  parts_.push_back(std::move(balance));
  if (at.outOfStockEverywhere || !at.sells) {
    // A plan that cannot be bought here has no checkout. The next one that can gets a new
    // CheckoutSheet, without what was entered in this one.
    embedded_.reset();
    unavailableFact_ = store::unavailableSummaryFact(at.plan, at.outOfStockEverywhere);
    auto inner = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    auto heading = std::make_unique<Gtk::Label>();
    setPlainText(*heading, "Order summary", AppText::headingSm(), false);
    heading->set_halign(Gtk::ALIGN_START);
    inner->pack_start(*heading, false, false);
    auto fact = std::make_unique<FactLine>(FactLine::warning(*unavailableFact_, AppColors::warning()));
    fact->set_name("store-unavailable");
    inner->pack_start(*fact, false, false);
    auto button = std::make_unique<PrimaryButton>(PrimaryButton::Options{
        .label = store::unavailableSummaryButton(at.plan, at.outOfStockEverywhere), .expand = true, .enabled = false});
    button->set_name("store-buy");
    buy_ = button.get();
    inner->pack_start(*button, false, false);
    auto panel = std::make_unique<SummaryPanel>(*inner, EdgeInsets{18, 18, 18, 18});
    children.push_back(panel.get());
    parts_.push_back(std::move(heading));
    parts_.push_back(std::move(fact));
    parts_.push_back(std::move(button));
    parts_.push_back(std::move(inner));
    parts_.push_back(std::move(panel));
  } else {
    checkout::CreationInputs inputs{.plan = at.plan,
                                    .term = selection_.term(),
                                    .region = *at.region,
                                    .offer = at.offer,
                                    .androidVersion = at.version};
    // Between rebuilds that can sell, the checkout is kept and only given new inputs, so choosing
    // another term does not start it afresh.
    if (!embedded_) {
      embedded_ = std::make_unique<CheckoutSheet>(
          CheckoutSheet::Options{.inputs = inputs, .embedded = true, .onSoldOut = [this] { soldOut(); }});
    } else {
      embedded_->setInputs(inputs);
    }
    auto panel = std::make_unique<SummaryPanel>(*embedded_, EdgeInsets{18, 18, 18, 18});
    children.push_back(panel.get());
    parts_.push_back(std::move(panel));
  }
  auto summary = std::make_unique<CheckoutSummaryColumn>(children, top);
  summary->set_margin_end(24);
  row->pack_start(*summary, false, false);
  auto content = std::make_unique<ContentColumn>(kStoreMaxWidth);
  content->add(*row);
  pack_start(*content, true, true);
  parts_.push_back(std::move(column));
  parts_.push_back(std::move(scroller));
  parts_.push_back(std::move(summary));
  parts_.push_back(std::move(row));
  parts_.push_back(std::move(content));
  show_all();
}

void defineStorePages() {
  // The factory makes a new page per call, and its selection starts from the defaults.
  Pages::define(PageKey::store, [](const PageArgs&) -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<StoreScreen>();
  });
}

}  // namespace zelvo::ui
