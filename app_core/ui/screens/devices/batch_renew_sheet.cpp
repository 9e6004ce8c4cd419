// The sheet that renews several phones at once from the wallet.
#include "ui/screens/devices/batch_renew_sheet.h"

#include <utility>

#include "core/devices/batch_renew_run.h"
#include "core/state/app_state.h"
#include "core/state/renewals_store.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/checkout/order_views.h"
#include "ui/screens/devices/batch_actions.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using devices::BatchRenewPress;
using devices::BatchRenewTone;
using devices::RenewalCharge;
using theme::AppColors;
using theme::AppText;

namespace {

// What the sheet reads of one phone: it is redrawn when any of it changes.
struct BrChargeFacts {
  // Copied out of the charge, since the watch keeps the last facts and compares them with fresh
  // ones; a change to a phone that touches none of these fields leaves the sheet as it is.
  std::string id;
  std::string name;
  models::BillingTerm term = models::BillingTerm::month;
  std::int64_t cents = 0;
  bool expired = false;
  Instant renews;
  bool operator==(const BrChargeFacts&) const = default;
};

// The wallet figures the sheet is redrawn for. The balance is optional, so an unknown balance
// differs from a balance of 0, and one that arrives as 0 still counts as a change.
struct BrWalletShown {
  bool offered = false;
  std::optional<std::int64_t> balanceCents;
  bool canAddMoney = false;
  bool operator==(const BrWalletShown&) const = default;
};

// Prices each phone of `ids` in the order given. An id the phone list no longer holds is skipped,
// so the result can be shorter than `ids`, or empty.
std::vector<RenewalCharge> brChargesOf(AppState& state, const std::vector<std::string>& ids) {
  std::vector<RenewalCharge> charges;
  const std::vector<models::BillingTerm> terms = RenewalsStore::supportedTerms();
  for (const std::string& id : ids) {
    if (const models::CloudPhone* phone = state.phones().deviceOrNull(id)) {
      charges.push_back(devices::renewalCharge(*phone, terms));
    }
  }
  return charges;
}

// Goes through brChargesOf, so the watch compares the same prices and terms that rebuild() draws,
// and a phone that leaves the list shortens the result and counts as a change.
std::vector<BrChargeFacts> brFactsOf(AppState& state, const std::vector<std::string>& ids) {
  std::vector<BrChargeFacts> facts;
  for (const RenewalCharge& charge : brChargesOf(state, ids)) {
    facts.push_back({charge.phone.id, charge.phone.name, charge.term, charge.cents, charge.expired,
                     charge.phone.renews});
  }
  return facts;
}

// A secondary tone leaves the switch and takes the text colour below, so the function returns a
// colour on every path.
theme::Color brToneColor(BatchRenewTone tone) {
  switch (tone) {
    case BatchRenewTone::error: return AppColors::error();
    case BatchRenewTone::online: return AppColors::online();
    case BatchRenewTone::secondary: break;
  }
  return AppColors::textSecondary();
}

std::unique_ptr<Gtk::Label> brLine(const std::string& text, theme::Color color, const std::string& name) {
  auto label = std::make_unique<Gtk::Label>();
  label->set_name(name);
  setPlainText(*label, text, AppText::bodyFace(400, 13, 18).withColor(color), true);
  label->set_xalign(0);
  return label;
}

}  // namespace

// One subscription for each source the sheet draws from. They are optional because the constructor
// body fills them once the widgets they lead to redrawing are in place.
struct BatchRenewSheet::Watches {
  std::optional<AppScope::Selected<PhonesChanged, std::vector<BrChargeFacts>>> phones;
  std::optional<AppScope::Selected<WalletChanged, BrWalletShown>> wallet;
  std::optional<AccountWatch> account;
};

// Lays out the fixed frame (title, subtitle, notes, scrolling rows, foot), then subscribes, then
// fills the frame through rebuild(). Texts and rows come from rebuild() alone, which is why the
// title starts out empty here.
BatchRenewSheet::BatchRenewSheet(std::vector<std::string> ids, std::optional<std::string> note)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      ids_(std::move(ids)),
      note_(std::move(note)),
      watches_(std::make_unique<Watches>()) {
  set_name("batch-renew");
  setSheetTitle(title_, "");
  title_.set_name("batch-renew-title");
  pack_start(title_, false, false);
  subtitle_.set_name("batch-renew-subtitle");
  subtitle_.set_xalign(0);
  subtitle_.set_margin_top(6);
  pack_start(subtitle_, false, false);
  body_.set_margin_top(14);
  pack_start(body_, false, false);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  // The list takes the height its rows need up to 360 and scrolls beyond that: rows adding up to
  // 200 get 200, rows adding up to 900 get 360.
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(360);
  scroller_.set_margin_top(14);
  scroller_.add(list_);
  pack_start(scroller_, true, true);
  foot_.set_margin_top(16);
  pack_start(foot_, false, false);

  // Changes post a rebuild instead of running it in place. Several changes in one go then cost one
  // rebuild, and a widget that rebuild() destroys, such as the load-wallet button, is not
  // destroyed from inside its own press handler.
  auto soon = [this] { rebuildSoon_.post(); };
  watches_->phones.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); },
      [ids = ids_](AppState& app) { return brFactsOf(app, ids); }, soon));
  watches_->wallet.emplace(AppScope::select<WalletChanged>(
      *this, [](AppState& app) -> EventStream<WalletChanged>& { return app.wallet().changes(); },
      [](AppState& app) {
        return BrWalletShown{app.wallet().walletOffered(), app.wallet().balanceCents(), app.wallet().canAddMoney()};
      },
      soon));
  watches_->account.emplace(watchAccount(*this, soon));
  show_all_children();
  rebuild();
}

BatchRenewSheet::~BatchRenewSheet() {
  // A payment through parts stops after the part under way; a one-by-one pass goes on unseen.
  if (run_) run_->detach();
  // The subscriptions end before the widgets go, so that no change posts a rebuild of a sheet
  // being taken down.
  watches_.reset();
  // The parts are owned by `parts_` and merely packed into the boxes, so each is taken out of its
  // parent before it is destroyed.
  for (auto& part : parts_) {
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
  }
  parts_.clear();
}

// Computed from the phone list at each call and not kept, so a press pays for the prices as they
// stand at that moment. Empty when no app state is found. The const_cast is there because the
// scope lookup takes a widget that is not const.
std::vector<RenewalCharge> BatchRenewSheet::shownCharges() const {
  AppState* state = AppScope::read(const_cast<BatchRenewSheet&>(*this));
  return state ? brChargesOf(*state, ids_) : std::vector<RenewalCharge>{};
}

// Before the run exists, a shared empty state stands in, so callers get a valid reference at any
// time.
const devices::BatchRenewState& BatchRenewSheet::state() const {
  static const devices::BatchRenewState none;
  return run_ ? run_->state() : none;
}

// The payment is made once the sheet stands where it finds the app state.
void BatchRenewSheet::ensureRun(AppState& state) {
  if (run_) return;
  // Shared ownership, because press() hands the run to the payment task, which may still be going
  // when the sheet is destroyed. The hooks hold a bare `this`; the destructor detaches the run for
  // that reason.
  run_ = std::make_shared<devices::BatchRenewRun>(
      state.renewals(), state.wallet(), state.phones(), state.clock(),
      devices::BatchRenewRun::Hooks{.redraw = [this] { rebuildSoon_.post(); },
                                    .finished = [this](std::string toast) {
                                      // The overlay layer is looked up first: closing the sheet
                                      // may destroy it, and after popModal nothing here may touch
                                      // `this`. The toast then goes to the layer, which does not
                                      // depend on the sheet.
                                      OverlayHost* layer = OverlayHost::of(*this);
                                      popModal(*this, true);
                                      if (layer) {
                                        Toast::showIn(*layer, std::move(toast),
                                                      {.accent = AppColors::online(), .icon = &icons::checkMark});
                                      }
                                    }});
}

// The raw widget is packed and shown before ownership moves into `parts_`; after the move `part`
// is empty.
void BatchRenewSheet::add(std::unique_ptr<Gtk::Widget> part) {
  body_.pack_start(*part, false, false);
  part->show_all();
  parts_.push_back(std::move(part));
}

// Throws away the previous parts, derives a new view from the run, the charges and the account and
// wallet facts, and builds the widgets from that view. Without an app state it stops after the
// clearing. Packing order is display order, so each piece of the foot is packed again every time.
void BatchRenewSheet::rebuild() {
  for (auto& part : parts_) {
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
  }
  parts_.clear();
  if (wallet_ && wallet_->get_parent()) foot_.remove(*wallet_);
  wallet_.reset();
  if (loadWallet_ && loadWallet_->get_parent()) foot_.remove(*loadWallet_);
  loadWallet_.reset();
  // The button is only taken out, not destroyed: it is packed again last, below the new order line
  // and wallet pieces.
  if (button_ && button_->get_parent()) foot_.remove(*button_);

  AppState* state = AppScope::read(*this);
  if (!state) return;
  ensureRun(*state);
  // Until the account is known, the email counts as not verified.
  const AccountShown* account = watches_->account ? watches_->account->value() : nullptr;
  const devices::BatchRenewFacts facts{.emailVerified = account && account->emailVerified,
                                       .balanceCents = state->wallet().balanceCents(),
                                       .walletOffered = state->wallet().walletOffered(),
                                       .canAddMoney = state->wallet().canAddMoney(),
                                       .usesBulkRenew = state->renewals().usesBulkRenew(),
                                       .mixedTerms = state->renewals().mixedTermsInBulk(),
                                       .note = note_};
  // Kept as a member because press() decides by it: the button does what the view on screen said,
  // not what a newer state would say.
  view_ = devices::batchRenewView(run_->state(), shownCharges(), facts);
  const devices::BatchRenewView& view = *view_;

  setSheetTitle(title_, view.title);
  setPlainText(subtitle_, view.subtitle, AppText::bodyFace(400, 13.5, 19).withColor(AppColors::textSecondary()), true);
  if (view.note) add(brLine(*view.note, AppColors::textMuted(), "batch-renew-note"));
  if (view.partsNote) add(brLine(*view.partsNote, AppColors::textMuted(), "batch-renew-parts-note"));
  if (view.error) add(brLine(*view.error, AppColors::error(), "batch-renew-error"));
  if (view.banner) add(std::make_unique<VerifyEmailBanner>("renew"));

  // The rows: not tappable, the price on the right.
  SettingsGroup::Options group;
  for (const devices::BatchRenewRow& row : view.rows) {
    SettingsRow::Options options{.title = row.name, .subtitle = row.line};
    options.value = row.price;
    options.subtitleColor = brToneColor(row.tone);
    auto made = std::make_unique<SettingsRow>(std::move(options));
    made->set_name("batch-renew-row-" + row.phoneId);
    // The group refers to its rows by raw pointer, so `parts_` takes them over and keeps them
    // alive as long as the group.
    group.children.push_back(made.get());
    parts_.push_back(std::move(made));
  }
  for (Gtk::Widget* child : list_.get_children()) list_.remove(*child);
  auto rows = std::make_unique<SettingsGroup>(std::move(group));
  list_.pack_start(*rows, false, false);
  rows->show_all();
  parts_.push_back(std::move(rows));

  auto order = std::make_unique<OrderLine>(view.orderLabel, view.orderValue);
  order->set_name("batch-renew-order");
  foot_.pack_start(*order, false, false);
  order->show_all();
  parts_.push_back(std::move(order));
  if (view.walletRow) {
    wallet_ = std::make_unique<WalletPayment>(facts.balanceCents, view.totalCents, view.shortfallCents);
    foot_.pack_start(*wallet_, false, false);
    wallet_->show_all();
  }
  if (view.loadWallet) {
    loadWallet_ = std::make_unique<SecondaryButton>(
        SecondaryButton::Options{.label = "Load wallet", .onPressed = [this] { topUp(std::nullopt); }, .expand = true});
    loadWallet_->set_name("batch-renew-load-wallet");
    foot_.pack_start(*loadWallet_, false, false);
    loadWallet_->show_all();
  }
  PrimaryButton::Options button{.label = view.button,
                                .onPressed = [this] { press(); },
                                .expand = true,
                                .enabled = view.press != BatchRenewPress::none};
  // One button lives through all rebuilds, so a pointer from button() stays good. Those from
  // loadWalletButton() and walletPayment() last only until the next rebuild.
  if (button_) {
    button_->setOptions(std::move(button));
  } else {
    button_ = std::make_unique<PrimaryButton>(std::move(button));
    button_->set_name("batch-renew-button");
  }
  foot_.pack_start(*button_, false, false);
  button_->show();
}

// The shortfall is passed on as the amount when the main button asks for money; the load-wallet
// button passes none.
void BatchRenewSheet::topUp(std::optional<std::int64_t> cents) {
  // The add-money sheet opens above; the shortfall the service named no longer stands once money may be added.
  if (run_) run_->clearShortfall();
  Pages::run(ActionKey::showTopUpSheet, {.from = this, .cents = cents});
}

void BatchRenewSheet::press() {
  if (!view_ || !run_) return;
  switch (view_->press) {
    case BatchRenewPress::none: return;
    // The value given here becomes the result of showBatchRenewSheet: with 2 phones renewed it is
    // true, with 0 it is false.
    case BatchRenewPress::done: popModal(*this, view_->renewedCount > 0); return;
    case BatchRenewPress::addMoney: topUp(view_->shortfallCents); return;
    case BatchRenewPress::pay: {
      AppState* state = AppScope::read(*this);
      if (!state) return;
      // The task runs under the app state's scope and holds the run itself, so closing the sheet
      // does not cancel it; the sheet's destructor tells the run to detach instead.
      spawn("renew", "several phones", devices::BatchRenewRun::pay(run_, shownCharges()), state->scope().token());
      return;
    }
  }
}

// Splits the ids first and opens the sheet only for those that can be renewed. When there are none
// it shows a toast, with the split's note added if there is one, and returns false without opening
// anything.
Task<bool> showBatchRenewSheet(Gtk::Widget& context, std::vector<std::string> ids) {
  AppState* state = AppScope::read(context);
  if (!state) co_return false;
  const devices::BatchSplit split = batchSplit(*state, devices::BatchAction::renew, ids);
  if (split.isEmpty()) {
    const std::optional<std::string> note = split.note();
    Toast::show(context, note ? "Nothing to renew. " + *note : std::string("Nothing to renew."),
                {.accent = AppColors::accent(), .icon = &icons::infoCircle});
    co_return false;
  }
  // Asked for before the sheet opens; the balance reaches the open sheet through its wallet watch.
  state->wallet().loadWalletSoon();
  auto closed = showAppSheet<bool>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<BatchRenewSheet>(split.ids(), split.note()));
  });
  // A sheet closed without a result, as when it is dismissed, counts as false.
  const std::optional<bool> result = co_await std::move(closed);
  co_return result.value_or(false);
}

void defineBatchRenewPages() {
  Pages::define(ActionKey::showBatchRenewSheet, [](const PageArgs& args) {
    // A request without an originating widget, or from one with no app state around it, does
    // nothing.
    AppState* state = args.from ? AppScope::read(*args.from) : nullptr;
    if (!state) return;
    spawn("renew", "renew several phones", showBatchRenewSheet(*args.from, args.phoneIds), state->scope().token());
  });
}

}  // namespace zelvo::ui
