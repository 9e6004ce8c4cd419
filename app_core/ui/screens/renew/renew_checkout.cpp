// The renew page's order summary, in the side column and in the confirmation sheet.
#include "ui/screens/renew/renew_checkout.h"

#include <utility>

#include "core/models/cloud_phone.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/checkout_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/phone_signs.h"
#include "core/util/fmt.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/checkout/auto_renew_choice.h"
#include "ui/screens/checkout/checkout_notes.h"
#include "ui/screens/checkout/coupon_box.h"
#include "ui/screens/checkout/order_views.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Both wallet facts the summary reads, as one comparable value: the offer and the balance, which
// is empty while there is none to show.
struct RenewWalletShown {
  bool offered = false;
  std::optional<std::int64_t> balanceCents;
  bool operator==(const RenewWalletShown&) const = default;
};

// The price figure with the struck list price under it.
std::unique_ptr<Gtk::Widget> renewPriceColumn(const models::RenewLength& length) {
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  // A list price counts as a sale only when it is strictly higher: 1000 against 800 is struck, 800
  // against 800 shows the plain price alone.
  const bool sale = length.listPriceCents && *length.listPriceCents > length.priceCents;
  auto* price = Gtk::make_managed<Gtk::Label>();
  price->set_name("renew-checkout-price");
  setPlainText(*price, length.price(),
               theme::displayFigure(22).withColor(sale ? AppColors::online() : AppColors::textPrimary()), false);
  price->set_xalign(1);
  column->pack_start(*price, false, false);
  if (sale) {
    auto* list = Gtk::make_managed<Gtk::Label>();
    setPlainText(*list, Fmt::priceCents(*length.listPriceCents),
                 AppText::bodyFace(400, 11, 14).withColor(AppColors::textMuted()), false);
    // The strikethrough joins the attributes the label already carries, because set_attributes
    // replaces the whole list.
    Pango::AttrList struck = list->get_attributes();
    Pango::Attribute line = Pango::Attribute::create_attr_strikethrough(true);
    struck.insert(line);
    list->set_attributes(struck);
    list->set_xalign(1);
    column->pack_start(*list, false, false);
  }
  column->set_valign(Gtk::ALIGN_START);
  return column;
}

std::unique_ptr<Gtk::Label> renewSmallLine(const std::string& text, theme::Color color, const std::string& name = {}) {
  auto label = std::make_unique<Gtk::Label>();
  if (!name.empty()) label->set_name(name);
  setPlainText(*label, text, AppText::bodyFace(400, 12.5, 17).withColor(color), true);
  label->set_xalign(0);
  return label;
}

}  // namespace

// The watches are optional so that the constructor can create them in its body, once the widget
// they are tied to and the callback they share exist.
struct RenewCheckout::Watches {
  std::optional<PaidTimeWatch> phone;
  std::optional<AccountWatch> account;
  std::optional<AppScope::Selected<WalletChanged, RenewWalletShown>> wallet;
};

RenewCheckout::RenewCheckout(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), options_(std::move(options)), watches_(std::make_unique<Watches>()) {
  set_name(options_.panel ? "renew-checkout-panel" : "renew-checkout-sheet");
  title_.set_text(options_.panel ? "Order summary" : "Confirm renewal");
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::displayFace(700, options_.panel ? 16 : 20, 24).withColor(AppColors::textPrimary()));
  head_.pack_start(title_, true, true);
  pack_start(head_, false, false);
  // A scrolled window would report its height at its natural width, and the sheet is measured at its own width:
  // the body stands as it is, the wallet row and the button below it.
  pack_start(body_, false, false);
  pack_start(foot_, false, false);

  // A notice only posts the idle. The parts are then torn down and built again outside the code
  // that sent the notice.
  auto soon = [this] { rebuildSoon_.post(); };
  watches_->phone.emplace(watchPaidTime(*this, options_.phoneId, soon));
  watches_->account.emplace(watchAccount(*this, soon));
  watches_->wallet.emplace(AppScope::select<WalletChanged>(
      *this, [](AppState& app) -> EventStream<WalletChanged>& { return app.wallet().changes(); },
      [](AppState& app) {
        return RenewWalletShown{app.wallet().walletOffered(), app.wallet().balanceCents()};
      },
      soon));
  show_all_children();
  // The first build runs directly, so text() can answer right after construction. Where no app
  // state or no phone is found, the body stays empty and text_ unset.
  rebuild();
}

// The watches go first, so no notice arrives while the parts are taken down. Each part is taken
// out of its box before its owner in parts_ deletes it.
RenewCheckout::~RenewCheckout() {
  watches_.reset();
  for (auto& part : parts_) {
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
  }
  parts_.clear();
}

void RenewCheckout::update(models::RenewLength length, bool canPay) {
  // The comparison has to come before the new length is stored; afterwards both sides would be
  // equal and a preview worked out for another price would stay. A change of canPay alone keeps
  // the preview.
  if (length.term != options_.length.term || length.priceCents != options_.length.priceCents) preview_.reset();
  options_.length = std::move(length);
  options_.canPay = canPay;
  rebuild();
}

// A refused coupon leaves preview_ as it was, and the rebuild hands that earlier preview back to
// the box. An accepted one, or none when the coupon is taken off, replaces preview_. Before the
// first text_ exists, the length's own price stands in for the amount due.
void RenewCheckout::couponChanged(std::optional<api::ApiCouponPreview> preview) {
  if (const auto refused = checkout::couponRefusedText(preview, options_.length, phoneName_,
                                                       text_ ? text_->dueText : options_.length.price())) {
    Toast::show(*this, *refused, Toast::warning());
    rebuild();  // the box shows the preview that stays
    return;
  }
  preview_ = std::move(preview);
  rebuildSoon_.post();
}

// The choice widget calls this from its own callback and is itself one of the parts a rebuild
// deletes, so the rebuild waits for the idle.
void RenewCheckout::setAutoRenew(bool on) {
  autoRenew_ = on;
  rebuildSoon_.post();
}

void RenewCheckout::pay() {
  // text_ is unset when the phone is not found, so a press then does nothing, just as when the
  // text says the button is disabled.
  if (!text_ || !text_->enabled) return;
  // The order is taken from text_, the same values the labels were built from, so the amount
  // handed over is the amount on show. Without a preview the coupon stays empty.
  RenewOrder order{.term = options_.length.term,
                   .dueCents = text_->dueCents,
                   .coupon = preview_ ? std::optional<std::string>(preview_->code()) : std::nullopt,
                   .autoRenew = text_->autoRenewWish};
  if (options_.panel) {
    if (options_.onPay) options_.onPay(std::move(order));
  } else {
    // The sheet closes with the order as its result. The type has to stay RenewOrder, since
    // RenewScreen::renewAfterAsking opens the sheet for a result of that type.
    popModal(*this, std::move(order));
  }
}

// parts_ owns the widget and the box only holds it as a child, so whoever deletes a part takes it
// out of its parent first, as rebuild and the destructor do.
void RenewCheckout::add(Gtk::Box& into, std::unique_ptr<Gtk::Widget> part) {
  into.pack_start(*part, false, false);
  part->show_all();
  parts_.push_back(std::move(part));
}

// Deletes the parts and builds them again from the current state. The coupon box and the button
// are only taken out and packed again, so the same objects live on with what they hold. The order
// of the packing below is the order on screen, which is why both have to be out before anything is
// added.
void RenewCheckout::rebuild() {
  for (auto& part : parts_) {
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
  }
  parts_.clear();
  if (coupon_ && coupon_->get_parent()) body_.remove(*coupon_);
  if (button_ && button_->get_parent()) foot_.remove(*button_);

  AppState* state = AppScope::read(*this);
  const models::CloudPhone* found = state ? state->phones().deviceOrNull(options_.phoneId) : nullptr;
  // By now both boxes are empty. Resetting text_ as well keeps pay() from handing over an order
  // for a phone that is gone.
  if (!found) {
    text_.reset();
    return;
  }
  // A copy, so the widgets and texts below do not hang on a pointer into the phone store.
  const models::CloudPhone phone = *found;
  phoneName_ = phone.name;
  const bool expired = phone.status == models::DeviceStatus::expired;
  const AccountShown* account = watches_->account ? watches_->account->value() : nullptr;
  // An account that is not known yet counts as unverified.
  const bool verified = account && account->emailVerified;
  const models::RenewLength& length = options_.length;
  // Amounts, labels and the button's state are worked out together here from the phone, length,
  // coupon, wallet and clock; the code below only lays them out. A new input belongs in this call,
  // so that the figures on show and the order made by pay() keep agreeing.
  text_ = checkout::renewCheckoutText(phone, length,
                                     {.preview = preview_,
                                      .walletOffered = state->wallet().walletOffered(),
                                      .balanceCents = state->wallet().balanceCents(),
                                      .emailVerified = verified,
                                      .panel = options_.panel,
                                      .canPay = options_.canPay,
                                      .autoRenewChoice = autoRenew_},
                                     clockOf(*this).now());
  const checkout::RenewCheckoutText& text = *text_;

  // Only the sheet carries this banner; beside the panel, RenewScreen puts the same one into the
  // page itself.
  if (!options_.panel && !verified) add(body_, std::make_unique<VerifyEmailBanner>(checkout::renewGateReason(expired)));

  // The head.
  if (options_.panel) {
    auto top = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<AppIcon>(theme::planIcon(phone.plan), 18, AppColors::accent());
    icon->set_tooltip_text(phone.plan.name + " plan");
    auto* name = Gtk::make_managed<Gtk::Label>();
    setPlainText(*name, phone.name, AppText::bodyFace(600, 14, 19).withColor(AppColors::textPrimary()), false);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_xalign(0);
    top->pack_start(*icon, false, false);
    top->pack_start(*name, true, true);
    add(body_, std::move(top));
    add(body_, std::make_unique<OrderMeta>(text.facts));
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    auto* head = Gtk::make_managed<Gtk::Label>();
    setPlainText(*head, text.head, AppText::bodyFace(500, 13, 18).withColor(AppColors::textPrimary()), true);
    head->set_xalign(0);
    left->pack_start(*head, false, false);
    // At most one tag is shown: a sale hides the savings tag even when both percentages are
    // present.
    if (text.salePercent) {
      auto* tag = Gtk::make_managed<SaleTag>(length.term.offerIn(phone.plan), *text.salePercent, "");
      tag->set_halign(Gtk::ALIGN_START);
      left->pack_start(*tag, false, false);
    } else if (text.savingsPercent) {
      auto* tag = Gtk::make_managed<SavingsTag>(*text.savingsPercent);
      tag->set_halign(Gtk::ALIGN_START);
      left->pack_start(*tag, false, false);
    }
    row->pack_start(*left, true, true);
    auto price = renewPriceColumn(length);
    // The price column is handed over to the row as a managed child, so it goes away with the row
    // and needs no entry of its own in parts_.
    row->pack_end(*Gtk::manage(price.release()), false, false);
    add(body_, std::move(row));
  } else {
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* head = Gtk::make_managed<Gtk::Label>();
    setPlainText(*head, text.head, AppText::bodyFace(600, 14, 19).withColor(AppColors::textPrimary()), false);
    head->set_ellipsize(Pango::ELLIPSIZE_END);
    head->set_xalign(0);
    left->pack_start(*head, false, false);
    // The panel names the phone on its own line beside the plan icon; the sheet has no such line
    // and puts the name before the other facts.
    std::vector<std::string> meta{phone.name};
    meta.insert(meta.end(), text.facts.begin(), text.facts.end());
    left->pack_start(*Gtk::make_managed<OrderMeta>(meta), false, false);
    row->pack_start(*left, true, true);
    auto price = renewPriceColumn(length);
    row->pack_end(*Gtk::manage(price.release()), false, false);
    add(body_, std::move(row));
  }

  add(body_, std::make_unique<Hairline>());
  add(body_, std::make_unique<OrderLine>("Amount", text.amountText));
  if (text.couponLabel) add(body_, std::make_unique<OrderLine>(*text.couponLabel, *text.couponValue, AppColors::online()));
  if (text.lifetimeCode) add(body_, std::make_unique<LifetimeCouponNote>(*text.lifetimeCode));
  add(body_, std::make_unique<Hairline>());
  {
    auto due = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* label = Gtk::make_managed<Gtk::Label>();
    setPlainText(*label, "Due:", AppText::bodyFace(500, 13, 18).withColor(AppColors::textSecondary()), false);
    auto* figure = Gtk::make_managed<Gtk::Label>();
    figure->set_name("renew-checkout-due");
    setPlainText(*figure, text.dueText, theme::displayFigure(22).withColor(AppColors::textPrimary()), false);
    // pack_end fills from the right edge inwards, so the figure is packed first to stand outermost
    // with "Due:" on its left.
    due->pack_end(*figure, false, false);
    due->pack_end(*label, false, false);
    label->set_valign(Gtk::ALIGN_BASELINE);
    figure->set_valign(Gtk::ALIGN_BASELINE);
    add(body_, std::move(due));
  }
  add(body_, renewSmallLine(text.runLine, AppColors::textSecondary(), "renew-checkout-run-line"));

  // When the text asks for no coupon box, an existing one stays detached but alive, and returns
  // with the current plan, term and preview once it is wanted again.
  if (text.couponBox) {
    if (coupon_) {
      coupon_->update(phone.plan, length.term, preview_);
    } else {
      coupon_ = std::make_unique<CouponBox>(phone.plan, length.term, preview_,
                                            [this](std::optional<api::ApiCouponPreview> preview) {
                                              couponChanged(std::move(preview));
                                            });
    }
    body_.pack_start(*coupon_, false, false);
    coupon_->show();
  }
  if (text.autoRenew) {
    add(body_, renewSmallLine(text.autoRenewLine, AppColors::textSecondary(), "renew-checkout-auto-line"));
    // This widget is new on each rebuild, so the choice itself lives in autoRenew_ and comes back
    // through autoRenewValue.
    add(body_, std::make_unique<AutoRenewChoice>(AutoRenewChoice::Options{
                   .value = text.autoRenewValue, .onChanged = [this](bool on) { setAutoRenew(on); }}));
  }
  if (text.accessWarning) add(body_, std::make_unique<FactLine>(FactLine::warning(*text.accessWarning, AppColors::warning())));

  add(foot_, std::make_unique<Hairline>());
  // The panel mentions the wallet only when the balance falls short. The sheet shows the wallet
  // row whenever the wallet is offered, with the shortfall as part of it.
  if (options_.panel) {
    if (text.isShort) add(foot_, std::make_unique<ShortBalanceNote>(text.shortfallCents));
  } else if (state->wallet().walletOffered()) {
    add(foot_, std::make_unique<WalletPayment>(state->wallet().balanceCents(), text.dueCents, text.shortfallCents));
  }
  PrimaryButton::Options button{
      .label = text.buttonLabel, .onPressed = [this] { pay(); }, .expand = true, .enabled = text.enabled};
  // A press can lead through pay() and the page back into this rebuild while the button's own
  // handler is still running, so the button gets new options instead of being deleted and made
  // again.
  if (button_) {
    button_->setOptions(std::move(button));
  } else {
    button_ = std::make_unique<PrimaryButton>(std::move(button));
    button_->set_name("renew-checkout-button");
  }
  foot_.pack_start(*button_, false, false);
  button_->show();
}

}  // namespace zelvo::ui
