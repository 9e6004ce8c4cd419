/*
 * Shows phones as subscription rows and keeps them in step with the phones and catalogue stores.
 * SubscriptionsBook keeps the last facts read of each phone and tells whether a notice changed
 * nothing, only what rows say, or possibly their order. SubscriptionsScreen gathers these answers
 * in heard_ and acts on them once in an idle callback, by refilling the named rows, setting a new
 * order or rebuilding the page. SubscriptionList keeps phone ids in order and fills pooled row
 * slots from them, skipping a slot that already shows the right thing. SubscriptionsWatch offers
 * the same comparison to other widgets through a revision count.
 */
#include "ui/screens/billing/subscription_list.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/viewport.h>

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>

#include "core/billing/subscriptions.h"
#include "core/state/app_state.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/runtime/settings_host.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/phone_title.h"
#include "ui/widgets/row_lines.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/duo_icons.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "core/theme/kit_look.h"
#include "core/theme/phone_signs.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/swipe_row.h"

namespace zelvo::ui {

namespace {

// Shared by fill, rowKeys and row: a key is this prefix followed by the phone's id, and row cuts
// it off again to find the id.
constexpr const char* kSubscriptionKeyPrefix = "subscription-";

// The muted tone leaves the switch for the last return, which also serves a value outside the
// enum. There is no default case, so a compiler that checks switches can point out a tone added
// later.
theme::Color subscriptionToneColor(billing::SubscriptionTone tone) {
  switch (tone) {
    case billing::SubscriptionTone::warning: return theme::AppColors::warning();
    case billing::SubscriptionTone::error: return theme::AppColors::error();
    case billing::SubscriptionTone::primary: return theme::AppColors::textPrimary();
    case billing::SubscriptionTone::muted: break;
  }
  return theme::AppColors::textMuted();
}

// The values are passed by position, so their order has to match what SubscriptionFacts takes.
// Whether the phone is settled is asked of the store, as that can change while the phone itself
// stays the same.
SubscriptionFacts subscriptionFactsOfPhone(PhonesStore& phones, const models::CloudPhone& phone) {
  return SubscriptionFacts{phone.id, phone.name, phone.plan.id, std::string(phone.term.label()),
                           static_cast<int>(phone.status.value()), phone.renews, phone.autoRenew,
                           billing::renewalCents(phone), phone.retainedUntil, phone.sharedFrom.has_value(),
                           phones.phoneSettled(phone)};
}

// Whether a phone keeps its place in the list: what the order and the membership are made of.
bool subscriptionKeepsPlace(const SubscriptionFacts& before, const SubscriptionFacts& after) {
  // A change to the plan, the term, auto-renewal or the price is not compared here. If only
  // auto-renewal is switched, the facts differ but the place holds, and heard answers inPlace.
  return before.status == after.status && before.renews == after.renews && before.name == after.name &&
         before.shared == after.shared && before.settled == after.settled;
}

}  // namespace

// Hands back phones by value, so the result does not depend on the store's own list staying as it
// is.
std::vector<models::CloudPhone> subscriptionsOf(AppState& state) {
  PhonesStore& phones = state.phones();
  return billing::subscriptionsByEnd(phones.devices(),
                                     [&phones](const models::CloudPhone& phone) { return phones.phoneSettled(phone); });
}

// False for an account with no phones, which then gets the plain empty line and not the unchecked
// one.
bool anyPhoneUnsettled(AppState& state) {
  for (const models::CloudPhone& phone : state.phones().devices()) {
    if (!state.phones().phoneSettled(phone)) return true;
  }
  return false;
}

// Compares the whole account at once and does not look at which fact differs, so even a new price
// counts as order here. The ids in changed_ are dropped, since a whole read names no single phone.
SubscriptionsBook::Change SubscriptionsBook::readAll(AppState& state) {
  std::unordered_map<std::string, SubscriptionFacts> now;
  for (const models::CloudPhone& phone : state.phones().devices()) {
    now.emplace(phone.id, subscriptionFactsOfPhone(state.phones(), phone));
  }
  changed_.clear();
  if (now == facts_) return Change::none;
  facts_ = std::move(now);
  return Change::order;
}

SubscriptionsBook::Change SubscriptionsBook::heard(AppState& state, const PhonesChanged& notice) {
  // A notice without ids says nothing about which phones changed, so all of them are read.
  if (notice.ids.empty()) return readAll(state);
  // The strongest change found wins, whatever the order of the ids. With a repriced phone and then
  // a renamed one, the first makes it inPlace and the second raises it to order; the other way
  // round it is order at once and the repriced one does not lower it.
  Change change = Change::none;
  for (const std::string& id : notice.ids) {
    const models::CloudPhone* phone = state.phones().deviceOrNull(id);
    auto kept = facts_.find(id);
    if (phone == nullptr) {
      // A phone that is neither in the store nor in the book was never counted, so its notice
      // changes nothing.
      if (kept == facts_.end()) continue;
      facts_.erase(kept);
      change = Change::order;
      continue;
    }
    SubscriptionFacts facts = subscriptionFactsOfPhone(state.phones(), *phone);
    if (kept == facts_.end()) {
      facts_.emplace(id, std::move(facts));
      change = Change::order;
      continue;
    }
    if (kept->second == facts) continue;
    if (!subscriptionKeepsPlace(kept->second, facts)) change = Change::order;
    if (change == Change::none) change = Change::inPlace;
    // Ids are noted for phones that were known before and differ now; a phone that is new or gone
    // is told by order alone.
    changed_.insert(id);
    kept->second = std::move(facts);
  }
  return change;
}

// Both selections pick revision_, so the dependent is woken by the count moving on and not by
// comparing phones again. The filters raise the count only if the book found a difference. The
// lambdas keep this and a reference to dependent, so the watch has to stay where it is and the
// widget has to outlive it.
SubscriptionsWatch::SubscriptionsWatch(Gtk::Widget& dependent, std::function<void()> onChange) {
  auto revision = [this](AppState& state) {
    follow(state);
    return revision_;
  };
  phones_.emplace(AppScope::select<PhonesChanged>(
      dependent, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); }, revision,
      onChange, [this, &dependent](const PhonesChanged& notice) {
        AppState* state = AppScope::read(dependent);
        // Without a state there is nothing to compare, so the notice is let through.
        if (state == nullptr) return true;
        follow(*state);
        if (book_.heard(*state, notice) == SubscriptionsBook::Change::none) return false;
        (void)book_.takeChanged();
        ++revision_;
        return true;
      }));
  catalogue_.emplace(AppScope::select<CatalogueChanged>(
      dependent, [](AppState& state) -> EventStream<CatalogueChanged>& { return state.catalogue().changes(); },
      revision, onChange, [this, &dependent](const CatalogueChanged&) {
        AppState* state = AppScope::read(dependent);
        if (state == nullptr) return true;
        follow(*state);
        if (book_.readAll(*state) == SubscriptionsBook::Change::none) return false;
        ++revision_;
        return true;
      }));
}

// Takes the state's present facts as the starting point the first time it is met. The state is
// recognised by its address, and the count is left alone, so a first read is not itself a change.
void SubscriptionsWatch::follow(AppState& state) {
  if (of_ == &state) return;
  of_ = &state;
  book_.readAll(state);
}

// One pooled row and what it shows now.
struct SubscriptionList::RowSlot : RecycledRowGroup::Slot {
  std::string id;
  std::string name;
  // Compared by address in shows and fill, not by content.
  const IconSpec* icon = nullptr;
  billing::SubscriptionRowLook look;
  // While false, shows answers false whatever the empty look holds, so a fresh slot is always
  // filled.
  bool filled = false;
  // The icons, texts and value are declared before the row that points to them. Members are
  // destroyed in reverse order, so these outlive the row.
  RowIcon planIcon{{.spec = &icons::phone,
                    .size = 18,
                    .color = theme::AppColors::textSecondary(),
                    .knockout = theme::AppColors::bg()}};
  RowIcon chevron{{.spec = &icons::chevronRight,
                   .size = 14,
                   .color = theme::AppColors::textMuted(),
                   .knockout = theme::AppColors::surface1(),
                   .strokeWidth = 1.8}};
  // The row's own title and subtitle faces, each held to one line.
  RowLines texts{theme::AppText::bodyFace(500, 13.5, 13.5 * 1.28).withColor(theme::AppColors::textPrimary()),
                 theme::AppText::bodyFace(400, 11.5, 16).withColor(theme::AppColors::textMuted())};
  RowValueText value{"", theme::TextStyle{}, static_cast<int>(theme::kValueMaxWidth)};
  std::unique_ptr<SettingsRow> row;
  std::unique_ptr<SwipeRow> swipe;  // holds the row; goes first

  Gtk::Widget& widget() override { return swipe ? static_cast<Gtk::Widget&>(*swipe) : *row; }
  bool shows(const models::CloudPhone& phone, const billing::SubscriptionRowLook& other) const {
    return filled && id == phone.id && name == phone.name && icon == &theme::planIcon(phone.plan) && look == other;
  }
};

// The phones are taken out of the options first. With a lookup just their ids are kept and the
// phones are dropped at the end of the constructor, since rows ask the lookup; without one,
// setPhones stores them again for phoneAt.
SubscriptionList::SubscriptionList(Options options)
    : RecycledRowGroup(Look{.edge = 1, .gap = 1, .dividerInset = theme::dividerInset({theme::GroupChild::rowWithIcon})}),
      options_(std::move(options)) {
  if (options_.viewAll) {
    viewAll_ = std::make_unique<ViewAllRow>(ViewAllRow::Options{.count = *options_.viewAll, .onTap = options_.onViewAll});
    setFooter(viewAll_.get());
  }
  std::vector<models::CloudPhone> phones = std::move(options_.phones);
  options_.phones.clear();
  if (options_.lookup) {
    std::vector<const models::CloudPhone*> order;
    for (const models::CloudPhone& phone : phones) order.push_back(&phone);
    setOrder(order, options_.now);
  } else {
    setPhones(std::move(phones), options_.now);
  }
}

// The base class is destroyed after viewAll_, so it must let go of the footer while that widget
// still exists.
SubscriptionList::~SubscriptionList() { setFooter(nullptr); }

std::unique_ptr<RecycledRowGroup::Slot> SubscriptionList::makeSlot() {
  auto slot = std::make_unique<RowSlot>();
  // The plan icon, the value and the chevron are the slot's own, so that another phone's can be put in and what
  // stays the same is painted from what was kept.
  RowSlot* raw = slot.get();
  slot->row = std::make_unique<SettingsRow>(SettingsRow::Options{
      .leading = &slot->planIcon,
      .trailing = &slot->chevron,
      .onTap = [this, raw] {
        pushScreen(*this, Pages::build(PageKey::subscription, {.phoneId = raw->id, .from = this}));
      },
      .titleWidget = &slot->texts,
      .accessory = &slot->value});
  // The texts take the row's width; their ellipsis keeps them clear of the value. The chevron stands where a
  // settings row's own would.
  slot->texts.set_halign(Gtk::ALIGN_FILL);
  slot->chevron.set_margin_start(8);
  // The action given here is a stand-by without a phone; fill puts in the real ones once the slot
  // has an id.
  if (options_.swipe) {
    slot->swipe = std::make_unique<SwipeRow>(
        SwipeRow::Options{.row = slot->row.get(), .leading = {.label = "Renew"}, .swipe = true});
  }
  slot->widget().show_all();
  return slot;
}

// Puts the phone at index into a pooled slot, changing just what differs from what the slot held
// before. Returns false if the phone cannot be found, leaving the slot untouched.
bool SubscriptionList::fill(Slot& filled, int index) {
  using theme::AppText;
  auto& slot = static_cast<RowSlot&>(filled);
  const models::CloudPhone* phone = phoneAt(index);
  if (phone == nullptr) return false;
  billing::SubscriptionRowLook look = billing::subscriptionRowLook(*phone, options_.now, zone_);
  // The callbacks set below depend on the id, which is part of this comparison, so they still fit
  // when the rest is skipped.
  if (slot.shows(*phone, look)) return true;
  slot.texts.setTitle(phone->name);
  slot.texts.setSubtitle(look.subtitle);
  if (!slot.filled || slot.look.subtitleTone != look.subtitleTone) {
    slot.texts.setSubtitleStyle(
        AppText::bodyFace(400, 11.5, 16).withColor(subscriptionToneColor(look.subtitleTone)));
  }
  // The plan icon as a settings row draws it: a two-tone icon in a 20 px slot, a plain one of 18 px in its middle.
  const IconSpec& plan = theme::planIcon(phone->plan);
  if (slot.icon != &plan) {
    const IconSpec* duo = DuoIcons::forRow(plan);
    // Either kind takes the same width, so titles line up: a two-tone icon makes 0 + 20 + 11 = 31
    // px, a plain one 1 + 18 + 12 = 31 px.
    const int side = duo ? 0 : 1;
    RowIcon::Look icon = slot.planIcon.look();
    icon.spec = duo ? duo : &plan;
    icon.size = duo ? 20 : 18;
    slot.planIcon.setLook(icon);
    slot.planIcon.set_margin_start(side);
    slot.planIcon.set_margin_end(side + 11);
  }
  const theme::Color valueColor = subscriptionToneColor(look.valueTone);
  slot.value.set(look.value, look.plainValue ? AppText::bodyFace(500, 13, 18).withColor(valueColor)
                                             : AppText::bodyFace(600, 14, 18, {.tabular = true}).withColor(valueColor));
  // Copied so that the callbacks below carry an id of their own, apart from the slot and from the
  // phone in the store.
  const std::string id = phone->id;
  auto openSubscription = [this, id] {
    pushScreen(*this, Pages::build(PageKey::subscription, {.phoneId = id, .from = this}));
  };
  if (PressScale* surface = slot.row->surface()) {
    // Starts from a copy of the present options, so that the ones not named here stay as they
    // were.
    PressScale::Options press = surface->options();
    press.onTap = openSubscription;
    press.semanticLabel = phone->name + ", " + look.subtitle + ", " + look.value;
    surface->setOptions(std::move(press));
  }
  const std::string key = kSubscriptionKeyPrefix + id;
  if (slot.swipe) {
    slot.swipe->setActions(
        key,
        {.label = "Renew",
         .icon = &icons::calendar,
         .color = theme::AppColors::accent(),
         .run = [this, id] { Pages::run(ActionKey::showRenewPage, {.phoneId = id, .from = this}); }},
        // Deleting a phone asks first on its reset-and-delete page.
        SwipeAction{.label = "Delete phone",
                    .icon = &icons::trash,
                    .color = theme::AppColors::error(),
                    .run = [this, id] { Pages::run(ActionKey::showDangerZone, {.phoneId = id, .from = this}); }},
        {{.label = "Open subscription", .icon = &icons::card, .color = theme::AppColors::textPrimary(),
          .run = openSubscription}});
  } else {
    // Without a swipe row the key goes on the settings row itself, as its widget name.
    slot.row->set_name(key);
  }
  // Recorded last: the tone and icon checks above need the slot's old values, and look is moved
  // away here after its last use.
  slot.id = id;
  slot.name = phone->name;
  slot.icon = &plan;
  slot.look = std::move(look);
  slot.filled = true;
  return true;
}

// Without a lookup the phone is taken from options_.phones at the same index, which setPhones
// keeps parallel to ids_. The id is checked as well, so a mismatch gives null and not another
// phone's row.
const models::CloudPhone* SubscriptionList::phoneAt(int index) const {
  const std::string& id = ids_[static_cast<std::size_t>(index)];
  if (options_.lookup) return options_.lookup(id);
  const models::CloudPhone& kept = options_.phones[static_cast<std::size_t>(index)];
  return kept.id == id ? &kept : nullptr;
}

// The phones, ids, time and zone are all in place before setCount, because fill reads them. The
// cached keys are dropped as they belong to the old order.
void SubscriptionList::setPhones(std::vector<models::CloudPhone> phones, Instant now) {
  options_.phones = std::move(phones);
  zone_ = TimeZone::local();
  ids_.clear();
  for (const models::CloudPhone& phone : options_.phones) ids_.push_back(phone.id);
  options_.now = now;
  keys_.reset();
  setCount(static_cast<int>(ids_.size()));
}

// Keeps the ids and none of the pointers, so the phones may move in the store afterwards. For a
// list with a lookup, since options_.phones is not touched.
void SubscriptionList::setOrder(const std::vector<const models::CloudPhone*>& phones, Instant now) {
  ids_.clear();
  ids_.reserve(phones.size());
  for (const models::CloudPhone* phone : phones) ids_.push_back(phone->id);
  options_.now = now;
  zone_ = TimeZone::local();
  keys_.reset();
  setCount(static_cast<int>(ids_.size()));
}

// Fills again just the rows that are bound now and named in ids. A phone without a bound row needs
// nothing, as fill reads it when a row is next bound to it. The new time and zone are kept for
// those later fills too.
void SubscriptionList::refill(const std::set<std::string>& ids, Instant now) {
  options_.now = now;
  zone_ = TimeZone::local();
  for (const auto& [index, slot] : bound()) {
    if (ids.contains(ids_[static_cast<std::size_t>(index)])) fill(*slot, index);
  }
}

const std::vector<std::string>& SubscriptionList::rowKeys() const {
  // Made when asked: an update of thousands of phones need not make thousands of keys.
  if (!keys_) {
    keys_.emplace();
    keys_->reserve(ids_.size());
    for (const std::string& id : ids_) keys_->push_back(kSubscriptionKeyPrefix + id);
  }
  return *keys_;
}

// Finds a row only while it is bound, so a phone with no slot at present gives null, as does a key
// without the prefix. For example "subscription-p7" is cut to "p7" and matched against the ids of
// the bound rows.
Gtk::Widget* SubscriptionList::row(const std::string& key) {
  if (key.rfind(kSubscriptionKeyPrefix, 0) != 0) return nullptr;
  const std::string_view id = std::string_view(key).substr(std::string_view(kSubscriptionKeyPrefix).size());
  for (const auto& [index, slot] : bound()) {
    if (ids_[static_cast<std::size_t>(index)] == id) return &slot->widget();
  }
  return nullptr;
}

SubscriptionsScreen::SubscriptionsScreen() {
  set_name("subscriptions-screen");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  column_.set_margin_start(24);
  column_.set_margin_end(24);
  column_.set_margin_top(20);
  column_.set_margin_bottom(28);
  scroller_.add(column_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  add(scroller_);
  show_all();
  // Followed after the change that woke it, never inside a tap of its own rows.
  auto soon = [this](bool whole) {
    // Once asked for, a whole rebuild stays asked for until the idle callback runs, even if
    // smaller changes follow.
    wholeSoon_ = wholeSoon_ || whole;
    // One idle callback serves all the notices that come before it runs.
    if (pending_) return;
    pending_ = true;
    // The page may be destroyed before the idle callback runs; alive tells it so before it touches
    // a member.
    Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
      if (!alive) return;
      // Cleared before the work starts, so that a notice arriving during it schedules another run.
      pending_ = false;
      const SubscriptionsBook::Change heard = std::exchange(heard_, SubscriptionsBook::Change::none);
      // A rebuild reads the whole book itself, so the noted change and its ids are not needed on
      // this path.
      if (std::exchange(wholeSoon_, false)) {
        rebuild();
      } else if (heard == SubscriptionsBook::Change::inPlace) {
        updateInPlace(book_.takeChanged());
      } else {
        // Another state, or phones that moved, came or went: every row is filled again.
        (void)book_.takeChanged();
        // Woken with no change noted, the book may still hold another state's facts. Reading it
        // again gives the next notice the right facts to be compared with.
        if (AppState* state = AppScope::read(*this); state && heard == SubscriptionsBook::Change::none) {
          book_.readAll(*state);
        }
        update();
      }
    });
  };
  // Each notice reads only the phones it names; the value selected is the count of changes heard.
  watch_.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); },
      [this](AppState&) { return revision_; }, [soon] { soon(false); },
      [this](const PhonesChanged& notice) { return noteChange(notice); }));
  // Whether a phone is checked also waits for the catalogue, which tells of itself alone.
  catalogueWatch_.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& state) -> EventStream<CatalogueChanged>& { return state.catalogue().changes(); },
      [this](AppState&) { return revision_; }, [soon] { soon(false); },
      [this](const CatalogueChanged&) {
        AppState* state = AppScope::read(*this);
        if (state == nullptr || book_.readAll(*state) == SubscriptionsBook::Change::none) return false;
        // readAll answers either none or order, so there is no smaller change to keep here.
        heard_ = SubscriptionsBook::Change::order;
        ++revision_;
        return true;
      }));
  // Colours are taken when the parts are made; the heading differs inside the settings dialog.
  paletteWatch_ = onPaletteChanged([soon] { soon(true); });
  hostWatch_.emplace(*this, [this, soon] {
    if (SettingsHost::embedded(*this) != embedded_) soon(true);
  });
  // With no state to read, this shows the heading, the empty line and the footer.
  rebuild();
}

// The watches go first, so that none of them calls into a page half taken apart. The parts are
// then removed from the column before they are destroyed, from the last made to the first.
SubscriptionsScreen::~SubscriptionsScreen() {
  watch_.reset();
  catalogueWatch_.reset();
  hostWatch_.reset();
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
  while (!parts_.empty()) parts_.pop_back();
}

bool SubscriptionsScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), SettingsHost::embedded(*this) ? theme::AppColors::surface1() : theme::AppColors::bg());
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

// The pointers lead into the store's own list, so they are for use at once and not for keeping
// past a change of the phones.
std::vector<const models::CloudPhone*> SubscriptionsScreen::subscriptions() {
  AppState* state = AppScope::read(*this);
  if (state == nullptr) return {};
  PhonesStore& phones = state->phones();
  return billing::subscriptionOrder(phones.devices(),
                                    [&phones](const models::CloudPhone& phone) { return phones.phoneSettled(phone); });
}

Instant SubscriptionsScreen::now() {
  AppState* state = AppScope::read(*this);
  return state ? state->clock().now() : clockOf(*this).now();
}

bool SubscriptionsScreen::noteChange(const PhonesChanged& notice) {
  AppState* state = AppScope::read(*this);
  const SubscriptionsBook::Change change = state ? book_.heard(*state, notice) : SubscriptionsBook::Change::order;
  if (change == SubscriptionsBook::Change::none) return false;
  // Several notices may come before the idle callback, and the strongest one decides. This relies
  // on Change being declared in rising order: none, inPlace, order.
  heard_ = std::max(heard_, change);
  // The selections watch this count, so raising it is what makes them see a new value.
  ++revision_;
  return true;
}

// Skips the sorting that update needs, as no phone has changed its place: the summary is counted
// anew and the named rows are refilled. Without a list or a state it falls back to update.
void SubscriptionsScreen::updateInPlace(const std::set<std::string>& ids) {
  AppState* state = AppScope::read(*this);
  if (list_ == nullptr || state == nullptr) {
    update();
    return;
  }
  // The same phones in the same order: the summary counts them in any order.
  PhonesStore& phones = state->phones();
  std::vector<const models::CloudPhone*> own;
  own.reserve(phones.devices().size());
  for (const models::CloudPhone& phone : phones.devices()) {
    // Shared phones and unsettled ones are left out of the summary.
    if (!phone.sharedFrom && phones.phoneSettled(phone)) own.push_back(&phone);
  }
  summary_ = billing::subscriptionsSummary(own);
  summaryLine_->set(summary_);
  list_->refill(ids, now());
}

// Keeps the page's parts where it can. It rebuilds if the list has to appear or go, or if the
// empty line should now say something else; otherwise the summary and the order are set on the
// widgets already there.
void SubscriptionsScreen::update() {
  const std::vector<const models::CloudPhone*> subscriptions = this->subscriptions();
  // A list that comes or goes changes the page's parts.
  if (subscriptions.empty() != (list_ == nullptr)) {
    rebuild();
    return;
  }
  if (list_ == nullptr) {
    AppState* state = AppScope::read(*this);
    const char* line = state && anyPhoneUnsettled(*state) ? billing::kSubscriptionsUnchecked : billing::kNoSubscriptions;
    if (emptyLine_ != line) rebuild();
    return;
  }
  summary_ = billing::subscriptionsSummary(subscriptions);
  summaryLine_->set(summary_);
  list_->setOrder(subscriptions, now());
}

// Makes the column's parts afresh from the present state, palette and host. parts_ owns them,
// while list_, summaryLine_, heading_ and titleLabel_ merely point into it.
void SubscriptionsScreen::rebuild() {
  using theme::AppColors;
  using theme::AppText;
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
  // The old parts stay alive until the end of this method, after they have left the column. The
  // pointers into them are cleared below, so none is left leading to a retired widget.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  list_ = nullptr;
  summaryLine_ = nullptr;
  heading_ = nullptr;
  emptyLine_.reset();
  AppState* state = AppScope::read(*this);
  // The book is brought level with what is about to be shown, so later notices are measured
  // against this page.
  if (state) book_.readAll(*state);
  const std::vector<const models::CloudPhone*> subscriptions = this->subscriptions();
  // Returns the widget and not its place in the vector, so the reference holds when parts_ grows.
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  auto line = [&](const std::string& text, theme::Color color, int top) -> Gtk::Label& {
    auto label = std::make_unique<Gtk::Label>();
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_margin_top(top);
    setPlainText(*label, text, AppText::bodyFace(400, 13, 18).withColor(color), true);
    Gtk::Label& made = *label;
    column_.pack_start(keep(std::move(label)), false, false);
    return made;
  };
  // Outside the settings dialog a back chip and the larger title; inside it neither.
  embedded_ = SettingsHost::embedded(*this);
  std::function<void()> back;
  if (!embedded_) {
    back = [this] {
      if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
    };
  }
  auto title = std::make_unique<Gtk::Label>();
  setPlainText(*title, "Subscriptions", embedded_ ? AppText::heading() : AppText::titleSm(), false);
  title->set_xalign(0.5);
  if (auto accessible = title->get_accessible()) accessible->set_role(Atk::ROLE_HEADING);
  // Taken before the title is moved into the heading, which owns it from then on.
  titleLabel_ = title.get();
  auto heading = std::make_unique<CenteredTitle>("Subscriptions", std::move(title), back);
  heading_ = heading.get();
  column_.pack_start(keep(std::move(heading)), false, false);
  summary_ = subscriptions.empty() ? "" : billing::subscriptionsSummary(subscriptions);
  if (!summary_.empty()) {
    // It changes with every phone that starts or stops renewing: a line that is shaped once per text.
    auto summary =
        std::make_unique<PageLine>(summary_, AppText::bodyFace(400, 13, 18).withColor(AppColors::textSecondary()));
    summary->set_margin_top(4);
    summaryLine_ = summary.get();
    column_.pack_start(keep(std::move(summary)), false, false);
  }
  if (subscriptions.empty()) {
    emptyLine_ = state && anyPhoneUnsettled(*state) ? billing::kSubscriptionsUnchecked : billing::kNoSubscriptions;
    line(*emptyLine_, AppColors::textMuted(), 24);
  } else {
    // The rows look their phones up in the state as they come into view.
    auto made = std::make_unique<SubscriptionList>(SubscriptionList::Options{
        .now = now(), .swipe = true, .lookup = [this](const std::string& id) -> const models::CloudPhone* {
          // The state is read at each lookup, not captured once. Null, for want of a state or of
          // the phone, makes fill return false.
          AppState* state = AppScope::read(*this);
          return state ? state->phones().deviceOrNull(id) : nullptr;
        }});
    made->setOrder(subscriptions, now());
    list_ = made.get();
    made->set_margin_top(18);
    column_.pack_start(keep(std::move(made)), false, false);
  }
  line(billing::kSubscriptionsFooter, AppColors::textMuted(), 18);
  column_.show_all();
  // Turned round so that the part made last comes first, the same order in which the destructor
  // takes them apart.
  std::reverse(old.begin(), old.end());
  retireLater(std::move(old));
}

}  // namespace zelvo::ui
