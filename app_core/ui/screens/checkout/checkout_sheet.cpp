/*
 * Holds one order for new phones, shows it as an embedded card or a modal sheet, and submits it.
 * rebuild() takes a snapshot of the live state with shown() and refills the slots with new
 * widgets, while the name field, coupon box and banner stay. State notices, typing, the coupon and
 * the stepper post rebuildSoon_ instead of rebuilding at once. create() sets busy_, rebuilds and
 * starts runPurchase(), which copies the order before it waits. parts_ owns what is packed into
 * the slots, so the slots must be emptied before parts_ is pruned.
 */
#include "ui/screens/checkout/checkout_sheet.h"

#include <algorithm>

#include "core/models/checkout_prices.h"
#include "core/state/app_state.h"
#include "core/state/store_billing_facts.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/checkout_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/fmt.h"
#include "ui/runtime/first_frame.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/checkout/auto_renew_choice.h"
#include "ui/screens/checkout/checkout_notes.h"
#include "ui/screens/checkout/coupon_box.h"
#include "ui/screens/checkout/order_views.h"
#include "ui/screens/checkout/summary_panel.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kOrderStepSize = 30;

// The stepper's minus or plus: a small rounded square, its border fainter and its sign muted while disabled.
std::unique_ptr<PressScale> orderStepButton(bool plus, bool enabled, std::function<void()> onTap) {
  // The face is managed, so the button owns it once added. Insetting the outline by half a pixel
  // puts its 1-wide stroke on whole pixels: in a 30-wide face the path runs from 0.5 to 29.5 and
  // the stroke covers 0 to 30. The sign reaches 5 to either side of the centre, so the minus goes
  // from 10 to 20 at height 15, before its round caps.
  auto face = Gtk::manage(new PaintedBox([](int& w, int& h) { w = h = kOrderStepSize; },
                                         [plus, enabled](const Cairo::RefPtr<Cairo::Context>& canvas, double width,
                                                         double height) {
                                           cairo_t* cr = canvas->cobj();
                                           roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 8);
                                           const theme::Color border = AppColors::trackStrong();
                                           setSourceColor(cr, enabled ? border : border.withAlphaScaled(0.45));
                                           cairo_set_line_width(cr, 1);
                                           cairo_stroke(cr);
                                           setSourceColor(cr, enabled ? AppColors::textPrimary() : AppColors::textMuted());
                                           cairo_set_line_width(cr, 1.8);
                                           cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                                           cairo_move_to(cr, width / 2 - 5, height / 2);
                                           cairo_line_to(cr, width / 2 + 5, height / 2);
                                           if (plus) {
                                             cairo_move_to(cr, width / 2, height / 2 - 5);
                                             cairo_line_to(cr, width / 2, height / 2 + 5);
                                           }
                                           cairo_stroke(cr);
                                         }));
  auto button = std::make_unique<PressScale>(PressScale::Options{
      .onTap = std::move(onTap),
      .enabled = enabled,
      .semanticLabel = plus ? "One more phone" : "One fewer phone",
      .focusRadius = 8});
  button->set_name(plus ? "checkout-more-phones" : "checkout-fewer-phones");
  button->add(*face);
  button->show_all();
  return button;
}

// Makes a label owned by `parts` and returns a plain pointer for packing. With parts_ as the
// owner, the label must be packed before the next rebuild(), which drops parts without a parent.
Gtk::Label* creationLabel(std::vector<std::unique_ptr<Gtk::Widget>>& parts, const std::string& text,
                          const theme::TextStyle& style, bool wrap = false) {
  auto label = std::make_unique<Gtk::Label>();
  setPlainText(*label, text, style, wrap);
  label->set_halign(Gtk::ALIGN_START);
  Gtk::Label* shown = label.get();
  parts.push_back(std::move(label));
  return shown;
}

}  // namespace

// The live values one pass works with. The defaults apply while no app state can be reached:
// verified is true and walletReady false, so neither the e-mail check nor the balance holds back
// the button then.
struct CheckoutSheet::Shown {
  models::Region liveRegion;
  std::string version;
  bool verified = true;
  bool walletReady = false;
  std::optional<std::int64_t> balance;
};

// What the sheet follows of the app state. The wallet's two values are paired so that a change of
// either one is noticed by a single watch.
struct CheckoutSheet::Watches {
  using Wallet = std::pair<bool, std::optional<std::int64_t>>;
  std::optional<AppScope::Selected<WalletChanged, Wallet>> wallet;
  std::optional<AppScope::Selected<CatalogueChanged, std::vector<models::Region>>> regions;
  std::optional<AppScope::Selected<AccountChanged, bool>> verified;
};

CheckoutSheet::CheckoutSheet(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), options_(std::move(options)), watches_(std::make_unique<Watches>()) {
  set_name(options_.embedded ? "checkout-embedded" : "checkout-sheet");
  auto soon = [this] { rebuildSoon_.post(); };
  watches_->wallet.emplace(AppScope::select<WalletChanged>(
      *this, [](AppState& app) -> EventStream<WalletChanged>& { return app.wallet().changes(); },
      [](AppState& app) { return Watches::Wallet{app.wallet().walletOffered(), app.wallet().balanceCents()}; }, soon));
  watches_->regions.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& app) -> EventStream<CatalogueChanged>& { return app.catalogue().changes(); },
      [](AppState& app) { return app.catalogue().regions(); }, soon));
  watches_->verified.emplace(AppScope::select<AccountChanged>(
      *this, [](AppState& app) -> EventStream<AccountChanged>& { return app.account().changes(); },
      [](AppState& app) { return app.account().emailVerified(); }, soon));


  // The frame: a titled card when embedded; a sheet's header over a scrolling body otherwise.
  setPlainText(title_, options_.embedded ? "Order summary" : "Confirm order",
               options_.embedded ? AppText::headingSm() : AppText::displayFace(700, 20, 26), false);
  title_.set_halign(Gtk::ALIGN_START);
  if (options_.embedded) {
    pack_start(title_, false, false);
    title_.set_margin_bottom(12);
  } else {
    auto header = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->pack_start(title_, true, true);
    // The sheet's frame draws its close button at the top right: leave its room.
    auto room = std::make_unique<Gtk::Box>();
    room->set_size_request(40, -1);
    header->pack_end(*Gtk::manage(room.release()), false, false);
    header->set_margin_bottom(12);
    header_ = std::move(header);
    pack_start(*header_, false, false);
  }

  // The banner shows and hides its own parts.
  banner_ = std::make_unique<VerifyEmailBanner>("buy");
  banner_->set_no_show_all(true);
  banner_->show();
  body_.pack_start(*banner_, false, false);
  body_.pack_start(titleSlot_, false, false);
  body_.pack_start(quantitySlot_, false, false);
  body_.pack_start(nameLabel_, false, false);
  nameField_ = std::make_unique<AppTextField>(name_, nameFieldOptions());
  nameField_->set_name("checkout-name");
  body_.pack_start(*nameField_, false, false);
  setPlainText(namesLine_, "", AppText::bodyFace(400, 12, 17, {.color = AppColors::textMuted()}), true);
  // Left out of show_all(), like the banner, the coupon box and the single-day line: rebuild()
  // decides when this line shows, and show_all() would reveal it while empty.
  namesLine_.set_name("checkout-names-line");
  namesLine_.set_no_show_all(true);
  body_.pack_start(namesLine_, false, false);
  body_.pack_start(linesSlot_, false, false);
  couponBox_ = std::make_unique<CouponBox>(options_.inputs.plan, options_.inputs.term, coupon_,
                                           [this](std::optional<api::ApiCouponPreview> preview) {
                                             setCoupon(std::move(preview));
                                           });
  couponBox_->set_no_show_all(true);
  body_.pack_start(*couponBox_, false, false);
  body_.pack_start(cardSlot_, false, false);
  body_.pack_start(renewalSlot_, false, false);
  setPlainText(singleDay_, "A single-day rental keeps no data once the day ends.",
               AppText::bodyFace(400, 12, 17, {.color = AppColors::textMuted()}), true);
  singleDay_.set_no_show_all(true);
  body_.pack_start(singleDay_, false, false);

  if (options_.embedded) {
    pack_start(body_, false, false);
  } else {
    // No sideways scrolling, so long texts wrap to the sheet's width. With its natural height
    // passed on, the body lets the sheet grow with the content and scrolls once there is no more
    // room.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_propagate_natural_height(true);
    scroller_.add(body_);
    pack_start(scroller_, true, true);
  }
  auto rule = std::make_unique<Hairline>();
  footer_.pack_start(*rule, false, false);
  // Kept in parts_ for ownership only. It survives each pruning in rebuild() because footer_ is
  // not one of the emptied slots, so the rule keeps its parent.
  parts_.push_back(std::move(rule));
  footer_.pack_start(footerSlot_, false, false);
  footer_.set_margin_top(12);
  pack_start(footer_, false, false);
  show_all();
  rebuild();

  // Set up once the sheet stands in the window (the app state is reached through it): the default name, the
  // catalogue and fresh regions; after its first frame the wallet.
  auto setUp = std::make_shared<bool>(false);
  // The map signal fires again whenever the sheet is hidden and shown; the shared flag lets the
  // set-up run once, so later edits are not reset by it.
  signal_map().connect([this, setUp] {
    if (*setUp) return;
    *setUp = true;
    setUpOrder();
  });
  afterFirstFrame(*this, alive_.watch(), [this] {
    if (AppState* app = AppScope::read(*this)) spawn("checkout", "wallet", app->wallet().loadWallet());
  });
}

// Needs the app state and does nothing without it. The name is filled first from what is known
// now; the catalogue and regions load in the background, and the regions watch brings their result
// into the sheet.
void CheckoutSheet::setUpOrder() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  const std::string fresh = models::defaultDeviceName(StoreBillingFacts(*state), options_.inputs.plan);
  // Replaces the text only while it is empty or still the last default, so a name the user typed
  // stays. The comparison has to come before defaultName_ is overwritten.
  if (name_.text().empty() || name_.text() == defaultName_) name_.setText(fresh);
  defaultName_ = fresh;
  nameField_->setOptions(nameFieldOptions());
  spawn("checkout", "catalogue", state->catalogue().ensureCatalogue());
  spawn("checkout", "regions", state->catalogue().refreshRegions());
  rebuild();
}

// Built afresh at each use because the hint follows defaultName_ and the label follows quantity_;
// whoever changes one of these hands the result to the field again. Typing posts a rebuild, as the
// line listing several names is derived from the typed text.
AppTextField::Options CheckoutSheet::nameFieldOptions() {
  return AppTextField::Options{.hint = defaultName_,
                               .label = quantity_ > 1 ? "Phone names" : "Phone name",
                               .hideLabel = true,
                               .onChanged = [this](const std::string&) {
                                 purchase_.orderChanged();
                                 rebuildSoon_.post();
                               },
                               .textCapitalization = TextCapitalization::words};
}

CheckoutSheet::~CheckoutSheet() {
  // Dropping the watches first keeps notices from reaching a sheet that is being taken apart. The
  // three kept widgets then leave the body, which does not own them.
  watches_.reset();
  body_.remove(*nameField_);
  body_.remove(*couponBox_);
  body_.remove(*banner_);
}

// Gathers live values over the order's inputs. The cast is there because AppScope::read() takes a
// non-const widget; nothing is changed through it.
CheckoutSheet::Shown CheckoutSheet::shown() const {
  Shown at;
  const checkout::CreationInputs& in = options_.inputs;
  at.liveRegion = in.region;
  AppState* state = AppScope::read(const_cast<CheckoutSheet&>(*this));
  if (state) {
    // The catalogue's copy of the region replaces the one the order came with, so its stock is
    // current; if the code is not listed, the original stays.
    for (const models::Region& region : state->catalogue().regions())
      if (region.code == in.region.code) at.liveRegion = region;
    at.verified = state->account().emailVerified();
    at.balance = state->wallet().balanceCents();
    at.walletReady = state->wallet().walletOffered() && at.balance.has_value();
  }
  const auto& versions = in.plan.androidVersions;
  // An asked version counts only if the plan offers it. With versions 14 and 13, asking for 12
  // gives 14, the first in the list; a plan without versions leaves this empty.
  if (in.androidVersion && std::find(versions.begin(), versions.end(), *in.androidVersion) != versions.end()) {
    at.version = *in.androidVersion;
  } else if (!versions.empty()) {
    at.version = versions.front();
  }
  return at;
}

int CheckoutSheet::maxQuantity() const { return checkout::creationMaxQuantity(options_.inputs.offer); }

// A coupon's preview carries its own total, which does not depend on quantity_; that holds because
// raising the quantity above one drops the coupon. Otherwise the unit price is multiplied: 999
// cents for 3 phones gives 2997.
std::int64_t CheckoutSheet::totalCents() const {
  const checkout::CreationInputs& in = options_.inputs;
  if (coupon_ && !in.offer) return coupon_->totalCents();
  return checkout::creationUnitCents(in.plan, in.term, in.offer) * quantity_;
}

bool CheckoutSheet::isShort() const {
  const Shown at = shown();
  // An overdrawn or unknown balance counts as zero: with -200 cents and a total of 999, the order
  // lacks 999, not 1199.
  const std::int64_t balance = std::max<std::int64_t>(0, at.balance.value_or(0));
  return at.walletReady && totalCents() - balance > 0;
}

// Decides whether the button is enabled. While a purchase runs busy_ turns it off, which is why
// busy_ must be set or cleared before a rebuild for the button to follow.
bool CheckoutSheet::canCreate() const {
  const Shown at = shown();
  return !busy_ && at.liveRegion.sells(options_.inputs.plan) && at.verified && !isShort();
}

// Names for every phone of the order, from the typed text and the state's defaults; without a
// state the list of defaults handed on is empty. The purchase and the names line both use this, so
// the names shown are the names ordered.
std::vector<std::string> CheckoutSheet::names() const {
  std::vector<std::string> defaults;
  if (AppState* state = AppScope::read(const_cast<CheckoutSheet&>(*this))) {
    defaults = models::defaultDeviceNames(StoreBillingFacts(*state), options_.inputs.plan, quantity_);
  }
  return checkout::creationNames(name_.text(), defaultName_, quantity_, defaults);
}

std::optional<std::string> CheckoutSheet::namesLine() const {
  if (quantity_ < 2) return std::nullopt;
  return checkout::creationNamesLine(names());
}

std::string CheckoutSheet::buttonLabel() const {
  return checkout::creationButtonLabel(options_.inputs.offer, quantity_, totalCents());
}

// Switches to another order. The coupon was previewed for the old plan and term, so it is dropped,
// and auto-renew returns to on; the quantity is kept as far as the new order allows.
void CheckoutSheet::setInputs(checkout::CreationInputs inputs) {
  // The same order again leaves the coupon, the auto-renew choice and the name as they are.
  if (inputs.sameOrder(options_.inputs)) return;
  purchase_.orderChanged();
  coupon_.reset();
  autoRenew_ = true;
  const bool otherPlan = inputs.plan.id != options_.inputs.plan.id;
  options_.inputs = std::move(inputs);
  // Runs after the new inputs are stored, because maxQuantity() reads the offer from them: a
  // quantity of 3 becomes 1 when the new offer allows one phone.
  quantity_ = std::min(quantity_, maxQuantity());
  if (otherPlan) {
    std::string fresh;
    if (AppState* state = AppScope::read(*this))
      fresh = models::defaultDeviceName(StoreBillingFacts(*state), options_.inputs.plan);
    const std::string typed = name_.text();
    const auto blank = typed.find_first_not_of(" \t\r\n") == std::string::npos;
    std::string trimmed = typed;
    // For a name of blanks alone the first search finds nothing and this erases the whole string.
    // The next search then returns npos, and npos + 1 wraps to 0, a valid position in the empty
    // string.
    trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
    trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
    // As in setUpOrder(), only a blank or untouched default name is replaced; here surrounding
    // blanks are ignored in the comparison.
    if (blank || trimmed == defaultName_) name_.setText(fresh);
    defaultName_ = fresh;
  }
  rebuild();
}

void CheckoutSheet::setQuantity(int quantity) {
  // Values outside 1 to the maximum are ignored rather than clamped.
  if (quantity < 1 || quantity > maxQuantity()) return;
  quantity_ = quantity;
  // A coupon goes with a single phone: totalCents() would otherwise show the coupon's one-phone
  // total for several.
  if (quantity_ > 1) coupon_.reset();
  purchase_.orderChanged();
  // The field's label turns from singular to plural with the quantity, so its options are given
  // again.
  nameField_->setOptions(nameFieldOptions());
  // Posted, because a rebuild takes down the stepper whose tap may be running this.
  rebuildSoon_.post();
}

void CheckoutSheet::setCoupon(std::optional<api::ApiCouponPreview> coupon) {
  coupon_ = std::move(coupon);
  rebuildSoon_.post();
}

// Refills every slot from one snapshot. The order matters: empty the slots, prune the parts, then
// build, so that new widgets are not pruned before they are packed.
void CheckoutSheet::rebuild() {
  const Shown at = shown();
  // The parts are rebuilt; the name field and the coupon box stay, keeping focus and typing.
  for (Gtk::Box* slot : {&titleSlot_, &quantitySlot_, &linesSlot_, &cardSlot_, &renewalSlot_, &footerSlot_}) {
    for (Gtk::Widget* child : slot->get_children()) slot->remove(*child);
  }
  // Widgets just taken out of a slot have no parent left and are destroyed here. The button is
  // among them, so button_ is cleared until fillFooter() sets it again.
  std::erase_if(parts_, [this](const std::unique_ptr<Gtk::Widget>& part) { return !part->get_parent(); });
  button_ = nullptr;
  fillTitle(at);
  fillQuantity(at);
  setPlainText(nameLabel_, quantity_ > 1 ? "Phone names" : "Phone name", AppText::sectionLabel(), false);
  nameLabel_.set_halign(Gtk::ALIGN_START);
  const std::optional<std::string> line = namesLine();
  namesLine_.set_text(line.value_or(""));
  namesLine_.set_visible(line.has_value());
  fillLines(at);
  const checkout::CreationInputs& in = options_.inputs;
  couponBox_->update(in.plan, in.term, coupon_);
  // Hidden for several phones and for offers, the two cases in which the order carries no coupon.
  couponBox_->set_visible(quantity_ == 1 && !in.offer);
  // Cleared on each pass, so it holds a value exactly while the region does not sell the plan.
  regionCard_.reset();
  if (!at.liveRegion.sells(in.plan)) {
    regionCard_ = checkout::creationRegionCard(at.liveRegion, in.plan);
    auto fact = std::make_unique<FactLine>(FactLine::warning(*regionCard_, AppColors::warning()));
    fact->set_name("checkout-region-card");
    auto card = std::make_unique<SummaryPanel>(*fact, EdgeInsets{12, 12, 12, 12});
    cardSlot_.pack_start(*card, false, false);
    parts_.push_back(std::move(fact));
    parts_.push_back(std::move(card));
  }
  fillRenewal(at);
  singleDay_.set_visible(!in.offer && in.term.days() <= 1);
  fillFooter(at);
  // New GTK widgets start hidden. Only the slots are shown, so the visibility set above for the
  // names line, coupon box and single-day line is left alone.
  for (Gtk::Box* slot : {&titleSlot_, &quantitySlot_, &linesSlot_, &cardSlot_, &renewalSlot_, &footerSlot_})
    slot->show_all();
}

void CheckoutSheet::fillTitle(const Shown& at) {
  const checkout::CreationInputs& in = options_.inputs;
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto left = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  const std::string length = in.offer ? models::offerOrderLength(*in.offer) : std::string(in.term.label());
  Gtk::Label* order = creationLabel(parts_, in.plan.name + " · " + length, theme::orderLineStyle(16));
  order->set_ellipsize(Pango::ELLIPSIZE_END);
  order->set_name("checkout-order-line");
  left->pack_start(*order, false, false);
  auto meta = std::make_unique<OrderMeta>(std::vector<std::string>{at.liveRegion.name, at.version});
  left->pack_start(*meta, false, false);
  parts_.push_back(std::move(meta));
  row->pack_start(*left, true, true);
  // An offer's list price is struck through only if it is really higher: 1999 against 999 shows
  // it, 999 against 999 does not. Orders without an offer may carry a sale tag in the same corner
  // instead.
  if (in.offer && in.offer->listPriceCents && *in.offer->listPriceCents > in.offer->priceCents) {
    Gtk::Label* struck = creationLabel(parts_, Fmt::priceCents(*in.offer->listPriceCents),
                                       AppText::bodyFace(500, 14, 20, {.color = AppColors::textMuted(), .tabular = true}));
    // set_attributes() replaces the whole list, so the strikethrough is added to the attributes
    // the label already has; a new list would lose its text style.
    Pango::AttrList attrs = struck->get_attributes();
    Pango::Attribute through = Pango::Attribute::create_attr_strikethrough(true);
    attrs.insert(through);
    struck->set_attributes(attrs);
    struck->set_valign(Gtk::ALIGN_START);
    row->pack_end(*struck, false, false);
  } else if (!in.offer) {
    const std::optional<models::TermOffer> termOffer = in.term.offerIn(in.plan);
    if (termOffer && termOffer->onSale) {
      auto tag = std::make_unique<SaleTag>(termOffer);
      tag->set_valign(Gtk::ALIGN_START);
      row->pack_end(*tag, false, false);
      parts_.push_back(std::move(tag));
    }
  }
  titleSlot_.pack_start(*row, false, false);
  parts_.push_back(std::move(left));
  parts_.push_back(std::move(row));
}

void CheckoutSheet::fillQuantity(const Shown&) {
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* label = creationLabel(parts_, "Quantity", AppText::bodyFace(500, 14, 20, {.color = AppColors::textPrimary()}));
  row->pack_start(*label, true, true);
  const int most = maxQuantity();
  // With a limit of one there is nothing to step, so a plain text stands in place of the buttons.
  if (most <= 1) {
    Gtk::Label* one = creationLabel(parts_, "1 per account", AppText::bodyFace(400, 13, 18, {.color = AppColors::textSecondary()}));
    one->set_name("checkout-one-per-account");
    row->pack_end(*one, false, false);
  } else {
    auto stepper = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    // The buttons are disabled at the ends of the range that setQuantity() accepts: at a quantity
    // of 1 the minus is off, at the maximum the plus.
    auto fewer = orderStepButton(false, quantity_ > 1, [this] { setQuantity(quantity_ - 1); });
    auto more = orderStepButton(true, quantity_ < most, [this] { setQuantity(quantity_ + 1); });
    Gtk::Label* value = creationLabel(parts_, std::to_string(quantity_),
                                      AppText::bodyFace(600, 15, 20, {.color = AppColors::textPrimary(), .tabular = true}));
    value->set_name("checkout-quantity");
    // Screen readers hear the number with its unit instead of a bare digit.
    if (auto accessible = value->get_accessible()) accessible->set_name(std::to_string(quantity_) + " phones");
    stepper->pack_start(*fewer, false, false);
    stepper->pack_start(*value, false, false);
    stepper->pack_start(*more, false, false);
    row->pack_end(*stepper, false, false);
    parts_.push_back(std::move(fewer));
    parts_.push_back(std::move(more));
    parts_.push_back(std::move(stepper));
  }
  quantitySlot_.pack_start(*row, false, false);
  parts_.push_back(std::move(row));
}

// Lists how the amount comes about. One phone without a coupon gets a rule and the due row; three
// phones at 500 cents also get an amount line of 1500 and a second rule before the due row.
void CheckoutSheet::fillLines(const Shown&) {
  const checkout::CreationInputs& in = options_.inputs;
  const std::optional<api::ApiCouponPreview> coupon = in.offer ? std::nullopt : coupon_;
  const std::int64_t unit = checkout::creationUnitCents(in.plan, in.term, in.offer);
  auto add = [this](std::unique_ptr<Gtk::Widget> part) {
    linesSlot_.pack_start(*part, false, false);
    parts_.push_back(std::move(part));
  };
  add(std::make_unique<Hairline>());
  if (quantity_ >= 2 || coupon) {
    add(std::make_unique<OrderLine>(checkout::creationAmountLabel(quantity_, unit), Fmt::priceCents(unit * quantity_)));
  }
  if (coupon) {
    // The discount is written with a true minus sign. The due amount below is the preview's own
    // total, not a subtraction made here.
    add(std::make_unique<OrderLine>("Coupon " + coupon->code(), "\u2212" + Fmt::priceCents(coupon->discountCents()),
                                    AppColors::online()));
    if (coupon->isLifetime()) add(std::make_unique<LifetimeCouponNote>(coupon->code()));
  }
  if (quantity_ >= 2 || coupon) add(std::make_unique<Hairline>());
  auto due = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* label = creationLabel(parts_, "Due today", AppText::bodyFace(500, 14, 20, {.color = AppColors::textPrimary()}));
  due->pack_start(*label, true, true);
  const std::optional<models::TermOffer> termOffer = in.term.offerIn(in.plan);
  // A sale price gets its own widget only in the plainest case; with an offer, a coupon or several
  // phones, its price for one term would not be the amount due.
  if (!in.offer && !coupon && quantity_ == 1 && termOffer && termOffer->onSale) {
    auto price = std::make_unique<TermPrice>(in.plan, in.term, theme::displayFigure(22));
    due->pack_end(*price, false, false);
    parts_.push_back(std::move(price));
  } else {
    // An offer at zero or below shows the offer's price text in the sale colour instead of an
    // amount.
    const bool free = in.offer && in.offer->priceCents <= 0;
    theme::TextStyle style = theme::displayFigure(22);
    style.color = free ? AppColors::online() : AppColors::textPrimary();
    Gtk::Label* value = creationLabel(parts_, free ? models::offerPrice(*in.offer) : Fmt::priceCents(totalCents()), style);
    value->set_name("checkout-due-today");
    due->pack_end(*value, false, false);
  }
  add(std::move(due));
}

void CheckoutSheet::fillRenewal(const Shown&) {
  const checkout::CreationInputs& in = options_.inputs;
  AppState* state = AppScope::read(*this);
  std::vector<models::BillingTerm> terms;
  // Without an app state the terms stay empty, and the offer's renewal texts are worked out from
  // the offer and the plan.
  if (state) terms = models::termsOf(StoreBillingFacts(*state), in.plan);
  const std::optional<api::ApiCouponPreview> coupon = in.offer ? std::nullopt : coupon_;
  const std::string onLine =
      in.offer ? models::offerRenewalLine(in.plan, *in.offer, terms) : models::renewalLine(coupon, in.plan, in.term);
  // The switch is left out just for an offer that does not renew. Its plain line bears the same
  // widget name as the label inside the switch's box, so either form is found by one name.
  const bool asks = !in.offer || in.offer->autoRenew;
  if (!asks) {
    Gtk::Label* plain = creationLabel(parts_, onLine, AppText::bodyFace(400, 13, 18, {.color = AppColors::textSecondary()}), true);
    plain->set_name("checkout-renewal");
    renewalSlot_.pack_start(*plain, false, false);
    return;
  }
  std::optional<std::string> freeOffer;
  // The empty fallback matters: a free offer without a known renewal price must still be present
  // as a value, since AutoRenewChoice checks only whether one was given.
  if (in.offer && in.offer->priceCents < 1) freeOffer = models::offerRenewsAt(in.plan, *in.offer, terms).value_or("");
  auto choice = std::make_unique<AutoRenewChoice>(AutoRenewChoice::Options{
      .value = autoRenew_,
      .onChanged =
          [this](bool on) {
            autoRenew_ = on;
            // Posted, because rebuild() destroys this choice while its own switch is still
            // calling. The new value reaches the screen through the choice built next, so
            // setValue() is not needed here.
            rebuildSoon_.post();
          },
      .renewalLine = autoRenew_ ? onLine : checkout::creationNoRenewalLine(in.offer, in.term, totalCents()),
      .freeOffer = freeOffer});
  renewalSlot_.pack_start(*choice, false, false);
  parts_.push_back(std::move(choice));
}

void CheckoutSheet::fillFooter(const Shown& at) {
  const checkout::CreationInputs& in = options_.inputs;
  const std::int64_t total = totalCents();
  // Negative when the wallet holds more than enough: 1000 due with 1500 in it gives -500, which
  // counts as no shortfall. With 1250 due and 1000 in it, 250 is missing.
  const std::int64_t shortfall = total - std::max<std::int64_t>(0, at.balance.value_or(0));
  const bool isShortNow = at.walletReady && shortfall > 0;
  // The embedded card speaks up only when money is missing. The sheet shows the wallet payment
  // whenever the wallet is ready, except for an offer that costs nothing.
  if (options_.embedded) {
    if (isShortNow) {
      auto note = std::make_unique<ShortBalanceNote>(shortfall);
      footerSlot_.pack_start(*note, false, false);
      parts_.push_back(std::move(note));
    }
  } else if (at.walletReady && (!in.offer || total > 0)) {
    auto wallet = std::make_unique<WalletPayment>(at.balance, total, isShortNow ? shortfall : 0);
    footerSlot_.pack_start(*wallet, false, false);
    parts_.push_back(std::move(wallet));
  }
  auto button = std::make_unique<PrimaryButton>(PrimaryButton::Options{
      .label = buttonLabel(), .onPressed = [this] { create(); }, .expand = true, .enabled = canCreate()});
  button->set_name("checkout-create");
  button_ = button.get();
  footerSlot_.pack_start(*button, false, false);
  parts_.push_back(std::move(button));
}

void CheckoutSheet::create() {
  // Checked here too, since order.retry calls this method without going through the button.
  if (busy_) return;
  if (!shown().liveRegion.sells(options_.inputs.plan)) return;
  // Set before the rebuild, so that the button is built disabled for as long as the purchase runs.
  busy_ = true;
  rebuild();
  spawn("checkout", "purchase", runPurchase());
}

// Copies the whole order before the first wait, so edits made meanwhile do not alter what was
// submitted. After the wait the sheet may be gone, and members are touched only once `alive` has
// been checked.
Task<void> CheckoutSheet::runPurchase() {
  const AliveWatch alive = alive_.watch();
  const Shown at = shown();
  const checkout::CreationInputs& in = options_.inputs;
  const bool asks = !in.offer || in.offer->autoRenew;
  PurchaseOrder order;
  order.plan = in.plan;
  order.region = at.liveRegion;
  order.term = in.term;
  order.offer = in.offer;
  if (!in.offer) order.coupon = coupon_;
  order.names = names();
  order.androidVersion = at.version;
  // An offer that shows no switch goes out with auto-renew on, whatever autoRenew_ holds.
  order.autoRenew = asks ? autoRenew_ : true;
  order.replace = !options_.embedded;
  // The retry may be called long after this coroutine has ended, so it carries its own watch and
  // does nothing once the sheet is gone.
  order.retry = [this, alive] {
    if (alive) create();
  };
  checkout::PurchaseEnd end = checkout::PurchaseEnd::refused;
  try {
    end = co_await purchase_.submit(*this, alive, std::move(order));
  } catch (...) {
    // Clears busy_ before passing the error on; otherwise canCreate() would keep the button
    // disabled for good.
    if (alive) {
      busy_ = false;
      rebuild();
    }
    throw;
  }
  if (!alive) co_return;
  busy_ = false;
  rebuild();
  // Only a sold-out region needs more here: an embedded summary tells its owner, and a sheet
  // closes itself if it still stands in the active route.
  if (end != checkout::PurchaseEnd::regionSoldOut) co_return;
  if (options_.embedded) {
    if (options_.onSoldOut) options_.onSoldOut();
  } else if (Navigator::inActiveRoute(*this)) {
    popModal(*this);
  }
}

Task<void> showCheckoutSheet(Gtk::Widget& context, std::optional<std::string> androidVersion,
                             std::optional<models::SpecialOffer> offer, models::Plan plan, models::Region region,
                             models::BillingTerm term) {
  checkout::CreationInputs inputs{.plan = std::move(plan),
                                  .term = term,
                                  .region = std::move(region),
                                  .offer = std::move(offer),
                                  .androidVersion = std::move(androidVersion)};
  // The builder holds its own copy of the inputs and copies them again for the sheet, so it does
  // not depend on this call's locals.
  auto build = [inputs]() -> std::unique_ptr<Gtk::Widget> {
    return std::make_unique<AppSheet>(std::make_unique<CheckoutSheet>(CheckoutSheet::Options{.inputs = inputs}));
  };
  auto closed = showAppSheet<bool>(context, build);
  // Waits until the sheet closes and drops the answer, so callers learn that it closed but not
  // whether anything was bought.
  [[maybe_unused]] const std::optional<bool> answer = co_await std::move(closed);
}

}  // namespace zelvo::ui
