// The renew and extend page.
#include "ui/screens/renew/renew_screen.h"

#include <utility>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/state/store_billing_facts.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/checkout/renew_footer.h"
#include "ui/screens/checkout/summary_panel.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/screens/wallet/add_money_sheet.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/phone_title.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

// ---- The standing line ---------------------------------------------------------------------------------------------

RenewStandingLine::RenewStandingLine(models::CloudPhone phone) : phone_(std::move(phone)) {
  set_name("renew-standing");
  set_xalign(0);
  redraw();
}

RenewStandingLine::~RenewStandingLine() = default;

// No timer runs while the line is unmapped, so its text may be out of date by now: it is redrawn
// at once and the ticking starts again.
void RenewStandingLine::on_map() {
  Gtk::Label::on_map();
  redraw();
  tickLater();
}

void RenewStandingLine::on_unmap() {
  // Cancelled before the label is unmapped, so a hidden line is not redrawn on every tick.
  tick_.cancel();
  Gtk::Label::on_unmap();
}

void RenewStandingLine::tickLater() {
  // Each timer fires once and its callback starts the next, so there is a single pending timer,
  // the one in tick_, and cancelling it ends the chain.
  tick_ = clockOf(*this).startTimer(kTick, [this] {
    redraw();
    tickLater();
  });
}

void RenewStandingLine::redraw() {
  // Only the time moves between ticks; phone_ is the copy from construction. A changed phone shows
  // up because the page's rebuild makes a new line.
  const checkout::RenewStanding standing = checkout::renewStanding(phone_, clockOf(*this).now());
  setPlainText(*this, standing.text,
               AppText::bodyFace(400, 13, 18).withColor(standing.error ? AppColors::error() : AppColors::textSecondary()),
               true);
}

// ---- The page ------------------------------------------------------------------------------------------------------

struct RenewScreen::Watches {
  std::optional<PaidTimeWatch> phone;
  std::optional<AccountWatch> account;
  // Whether a change of this phone's term is under way, one of the inputs to the page's flags.
  std::optional<AppScope::Selected<RenewalsChanged, bool>> changingTerm;
};

RenewScreen::RenewScreen(std::string phoneId)
    : PayingPageFrame("renew-screen", checkout::CheckoutKind::renew, std::move(phoneId)),
      watches_(std::make_unique<Watches>()) {
  // The three watches share one callback that only posts the idle, so the page is not rebuilt
  // inside the code that reports a change.
  auto soon = [this] { rebuildSoon_.post(); };
  watches_->phone.emplace(watchPaidTime(*this, phoneId_, soon));
  watches_->account.emplace(watchAccount(*this, soon));
  // The last function lets through only the notices about this phone; renewals of other phones do
  // not redraw the page. The id is copied into the lambdas, so they do not reach into the page for
  // it.
  watches_->changingTerm.emplace(AppScope::select<RenewalsChanged>(
      *this, [](AppState& app) -> EventStream<RenewalsChanged>& { return app.renewals().changes(); },
      [id = phoneId_](AppState& app) { return app.renewals().changingTerm(id); }, soon,
      [id = phoneId_](const RenewalsChanged& notice) { return notice.phoneId == id; }));
  show_all_children();
  rebuild();
}

RenewScreen::~RenewScreen() {
  // The watches stop first, so no notice arrives during the teardown. Then the containers go
  // before what they hold: the summary column before its panel, and the panel before the checkout,
  // waiting and balance widgets inside.
  watches_.reset();
  clearParts();
  if (summary_) row_.remove(*summary_);
  summary_.reset();
  summaryPanel_.reset();
  checkout_.reset();
  waiting_.reset();
  balance_.reset();
  if (footer_) footSlot_.remove(*footer_);
  footer_.reset();
}

void RenewScreen::startLoad() { spawn("renew", "load", load()); }

// rows_ and standing_ are plain pointers to widgets owned elsewhere among the parts, so they are
// emptied together with the parts and do not outlive them.
void RenewScreen::clearParts() {
  clearFrameParts();
  rows_.clear();
  standing_ = nullptr;
  banner_ = false;
}

std::optional<std::string> RenewScreen::standing() const {
  if (!standing_) return std::nullopt;
  return std::string(standing_->get_text());
}

// Only the tap is remembered. The rebuild passes it to chosenRenewLength along with the lengths on
// offer and the phone's own term, so the choice is worked out again each time the lengths change.
void RenewScreen::choose(models::BillingTerm term) {
  tapped_ = term;
  rebuild();
}

// Draws the page again from the current state. Heading, notes, rows and footer are made anew,
// while the summary widgets are kept where possible, because the checkout holds the coupon preview
// and the auto-renew choice. The width is measured before wide() is asked.
void RenewScreen::rebuild() {
  clearParts();
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* found = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  measureWidth();
  if (!found) {
    flags_.reset();
    chosen_.reset();
    if (summary_) row_.remove(*summary_);
    summary_.reset();
    if (footer_) footSlot_.remove(*footer_);
    footer_.reset();
    return;
  }
  // A copy, so what is built below does not depend on a pointer into the phone store.
  const models::CloudPhone phone = *found;
  const Instant now = clockOf(*this).now();
  const AccountShown* account = watches_->account ? watches_->account->value() : nullptr;
  const bool verified = account && account->emailVerified;
  const bool guest = phone.sharedFrom.has_value();
  const std::vector<models::RenewLength> lengths = models::RenewLength::of(StoreBillingFacts(*state), phone);
  chosen_ = checkout::chosenRenewLength(lengths, tapped_, phone.term);
  // busy_ is an input here, which is why pay() rebuilds right after setting it: the page then
  // shows the state of a payment under way.
  flags_ = checkout::renewPageFlags(phone,
                                    {.emailVerified = verified,
                                     .lengthChosen = chosen_.has_value(),
                                     .busy = busy_,
                                     .changingTerm = state->renewals().changingTerm(phoneId_)},
                                    now);
  const checkout::RenewPageFlags flags = *flags_;
  // A phone that cannot be renewed gets no summary column, however wide the page is. The call has
  // to name PayingPageFrame, since the new local variable already hides the member function in its
  // own initializer.
  const bool wide = flags.canRenew && PayingPageFrame::wide();
  // Remembers what the panel was drawn for. If the phone was active then and has expired by the
  // time of the press, pay() receives false and can tell the two apart.
  panelExpired_ = flags.expired;
  placeColumn(wide);

  addHeading(phone, "Renew");
  auto standing = std::make_unique<RenewStandingLine>(phone);
  standing->set_margin_bottom(16);
  standing_ = standing.get();
  addPart(std::move(standing));

  if (flags.canRenew && !verified) {
    auto banner = std::make_unique<VerifyEmailBanner>(checkout::renewGateReason(flags.expired));
    banner->set_margin_bottom(12);
    addPart(std::move(banner));
    banner_ = true;
  }
  if (const auto note = checkout::renewSuspensionNote(phone)) {
    auto line = std::make_unique<FactLine>(FactLine::warning(*note, AppColors::warning()));
    line->set_margin_bottom(12);
    addNote(std::move(line), *note);
  }

  // An owner always gets this branch. A guest needs canRenew to be set and true; an unset value
  // leads to the owner's note, the same as false.
  if (!guest || phone.canRenew == true) {
    // The cases go from strongest to weakest: removed data hides the lengths even if there are
    // some. With no lengths, loading comes before an error, and an error before the plain "nothing
    // to renew by". An error is not shown here while there are lengths to list.
    if (phone.dataRemoved(now)) {
      const std::string gone = checkout::goneLineText();
      addNote(std::make_unique<FactLine>(FactLine::Options{.text = gone,
                                                           .icon = &icons::warningMark,
                                                           .iconColor = AppColors::textSecondary(),
                                                           .textColor = AppColors::textSecondary()}),
              gone);
    } else if (lengths.empty()) {
      if (loading_) {
        auto spinner = std::make_unique<Spinner>(Spinner::Options{});
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_margin_top(16);
        addPart(std::move(spinner));
      } else if (error_) {
        addNote(std::make_unique<FactLine>(FactLine::warning(*error_, AppColors::warning())), *error_);
      } else {
        const std::string none = "There is nothing to renew by.";
        addNote(std::make_unique<FactLine>(FactLine::warning(none, AppColors::warning())), none);
      }
    } else {
      std::vector<Gtk::Widget*> children;
      for (const models::RenewLength& length : lengths) {
        std::function<void()> tap;
        // Without the right to renew, the rows are still listed but get no tap handler.
        if (flags.canRenew) tap = [this, term = length.term] { choose(term); };
        auto row = std::make_unique<LengthRow>(LengthRow::Options{
            .phone = phone,
            .length = length,
            .selected = chosen_ && chosen_->term == length.term,
            .onTap = std::move(tap)});
        row->set_name("renew-length-" + std::string(length.term.name()));
        // The row's pointer goes to rows_ and to the group, while parts_ takes the ownership; both
        // pointers are read before the move empties the unique_ptr.
        rows_.push_back(row.get());
        children.push_back(row.get());
        parts_.push_back(std::move(row));
      }
      addPart(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(children)}));
    }
  } else {
    const std::string owner = checkout::kGuestOwnerNote;
    addNote(std::make_unique<FactLine>(FactLine::Options{.text = owner,
                                                         .icon = &icons::person,
                                                         .iconColor = AppColors::textSecondary(),
                                                         .textColor = AppColors::textSecondary()}),
            owner);
  }

  // The summary column of the wide page.
  Gtk::Widget* inPanel = nullptr;
  if (wide) {
    if (chosen_) {
      // Deleting the waiting widget also takes it out of the summary panel, which may leave the
      // panel empty; the check below allows for that.
      waiting_.reset();
      // An existing checkout is updated rather than replaced, so it can keep its coupon preview
      // when the term and price are the same.
      if (checkout_) {
        checkout_->update(*chosen_, flags.canPay);
      } else {
        checkout_ = std::make_unique<RenewCheckout>(RenewCheckout::Options{
            .phoneId = phoneId_,
            .length = *chosen_,
            .panel = true,
            .canPay = flags.canPay,
            .onPay = [this](RenewOrder order) { spawn("renew", "pay", pay(std::move(order), panelExpired_)); }});
      }
      inPanel = checkout_.get();
    } else {
      if (!waiting_) waiting_ = std::make_unique<SummaryWaiting>(loading_);
      inPanel = waiting_.get();
    }
    if (!balance_) balance_ = std::make_unique<BalancePanel>(phone.plan, chosen_ ? chosen_->term : phone.term);
  }
  // The column is put together again only when its content changes: there is no panel, nothing to
  // show, an emptied panel, or another widget in it. Otherwise it stays untouched. The empty test
  // has to come before front(), which needs at least one child.
  if (!summaryPanel_ || !inPanel || summaryPanel_->get_children().empty() ||
      summaryPanel_->get_children().front() != inPanel) {
    if (summary_) row_.remove(*summary_);
    summary_.reset();
    summaryPanel_.reset();
    if (inPanel) {
      // A GTK widget can have only one parent, so it leaves its old one before the new panel takes
      // it.
      if (Gtk::Container* parent = inPanel->get_parent()) parent->remove(*inPanel);
      summaryPanel_ = std::make_unique<SummaryPanel>(*inPanel, EdgeInsets{18, 18, 18, 18});
      summary_ = std::make_unique<CheckoutSummaryColumn>(std::vector<Gtk::Widget*>{balance_.get(), summaryPanel_.get()},
                                                         24);
      row_.pack_start(*summary_, false, false);
      summary_->show_all();
    }
  }
  // Comes after the column has been taken down, since the column held these widgets. Turning
  // narrow therefore drops the checkout together with its coupon preview; turning wide again
  // starts a new one.
  if (!wide) {
    checkout_.reset();
    waiting_.reset();
    balance_.reset();
  }

  // The bottom bar of the narrow page.
  if (footer_) footSlot_.remove(*footer_);
  footer_.reset();
  if (!wide && flags.canRenew) {
    std::function<void()> renew;
    // With no length chosen the handler stays empty. The lambda copies the length, so the sheet
    // asks about the one this footer was drawn with.
    if (chosen_) renew = [this, length = *chosen_] { spawn("renew", "confirm", renewAfterAsking(length)); };
    footer_ = std::make_unique<RenewFooter>(RenewFooter::Options{.phone = phone,
                                                                 .length = chosen_,
                                                                 .pricesLoading = loading_ && lengths.empty(),
                                                                 .enabled = flags.canPay,
                                                                 .onRenew = std::move(renew)},
                                            now);
    footSlot_.pack_start(*footer_, false, false);
    footer_->show_all();
  }
}

// Reads the renewal options, then redraws. Success also clears an earlier error, as the result is
// then empty. Nothing here sets loading_ back to true, so a reload started by pay() leaves the
// current content in place while it runs.
Task<void> RenewScreen::load() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  std::optional<std::string> error = co_await readRenewOptions(*state, phoneId_);
  // The page may have been destroyed during the wait; from here on members are touched only if it
  // still lives.
  if (!alive) co_return;
  error_ = std::move(error);
  loading_ = false;
  rebuildSoon_.post();
}

Task<void> RenewScreen::renewAfterAsking(models::RenewLength length) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  if (!phone) co_return;
  // Noted before the sheet opens, because the phone may expire while the sheet is up. pay()
  // compares it with the status at that moment.
  const bool wasExpired = phone->status == models::DeviceStatus::expired;
  // Asks for a fresh balance without waiting for it; the sheet watches the wallet and redraws when
  // the balance changes.
  state->wallet().loadWalletSoon();
  auto asked = showAppSheet<RenewOrder>(*this, [&]() -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<AppSheet>(std::make_unique<RenewCheckout>(
        RenewCheckout::Options{.phoneId = phoneId_, .length = length, .panel = false, .canPay = true}));
  });
  const std::optional<RenewOrder> order = co_await std::move(asked);
  // No order means the sheet was closed without paying.
  if (!order || !alive) co_return;
  co_await pay(*order, wasExpired);
}

// Sends one payment for both layouts: the panel calls it directly, the narrow page through the
// sheet. It checks the phone again, marks the page busy, pays behind the e-mail check, then
// applies the auto-renew wish and reports the outcome. What is needed after a wait is copied
// first, as the phone pointer may not outlast it.
Task<void> RenewScreen::pay(RenewOrder order, bool wasExpired) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  // busy_ turns away a second press while a payment is under way.
  if (!phone || busy_) co_return;
  const bool expiredNow = phone->status == models::DeviceStatus::expired;
  const bool guest = phone->sharedFrom.has_value();
  const std::string name = phone->name;
  // An extension offered before the phone expired is not sent: the page offers renewing on its own term instead.
  if (expiredNow && !wasExpired) {
    spawn("renew", "reload", load());
    Toast::show(*this, checkout::expiredMeanwhileText(name), Toast::warning());
    co_return;
  }
  // Toasts go where the page stood, whatever covers it by then; a payment that outlives the page shows nothing.
  OverlayHost* layer = OverlayHost::of(*this);
  // The layer can go away during the payment, so the watch is asked before the pointer is used for
  // the toast.
  const WidgetWatch layerWatch(layer);
  busy_ = true;
  rebuild();
  // Does nothing once the page is gone, so it can also be called after a wait, as after the top-up
  // below.
  auto clearBusy = [&] {
    if (!alive) return;
    busy_ = false;
    rebuildSoon_.post();
  };
  const std::string id = phoneId_;
  std::optional<api::ApiException> refused;
  std::optional<bool> sent;
  // Captures copies and not the page, so the action needs nothing from the page while it runs.
  std::function<Task<bool>()> action = [state, id, expiredNow, order]() -> Task<bool> {
    // An expired phone is renewed on its own term, so neither the chosen term nor the coupon is
    // sent. An active one is extended by the chosen term, with an empty code when there is no
    // coupon.
    if (expiredNow) {
      co_await state->renewals().renew(id);
    } else {
      co_await state->renewals().extendBy(id, order.term, order.coupon.value_or(""));
    }
    co_return true;
  };
  try {
    // The result stays empty when the action was not carried out, for instance because the address
    // was not confirmed. That is neither a success nor a refusal: no toast, and the page stays
    // open.
    sent = co_await requireVerifiedEmail<bool>(*this, alive, std::move(action), checkout::renewGateReason(expiredNow));
  } catch (const api::ApiException& error) {
    // Copied out of the handler because C++ does not allow co_await inside a catch block, and the
    // top-up below has to wait.
    refused = error;
  }
  std::string suffix;
  if (!refused && sent && alive) {
    // The auto-renew wish follows a payment that went through; its failure only adds to the toast.
    const models::CloudPhone* after = state->phones().deviceOrNull(id);
    // The phone is looked up again, since the payment may have changed it. The wish is sent only
    // for an own phone and only if it differs: a wish of true with auto-renew already on sends
    // nothing.
    if (after && !after->sharedFrom && order.autoRenew && *order.autoRenew != after->autoRenew) {
      try {
        co_await state->phones().setAutoRenew(id, *order.autoRenew);
      } catch (const api::ApiException&) {
        suffix = checkout::kAutoRenewNotChanged;
      }
    }
  }
  if (!alive) co_return;
  if (!refused) {
    if (sent) {
      if (layerWatch.get()) {
        Toast::showIn(*layer, checkout::renewDoneText(expiredNow, order.term, name, suffix),
                      {.accent = AppColors::online(), .icon = &icons::checkMark});
      }
      closePage();
    }
    clearBusy();
    co_return;
  }
  // A short balance opens the top-up instead of a failure toast. The page stays busy until that
  // ends, and pay() then returns without paying again, so the order needs another press.
  if (refused->code() == "insufficient_balance") {
    co_await showTopUpForShortfall(*this, order.dueCents, *refused, checkout::renewShortMessage(guest, order.dueCents));
    clearBusy();
    co_return;
  }
  // The service knows the phone as expired, so the options are read again. The reload is not
  // awaited, and the toast appears without delay.
  if (refused->code() == "device_expired") spawn("renew", "reload", load());
  Toast::show(*this, checkout::renewRefusalText(refused->code(), refused->message(), name, guest), Toast::failure());
  clearBusy();
}

}  // namespace zelvo::ui
