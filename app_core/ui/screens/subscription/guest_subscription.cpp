// The subscription of a phone another account shares with the user.
#include "ui/screens/subscription/guest_subscription.h"

#include <utility>

#include "core/api/api_exception.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;

// Builds the page afresh each time something it shows changes: the watched phone, the watched
// account, or the outcome of the one read of the renew options. These paths all end in rebuild(),
// which drops the old parts, asks checkout::guestFlags() what may be shown and adds the parts in
// screen order. The frame owns the widgets, so the raw pointers handed out by the accessors hold
// only until the next rebuild. load() is a coroutine and touches the page after its wait only if
// the page still exists.
struct GuestSubscription::Watches {
  std::optional<PaidTimeWatch> phone;
  std::optional<AccountWatch> account;
};

GuestSubscription::GuestSubscription(std::string phoneId)
    : phoneId_(std::move(phoneId)), watches_(std::make_unique<Watches>()) {
  set_name("guest-subscription");
  watches_->phone.emplace(watchPaidTime(*this, phoneId_, [this] { rebuild(); }));
  watches_->account.emplace(watchAccount(*this, [this] { rebuild(); }));
  show_all_children();
  // The watches report later changes only, so the first content is built here.
  rebuild();
}

// Ends both watches while the page is still whole, because their callbacks call rebuild() on it.
// The parts go later, in the frame's destructor.
GuestSubscription::~GuestSubscription() { watches_.reset(); }

// Asks the same guestFlags() as rebuild(), so for equal inputs the answer matches the enabled
// state of the page's Renew button.
bool GuestSubscription::canStart(const models::CloudPhone& phone, bool emailVerified, Instant now) {
  return checkout::guestFlags(phone, emailVerified, now).canStart;
}

void GuestSubscription::on_map() {
  Gtk::Box::on_map();
  loadOnceShown(started_, alive_, [this] { spawn("subscription", "guest renew options", load()); });
}

Task<void> GuestSubscription::load() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  std::optional<std::string> error = co_await readRenewOptions(*state, phoneId_);
  // The page may have been destroyed during the wait. Until this check the result stays in a local
  // and no member is touched.
  if (!alive) co_return;
  // Both fields are set before the rebuild that reads them; a successful read leaves error_ empty.
  error_ = std::move(error);
  loading_ = false;
  rebuild();
}

void GuestSubscription::openRenewPage() { Pages::run(ActionKey::showRenewPage, {.phoneId = phoneId_, .from = this}); }

void GuestSubscription::rebuild() {
  dropParts();
  // dropParts() has just destroyed the widgets these pointed at. With no phone to show, the early
  // return below leaves them null.
  heading_ = nullptr;
  active_ = nullptr;
  expired_ = nullptr;
  renew_ = nullptr;
  notes_.clear();
  banner_ = false;

  const PaidTimeShown* shown = watches_ && watches_->phone ? watches_->phone->value() : nullptr;
  if (!shown || !shown->phone) return;  // the page colour alone
  const models::CloudPhone& phone = *shown->phone;
  const AccountShown* account = watches_->account ? watches_->account->value() : nullptr;
  const bool verified = account && account->emailVerified;
  // One reading of the clock serves the flags, the heading and the cards, so they all judge the
  // time left at the same moment.
  const Instant now = clockOf(*this).now();
  flags_ = checkout::guestFlags(phone, verified, now);

  auto add = [this](std::unique_ptr<Gtk::Widget> part) { return addPart(std::move(part)); };

  auto heading = std::make_unique<SubscriptionHeading>(phone, now);
  heading_ = heading.get();
  add(std::move(heading));
  if (flags_.bannerVerb) {
    add(std::make_unique<VerifyEmailBanner>(*flags_.bannerVerb));
    banner_ = true;
  }
  if (flags_.expired) {
    auto card = std::make_unique<GuestExpiredCard>(phone, loading_, flags_.canStart, [this] { openRenewPage(); }, now);
    expired_ = card.get();
    add(std::move(card));
  } else {
    auto card = std::make_unique<ActiveCard>(phone, now);
    active_ = card.get();
    add(std::move(card));
  }

  auto term = std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Billing term", .value = std::string(phone.term.label()), .icon = &icons::infoCircle});
  auto renews = std::make_unique<SettingsRow>(SettingsRow::Options{.title = "Auto-renew",
                                                                   .value = phone.autoRenew ? "On" : "Off",
                                                                   .subtitle = "The owner's setting",
                                                                   .icon = &icons::infoCircle});
  auto group = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {term.get(), renews.get()}});
  // The group only borrows the two rows, so the frame must keep them, and keep them before the
  // group. dropParts() destroys from the back: the group first, then the auto-renew row, then the
  // term row.
  keepPart(std::move(term));
  keepPart(std::move(renews));
  add(std::move(group));

  auto note = [&](const std::string& text, const IconSpec& icon, theme::Color colour, bool coloured) {
    notes_.push_back(text);
    add(std::make_unique<FactLine>(FactLine::Options{.text = text,
                                                     .icon = &icon,
                                                     .iconColor = colour,
                                                     .textColor = coloured ? std::optional(colour) : std::nullopt}));
  };
  // The message of a failed read gets a line only while the phone's canRenew is true; otherwise it
  // can be had from error() alone.
  if (error_ && phone.canRenew == true) note(*error_, icons::warningMark, AppColors::warning(), true);
  if (flags_.giftNote) note(checkout::kGuestGiftNote, icons::giftBox, AppColors::textSecondary(), false);
  if (flags_.ownerNote) note(checkout::kGuestOwnerNote, icons::person, AppColors::textSecondary(), false);
  auto help = std::make_unique<HelpLink>(
      HelpLink::Options{.label = "Renewals and expiry", .url = Site::kbArticle("renewals-and-expiry")});
  help->set_halign(Gtk::ALIGN_START);
  add(std::move(help));

  if (flags_.bottomBar) {
    auto button = std::make_unique<PrimaryButton>(PrimaryButton::Options{
        .label = loading_ ? "Checking prices…" : "Renew",
        .onPressed = [this] { openRenewPage(); },
        .expand = true,
        .enabled = flags_.canStart});
    // Taken before the move empties the unique_ptr. setBar() keeps the button as a part, so the
    // pointer lasts until the next dropParts().
    renew_ = button.get();
    setBar(std::move(button));
  }
}

}  // namespace zelvo::ui
