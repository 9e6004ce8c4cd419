/*
 * Builds the small rows a checkout page is made of: the wallet payment, the order's facts and its
 * costs. The rows style and pack labels from the values they are given and ask the service for
 * nothing. Only the wallet row acts: its wording and amounts are worked out once by the checkout
 * rules, and its row and its button both open the same sheet. Where a row has two sides, the text
 * on the left takes the spare width and the figure on the right is kept whole.
 */
#include "ui/screens/checkout/order_views.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "ui/app/pages.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kWalletIcon = 20;

// The third value passed on is the size plus 5, so 12.5 gives 17.5 and 18 gives 23. Tabular digits
// share one width, which keeps right-aligned amounts in line from row to row.
theme::TextStyle figureStyle(double size, int weight, theme::Color color) {
  return AppText::bodyFace(weight, size, size + 5, {.color = color, .tabular = true});
}

}  // namespace

// ---- WalletLine

WalletLine::WalletLine()
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10),
      icon_([](int& w, int& h) { w = h = kWalletIcon; },
            [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double height) {
              // Centres the icon in whatever height the box gets: in a height of 36 it starts at
              // (36 - 20) / 2 = 8.
              paintIconAt(canvas, icons::wallet, AppColors::textSecondary(), 0, (height - kWalletIcon) / 2,
                          kWalletIcon);
            }) {
  texts_.pack_start(upper_, false, false);
  texts_.pack_start(lower_, false, false);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(icon_, false, false);
  pack_start(texts_, true, true);
  show_all();
}

WalletLine::~WalletLine() = default;

void WalletLine::setLines(const std::string& upper, const theme::TextStyle& upperStyle, const std::string& lower,
                          const theme::TextStyle& lowerStyle) {
  setPlainText(upper_, upper, upperStyle, false);
  setPlainText(lower_, lower, lowerStyle, false);
}

// ---- WalletPayment

WalletPayment::WalletPayment(std::optional<std::int64_t> balanceCents, std::int64_t priceCents,
                             std::int64_t shortfallCents)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      text_(checkout::walletPaymentText(balanceCents, priceCents, shortfallCents)),
      row_(PressScale::Options{}) {
  // The spoken label comes from text_, which is declared before row_ and so is ready here.
  row_.setOptions({.onTap = [this] { topUp(); }, .semanticLabel = text_.spokenLabel});
  lead_.setLines("Wallet payment", AppText::bodyFace(600, 13.5, 18, {.color = AppColors::textPrimary()}),
                 text_.balanceLine, figureStyle(12.5, 400, AppColors::textMuted()));
  line_.pack_start(lead_, true, true);
  if (text_.shortText) {
    setPlainText(short_, *text_.shortText, figureStyle(13, 600, AppColors::warning()), false);
    // Comes after setPlainText so that it has the last word: the missing amount is never cut, and
    // the wallet lines give way instead.
    short_.set_ellipsize(Pango::ELLIPSIZE_NONE);
    short_.set_valign(Gtk::ALIGN_CENTER);
    line_.pack_start(short_, false, false);
  }
  line_.set_border_width(6);
  line_.show_all();
  row_.add(line_);
  pack_start(row_, false, false);
  if (text_.addLabel) {
    add_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
        .label = *text_.addLabel, .onPressed = [this] { topUp(); }, .icon = &icons::plusSign, .expand = true});
    pack_start(*add_, false, false);
  }
  show_all();
}

// Members die in reverse order, so line_ would go before the row that holds it; it is taken out
// while both still exist.
WalletPayment::~WalletPayment() { row_.remove(); }

void WalletPayment::topUp() { Pages::run(ActionKey::showTopUpSheet, {.from = this, .cents = text_.topUpCents}); }

// ---- OrderLine

OrderLine::OrderLine(const std::string& label, const std::string& value, std::optional<theme::Color> valueColor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
  setPlainText(label_, label, AppText::bodyFace(400, 13.5, 19, {.color = AppColors::textSecondary()}), false);
  // Without a colour of its own the value falls back to the primary text colour.
  setPlainText(value_, value, figureStyle(13.5, 500, valueColor.value_or(AppColors::textPrimary())), false);
  value_.set_ellipsize(Pango::ELLIPSIZE_NONE);
  value_.set_xalign(1);
  pack_start(label_, true, true);
  pack_start(value_, false, false);
  show_all();
}

OrderLine::~OrderLine() = default;

// ---- OrderMeta

OrderMeta::OrderMeta(const std::vector<std::string>& items) {
  setPlainText(*this, checkout::orderMetaText(items), figureStyle(12.5, 400, AppColors::textSecondary()), true);
}

// ---- CostLine

CostLine::CostLine(Options options) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
  const theme::TextStyle labelStyle =
      options.emphasis ? AppText::bodyFace(600, 14, 19, {.color = AppColors::textPrimary()})
                       : AppText::bodyFace(500, 13.5, 19, {.color = AppColors::textSecondary()});
  setPlainText(label_, options.label, labelStyle, true);
  texts_.pack_start(label_, false, false);
  // The note's label exists only when there is a note; an empty one would still take a line and
  // the box's spacing.
  if (options.note) {
    note_ = std::make_unique<Gtk::Label>();
    setPlainText(*note_, *options.note, AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()}), true);
    texts_.pack_start(*note_, false, false);
  }
  texts_.set_valign(Gtk::ALIGN_CENTER);
  const theme::Color amountColor = options.amountColor.value_or(AppColors::textPrimary());
  // Emphasis changes the size and weight, 18 at 600 against 13.5 at 500, while a colour given by
  // the caller holds in both cases.
  setPlainText(amount_, options.amount,
               options.emphasis ? figureStyle(18, 600, amountColor) : figureStyle(13.5, 500, amountColor), false);
  amount_.set_ellipsize(Pango::ELLIPSIZE_NONE);
  amount_.set_xalign(1);
  amount_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(texts_, true, true);
  pack_start(amount_, false, false);
  show_all();
}

CostLine::~CostLine() = default;

}  // namespace zelvo::ui
