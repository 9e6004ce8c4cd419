/*
 * Builds the renew button in two settings: a bottom bar, with the new end date and the price above
 * the button, and a summary panel whose button is switched off. Both fill a column of their own
 * first and then hand it to a wrapper, the bar or the panel. The wrapper holds the column without
 * owning it, so each destructor parts the two before the members are destroyed.
 */
#include "ui/screens/checkout/renew_footer.h"

#include <utility>

#include "core/checkout/renew_pieces.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/fmt.h"
#include "ui/screens/checkout/checkout_bottom_bar.h"
#include "ui/screens/checkout/summary_panel.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

RenewFooter::RenewFooter(Options options, Instant now) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("renew-footer");
  // Without a chosen length there is neither a date nor a price to show, and the bar holds the
  // button alone.
  if (options.length) {
    const std::string lead = checkout::runsLead(options.phone);
    const std::string date = Fmt::dateLong(models::runsTo(options.phone, *options.length, now));
    lead_.set_text(lead);
    applyTextStyle(lead_, AppText::bodyFace(400, 13, 18).withColor(AppColors::textSecondary()));
    runs_.set_text(date);
    applyTextStyle(runs_, AppText::bodyFace(600, 13, 18).withColor(AppColors::textPrimary()));
    runs_.set_xalign(0);
    // In a narrow bar the date is the part that shortens; the lead and the price keep their width.
    runs_.set_ellipsize(Pango::ELLIPSIZE_END);
    runs_.set_single_line_mode(true);
    line_.pack_start(lead_, false, false);
    price_.set_text(options.length->price());
    applyTextStyle(price_, AppText::bodyFace(600, 14, 18, {.color = AppColors::textPrimary(), .tabular = true}));
    line_.pack_start(runs_, true, true);
    line_.pack_end(price_, false, false);
    column_.pack_start(line_, false, false);
  }
  // Loading prices only change the label; whether the button can be pressed is the caller's
  // separate choice in enabled.
  button_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = checkout::renewButtonLabel(options.pricesLoading),
                                                                   .onPressed = std::move(options.onRenew),
                                                                   .expand = true,
                                                                   .enabled = options.enabled});
  column_.pack_start(*button_, false, false);
  column_.show_all();
  bar_ = std::make_unique<CheckoutBottomBar>(column_);
  pack_start(*bar_, true, true);
  bar_->show();
}

RenewFooter::~RenewFooter() {
  bar_.reset();  // it holds the column, which is ours
}

SummaryWaiting::SummaryWaiting(bool pricesLoading) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("summary-waiting");
  title_.set_text("Order summary");
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::bodyFace(600, 15, 20).withColor(AppColors::textPrimary()));
  // Shares its label rule with the footer's button, but has no handler and stays disabled.
  button_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = checkout::renewButtonLabel(pricesLoading), .expand = true, .enabled = false});
  column_.pack_start(title_, false, false);
  column_.pack_start(*button_, false, false);
  column_.show_all();
  panel_ = std::make_unique<SummaryPanel>(column_, EdgeInsets{20, 20, 20, 20});
  pack_start(*panel_, false, false);
}

SummaryWaiting::~SummaryWaiting() {
  // Runs while both still exist, so the panel is not left holding a column that has been
  // destroyed.
  if (panel_) panel_->remove(column_);
}

}  // namespace zelvo::ui
