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
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/kit_look.h"
#include "core/theme/phone_signs.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/swipe_row.h"

namespace zelvo::ui {

namespace {

constexpr const char* kSubscriptionKeyPrefix = "subscription-";

theme::Color subscriptionToneColor(billing::SubscriptionTone tone) {
  switch (tone) {
    case billing::SubscriptionTone::warning: return theme::AppColors::warning();
    case billing::SubscriptionTone::error: return theme::AppColors::error();
    case billing::SubscriptionTone::primary: return theme::AppColors::textPrimary();
    case billing::SubscriptionTone::muted: break;
  }
  return theme::AppColors::textMuted();
}

}  // namespace

std::vector<SubscriptionFacts> subscriptionFactsOf(AppState& state) {
  std::vector<SubscriptionFacts> facts;
  for (const models::CloudPhone& phone : state.phones().devices()) {
    facts.push_back(SubscriptionFacts{phone.id, phone.name, phone.plan.id, std::string(phone.term.label()),
                                      static_cast<int>(phone.status.value()), phone.renews, phone.autoRenew,
                                      billing::renewalCents(phone), phone.retainedUntil, phone.sharedFrom.has_value(),
                                      state.phones().phoneSettled(phone)});
  }
  return facts;
}

SubscriptionsWatch watchSubscriptions(Gtk::Widget& dependent, std::function<void()> onChange) {
  return AppScope::select<PhonesChanged>(
      dependent, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); },
      subscriptionFactsOf, std::move(onChange));
}

std::vector<models::CloudPhone> subscriptionsOf(AppState& state) {
  PhonesStore& phones = state.phones();
  return billing::subscriptionsByEnd(phones.devices(),
                                     [&phones](const models::CloudPhone& phone) { return phones.phoneSettled(phone); });
}

bool anyPhoneUnsettled(AppState& state) {
  for (const models::CloudPhone& phone : state.phones().devices()) {
    if (!state.phones().phoneSettled(phone)) return true;
  }
  return false;
}

// One row and what it shows: kept while its phone looks the same.
struct SubscriptionList::Made {
  std::string id;
  std::string name;
  const IconSpec* icon = nullptr;
  billing::SubscriptionRowLook look;
  Gtk::Box texts{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label title;
  Gtk::Label subtitle;
  std::unique_ptr<SettingsRow> row;
  std::unique_ptr<SwipeRow> swipe;  // holds the row; goes first

  Gtk::Widget& top() { return swipe ? static_cast<Gtk::Widget&>(*swipe) : *row; }
  bool shows(const models::CloudPhone& phone, const billing::SubscriptionRowLook& other) const {
    return id == phone.id && name == phone.name && icon == &theme::planIcon(phone.plan) && look == other;
  }
};

SubscriptionList::SubscriptionList(Options options) : options_(std::move(options)) {
  set_hexpand(true);
  set_margin_bottom(14);  // as every group of rows
  if (options_.viewAll) {
    viewAll_ = std::make_unique<ViewAllRow>(ViewAllRow::Options{.count = *options_.viewAll, .onTap = options_.onViewAll});
    put(*viewAll_, 0, 0);
    viewAll_->show_all();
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

SubscriptionList::~SubscriptionList() {
  scrolled_.disconnect();
  placeLater_.disconnect();
  for (auto& [index, made] : rows_) remove(made->top());
  rows_.clear();
  if (viewAll_) remove(*viewAll_);
}

std::unique_ptr<SubscriptionList::Made> SubscriptionList::make(const models::CloudPhone& phone) {
  using theme::AppText;
  auto made = std::make_unique<Made>();
  made->id = phone.id;
  made->name = phone.name;
  made->icon = &theme::planIcon(phone.plan);
  made->look = billing::subscriptionRowLook(phone, options_.now);
  const billing::SubscriptionRowLook& look = made->look;
  // The row's own title and subtitle faces, each held to one line.
  for (auto [label, text, style] :
       {std::tuple{&made->title, phone.name,
                   AppText::bodyFace(500, 13.5, 13.5 * 1.28).withColor(theme::AppColors::textPrimary())},
        std::tuple{&made->subtitle, look.subtitle,
                   AppText::bodyFace(400, 11.5, 16).withColor(subscriptionToneColor(look.subtitleTone))}}) {
    setPlainText(*label, text, style, false);
    made->texts.pack_start(*label, Gtk::PACK_SHRINK);
  }
  made->subtitle.set_margin_top(2);
  made->texts.show_all();
  const std::string id = phone.id;
  auto openSubscription = [this, id] {
    pushScreen(*this, Pages::build(PageKey::subscription, {.phoneId = id, .from = this}));
  };
  const theme::Color valueColor = subscriptionToneColor(look.valueTone);
  made->row = std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = phone.name,
      .value = look.value,
      .icon = made->icon,
      .onTap = openSubscription,
      .chevron = true,
      .valueStyle = look.plainValue ? AppText::bodyFace(500, 13, 18).withColor(valueColor)
                                    : AppText::bodyFace(600, 14, 18, {.tabular = true}).withColor(valueColor),
      .titleWidget = &made->texts});
  if (PressScale* surface = made->row->surface()) {
    PressScale::Options press = surface->options();
    press.semanticLabel = phone.name + ", " + look.subtitle + ", " + look.value;
    surface->setOptions(std::move(press));
  }
  const std::string key = kSubscriptionKeyPrefix + id;
  if (options_.swipe) {
    made->swipe = std::make_unique<SwipeRow>(SwipeRow::Options{
        .row = made->row.get(),
        .leading = {.label = "Renew",
                    .icon = &icons::calendar,
                    .color = theme::AppColors::accent(),
                    .run = [this, id] { Pages::run(ActionKey::showRenewPage, {.phoneId = id, .from = this}); }},
        // Deleting a phone asks first on its reset-and-delete page.
        .trailing = SwipeAction{.label = "Delete phone",
                                .icon = &icons::trash,
                                .color = theme::AppColors::error(),
                                .run = [this, id] { Pages::run(ActionKey::showDangerZone, {.phoneId = id, .from = this}); }},
        .further = {{.label = "Open subscription",
                     .icon = &icons::card,
                     .color = theme::AppColors::textPrimary(),
                     .run = openSubscription}},
        .swipe = true,
        .key = key});
  } else {
    made->row->set_name(key);
  }
  made->top().show_all();
  return made;
}

void SubscriptionList::retire(std::unique_ptr<Made> made) {
  remove(made->top());
  // A tap or a swipe of this row may still be running.
  std::shared_ptr<Made> held(std::move(made));
  Glib::signal_idle().connect_once([held] {});
}

const models::CloudPhone* SubscriptionList::phoneAt(int index) const {
  const std::string& id = ids_[static_cast<std::size_t>(index)];
  if (options_.lookup) return options_.lookup(id);
  const models::CloudPhone& kept = options_.phones[static_cast<std::size_t>(index)];
  return kept.id == id ? &kept : nullptr;
}

void SubscriptionList::setPhones(std::vector<models::CloudPhone> phones, Instant now) {
  options_.phones = std::move(phones);
  ids_.clear();
  for (const models::CloudPhone& phone : options_.phones) ids_.push_back(phone.id);
  follow(now, nullptr);
}

void SubscriptionList::setOrder(const std::vector<const models::CloudPhone*>& phones, Instant now) {
  ids_.clear();
  for (const models::CloudPhone* phone : phones) ids_.push_back(phone->id);
  follow(now, &phones);
}

void SubscriptionList::follow(Instant now, const std::vector<const models::CloudPhone*>* phones) {
  options_.now = now;
  keys_.reset();
  for (auto it = rows_.begin(); it != rows_.end();) {
    const models::CloudPhone* phone = nullptr;
    if (it->first < count()) phone = phones ? (*phones)[static_cast<std::size_t>(it->first)] : phoneAt(it->first);
    if (phone && it->second->shows(*phone, billing::subscriptionRowLook(*phone, now))) {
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

const std::vector<std::string>& SubscriptionList::rowKeys() const {
  // Made when asked: an update of thousands of phones need not make thousands of keys.
  if (!keys_) {
    keys_.emplace();
    keys_->reserve(ids_.size());
    for (const std::string& id : ids_) keys_->push_back(kSubscriptionKeyPrefix + id);
  }
  return *keys_;
}

Gtk::Widget* SubscriptionList::row(const std::string& key) {
  if (key.rfind(kSubscriptionKeyPrefix, 0) != 0) return nullptr;
  const std::string_view id = std::string_view(key).substr(std::string_view(kSubscriptionKeyPrefix).size());
  for (auto& [index, made] : rows_) {
    if (ids_[static_cast<std::size_t>(index)] == id) return &made->top();
  }
  return nullptr;
}

void SubscriptionList::measureRows() {
  const models::CloudPhone* first = count() > 0 ? phoneAt(0) : nullptr;
  if (first == nullptr) return;
  // Every row is as tall as the first, its texts on one line each.
  const std::unique_ptr<Made> probe = make(*first);
  int minimum = 0;
  int natural = 0;
  probe->top().get_preferred_width(minimum, natural);
  probe->top().get_preferred_height_for_width(width_ > 1 ? width_ : 600, minimum, natural);
  const int height = std::max(natural, static_cast<int>(std::ceil(theme::settingsRowMinHeight(true))));
  if (viewAll_) {
    viewAll_->get_preferred_width(minimum, natural);
    viewAll_->get_preferred_height_for_width(width_ > 1 ? width_ : 600, minimum, viewAllHeight_);
  }
  if (height == rowHeight_) return;
  rowHeight_ = height;
  queue_resize();
}

// As a group of rows: a pixel of border around, a pixel between neighbours for the divider.
int SubscriptionList::contentHeight() const {
  const int children = count() + (viewAll_ ? 1 : 0);
  if (children == 0) return 0;
  return 2 + count() * rowHeight_ + (viewAll_ ? viewAllHeight_ : 0) + (children - 1);
}

void SubscriptionList::on_map() {
  Gtk::Fixed::on_map();
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW))) {
    scrolled_.disconnect();
    scrolled_ = scroller->get_vadjustment()->signal_value_changed().connect([this] { placeSoon(); });
  }
  place();
}

void SubscriptionList::on_unmap() {
  scrolled_.disconnect();
  Gtk::Fixed::on_unmap();
}

void SubscriptionList::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // The rows take the width they are given: a narrower page narrows them.
  minimum = natural = 0;
}

void SubscriptionList::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = contentHeight();
}

void SubscriptionList::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void SubscriptionList::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (allocation.get_width() != width_) {
    width_ = allocation.get_width();
    measureRows();
  }
  const int inner = std::max(width_ - 2, 1);
  auto allocate = [&](Gtk::Widget& child, int y, int height) {
    int minimum = 0;
    int natural = 0;
    child.get_preferred_width(minimum, natural);
    child.get_preferred_height_for_width(inner, minimum, natural);
    Gtk::Allocation place(allocation.get_x() + 1, allocation.get_y() + y, inner, height);
    child.size_allocate(place);
  };
  for (auto& [index, made] : rows_) allocate(made->top(), 1 + index * (rowHeight_ + 1), rowHeight_);
  if (viewAll_) {
    allocate(*viewAll_, 1 + count() * (rowHeight_ + 1), viewAllHeight_);
  }
  placeSoon();
}

void SubscriptionList::placeSoon() {
  // After the scroller has moved its content and before the frame is drawn.
  if (placeLater_.connected()) return;
  placeLater_ = Glib::signal_idle().connect(
      [this] {
        place();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void SubscriptionList::place() {
  const int count = this->count();
  if (rowHeight_ == 0 || count == 0) return;
  const int pitch = rowHeight_ + 1;
  int first = 0;
  int last = std::min(count, 2 * kMargin + 12) - 1;  // before it is placed in a scroller: the first rows
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
  int x = 0;
  int y = 0;
  if (scroller && get_mapped() && translate_coordinates(*scroller, 0, 0, x, y)) {
    // `y` is where this group's top stands in the scroller's view.
    const int top = -y;
    const int bottom = top + scroller->get_allocated_height();
    first = std::clamp(top / pitch - kMargin, 0, count - 1);
    last = std::clamp(bottom / pitch + kMargin, 0, count - 1);
  }
  bool added = false;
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
    // A phone gone from the state since the order was taken: the page follows with a new order.
    const models::CloudPhone* phone = phoneAt(index);
    if (phone == nullptr) continue;
    std::unique_ptr<Made> made = make(*phone);
    put(made->top(), 1, 1 + index * pitch);
    rows_.emplace(index, std::move(made));
    added = true;
  }
  if (added) gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
}

bool SubscriptionList::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  constexpr double kRadius = 16;
  cairo_save(cr);
  roundedRectangle(cr, 0, 0, width, height, kRadius);
  cairo_clip(cr);
  Gtk::Fixed::on_draw(canvas);
  // Dividers below the rows that exist, inset past the icon as in every group of icon rows.
  const int children = count() + (viewAll_ ? 1 : 0);
  const double inset = theme::dividerInset({theme::GroupChild::rowWithIcon});
  setSourceColor(cr, theme::AppColors::divider());
  for (const auto& [index, made] : rows_) {
    if (index + 1 >= children) continue;
    cairo_rectangle(cr, inset, 1 + (index + 1) * (rowHeight_ + 1) - 1,
                    std::max(0.0, width - inset - theme::kDividerRightInset), 1);
  }
  cairo_fill(cr);
  cairo_restore(cr);
  setSourceColor(cr, theme::AppColors::border());
  cairo_set_line_width(cr, 1);
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, kRadius - 0.5);
  cairo_stroke(cr);
  return false;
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
    wholeSoon_ = wholeSoon_ || whole;
    if (pending_) return;
    pending_ = true;
    Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
      if (!alive) return;
      pending_ = false;
      if (std::exchange(wholeSoon_, false)) {
        rebuild();
      } else {
        update();
      }
    });
  };
  watch_.emplace(watchSubscriptions(*this, [soon] { soon(false); }));
  // Colours are taken when the parts are made; the heading differs inside the settings dialog.
  paletteWatch_ = onPaletteChanged([soon] { soon(true); });
  hostWatch_.emplace(*this, [this, soon] {
    if (SettingsHost::embedded(*this) != embedded_) soon(true);
  });
  rebuild();
}

SubscriptionsScreen::~SubscriptionsScreen() {
  watch_.reset();
  hostWatch_.reset();
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
  while (!parts_.empty()) parts_.pop_back();
}

bool SubscriptionsScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), SettingsHost::embedded(*this) ? theme::AppColors::surface1() : theme::AppColors::bg());
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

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
  if (summaryLabel_->get_text() != summary_) summaryLabel_->set_text(summary_);
  list_->setOrder(subscriptions, now());
}

void SubscriptionsScreen::rebuild() {
  using theme::AppColors;
  using theme::AppText;
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  list_ = nullptr;
  summaryLabel_ = nullptr;
  heading_ = nullptr;
  emptyLine_.reset();
  AppState* state = AppScope::read(*this);
  const std::vector<const models::CloudPhone*> subscriptions = this->subscriptions();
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
  titleLabel_ = title.get();
  auto heading = std::make_unique<CenteredTitle>("Subscriptions", std::move(title), back);
  heading_ = heading.get();
  column_.pack_start(keep(std::move(heading)), false, false);
  summary_ = subscriptions.empty() ? "" : billing::subscriptionsSummary(subscriptions);
  if (!summary_.empty()) summaryLabel_ = &line(summary_, AppColors::textSecondary(), 4);
  if (subscriptions.empty()) {
    emptyLine_ = state && anyPhoneUnsettled(*state) ? billing::kSubscriptionsUnchecked : billing::kNoSubscriptions;
    line(*emptyLine_, AppColors::textMuted(), 24);
  } else {
    // The rows look their phones up in the state as they come into view.
    auto made = std::make_unique<SubscriptionList>(SubscriptionList::Options{
        .now = now(), .swipe = true, .lookup = [this](const std::string& id) -> const models::CloudPhone* {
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
  std::reverse(old.begin(), old.end());
  retireLater(std::move(old));
}

}  // namespace zelvo::ui
