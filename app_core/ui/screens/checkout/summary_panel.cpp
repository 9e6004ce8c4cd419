/*
 * Lays out the order-summary side of a checkout: a fixed-width scrolling column, a painted card,
 * and the wallet's balance row inside such a card. BalancePanel watches the wallet through
 * AppScope, and follow() turns what it reads into one of three outcomes: stay hidden, build the
 * row and its card, or update the balance of the row already built. The row gets its texts from
 * the checkout helpers and opens the wallet sheets through Pages. The widgets are held as members
 * or by unique_ptr rather than by GTK, so the order in which they are declared and taken apart
 * matters.
 */
#include "ui/screens/checkout/summary_panel.h"

#include <utility>

#include "core/checkout/checkout_pieces.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/checkout_icons.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kSummaryRadius = 18;
constexpr double kPillHeight = 36, kDisc = 20, kPillPadding = 8, kPillGap = 8;

theme::TextStyle loadStyle() { return AppText::bodyFace(600, 13, 16, {.color = AppColors::textPrimary()}); }

}  // namespace

// ---- CheckoutSummaryColumn

CheckoutSummaryColumn::CheckoutSummaryColumn(const std::vector<Gtk::Widget*>& children, int top) {
  // The width is fixed and only the vertical bar may appear, so a tall summary scrolls instead of
  // stretching the page.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  set_size_request(width, -1);
  set_hexpand(false);
  column_.set_margin_top(top);
  for (Gtk::Widget* child : children) column_.pack_start(*child, false, false);
  column_.show_all();
  // A box cannot scroll by itself, so GTK puts a viewport between it and the scrolled window.
  add(column_);
}

CheckoutSummaryColumn::~CheckoutSummaryColumn() = default;

// ---- SummaryPanel

SummaryPanel::SummaryPanel(Gtk::Widget& child, EdgeInsets padding) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  // The padding becomes margins on the child, so the card, painted over the panel's whole
  // allocation, reaches past the child on all four sides. Fractions of a pixel are dropped by the
  // casts.
  child.set_margin_start(static_cast<int>(padding.left));
  child.set_margin_top(static_cast<int>(padding.top));
  child.set_margin_end(static_cast<int>(padding.right));
  child.set_margin_bottom(static_cast<int>(padding.bottom));
  pack_start(child, true, true);
  show_all();
}

SummaryPanel::~SummaryPanel() = default;

bool SummaryPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  setSourceGradient(cr, AppColors::sheen(AppColors::navSurface(), 0.03), 0, height);
  roundedRectangle(cr, 0, 0, width, height, kSummaryRadius);
  cairo_fill(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_set_line_width(cr, 1);
  // Inset by half a pixel, the 1-pixel stroke covers whole pixels instead of blurring over two.
  // The radius shrinks by the same half, 18 to 17.5, which keeps the border concentric with the
  // fill.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, kSummaryRadius - 0.5);
  cairo_stroke(cr);
  // The base class draws the child, so it comes last; called earlier, the card would cover the
  // content.
  return Gtk::Box::on_draw(canvas);
}

// ---- _BalanceRow

_BalanceRow::_BalanceRow(models::Plan plan, models::BillingTerm term, std::optional<std::int64_t> balanceCents)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12),
      plan_(std::move(plan)),
      term_(term),
      balance_(PressScale::Options{}),
      load_(PressScale::Options{}),
      loadFace_(
          [this](int& w, int& h) {
            // Besides the text the pill needs 2 * 8 + 20 + 8 = 44 pixels: padding at both ends,
            // the disc and the gap. The closure reads loadFace_ itself, so it must not run before
            // that member is constructed.
            w = static_cast<int>(2 * kPillPadding + kDisc + kPillGap) +
                layoutWidth(lineLayout(loadFace_, "Load wallet", loadStyle()));
            h = static_cast<int>(kPillHeight);
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            cairo_t* cr = canvas->cobj();
            setSourceColor(cr, AppColors::border());
            cairo_set_line_width(cr, 1);
            roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, (height - 1) / 2);
            cairo_stroke(cr);
            // At the measured height of 36 the disc starts at (36 - 20) / 2 = 8 from the top, the
            // same as its distance from the left edge. The plus sign is inset by 4, which leaves
            // it 12 wide.
            const double discX = kPillPadding, discY = (height - kDisc) / 2;
            setSourceGradient(cr, AppColors::fill(AppColors::accent()), discY, kDisc);
            cairo_arc(cr, discX + kDisc / 2, discY + kDisc / 2, kDisc / 2, 0, 2 * G_PI);
            cairo_fill(cr);
            paintIconAt(canvas, icons::plusSign, AppColors::onAccent(), discX + 4, discY + 4, kDisc - 8, 2.2);
            auto layout = lineLayout(loadFace_, "Load wallet", loadStyle());
            showLayout(cr, layout, discX + kDisc + kPillGap, (height - layoutHeight(layout)) / 2);
          }) {
  balance_.add(lead_);

  load_.setOptions({.onTap = [this] { Pages::run(ActionKey::showTopUpSheet, {.from = this}); },
                    .semanticLabel = "Load wallet",
                    .focusRadius = kPillHeight / 2});
  loadFace_.show();
  load_.add(loadFace_);
  load_.set_valign(Gtk::ALIGN_CENTER);

  pack_start(balance_, true, true);
  pack_start(load_, false, false);
  setBalance(balanceCents);
  show_all();
}

_BalanceRow::~_BalanceRow() {
  // lead_ and loadFace_ are declared after the PressScales that hold them and so are destroyed
  // first. Taking them out here keeps the holders from being left with a destroyed child.
  balance_.remove();
  load_.remove();
}

void _BalanceRow::setBalance(std::optional<std::int64_t> balanceCents) {
  // A missing balance is passed on as it is; balanceRowText() decides the wording for it.
  const checkout::BalanceRowText text = checkout::balanceRowText(balanceCents);
  balanceText_ = text.balance;
  lead_.setLines("Balance", AppText::bodyFace(400, 12, 16, {.color = AppColors::textSecondary()}), text.balance,
                 AppText::bodyFace(600, 17, 22, {.color = AppColors::textPrimary(), .tabular = true}));
  // The spoken label contains the balance, so the options are set again with each new balance, the
  // tap action included.
  balance_.setOptions({.onTap =
                           [this] {
                             Pages::run(ActionKey::showWalletSheet, {.from = this, .plan = plan_, .term = term_});
                           },
                       .semanticLabel = text.spokenLabel});
}

// ---- BalancePanel

struct BalancePanel::Watch {
  using Shown = std::pair<bool, std::optional<std::int64_t>>;  // offered, balance
  AppScope::Selected<WalletChanged, Shown> wallet;
};

BalancePanel::BalancePanel(models::Plan plan, models::BillingTerm term)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), plan_(std::move(plan)), term_(term) {
  // The enclosing column calls show_all(), which would reveal this panel before there is a balance
  // to show. With the flag set, only follow() decides whether it is visible.
  set_no_show_all(true);
  wallet_ = std::make_unique<Watch>(Watch{AppScope::select<WalletChanged>(
      *this, [](AppState& app) -> EventStream<WalletChanged>& { return app.wallet().changes(); },
      [](AppState& app) { return Watch::Shown{app.wallet().walletOffered(), app.wallet().balanceCents()}; },
      [this] { follow(); })});
  // The callback is meant for later changes, so the state at construction is applied by hand once
  // wallet_ is assigned.
  follow();
}

// Members go in reverse order of declaration: the wallet watch first, so no change reaches a
// half-destroyed panel, then the card, then the row the card was built around.
BalancePanel::~BalancePanel() = default;

void BalancePanel::follow() {
  // wallet_ is still null while the constructor is creating the watch, so a call in that window
  // just hides the panel.
  const Watch::Shown* shown = wallet_ ? wallet_->wallet.value() : nullptr;
  if (!shown || !checkout::showsBalancePanel(shown->first, shown->second)) {
    hide();
    return;
  }
  // The row and its card are built the first time they are needed and then kept: hiding leaves
  // them in place, and a later balance only changes the row's text.
  if (!row_) {
    row_ = std::make_unique<_BalanceRow>(plan_, term_, shown->second);
    panel_ = std::make_unique<SummaryPanel>(*row_, EdgeInsets{16, 14, 14, 14});
    pack_start(*panel_, false, false);
    panel_->show();
  } else {
    row_->setBalance(shown->second);
  }
  show();
}

}  // namespace zelvo::ui
