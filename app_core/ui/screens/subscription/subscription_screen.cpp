// One phone's subscription page.
#include "ui/screens/subscription/subscription_screen.h"

#include <utility>

#include "core/api/api_exception.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/phone_sheets/billing_term_sheet.h"
#include "ui/screens/subscription/guest_subscription.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// The card that stands while the phone moves to its new plan.
class UpgradingNoticeCard : public Gtk::Box {
 public:
  explicit UpgradingNoticeCard(const std::string& text)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
        fact_(FactLine::Options{.text = text,
                                .icon = &icons::upArrow,
                                .iconColor = AppColors::accent(),
                                .textColor = AppColors::accent()}) {
    set_name("upgrading-card");
    fact_.set_margin_start(16);
    fact_.set_margin_end(16);
    fact_.set_margin_top(16);
    fact_.set_margin_bottom(16);
    pack_start(fact_, false, false);
    show_all_children();
  }

 protected:
  // The surface is painted first so that the notice is drawn on top of it.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    paintSurfaceCard(canvas, get_allocated_width(), get_allocated_height(), 16);
    return Gtk::Box::on_draw(canvas);
  }

 private:
  FactLine fact_;
};

}  // namespace

// Defined here to keep the watch types out of the header, which is also why the screen's
// destructor has to stand in this file. The fields are optional because the constructor's body
// fills them once the screen can be passed to them.
struct SubscriptionScreen::Watches {
  std::optional<PaidTimeWatch> phone;
  std::optional<AccountWatch> account;
  std::optional<AppScope::Selected<RenewalsChanged, bool>> changingTerm;
  std::optional<AppScope::Selected<CatalogueChanged, std::optional<checkout::UpgradeRowText>>> upgrade;
};

SubscriptionScreen::SubscriptionScreen(std::string phoneId)
    : phoneId_(std::move(phoneId)), watches_(std::make_unique<Watches>()) {
  set_name("subscription-screen");

  // Each watch only asks for a rebuild: a switch or a button must not be taken down inside its own tap.
  auto soon = [this] { rebuildSoon_.post(); };
  watches_->phone.emplace(watchPaidTime(*this, phoneId_, soon));
  watches_->account.emplace(watchAccount(*this, soon));
  // The last argument filters the notices by phone id, so another phone's term change does not
  // rebuild this page.
  watches_->changingTerm.emplace(AppScope::select<RenewalsChanged>(
      *this, [](AppState& app) -> EventStream<RenewalsChanged>& { return app.renewals().changes(); },
      [id = phoneId_](AppState& app) { return app.renewals().changingTerm(id); }, soon,
      [id = phoneId_](const RenewalsChanged& notice) { return notice.phoneId == id; }));
  // The catalogue serves all phones, so there is no filter by id here. The selected value merely
  // signals a change: buildOwn works out the upgrade row from the catalogue again. A missing phone
  // and a missing hint both count as nullopt.
  watches_->upgrade.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& app) -> EventStream<CatalogueChanged>& { return app.catalogue().changes(); },
      [id = phoneId_](AppState& app) -> std::optional<checkout::UpgradeRowText> {
        const models::CloudPhone* phone = app.phones().deviceOrNull(id);
        if (!phone) return std::nullopt;
        const std::optional<std::string> hint =
            checkout::upgradeHint(app.catalogue().plans(), app.catalogue().catalogLoaded(), phone->plan);
        if (!hint) return std::nullopt;
        return checkout::UpgradeRowText{.value = *hint};
      },
      soon));
  show_all_children();
  // Called directly and not posted, so the page already has its content when the constructor
  // returns.
  rebuild();
}

// The watches go first, so that no notice asks for a rebuild while the page is being taken apart.
SubscriptionScreen::~SubscriptionScreen() {
  watches_.reset();
  group_.reset();  // hands the rows back before they go
  guest_.reset();
}

// The pointers nulled here are borrowed from the parts that dropParts releases, so the two steps
// belong together. group_ and guest_ are owned separately and stay as they are.
void SubscriptionScreen::clearParts() {
  dropParts();
  heading_ = nullptr;
  banner_ = false;
  active_ = nullptr;
  expiredRenew_ = nullptr;
  gone_ = nullptr;
  autoRenewRow_ = nullptr;
  switch_ = nullptr;
  termRow_ = nullptr;
  upgradeRow_ = nullptr;
  invoicesRow_ = nullptr;
  barButton_ = nullptr;
}

// Brings the page in line with the phone as it is now. The term group is settled first, then the
// old parts go, then the guest view or the user's own page is put up.
void SubscriptionScreen::rebuild() {
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  const bool guest = phone && phone->sharedFrom;
  const bool running = phone && phone->status != models::DeviceStatus::expired;

  // The group goes only when the page no longer shows it as it was; else it lets go of its rows and stays.
  if (group_ && (!phone || guest || groupRunning_ != running)) {
    // For example, a group built for a running phone has groupRunning_ true; once the phone
    // expires, `running` is false, the two differ, and buildOwn makes a new group.
    column_.remove(*group_);
    group_.reset();
    groupRunning_.reset();
  } else if (group_) {
    // The rows belong to the parts dropped just below, so the group must let go of them before
    // that or it would be left pointing at destroyed widgets.
    group_->setRows({});
    // Taken out although it is kept: buildOwn packs it again after the new heading and cards,
    // which puts it back in its place in the order.
    column_.remove(*group_);
  }
  clearParts();
  // Stays empty for a guest or an unlisted phone, and flipAutoRenew does nothing without it.
  text_.reset();

  if (guest) {
    // The guest view is kept across rebuilds and built just when the page turns to it. It takes
    // the place of the scroller, which is hidden and not removed.
    if (!guest_) {
      guest_ = std::make_unique<GuestSubscription>(phoneId_);
      scroller_.hide();
      pack_start(*guest_, true, true);
      guest_->show();
    }
    return;
  }
  // The phone is no longer shared or no longer listed, so the scroller comes back in place of the
  // guest view.
  if (guest_) {
    remove(*guest_);
    guest_.reset();
    scroller_.show();
  }
  if (phone) buildOwn(*phone);
}

// Expects to be called from rebuild, after clearParts and with a phone found in the app state;
// that is why the state is dereferenced unchecked. Handlers capture the screen and not `phone`, as
// the entry may be replaced before they run.
void SubscriptionScreen::buildOwn(const models::CloudPhone& phone) {
  AppState& state = *AppScope::read(*this);
  // Without a value from the account watch, the address counts as not verified.
  const AccountShown* account = watches_->account ? watches_->account->value() : nullptr;
  // Read once, so that the texts, the heading and the active card all reckon from the same
  // instant.
  const Instant now = clockOf(*this).now();
  text_ = checkout::ownSubscriptionText(phone,
                                        {.emailVerified = account && account->emailVerified,
                                         .changingTerm = state.renewals().changingTerm(phoneId_),
                                         .catalogueLoaded = state.catalogue().catalogLoaded(),
                                         .plans = state.catalogue().plans()},
                                        now);
  const checkout::OwnSubscriptionText& text = *text_;

  // Both hand over ownership and return a plain pointer. keep is for widgets that are placed
  // inside another one, such as the rows of a group; add is for those that stand on the page
  // themselves.
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) { return keepPart(std::move(part)); };
  auto add = [this](std::unique_ptr<Gtk::Widget> part) { return addPart(std::move(part)); };

  heading_ = static_cast<SubscriptionHeading*>(add(std::make_unique<SubscriptionHeading>(phone, now)));
  if (text.bannerVerb) {
    add(std::make_unique<VerifyEmailBanner>(*text.bannerVerb));
    banner_ = true;
  }
  // One of three stands here, and `gone` is tested first, so a phone that is both gone and expired
  // gets the line and no "Renew" button.
  if (text.gone) {
    gone_ = static_cast<FactLine*>(add(makeGoneLine()));
  } else if (text.expired) {
    expiredRenew_ = static_cast<PrimaryButton*>(add(std::make_unique<PrimaryButton>(PrimaryButton::Options{
        .label = "Renew", .onPressed = [this] { openRenewPage(); }, .expand = true, .enabled = text.renewEnabled})));
  } else {
    active_ = static_cast<ActiveCard*>(add(std::make_unique<ActiveCard>(phone, now)));
  }
  if (text.upgrading) add(std::make_unique<UpgradingNoticeCard>(*text.upgrading));

  // The term group's rows; the switch is inert while its change runs.
  std::function<void(bool)> flip;
  // Left empty while a change runs, and that reaches both the switch and its row. The row tests
  // flip before wrapping it, because a wrapper around an empty function would throw when tapped.
  if (!switching_) flip = [this](bool on) { flipAutoRenew(on); };
  auto* toggle = static_cast<AppSwitch*>(keep(std::make_unique<AppSwitch>(
      AppSwitch::Options{.value = phone.autoRenew, .onChanged = flip, .semanticLabel = std::string("Auto-renew")})));
  switch_ = toggle;
  // A tap on the row asks for the opposite of the value shown: with autoRenew true it calls
  // flip(false), as the switch would.
  autoRenewRow_ = static_cast<SettingsRow*>(keep(std::make_unique<SettingsRow>(
      SettingsRow::Options{.title = "Auto-renew",
                           .subtitle = text.autoRenewNote,
                           .trailing = toggle,
                           .onTap = flip ? [flip, on = !phone.autoRenew] { flip(on); } : std::function<void()>()})));
  termRow_ = static_cast<SettingsRow*>(keep(std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Billing term", .value = text.termValue, .onTap = [this] { chooseTerm(); }, .chevron = true})));
  std::vector<Gtk::Widget*> rows{autoRenewRow_, termRow_};
  if (text.upgrade) {
    // An actionable upgrade gets a tap and a chevron; otherwise the value is just a muted remark
    // on an inert row.
    SettingsRow::Options upgrade{.title = "Upgrade plan", .value = text.upgrade->value};
    if (text.upgrade->actionable) {
      upgrade.onTap = [this] { openUpgrade(); };
      upgrade.chevron = true;
    } else {
      upgrade.valueStyle = AppText::bodyFace(400, 13, 13 * 1.2).withColor(AppColors::textMuted());
    }
    upgradeRow_ = static_cast<SettingsRow*>(keep(std::make_unique<SettingsRow>(std::move(upgrade))));
    rows.push_back(upgradeRow_);
  }
  // A group that survived rebuild gets the new rows and keeps the refund quote it has read;
  // otherwise one is built and its state noted for the comparison in the next rebuild.
  if (group_) {
    group_->setRows(std::move(rows));
  } else {
    group_ = std::make_unique<TermGroup>(phone, !text.expired, std::move(rows));
    groupRunning_ = !text.expired;
  }
  column_.pack_start(*group_, false, false);
  group_->show();

  auto help = std::make_unique<HelpLink>(
      HelpLink::Options{.label = "Renewals and expiry", .url = Site::kbArticle("renewals-and-expiry")});
  help->set_halign(Gtk::ALIGN_START);
  add(std::move(help));

  // Kept before the group is made, because the group is given a bare pointer to the row.
  invoicesRow_ = static_cast<SettingsRow*>(keep(std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Invoices", .icon = &icons::document, .onTap = [this] { openInvoices(); }, .chevron = true})));
  add(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {invoicesRow_}}));

  if (text.bar) {
    std::unique_ptr<PressScale> button;
    auto open = [this] { openRenewPage(); };
    if (text.bar->primary) {
      button = std::make_unique<PrimaryButton>(PrimaryButton::Options{
          .label = text.bar->label, .onPressed = open, .expand = true, .enabled = text.bar->enabled});
    } else {
      // A secondary button has no disabled look: without an action it is inert.
      SecondaryButton::Options options{.label = text.bar->label, .expand = true};
      if (text.bar->enabled) options.onPressed = open;
      button = std::make_unique<SecondaryButton>(std::move(options));
    }
    // Taken before the move, after which `button` is empty.
    barButton_ = button.get();
    setBar(std::move(button));
  }
}

// Entry for both the switch and its row. switching_ blocks a second change until the first has
// ended, including the time its confirmation question stands open.
void SubscriptionScreen::flipAutoRenew(bool on) {
  if (switching_ || !text_) return;
  switching_ = true;
  rebuildSoon_.post();  // the switch rests while its change runs
  // Captures nothing: the values travel as parameters so that they live in the coroutine's frame.
  // `expired` is passed by value because the rebuild posted above replaces text_ while the change
  // is still running.
  auto run = [](SubscriptionScreen* self, bool expired, bool value, AliveWatch alive) -> Task<void> {
    // An expired phone takes the new value at once; on a running one the switch cancels renewal or turns it back on.
    if (expired) {
      co_await self->setAutoRenew(value);
    } else {
      co_await self->cancelRenewal();
    }
    if (!alive) co_return;
    // Reached whether the change was made, refused or declined. The rebuild then sets the switch
    // from phone.autoRenew, so after a "no" it shows the old value again.
    self->switching_ = false;
    self->rebuildSoon_.post();
  };
  spawn("subscription", "auto-renew", run(this, text_->expired, on, alive_.watch()));
}

// Reports a refusal itself and returns false, which leaves callers to announce just the success.
// It can return true after the page has gone, so they check their own watch before showing
// anything.
Task<bool> SubscriptionScreen::setAutoRenew(bool on) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return false;
  try {
    co_await state->phones().setAutoRenew(phoneId_, on);
  } catch (const api::ApiException& error) {
    if (alive) Toast::show(*this, error.message(), Toast::failure());
    co_return false;
  }
  co_return true;
}

// Takes its direction from the phone's current autoRenew: off is turned on at once, on is turned
// off after a yes.
Task<void> SubscriptionScreen::cancelRenewal() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* found = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  if (!found) co_return;
  // A copy, because the closing message is written after two waits, by which time the listed entry
  // may have changed or gone.
  const models::CloudPhone phone = *found;
  if (!phone.autoRenew) {
    const bool done = co_await setAutoRenew(true);
    if (done && alive) Toast::show(*this, checkout::kAutoRenewBackOn);
    co_return;
  }
  Future<bool> asked =
      showConfirmationSheet(*this, checkout::kCancelRenewalTitle, checkout::cancelRenewalMessage(phone),
                            checkout::kCancelRenewalConfirm, {.confirmColor = AppColors::surface3()});
  const bool confirmed = co_await asked;
  // A yes given after the page has gone is dropped, and renewal stays on.
  if (!confirmed || !alive) co_return;
  const bool done = co_await setAutoRenew(false);
  if (done && alive) Toast::show(*this, checkout::renewalCancelledText(phone));
}

// Does not rebuild the page itself: the changingTerm watch asks for that when the renewals report
// a change for this phone.
Task<void> SubscriptionScreen::setTerm(models::BillingTerm term) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  try {
    co_await state->renewals().setTerm(phoneId_, term);
  } catch (const api::ApiException& error) {
    if (alive) Toast::show(*this, error.message(), Toast::failure());
    co_return;
  }
  if (alive) Toast::show(*this, checkout::termChangedText(term));
}

void SubscriptionScreen::chooseTerm() {
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  if (!phone) return;
  // The sheet may report a choice when this page no longer exists, so the handler carries its own
  // watch and checks it before using `this`.
  auto chosen = [this, alive = alive_.watch()](models::BillingTerm term) {
    if (alive) spawn("subscription", "billing term", setTerm(term));
  };
  spawn("subscription", "billing term sheet", showBillingTermSheet(*this, phone->term, chosen, phone->plan));
}

void SubscriptionScreen::openRenewPage() { Pages::run(ActionKey::showRenewPage, {.phoneId = phoneId_, .from = this}); }

void SubscriptionScreen::openUpgrade() { Pages::run(ActionKey::showPhoneUpgrade, {.phoneId = phoneId_, .from = this}); }

// The phone's name goes along as the note, so an unlisted phone opens nothing.
void SubscriptionScreen::openInvoices() {
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  if (!phone) return;
  // The table has no key of a phone's own invoices yet: the billing activity stands for it, told the phone.
  pushScreen(*this, Pages::build(PageKey::walletActivity, {.phoneId = phoneId_, .from = this, .note = phone->name}));
}

}  // namespace zelvo::ui
