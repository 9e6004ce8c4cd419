#include "ui/screens/billing/subscription_list.h"

#include <gtkmm/label.h>
#include <gtkmm/viewport.h>

#include <glibmm/main.h>

#include <algorithm>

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
#include "core/theme/phone_signs.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/swipe_row.h"

namespace zelvo::ui {

namespace {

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

SubscriptionList::SubscriptionList(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  using theme::AppText;
  std::vector<Gtk::Widget*> children;
  for (const models::CloudPhone& phone : options.phones) {
    const billing::SubscriptionRowLook look = billing::subscriptionRowLook(phone, options.now);
    const std::string id = phone.id;
    auto openSubscription = [this, id] {
      pushScreen(*this, Pages::build(PageKey::subscription, {.phoneId = id, .from = this}));
    };
    const theme::Color valueColor = subscriptionToneColor(look.valueTone);
    auto made = std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = phone.name,
        .value = look.value,
        .subtitle = look.subtitle,
        .icon = &theme::planIcon(phone.plan),
        .onTap = openSubscription,
        .chevron = true,
        .valueStyle = look.plainValue ? AppText::bodyFace(500, 13, 18).withColor(valueColor)
                                      : AppText::bodyFace(600, 14, 18, {.tabular = true}).withColor(valueColor),
        .subtitleColor = subscriptionToneColor(look.subtitleTone)});
    const std::string key = "subscription-" + id;
    keys_.push_back(key);
    Gtk::Widget* row = made.get();
    parts_.push_back(std::move(made));
    if (options.swipe) {
      auto swipe = std::make_unique<SwipeRow>(SwipeRow::Options{
          .row = row,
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
      row = swipe.get();
      parts_.push_back(std::move(swipe));
    } else {
      row->set_name(key);
    }
    rows_.push_back(row);
    children.push_back(row);
  }
  if (options.viewAll) {
    auto viewAll = std::make_unique<ViewAllRow>(ViewAllRow::Options{.count = *options.viewAll, .onTap = options.onViewAll});
    children.push_back(viewAll.get());
    parts_.push_back(std::move(viewAll));
  }
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(children)});
  pack_start(*group_, false, false);
  show_all();
}

SubscriptionList::~SubscriptionList() {
  for (Gtk::Widget* child : get_children()) remove(*child);
  // The group before its rows, each swipe row before the row it holds.
  group_.reset();
  while (!parts_.empty()) parts_.pop_back();
}

Gtk::Widget* SubscriptionList::row(const std::string& key) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) return rows_[i];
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
  // Rebuilt after the change that woke it, never inside a tap of its own rows.
  auto soon = [this] {
    Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
      if (alive) rebuild();
    });
  };
  watch_.emplace(watchSubscriptions(*this, soon));
  // Colours are taken when the rows are made.
  paletteWatch_ = onPaletteChanged(soon);
  rebuild();
}

SubscriptionsScreen::~SubscriptionsScreen() {
  watch_.reset();
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
  while (!parts_.empty()) parts_.pop_back();
}

bool SubscriptionsScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), SettingsHost::embedded(*this) ? theme::AppColors::surface1() : theme::AppColors::bg());
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

void SubscriptionsScreen::rebuild() {
  using theme::AppColors;
  using theme::AppText;
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  list_ = nullptr;
  emptyLine_.reset();
  AppState* state = AppScope::read(*this);
  const std::vector<models::CloudPhone> subscriptions = state ? subscriptionsOf(*state) : std::vector<models::CloudPhone>{};
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  auto line = [&](const std::string& text, theme::Color color, int top) {
    auto label = std::make_unique<Gtk::Label>();
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_margin_top(top);
    setPlainText(*label, text, AppText::bodyFace(400, 13, 18).withColor(color), true);
    column_.pack_start(keep(std::move(label)), false, false);
  };
  // A back chip only outside the settings dialog, where the title is also set larger.
  const bool embedded = SettingsHost::embedded(*this);
  std::function<void()> back;
  if (!embedded) {
    back = [this] {
      if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
    };
  }
  column_.pack_start(keep(std::make_unique<CenteredTitle>("Subscriptions", std::make_unique<Gtk::Box>(), back)), false,
                     false);
  summary_ = subscriptions.empty() ? "" : billing::subscriptionsSummary(subscriptions);
  if (!summary_.empty()) line(summary_, AppColors::textSecondary(), 4);
  if (subscriptions.empty()) {
    emptyLine_ = state && anyPhoneUnsettled(*state) ? billing::kSubscriptionsUnchecked : billing::kNoSubscriptions;
    line(*emptyLine_, AppColors::textMuted(), 24);
  } else {
    const Instant now = state ? state->clock().now() : clockOf(*this).now();
    auto made = std::make_unique<SubscriptionList>(SubscriptionList::Options{.phones = subscriptions, .now = now, .swipe = true});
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
