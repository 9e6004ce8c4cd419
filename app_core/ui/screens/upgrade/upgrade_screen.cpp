// The upgrade page.
#include "ui/screens/upgrade/upgrade_screen.h"

#include <utility>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/checkout/checkout_notes.h"
#include "ui/screens/checkout/summary_panel.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/screens/upgrade/upgrade_pieces.h"
#include "ui/screens/wallet/add_money_sheet.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/phone_title.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

// Sources that make the page rebuild. rebuild takes the account and the region from the values
// held here, but uses the phone and wallet watches just as triggers and reads those two from
// AppState itself.
struct UpgradeScreen::Watches {
  struct Money {
    std::optional<std::int64_t> balanceCents;
    bool offered = false;
    bool operator==(const Money&) const = default;
  };
  std::optional<PaidTimeWatch> phone;
  std::optional<AccountWatch> account;
  std::optional<AppScope::Selected<WalletChanged, Money>> wallet;
  std::optional<AppScope::Selected<CatalogueChanged, std::optional<models::Region>>> region;
};

// Fills all four watches before the first rebuild, because rebuild reads the account and region
// through them. The virtual call at the end runs this class's own rebuild, since construction has
// already reached this class.
UpgradeScreen::UpgradeScreen(std::string phoneId)
    : PayingPageFrame("upgrade-screen", checkout::CheckoutKind::upgrade, std::move(phoneId)),
      watches_(std::make_unique<Watches>()) {
  // The watches post a rebuild instead of running it inside their notice, so the widgets are not
  // torn down while the sender is still delivering.
  auto soon = [this] { rebuildSoon_.post(); };
  watches_->phone.emplace(watchPaidTime(*this, phoneId_, soon));
  watches_->account.emplace(watchAccount(*this, soon));
  watches_->wallet.emplace(AppScope::select<WalletChanged>(
      *this, [](AppState& app) -> EventStream<WalletChanged>& { return app.wallet().changes(); },
      [](AppState& app) { return Watches::Money{app.wallet().balanceCents(), app.wallet().walletOffered()}; }, soon));
  // Selects just the region of this phone, by its code. It is empty when the phone is gone;
  // without a region no plan is treated as out of stock.
  watches_->region.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& app) -> EventStream<CatalogueChanged>& { return app.catalogue().changes(); },
      [id = phoneId_](AppState& app) -> std::optional<models::Region> {
        const models::CloudPhone* phone = app.phones().deviceOrNull(id);
        if (!phone) return std::nullopt;
        return app.catalogue().lookup().regionFor(phone->region.code);
      },
      soon));
  show_all_children();
  rebuild();
}

// The watches go first so that none can post a rebuild during teardown. Widgets are then taken out
// of their containers before they are destroyed, and summary_ goes before the two panels it was
// given as raw pointers.
UpgradeScreen::~UpgradeScreen() {
  watches_.reset();
  clearParts();
  if (summary_) row_.remove(*summary_);
  summary_.reset();
  summaryPanel_.reset();
  balance_.reset();
  if (footer_) footSlot_.remove(*footer_);
  footer_.reset();
}

void UpgradeScreen::startLoad() { spawn("upgrade", "load", load()); }

// Empties the column and the summary body. rows_, sum_ and summaryButton_ do not own what they
// point to, so they must be reset together with the parts; footer_ and the summary's frame are
// left to the caller.
void UpgradeScreen::clearParts() {
  clearFrameParts();
  for (auto& part : summaryParts_) {
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
  }
  summaryParts_.clear();
  rows_.clear();
  banner_ = false;
  sum_ = nullptr;
  summaryButton_ = nullptr;
}

// Keeps the plan's id, not the option, so the choice can be matched against whatever quote is
// current at the next rebuild. planId may refer to the string captured in the pressed row's own
// closure, so it is copied before rebuild clears that row.
void UpgradeScreen::choose(const std::string& planId) {
  chosenPlanId_ = planId;
  rebuild();
}

// Builds the whole page anew from the current state and the members quote_, error_, chosenPlanId_
// and busy_. Any step that changes one of these has to end in a rebuild, direct or posted, before
// it shows. Without the phone the page is left with no values, summary or footer.
void UpgradeScreen::rebuild() {
  clearParts();
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* found = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  measureWidth();
  // The column was built over raw pointers to the panels, so it is detached and destroyed before
  // them. Also serves the switch from wide to narrow.
  auto dropSummary = [this] {
    if (summary_) row_.remove(*summary_);
    summary_.reset();
    summaryPanel_.reset();
    balance_.reset();
  };
  if (footer_) footSlot_.remove(*footer_);
  footer_.reset();
  if (!found) {
    values_.reset();
    dropSummary();
    return;
  }
  // A copy, so the rest of the pass does not depend on a pointer into the phone list.
  const models::CloudPhone phone = *found;
  const Instant now = clockOf(*this).now();
  // An account that is not known yet counts as unverified, so the banner below can show until it
  // arrives.
  const AccountShown* account = watches_->account ? watches_->account->value() : nullptr;
  const bool verified = account && account->emailVerified;
  // Two things can be absent here: the watch's value and the region inside it. Both end as a null
  // phoneRegion.
  const std::optional<models::Region>* region = watches_->region ? watches_->region->value() : nullptr;
  const models::Region* phoneRegion = region && *region ? &**region : nullptr;
  values_ = checkout::upgradePageValues({.freeTrial = phone.trial,
                                         .quote = quote_,
                                         .error = error_.has_value(),
                                         .chosenPlanId = chosenPlanId_,
                                         .balanceCents = state->wallet().balanceCents(),
                                         .busy = busy_},
                                        phoneRegion);
  const checkout::UpgradePageValues& values = *values_;
  // Width alone is not enough: with no choices there is nothing to sum up, so even a wide window
  // gets the single column.
  const bool wide = values.hasChoices && PayingPageFrame::wide();
  placeColumn(wide);

  addHeading(phone, "Upgrade");
  auto left = std::make_unique<Gtk::Label>();
  left->set_name("upgrade-time-left");
  left->set_xalign(0);
  setPlainText(*left, checkout::timeLeftWords(phone, now) + " left",
               AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textSecondary()), true);
  left->set_margin_bottom(16);
  addPart(std::move(left));

  if (values.hasChoices && !verified) {
    auto banner = std::make_unique<VerifyEmailBanner>("upgrade");
    banner->set_margin_bottom(12);
    addPart(std::move(banner));
    banner_ = true;
  }

  // The order decides what wins: the trial note, then an error, then the spinner while no quote
  // has come. Since load keeps the last quote after a failure, error_ has to be tested before
  // quote_ for the message to appear.
  if (values.trialNote) {
    const std::string trial = checkout::upgradeTrialText();
    addNote(std::make_unique<FactLine>(FactLine::warning(trial, AppColors::warning())), trial);
  } else if (error_) {
    addNote(std::make_unique<FactLine>(FactLine::warning(*error_, AppColors::error())), *error_);
  } else if (!quote_) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_margin_top(16);
    addPart(std::move(spinner));
  } else {
    // A phone that cannot be upgraded now still gets its plans listed below this note.
    if (!quote_->upgradable) {
      const std::string busyLine = checkout::notUpgradableText(phone.name, std::string(phone.status.label()));
      auto line = std::make_unique<FactLine>(FactLine::warning(busyLine, AppColors::warning()));
      line->set_margin_bottom(12);
      addNote(std::move(line), busyLine);
    }
    if (!quote_->options.empty()) {
      std::vector<Gtk::Widget*> children;
      for (const models::UpgradeOption& option : quote_->options) {
        const bool outOfStock = phoneRegion && phoneRegion->outOfStockFor(option.plan);
        // Left empty when the page does not allow an upgrade or the plan is out of stock; a row
        // without a tap action is not pressable.
        std::function<void()> tap;
        if (values.upgradable && !outOfStock) tap = [this, id = option.plan.id] { choose(id); };
        auto row = std::make_unique<UpgradePlanRow>(UpgradePlanRow::Options{
            .option = option,
            .outOfStockIn = outOfStock ? std::optional(phoneRegion->name) : std::nullopt,
            .selected = values.chosen && values.chosen->plan.id == option.plan.id,
            .onTap = std::move(tap)});
        // rows_ and the group get plain pointers while parts_ takes ownership. Moving the
        // unique_ptr does not move the widget, so the pointers stay valid until the parts are
        // cleared.
        rows_.push_back(row.get());
        children.push_back(row.get());
        parts_.push_back(std::move(row));
      }
      addPart(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(children)}));
    } else {
      const std::string biggest = "This is the biggest plan there is.";
      auto small = std::make_unique<Gtk::Label>();
      setPlainText(*small, biggest, AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textSecondary()), true);
      small->set_xalign(0);
      addNote(std::move(small), biggest);
    }
  }

  const std::string label = values.label;
  if (wide) {
    // The order summary beside the plans; its button upgrades at once.
    auto addSummary = [this](std::unique_ptr<Gtk::Widget> part) {
      summaryBody_.pack_start(*part, false, false);
      part->show_all();
      summaryParts_.push_back(std::move(part));
    };
    auto title = std::make_unique<Gtk::Label>();
    title->set_xalign(0);
    setPlainText(*title, "Order summary", AppText::bodyFace(600, 15, 20).withColor(AppColors::textPrimary()), false);
    addSummary(std::move(title));
    if (quote_ && values.chosen) {
      auto name = std::make_unique<Gtk::Label>();
      name->set_xalign(0);
      setPlainText(*name, values.chosen->plan.name, AppText::bodyFace(600, 14, 19).withColor(AppColors::textPrimary()),
                   false);
      addSummary(std::move(name));
      auto spec = std::make_unique<Gtk::Label>();
      spec->set_xalign(0);
      setPlainText(*spec, values.chosen->plan.specLine(),
                   AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textSecondary()), false);
      addSummary(std::move(spec));
      addSummary(std::make_unique<Hairline>());
      auto sum = std::make_unique<UpgradeSum>(phone.plan.name, *quote_, *values.chosen, false, false);
      sum_ = sum.get();
      addSummary(std::move(sum));
    }
    if (values.isShort) addSummary(std::make_unique<ShortBalanceNote>(values.shortNoteCents));
    // Stays empty until a plan is chosen. The closure copies the option, so it does not depend on
    // values_, which the next rebuild replaces.
    std::function<void()> start;
    if (values.chosen) {
      start = [this, option = *values.chosen] { spawn("upgrade", "run", run(option)); };
    }
    auto button = std::make_unique<PrimaryButton>(
        PrimaryButton::Options{.label = label, .onPressed = std::move(start), .expand = true, .enabled = values.enabled});
    button->set_name("upgrade-summary-button");
    summaryButton_ = button.get();
    addSummary(std::move(button));
    // The frame round the summary is made once and kept while the page stays wide; later rebuilds
    // just refill summaryBody_.
    if (!summary_) {
      balance_ = std::make_unique<BalancePanel>(phone.plan, phone.term);
      summaryPanel_ = std::make_unique<SummaryPanel>(summaryBody_, EdgeInsets{18, 18, 18, 18});
      summary_ = std::make_unique<CheckoutSummaryColumn>(
          std::vector<Gtk::Widget*>{balance_.get(), summaryPanel_.get()}, 24);
      row_.pack_start(*summary_, false, false);
      summary_->show_all();
    }
    // Leaving here keeps the summary and the footer exclusive: the footer was dropped at the top
    // and is created only on the narrow path.
    return;
  }
  dropSummary();
  // Here the breakdown is boxed and told whether the wallet is offered, so it can carry its own
  // balance row; the wide layout passes false for both and has BalancePanel instead.
  if (quote_ && values.chosen && !values.trialNote) {
    auto sum = std::make_unique<UpgradeSum>(phone.plan.name, *quote_, *values.chosen, true,
                                            state->wallet().walletOffered());
    sum->set_margin_top(16);
    sum_ = sum.get();
    addPart(std::move(sum));
  }
  if (values.hasChoices) {
    std::function<void()> ask;
    if (quote_ && values.chosen) {
      // Copies the quote and the option together, so the confirmation sheet shows the pair this
      // footer was built from, even if a reload replaces quote_ meanwhile.
      ask = [this, quote = *quote_, option = *values.chosen] { spawn("upgrade", "confirm", confirm(quote, option)); };
    }
    footer_ = std::make_unique<UpgradeFooter>(UpgradeFooter::Options{.quote = quote_,
                                                                     .option = values.chosen,
                                                                     .label = label,
                                                                     .enabled = values.enabled,
                                                                     .onPressed = std::move(ask)});
    footSlot_.pack_start(*footer_, false, false);
    footer_->show_all();
  }
}

// Fetches the quote and then posts a rebuild. The wallet and the regions are refreshed alongside
// without being awaited, so neither delays the quote; their watches bring in the results.
Task<void> UpgradeScreen::load() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state || !state->phones().deviceOrNull(phoneId_)) co_return;
  state->wallet().loadWalletSoon();
  spawn("upgrade", "regions", state->catalogue().refreshRegions(), state->scope().token());
  std::optional<models::UpgradeQuote> quote;
  std::optional<std::string> error;
  try {
    quote = co_await state->renewals().upgradeQuote(phoneId_);
  } catch (const api::ApiException& refused) {
    error = refused.message();
  }
  // The page may have been destroyed during the await, so no member may be touched before this
  // check.
  if (!alive) co_return;
  if (quote) {
    quote_ = std::move(quote);
    error_.reset();
  } else {
    error_ = std::move(error);  // the last quote stays
  }
  rebuildSoon_.post();
}

// Asks first, then hands over to run. A sheet closed without an answer gives an empty result and
// counts as no, like an explicit false.
Task<void> UpgradeScreen::confirm(models::UpgradeQuote quote, models::UpgradeOption option) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  state->wallet().loadWalletSoon();
  auto asked = showAppSheet<bool>(*this, [&]() -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<AppSheet>(std::make_unique<UpgradeCheckout>(phoneId_, quote, option));
  });
  const std::optional<bool> yes = co_await std::move(asked);
  if (!yes || !*yes || !alive) co_return;
  co_await run(std::move(option));
}

// Runs one upgrade at a time: busy_ turns a second call away. The option is taken by value because
// the rebuild below destroys the summary button whose closure supplied it.
Task<void> UpgradeScreen::run(models::UpgradeOption option) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state || !state->phones().deviceOrNull(phoneId_) || busy_) co_return;
  busy_ = true;
  // Rebuilt at once, not posted, so the controls reflect busy_ before the request starts.
  rebuild();
  const bool done = co_await upgrade(std::move(option));
  if (!alive) co_return;
  // upgrade returns true only after its sheet was closed, so the page does not vanish beneath it.
  // After a refusal the page stays and becomes usable again.
  if (done) closePage();
  busy_ = false;
  rebuildSoon_.post();
}

Task<bool> UpgradeScreen::upgrade(models::UpgradeOption option) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  if (!phone) co_return false;
  // Taken before the request, because the phone can change or disappear during the awaits; the
  // sheet needs the old plan to show what changed.
  const std::string name = phone->name;
  const models::Plan previous = phone->plan;
  const std::string id = phoneId_;
  std::optional<api::ApiException> refused;
  std::optional<bool> sent;
  std::function<Task<bool>()> action = [state, id, option]() -> Task<bool> {
    co_await state->renewals().upgrade(id, option);
    co_return true;
  };
  try {
    sent = co_await requireVerifiedEmail<bool>(*this, alive, std::move(action), "upgrade");
  } catch (const api::ApiException& error) {
    // C++ does not allow co_await inside a catch handler, so the refusal is copied out and dealt
    // with below.
    refused = error;
  }
  if (!alive) co_return false;
  if (!refused) {
    // An empty result means the action did not complete, yet nothing was refused, so it ends
    // without a message.
    if (!sent) co_return false;
    auto shown = showAppSheet<std::monostate>(*this, [&]() -> std::unique_ptr<Gtk::Widget> {
      return std::make_unique<AppSheet>(std::make_unique<UpgradedSheet>(id, previous, option));
    });
    co_await std::move(shown);
    co_return true;
  }
  // A short balance leads to topping up instead of a toast. It still returns false, so the page
  // stays open and the user can start the upgrade again.
  if (refused->code() == "insufficient_balance") {
    co_await showTopUpForShortfall(*this, option.dueCents, *refused,
                                   checkout::upgradeRefusalText(refused->code(), refused->message(), name));
    co_return false;
  }
  // For the codes picked here the quote is fetched again in the background while the toast
  // explains the refusal.
  if (checkout::upgradeRefusalReloads(refused->code())) spawn("upgrade", "reload", load());
  Toast::show(*this, checkout::upgradeRefusalText(refused->code(), refused->message(), name), Toast::failure());
  co_return false;
}

}  // namespace zelvo::ui
