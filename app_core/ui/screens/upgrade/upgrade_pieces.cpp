// The pieces of the upgrade page: plan rows, the price breakdown with its balance row, the bottom bar, the
// confirmation sheet and the sheet after an upgrade.
#include "ui/screens/upgrade/upgrade_pieces.h"

#include <utility>

#include "core/animation/curves.h"
#include "core/artwork/device_artwork.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/checkout_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/checkout/checkout_bottom_bar.h"
#include "ui/screens/checkout/order_views.h"
#include "ui/screens/checkout/summary_panel.h"
#include "ui/screens/shell/out_of_stock_badge.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/device_artwork/drawn_phone.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// The part of the wallet that the balance row and the confirmation sheet watch. The balance row
// takes its figures from this value; the sheet uses the watch just as a signal and reads the
// wallet store again when it rebuilds.
struct UpgradeWalletShown {
  bool offered = false;
  std::optional<std::int64_t> balanceCents;
  bool canAddMoney = false;
  bool operator==(const UpgradeWalletShown&) const = default;
};

using UpgradeWalletWatch = AppScope::Selected<WalletChanged, UpgradeWalletShown>;

// The caller must keep the returned watch for as long as it wants the calls. Both users pass a
// callback that captures their own this, so their destructors drop the watch before anything the
// callback touches.
UpgradeWalletWatch watchUpgradeWallet(Gtk::Widget& dependent, std::function<void()> onChange) {
  return AppScope::select<WalletChanged>(
      dependent, [](AppState& app) -> EventStream<WalletChanged>& { return app.wallet().changes(); },
      [](AppState& app) {
        // Filled by position: the order here must follow the order of the struct's fields. Two of
        // them are bools, so swapping those would still compile.
        return UpgradeWalletShown{app.wallet().walletOffered(), app.wallet().balanceCents(),
                                  app.wallet().canAddMoney()};
      },
      std::move(onChange));
}

std::unique_ptr<CostLine> upgradeCostLine(const checkout::UpgradeSumLine& line) {
  std::optional<theme::Color> color;
  // Only the online tone sets a colour; any other tone leaves the optional empty and hands the
  // choice to CostLine.
  if (line.tone == checkout::UpgradeSumLine::Tone::online) color = AppColors::online();
  return std::make_unique<CostLine>(
      CostLine::Options{.label = line.label, .amount = line.amount, .amountColor = color, .emphasis = line.emphasis});
}

std::unique_ptr<Gtk::Label> upgradeWords(const std::string& text, const theme::TextStyle& style, bool wrap = true) {
  auto label = std::make_unique<Gtk::Label>();
  setPlainText(*label, text, style, wrap);
  label->set_xalign(0);
  return label;
}

// The sheet's parts, dropped all at once.
void dropUpgradeParts(std::vector<std::unique_ptr<Gtk::Widget>>& parts) {
  // Two passes: every part leaves its parent first, and only then are they destroyed. A part may
  // stand inside another part of the same list, as the credit line does inside its panel, so none
  // may be destroyed while another still holds it. Parts without a parent are just destroyed.
  for (auto& part : parts) {
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
  }
  parts.clear();
}

}  // namespace

// ---- Plan row ------------------------------------------------------------------------------------------------------

UpgradePlanRow::UpgradePlanRow(Options options)
    : PressScale(PressScale::Options{}),
      options_(std::move(options)),
      text_(checkout::upgradePlanRowText(options_.option, options_.outOfStockIn)) {
  // text_ is worked out from options_, not from the parameter, which has been moved from by then.
  // Members are initialised in the order of their declaration, so options_ has to be declared
  // before text_.
  set_name("upgrade-plan-" + options_.option.plan.id);
  // The base class is built before text_ exists, so it starts with empty options and gets the real
  // ones here, spoken label included. An out of stock plan keeps its onTap too; stock changes the
  // looks of the row, not whether the callback is passed on.
  setOptions({.onTap = options_.onTap,
              .pressedScale = 0.985,
              .semanticLabel = text_.spokenLabel,
              .selected = options_.selected,
              .inExclusiveGroup = true});
  ring_ = std::make_unique<ChoiceRing>(options_.selected);
  ring_->set_valign(Gtk::ALIGN_CENTER);
  if (text_.outOfStock) ring_->set_opacity(0.4);
  // Being selected wins over being out of stock: a selected plan that has run out shows its name
  // in the accent, while its ring is still faded to 0.4 and its line still takes the warning
  // colour.
  const theme::Color nameColor = options_.selected  ? AppColors::accent()
                                 : text_.outOfStock ? AppColors::textMuted()
                                                    : AppColors::textPrimary();
  setPlainText(name_, text_.name, theme::orderLineStyle().withColor(nameColor), false);
  name_.set_xalign(0);
  setPlainText(line_, text_.line,
               AppText::bodyFace(400, 12, 16).withColor(text_.outOfStock ? AppColors::warning()
                                                                         : AppColors::textSecondary()),
               true);
  line_.set_xalign(0);
  texts_.pack_start(name_, false, false);
  texts_.pack_start(line_, false, false);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  // The end of the row depends on whether there is a due text, not on the outOfStock flag: with an
  // amount it shows the figure, without one the badge. Either way end_ owns the widget and the row
  // merely holds it.
  if (text_.due) {
    auto due = std::make_unique<Gtk::Label>();
    setPlainText(*due, *text_.due, theme::displayFigure(15).withColor(AppColors::textPrimary()), false);
    end_ = std::move(due);
  } else {
    end_ = std::make_unique<OutOfStockBadge>();
  }
  end_->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(*ring_, false, false);
  row_.pack_start(texts_, true, true);
  row_.pack_end(*end_, false, false);
  row_.set_margin_start(14);
  row_.set_margin_end(14);
  row_.set_margin_top(12);
  row_.set_margin_bottom(12);
  row_.show_all();
  add(row_);
}

// Takes row_ out of this widget while both are still whole; the members are destroyed before the
// base class that contains them.
UpgradePlanRow::~UpgradePlanRow() { remove(); }

// ---- Balance row ---------------------------------------------------------------------------------------------------

struct UpgradeSpendRow::Watch {
  UpgradeWalletWatch wallet;
};

UpgradeSpendRow::UpgradeSpendRow(std::int64_t dueCents) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), dueCents_(dueCents) {
  set_name("upgrade-spend-row");
  // The watch has to exist before the first follow(), which reads the balance from it. The
  // callback runs the same follow(), so the first fill and later wallet changes take one path.
  watch_ = std::make_unique<Watch>(Watch{watchUpgradeWallet(*this, [this] { follow(); })});
  follow();
}

UpgradeSpendRow::~UpgradeSpendRow() {
  // The watch goes first so that no wallet change can call follow() on a half destroyed row. The
  // group goes before the row because it was given a plain pointer to it.
  watch_.reset();
  group_.reset();
  row_.reset();
}

// Makes the row anew from the watched wallet value instead of updating it. Without a watch or a
// value the balance counts as unknown, not as zero, and adding money as not possible;
// upgradeSpendText gets exactly that.
void UpgradeSpendRow::follow() {
  const UpgradeWalletShown* shown = watch_ ? watch_->wallet.value() : nullptr;
  text_ = checkout::upgradeSpendText(shown ? shown->balanceCents : std::nullopt, dueCents_,
                                     shown && shown->canAddMoney);
  // The old group must be gone before row_ is replaced, since it still points at the old row. The
  // new group is then shown explicitly, because it joins a box that may already be on screen.
  if (group_) remove(*group_);
  group_.reset();
  row_ = std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Balance",
      .value = text_.value,
      .subtitle = text_.note,
      .onTap = [this] { Pages::run(ActionKey::showTopUpSheet, {.from = this}); },
      .chevron = true,
      .subtitleColor = text_.warning ? std::optional(AppColors::warning()) : std::nullopt});
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {row_.get()}});
  pack_start(*group_, false, false);
  group_->show_all();
}

// ---- Price breakdown -----------------------------------------------------------------------------------------------

UpgradeSum::UpgradeSum(const std::string& currentPlanName, const models::UpgradeQuote& quote,
                       const models::UpgradeOption& option, bool boxed, bool walletOffered)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), lines_(checkout::upgradeSumLines(currentPlanName, quote, option)) {
  set_name(boxed ? "upgrade-sum-boxed" : "upgrade-sum");
  for (const checkout::UpgradeSumLine& line : lines_) {
    // The rule above the total is found by the label's text, so this string must match the one
    // upgradeSumLines gives that line. If the wording changes there alone, the hairline silently
    // disappears.
    if (line.label == "Due now") {
      auto hairline = std::make_unique<Hairline>();
      column_.pack_start(*hairline, false, false);
      parts_.push_back(std::move(hairline));
    }
    auto cost = upgradeCostLine(line);
    column_.pack_start(*cost, false, false);
    parts_.push_back(std::move(cost));
  }
  column_.show_all();
  // Boxed, the lines stand in a panel and a balance row may follow; unboxed, the bare column goes
  // straight into this box, which is how the confirmation sheet uses it.
  if (boxed) {
    card_ = std::make_unique<SummaryPanel>(column_, EdgeInsets{16, 16, 16, 16});
    pack_start(*card_, false, false);
    card_->show();
    // Nothing to pay means no balance row: a dueCents of 0 leaves it out, 1 brings it in if the
    // wallet is offered. walletOffered is taken once, at construction, so a later change of the
    // offer needs a new UpgradeSum to add or drop the row.
    if (option.dueCents > 0 && walletOffered) {
      spend_ = std::make_unique<UpgradeSpendRow>(option.dueCents);
      pack_start(*spend_, false, false);
      spend_->show();
    }
  } else {
    pack_start(column_, false, false);
  }
}

UpgradeSum::~UpgradeSum() {
  // From the outside in: the balance row, then the panel around the column, and last the lines
  // inside the column, which is a member and still alive when they are taken out of it.
  spend_.reset();
  card_.reset();  // it holds the column
  dropUpgradeParts(parts_);
}

// ---- Bottom bar ----------------------------------------------------------------------------------------------------

UpgradeFooter::UpgradeFooter(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("upgrade-footer");
  // The line over the button needs both a quote and an option. While either is absent the bar
  // holds the button alone, so the footer can be shown before a plan is chosen.
  if (options.quote && options.option) {
    const checkout::UpgradeFooterText text = checkout::upgradeFooterText(*options.quote, *options.option,
                                                                         TimeZone::local());
    const theme::TextStyle plain = AppText::bodyFace(400, 13, 18).withColor(AppColors::textSecondary());
    // Every piece is escaped on its own and only the bold tags are added raw. An ampersand in a
    // price or a date would otherwise make the whole markup invalid, and escaping the joined
    // string would show the tags as text.
    Glib::ustring markup = Glib::Markup::escape_text(text.until) + "<b>" + Glib::Markup::escape_text(text.date) +
                           "</b>" + Glib::Markup::escape_text(text.then) + "<b>" +
                           Glib::Markup::escape_text(text.price) + "</b>" + Glib::Markup::escape_text(text.every);
    applyTextStyle(words_, plain);
    words_.set_markup(markup);
    words_.set_xalign(0);
    // When the bar is narrow the sentence is what gives way: it is cut at its end, while the
    // amount packed at the other side keeps its width.
    words_.set_ellipsize(Pango::ELLIPSIZE_END);
    words_.set_single_line_mode(true);
    due_.set_text(text.due);
    applyTextStyle(due_, AppText::bodyFace(600, 14, 18, {.color = AppColors::textPrimary(), .tabular = true}));
    lineRow_.pack_start(words_, true, true);
    lineRow_.pack_end(due_, false, false);
    column_.pack_start(lineRow_, false, false);
  }
  button_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{
      .label = options.label, .onPressed = std::move(options.onPressed), .expand = true, .enabled = options.enabled});
  column_.pack_start(*button_, false, false);
  column_.show_all();
  bar_ = std::make_unique<CheckoutBottomBar>(column_);
  pack_start(*bar_, true, true);
  bar_->show();
}

// The bar was given column_ by reference, so it is destroyed before that member.
UpgradeFooter::~UpgradeFooter() { bar_.reset(); }

// Gives the sentence as read, without the bold tags, and an empty string when no quote or option
// was given.
std::string UpgradeFooter::line() const { return words_.get_text(); }

// ---- Confirmation sheet --------------------------------------------------------------------------------------------

struct UpgradeCheckout::Watches {
  std::optional<PaidTimeWatch> phone;
  std::optional<UpgradeWalletWatch> wallet;
};

UpgradeCheckout::UpgradeCheckout(std::string phoneId, models::UpgradeQuote quote, models::UpgradeOption option)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      phoneId_(std::move(phoneId)),
      quote_(std::move(quote)),
      option_(std::move(option)),
      watches_(std::make_unique<Watches>()) {
  set_name("upgrade-checkout");
  title_.set_text("Confirm upgrade");
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::displayFace(700, 20, 24).withColor(AppColors::textPrimary()));
  pack_start(title_, false, false);
  // Not in a scrolled window: that would report its height at its natural width, narrower sheets cut it short.
  pack_start(body_, false, false);
  pack_start(foot_, false, false);
  // Both watches share this callback, which posts to rebuildSoon_ instead of calling rebuild()
  // from inside the change. The constructor does call rebuild() directly, so the sheet has its
  // content before it is first shown.
  auto soon = [this] { rebuildSoon_.post(); };
  watches_->phone.emplace(watchPaidTime(*this, phoneId_, soon));
  watches_->wallet.emplace(watchUpgradeWallet(*this, soon));
  // Must come before rebuild(), which hides the title when the phone is not found; the other way
  // round, this call would show it again.
  show_all_children();
  rebuild();
}

UpgradeCheckout::~UpgradeCheckout() {
  watches_.reset();
  dropUpgradeParts(parts_);
}

// Drops the old parts and fills body_ and foot_ from the current phone and wallet. The quote and
// the option stay those given at construction, so a change in the stores can alter the payment
// texts and the phone's details, but not what is being bought.
void UpgradeCheckout::rebuild() {
  dropUpgradeParts(parts_);
  // The button outlives rebuilds, yet it has to leave foot_ first: it is packed again at the end,
  // below the new hairline and the wallet row. Left in place, it would end up above them.
  if (button_) foot_.remove(*button_);
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  // Without app state or without the phone there is nothing to confirm: the parts and the button
  // are already out, so hiding the title leaves the sheet empty, and clearing text_ keeps no stale
  // amounts.
  if (!phone) {
    text_.reset();
    title_.hide();
    return;
  }
  title_.show();
  auto add = [this](Gtk::Box& into, std::unique_ptr<Gtk::Widget> part) {
    into.pack_start(*part, false, false);
    part->show_all();
    parts_.push_back(std::move(part));
  };
  const WalletStore& wallet = state->wallet();
  text_ = checkout::upgradeCheckoutText(phone->plan.name, quote_, option_, wallet.balanceCents(),
                                        wallet.walletOffered(), TimeZone::local());
  const checkout::UpgradeCheckoutText& text = *text_;

  auto head = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* heading = Gtk::make_managed<Gtk::Label>();
  setPlainText(*heading, text.heading, AppText::bodyFace(600, 14, 19).withColor(AppColors::textPrimary()), false);
  heading->set_ellipsize(Pango::ELLIPSIZE_END);
  heading->set_xalign(0);
  left->pack_start(*heading, false, false);
  left->pack_start(*Gtk::make_managed<OrderMeta>(std::vector<std::string>{phone->name, phone->region.name, phone->android}),
                   false, false);
  auto* due = Gtk::make_managed<Gtk::Label>();
  due->set_name("upgrade-checkout-due");
  setPlainText(*due, text.dueText, theme::displayFigure(22).withColor(AppColors::textPrimary()), false);
  due->set_valign(Gtk::ALIGN_START);
  head->pack_start(*left, true, true);
  head->pack_end(*due, false, false);
  add(body_, std::move(head));
  add(body_, std::make_unique<Hairline>());
  // Neither boxed nor with a balance row: here the wallet is shown by WalletPayment above the
  // button, when the text asks for it.
  add(body_, std::make_unique<UpgradeSum>(phone->plan.name, quote_, option_, false, false));
  add(body_, upgradeWords(option_.plan.specLine(), AppText::bodyFace(500, 13, 18).withColor(AppColors::textPrimary())));
  add(body_, upgradeWords(checkout::kUpgradeRebuiltLine,
                          AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textSecondary())));
  add(body_, upgradeWords(text.runsLine, AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textSecondary())));

  add(foot_, std::make_unique<Hairline>());
  if (text.walletRow) add(foot_, std::make_unique<WalletPayment>(wallet.balanceCents(), text.dueCents, text.shortfallCents));
  // Pressing merely closes the sheet with true as its result; nothing in this class starts the
  // upgrade, so whoever opened the sheet has to act on that answer.
  PrimaryButton::Options options{.label = text.buttonLabel,
                                 .onPressed = [this] { popModal(*this, true); },
                                 .expand = true,
                                 .enabled = text.enabled};
  if (button_) {
    button_->setOptions(std::move(options));
  } else {
    button_ = std::make_unique<PrimaryButton>(std::move(options));
    button_->set_name("upgrade-checkout-button");
  }
  foot_.pack_start(*button_, false, false);
  button_->show();
}

// ---- Upgraded sheet ------------------------------------------------------------------------------------------------

namespace {
// The glow's figure is both the side of the square widget and the gradient's diameter, so its
// radius is 110. The phone at full size leaves 64 at either side, (220 - 92) / 2, and 29 above and
// below, (220 - 162) / 2.
constexpr double kUpgradedGlow = 220;
constexpr double kUpgradedPhoneWidth = 92;
constexpr double kUpgradedPhoneHeight = 162;
}  // namespace

UpgradedArtwork::UpgradedArtwork(artwork::ArtworkTier tier)
    : PaintedBox([](int& w, int& h) { w = h = static_cast<int>(kUpgradedGlow); }, nullptr) {
  set_name("upgraded-artwork");
  drawn_ = std::make_unique<DrawnPhone>(*this, [this] { queue_draw(); });
  artwork::DeviceArtwork art;
  art.width = kUpgradedPhoneWidth;
  art.height = kUpgradedPhoneHeight;
  art.detail = artwork::ArtworkDetail::clockAndDots;
  art.clock = "21:42";
  art.tier = tier;
  drawn_->setArtwork(art);
  // Only prepared here; on_map() starts it. Each new value asks for a redraw, and the painter
  // reads the value afresh, so no progress is stored elsewhere.
  grow_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(400)});
  growing_ = grow_->onValue([this] { queue_draw(); });
  setPainter([this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    cairo_t* cr = canvas->cobj();
    const double cx = width / 2;
    const double cy = height / 2;
    // The glow: the accent at 16 % fading to nothing.
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, kUpgradedGlow / 2);
    const theme::Color accent = AppColors::accent();
    cairo_pattern_add_color_stop_rgba(glow, 0, accent.red, accent.green, accent.blue, 0.16);
    cairo_pattern_add_color_stop_rgba(glow, 1, accent.red, accent.green, accent.blue, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    const double t = animation::Curves::easeOutCubic().transform(grow_->value());
    // The phone grows by a tenth while it fades in: t = 0 gives scale 0.9 and no opacity, t = 0.5
    // gives 0.95 at half opacity, t = 1 full size and fully opaque. The glow is painted before
    // this and does not change.
    const double scale = 0.9 + 0.1 * t;
    cairo_save(cr);
    // The phone is drawn into a group and faded as one picture. With the alpha applied to each
    // shape instead, the lower shapes would show through the upper ones during the fade.
    cairo_push_group(cr);
    // Scaling happens around the phone's centre: move the origin to the middle, scale, then step
    // back by half the phone. In a 220 wide box the left edge goes from 110 - 46 * 0.9 = 68.6 to
    // 64 as it grows.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -kUpgradedPhoneWidth / 2, -kUpgradedPhoneHeight / 2);
    drawn_->paint(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, t);
    cairo_restore(cr);
  });
}

UpgradedArtwork::~UpgradedArtwork() = default;

double UpgradedArtwork::progress() const { return grow_->value(); }

void UpgradedArtwork::on_map() {
  PaintedBox::on_map();
  // A widget is mapped again whenever it is hidden and shown; the flag lets the growth play once
  // and keeps it from starting over.
  if (started_) return;
  started_ = true;
  grow_->forward();
}

UpgradeSpecJumpView::UpgradeSpecJumpView(const checkout::UpgradeSpecJump& jump)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2) {
  set_name("spec-jump-" + jump.caption);
  setPlainText(value_, jump.value, AppText::dataXL().withSize(18).withColor(AppColors::textPrimary()), false);
  setPlainText(caption_, jump.caption, AppText::bodyFace(400, 12, 16).withColor(AppColors::textSecondary()), false);
  pack_start(value_, false, false);
  pack_start(caption_, false, false);
  // A value without an earlier one gets no third line at all, so was_ stays unpacked and its view
  // is shorter than its neighbours.
  if (jump.was) {
    setPlainText(was_, "was " + *jump.was, AppText::bodyFace(400, 11, 14).withColor(AppColors::textMuted()), false);
    // Adds the strike to the attributes the label already has and sets the whole list back, since
    // setting a list with the strike alone would drop the others.
    Pango::AttrList struck = was_.get_attributes();
    Pango::Attribute line = Pango::Attribute::create_attr_strikethrough(true);
    struck.insert(line);
    was_.set_attributes(struck);
    pack_start(was_, false, false);
  }
  show_all_children();
}

struct UpgradedSheet::Watches {
  std::optional<PaidTimeWatch> phone;
};

UpgradedSheet::UpgradedSheet(std::string phoneId, models::Plan previous, models::UpgradeOption option)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      phoneId_(std::move(phoneId)),
      previous_(std::move(previous)),
      option_(std::move(option)),
      watches_(std::make_unique<Watches>()) {
  set_name("upgraded-sheet");
  // Unlike the confirmation sheet, this one rebuilds straight from the callback. That is how the
  // status row moves from rebuilding to settled while the sheet is open.
  watches_->phone.emplace(watchPaidTime(*this, phoneId_, [this] { rebuild(); }));
  rebuild();
}

UpgradedSheet::~UpgradedSheet() {
  // Watch first, so no change can start a rebuild during teardown. Then the dot leaves its status
  // row before that row is dropped with the parts, because dot_ owns it separately.
  watches_.reset();
  if (dot_ && dot_->get_parent()) static_cast<Gtk::Container*>(dot_->get_parent())->remove(*dot_);
  dropUpgradeParts(parts_);
  if (artwork_ && artwork_->get_parent()) remove(*artwork_);
}

// Replaces the texts and rows on each change of the phone but keeps three widgets: the artwork,
// the dot and the Done button. The artwork stays the first child, new parts are packed after it,
// and the button is taken out and packed again to remain last.
void UpgradedSheet::rebuild() {
  // The dot outlives the row it stands in.
  if (dot_ && dot_->get_parent()) static_cast<Gtk::Container*>(dot_->get_parent())->remove(*dot_);
  dropUpgradeParts(parts_);
  AppState* state = AppScope::read(*this);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(phoneId_) : nullptr;
  // With the phone gone the artwork is dropped as well, so if the phone comes back a new one is
  // made and grows in again. A Done button made earlier stays, so the sheet can still be closed.
  if (!phone) {
    text_.reset();
    if (artwork_ && artwork_->get_parent()) remove(*artwork_);
    artwork_.reset();
    return;
  }
  // Online and offline both count as settled; any other status is treated as the rebuild still
  // running.
  const bool settled =
      phone->status == models::DeviceStatus::online || phone->status == models::DeviceStatus::offline;
  text_ = checkout::upgradedSheetText(phone->name, previous_, option_, settled);
  const checkout::UpgradedSheetText& text = *text_;
  auto add = [this](Gtk::Box& into, std::unique_ptr<Gtk::Widget> part) {
    into.pack_start(*part, false, false);
    part->show_all();
    parts_.push_back(std::move(part));
  };
  // The artwork keeps its growth across the phone's changes.
  if (!artwork_) {
    // The tier is worked out only when the artwork is made, from the catalogue's plans at that
    // moment; later catalogue changes do not repaint it.
    artwork_ = std::make_unique<UpgradedArtwork>(
        checkout::upgradedArtworkTier(option_.plan.id, state->catalogue().plans()));
    artwork_->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*artwork_, false, false);
    artwork_->show();
  }
  add(*this, upgradeWords("Upgraded", AppText::bodyFace(600, 11.5, 15).withColor(AppColors::accent())));
  add(*this, upgradeWords(text.title, AppText::displayFace(700, 20, 26).withColor(AppColors::textPrimary())));
  add(*this, upgradeWords(text.body, AppText::bodyFace(400, 13, 18).withColor(AppColors::textSecondary())));
  auto jumps = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  jumps->set_homogeneous(true);
  for (const checkout::UpgradeSpecJump& jump : text.jumps) {
    // The views are managed, so the jumps box owns them and only the box itself goes into parts_.
    jumps->pack_start(*Gtk::make_managed<UpgradeSpecJumpView>(jump), true, true);
  }
  add(*this, std::move(jumps));
  auto credit = std::make_unique<FactLine>(FactLine::Options{.text = text.credit,
                                                             .icon = &icons::upArrow,
                                                             .iconColor = AppColors::accent(),
                                                             .textColor = AppColors::accent()});
  auto card = std::make_unique<SummaryPanel>(*credit, EdgeInsets{14, 14, 14, 14});
  credit->show_all();
  add(*this, std::move(card));
  // The panel only holds the credit line, so parts_ must own both. The panel was added first and
  // is detached first; the line then leaves the panel before either is destroyed.
  parts_.push_back(std::move(credit));
  // The status row; the dot pulses only while the phone is rebuilt.
  auto status = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  // Both settled states take the online colour, for the dot and the word alike: the row tells
  // rebuilt from rebuilding, and an offline phone is not marked apart by colour.
  const theme::Color tone = settled ? AppColors::online() : AppColors::accent();
  if (dot_) {
    dot_->setColor(tone);
    dot_->setPulse(!settled);
  } else {
    dot_ = std::make_unique<StatusDot>(StatusDot::Options{.color = tone, .size = 7, .pulse = !settled});
  }
  status->pack_start(*dot_, false, false);
  auto* word = Gtk::make_managed<Gtk::Label>();
  setPlainText(*word, text.status, AppText::bodyFace(600, 12.5, 17).withColor(tone), false);
  word->set_name("upgraded-status");
  status->pack_start(*word, false, false);
  add(*this, std::move(status));
  if (!done_) {
    // Closes without a result, in contrast to the true given by the confirmation button.
    done_ = std::make_unique<PrimaryButton>(
        PrimaryButton::Options{.label = "Done", .onPressed = [this] { popModal(*this); }, .expand = true});
  } else {
    remove(*done_);
  }
  pack_start(*done_, false, false);
  done_->show();
}

}  // namespace zelvo::ui
