/*
 * Shows the wallet balance as a self-painted pill that exists just while there is a balance to
 * show. A watch on the wallet calls the update, which formats the balance, compares it with the
 * text already shown and replaces the pill when it differs. A press on the pill starts the wallet
 * sheet as a spawned task with the plan and term given at construction.
 */
#include "ui/screens/wallet/wallet_chip.h"

#include <utility>

#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/fmt.h"
#include "ui/screens/wallet/wallet_sheet.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

using theme::AppColors;

namespace {

constexpr int kHeight = 30;
constexpr int kPadX = 11;
constexpr int kIcon = 15;
constexpr int kIconGap = 6;

theme::TextStyle balanceStyle() {
  return theme::AppText::bodyFace(600, 13, 16, {.tabular = true}).withColor(AppColors::textPrimary());
}

// The pill's face: a wallet mark in the secondary colour, then the balance.
class ChipFace : public PressScale {
 public:
  ChipFace(std::string text, std::function<void()> onTap)
      : PressScale({.onTap = std::move(onTap), .semanticLabel = "Wallet", .focusRadius = kHeight / 2.0}),
        text_(std::move(text)),
        face_(
            [this](int& w, int& h) {
              // The fixed parts take 2 * 11 + 15 + 6 = 43 pixels, so a balance 40 wide asks for
              // 83. The text is laid out here with the same style as in painting, or the pill
              // would not fit it.
              w = 2 * kPadX + kIcon + kIconGap + layoutWidth(lineLayout(face_, text_, balanceStyle()));
              h = kHeight;
            },
            [this](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
              cairo_t* cr = canvas->cobj();
              // The half-pixel inset puts the one-pixel stroke on whole pixels. At a height of 30
              // the radius is 14.5, which makes the ends full half circles.
              roundedRectangle(cr, 0.5, 0.5, w - 1, h - 1, (h - 1) / 2);
              setSourceColor(cr, AppColors::border());
              cairo_set_line_width(cr, 1);
              cairo_stroke(cr);
              paintIconAt(canvas, icons::wallet, AppColors::textSecondary(), kPadX, (h - kIcon) / 2, kIcon);
              auto layout = lineLayout(face_, text_, balanceStyle());
              showLayout(cr, layout, kPadX + kIcon + kIconGap, (h - layoutHeight(layout)) / 2);
            }) {
    add(face_);
    face_.show();
  }

 private:
  std::string text_;
  PaintedBox face_;
};

}  // namespace

WalletChip::WalletChip(std::optional<models::Plan> plan, std::optional<models::BillingTerm> term)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), plan_(std::move(plan)), term_(term) {
  set_name("wallet-chip");
  set_valign(Gtk::ALIGN_CENTER);
  // Set before update() is called, since that reads the balance through the watch.
  watch_.emplace(watchWallet(*this, [this] { update(); }));
  update();
}

WalletChip::~WalletChip() = default;

void WalletChip::update() {
  const WalletShown* shown = watch_ ? watch_->value() : nullptr;
  std::string text;
  if (shown && shown->offered && shown->balanceCents) text = Fmt::priceCents(*shown->balanceCents);
  // An unchanged balance keeps the widget that is there. The first call with nothing to show also
  // ends here, as both texts are empty and no pill exists.
  if (text == text_ && showing() == !text.empty()) return;
  if (pill_) remove(*pill_);
  pill_.reset();
  text_ = std::move(text);
  if (text_.empty()) return;
  pill_ = std::make_unique<ChipFace>(text_, [this] { open(); });
  pack_start(*pill_, false, false);
  pill_->show();
}

// The app state is looked up at the press; without one the press does nothing. The task runs under
// the token of the app state's scope.
void WalletChip::open() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  spawn("wallet", "wallet sheet", showWalletSheet(*this, plan_, term_), state->scope().token());
}

}  // namespace zelvo::ui
