/*
 * Turns the wallet's checkout state into one line of a page. A watch on the wallet's changes calls
 * the rebuild, which copies the current state, drops the old children and builds either a spinner
 * with a label or a fact line. The public getters read that copy and those children, so they
 * describe the last rebuild rather than asking the wallet again.
 */
#include "ui/screens/wallet/checkout_status_line.h"

#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

CheckoutStatusLine::CheckoutStatusLine(int gap) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), gap_(gap) {
  set_name("checkout-status");
  // A parent's show_all() would otherwise make the line visible again after rebuild() has hidden
  // it for want of a sentence.
  set_no_show_all(true);
  // Of the wallet's changes just those with the checkout topic count here. The watch has to exist
  // before the first rebuild(), which reads its value.
  watch_.emplace(AppScope::select<WalletChanged>(
      *this, [](AppState& state) -> EventStream<WalletChanged>& { return state.wallet().changes(); },
      [](AppState& state) { return shell::checkoutStateOf(state.wallet()); }, [this] { rebuild(); },
      [](const WalletChanged& changed) { return changed.topic == WalletChanged::Topic::checkout; }));
  rebuild();
}

CheckoutStatusLine::~CheckoutStatusLine() = default;

std::optional<std::string> CheckoutStatusLine::sentence() const { return shell::checkoutStatus(shown_); }

void CheckoutStatusLine::rebuild() {
  // Without a value to read, a default state stands in.
  const shell::CheckoutState* now = watch_ ? watch_->value() : nullptr;
  shown_ = now ? *now : shell::CheckoutState{};
  // Each child leaves the box while it is still alive; the resets after that free it and make
  // spinning() and fact() report the new state.
  if (spinner_) remove(*spinner_);
  if (spinnerText_) remove(*spinnerText_);
  if (fact_) remove(*fact_);
  spinner_.reset();
  spinnerText_.reset();
  fact_.reset();
  const std::optional<std::string> text = shell::checkoutStatus(shown_);
  if (!text) {
    hide();
    return;
  }
  set_margin_top(gap_);
  if (shown_.phase == CheckoutPhase::processing) {
    spinner_ = std::make_unique<Spinner>(Spinner::Options{.size = 14, .strokeWidth = 1.6});
    spinner_->set_valign(Gtk::ALIGN_START);
    spinner_->set_margin_top(1);
    spinnerText_ = std::make_unique<Gtk::Label>(*text);
    spinnerText_->set_xalign(0);
    spinnerText_->set_line_wrap(true);
    spinnerText_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    applyTextStyle(*spinnerText_, AppText::bodyFace(400, 12.5, 12.5 * 1.36).withColor(AppColors::textSecondary()));
    pack_start(*spinner_, false, false);
    pack_start(*spinnerText_, true, true);
    spinner_->show();
    spinnerText_->show();
  } else {
    // This branch reads the phase without a test, so checkoutStatus must give a sentence only for
    // a state that has one.
    const bool added = shown_.phase == CheckoutPhase::added;
    fact_ = std::make_unique<FactLine>(FactLine::Options{
        .text = *text,
        .icon = &shell::checkoutIcon(*shown_.phase),
        .iconColor = added ? AppColors::online() : AppColors::textSecondary()});
    pack_start(*fact_, true, true);
    fact_->show();
  }
  show();
}

}  // namespace zelvo::ui
