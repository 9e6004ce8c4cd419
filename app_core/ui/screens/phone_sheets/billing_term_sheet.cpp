/*
 * Builds the sheet that lists a plan's billing terms and hands the tapped one back to the caller.
 * The constructor turns the plan into row data with devices::termSheet, then lays out an optional
 * sale group followed by the full group inside one scroller. Each row gets a price end that
 * measures and paints itself. A tap runs choose, which closes the modal with the term;
 * showBillingTermSheet awaits that result and passes it on. Rows and groups refer to one another
 * by raw pointer, so ownership sits in parts_ and rows_.
 */
#include "ui/screens/phone_sheets/billing_term_sheet.h"

#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>

#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/auth/auth_pieces.h"
#include "core/state/renewals_store.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using devices::TermRow;
using theme::AppColors;
using theme::AppText;

namespace {

// The check mark and the gaps between the price's parts.
constexpr int kCheckSize = 18, kGap = 8;

// The plain tone leaves the switch and takes the primary text color from the final return, as
// would a value outside the enum.
theme::Color priceColor(TermRow::Tone tone) {
  switch (tone) {
    case TermRow::Tone::current: return AppColors::accent();
    case TermRow::Tone::sale: return AppColors::online();
    case TermRow::Tone::plain: break;
  }
  return AppColors::textPrimary();
}

// The end of a term row: the struck list price, the price and, for the current term, the check mark.
std::unique_ptr<PaintedBox> priceEnd(const TermRow& row) {
  // The closures below capture copies of the row's values, so the box does not depend on the
  // TermRow after this function returns. They also hold the box's own raw pointer, which
  // lineLayout needs.
  auto box = std::make_unique<PaintedBox>(nullptr, nullptr);
  PaintedBox* self = box.get();
  const auto priceStyle = AppText::bodyFace(600, 13.5, 18, {.color = priceColor(row.priceTone), .tabular = true});
  const auto struckStyle = AppText::bodyFace(400, 12.5, 16, {.color = AppColors::textMuted(), .tabular = true});
  const std::string price = row.price;
  const std::optional<std::string> struck = row.struckPrice;
  const bool check = row.current;
  // This sum must match the painter's advances, or the price end is clipped or gets slack. With a
  // struck price 30 wide, a price 40 wide and the check, the width is 40 + (8 + 30) + (8 + 18) =
  // 104.
  box->setMeasure([self, price, struck, check, priceStyle, struckStyle](int& width, int& height) {
    width = layoutWidth(lineLayout(*self, price, priceStyle));
    if (struck) width += kGap + layoutWidth(lineLayout(*self, *struck, struckStyle));
    if (check) width += kGap + kCheckSize;
    height = 20;
  });
  box->setPainter([self, price, struck, check, priceStyle, struckStyle](const Cairo::RefPtr<Cairo::Context>& canvas,
                                                                         double, double height) {
    cairo_t* cr = canvas->cobj();
    double x = 0;
    if (struck) {
      auto layout = lineLayout(*self, *struck, struckStyle);
      const double y = (height - layoutHeight(layout)) / 2;
      showLayout(cr, layout, x, y);
      setSourceColor(cr, AppColors::textMuted());
      cairo_set_line_width(cr, 1);
      // The half pixel centers the 1-wide line on a pixel row, which keeps it sharp: at height 20
      // it runs at y = 10.5 and covers the row from 10 to 11.
      cairo_move_to(cr, x, std::round(height / 2) + 0.5);
      cairo_line_to(cr, x + layoutWidth(layout), std::round(height / 2) + 0.5);
      cairo_stroke(cr);
      x += layoutWidth(layout) + kGap;
    }
    auto layout = lineLayout(*self, price, priceStyle);
    showLayout(cr, layout, x, (height - layoutHeight(layout)) / 2);
    // With the same widths as in the measure, the price starts at 38 and ends at 78, so the check
    // is painted from 86 to 104. Without a check this last advance has no effect.
    x += layoutWidth(layout) + kGap;
    if (check) paintIconAt(canvas, icons::checkMark, AppColors::accent(), x, (height - kCheckSize) / 2, kCheckSize);
  });
  return box;
}

}  // namespace

BillingTermSheet::BillingTermSheet(const models::Plan& plan, models::BillingTerm current,
                                   const std::vector<models::BillingTerm>& supported)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), sheet_(devices::termSheet(plan, current, supported)) {
  setSheetTitle(title_, "Billing term");
  pack_start(title_, false, false);
  setSheetText(text_, "Applies from the next renewal.");
  text_.set_margin_top(8);
  pack_start(text_, false, false);

  // Collects raw row pointers for the group while rows_ keeps ownership. The pointers stay valid
  // when rows_ grows, because the vector moves the unique_ptrs and not the widgets they own.
  const auto group = [this](const std::vector<TermRow>& terms) {
    SettingsGroup::Options options;
    for (const TermRow& term : terms) {
      rows_.push_back(row(term));
      options.children.push_back(rows_.back().get());
    }
    auto made = std::make_unique<SettingsGroup>(std::move(options));
    list_.pack_start(*made, false, false);
    parts_.push_back(std::move(made));
  };
  const auto label = [this](const std::string& text, const theme::TextStyle& style, Gtk::Widget* lead) {
    auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    if (lead) line->pack_start(*lead, false, false);
    auto* words = Gtk::make_managed<Gtk::Label>(text);
    applyTextStyle(*words, style);
    line->pack_start(*words, false, false);
    // The top margin is skipped for the very first piece in the list. "All terms" comes after the
    // sale group has filled parts_, so it gets 16.
    line->set_margin_top(parts_.empty() ? 0 : 16);
    line->set_margin_bottom(8);
    list_.pack_start(*line, false, false);
    parts_.push_back(std::move(line));
  };
  // Without a sale heading both labels are left out and the list is one unlabelled group.
  if (sheet_.saleHeading) {
    auto* pill = Gtk::make_managed<Gtk::Label>("ON SALE");
    applyTextStyle(*pill, AppText::micro().withColor(AppColors::online()));
    // The tint is the overlay's main child, so it decides the badge's size; the label on top does
    // not. It therefore asks the label for its natural width and adds 16: a text 50 wide gives a
    // badge of 66 by 20 with end radii of 10.
    auto* tint = Gtk::make_managed<PaintedBox>(
        [pill](int& w, int& h) {
          int minimum = 0;
          pill->get_preferred_width(minimum, w);
          w += 16;
          h = 20;
        },
        [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
          setSourceColor(canvas->cobj(), AppColors::online().withAlpha(0.14));
          roundedRectangle(canvas->cobj(), 0, 0, width, height, height / 2);
          canvas->fill();
        });
    auto* badge = Gtk::make_managed<Gtk::Overlay>();
    badge->add(*tint);
    badge->add_overlay(*pill);
    label(*sheet_.saleHeading, AppText::labelStrong(), badge);
    group(sheet_.sale);
    label("All terms", AppText::sectionLabel(), nullptr);
  }
  group(sheet_.all);

  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  // The scroller grows with its rows up to 420 and scrolls beyond that. Without the natural height
  // it would collapse to a small minimum.
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(420);
  scroller_.set_margin_top(16);
  scroller_.add(list_);
  pack_start(scroller_, true, true);
  show_all();
}

BillingTermSheet::~BillingTermSheet() = default;

// The options take the price end's raw pointer before its ownership moves to parts_; moving the
// unique_ptr leaves the widget where it is. The tap closure copies the term and does not refer
// back to the row data.
std::unique_ptr<SettingsRow> BillingTermSheet::row(const TermRow& term) {
  auto end = priceEnd(term);
  SettingsRow::Options options{.title = std::string(term.term.label()),
                               .subtitle = term.note,
                               .trailing = end.get(),
                               .onTap = [this, chosen = term.term] { choose(chosen); }};
  if (term.saleNote) options.subtitleColor = AppColors::online();
  parts_.push_back(std::move(end));
  return std::make_unique<SettingsRow>(std::move(options));
}

void BillingTermSheet::choose(models::BillingTerm term) { popModal(*this, term); }

// The plan, the current term and the callback are taken by value, so they live in the coroutine
// frame while the sheet is open, and the builder lambda can refer to them. `context` is a plain
// reference and is not used after the sheet has been requested.
Task<void> showBillingTermSheet(Gtk::Widget& context, models::BillingTerm current,
                                std::function<void(models::BillingTerm)> chosen, models::Plan plan) {
  const std::vector<models::BillingTerm> supported = RenewalsStore::supportedTerms();
  auto closed = showAppSheet<models::BillingTerm>(
      context, [&] { return std::make_unique<AppSheet>(std::make_unique<BillingTermSheet>(plan, current, supported)); });
  const std::optional<models::BillingTerm> picked = co_await std::move(closed);
  // A dismissed sheet yields no value, and an empty callback is skipped, since calling one would
  // throw.
  if (picked && chosen) chosen(*picked);
}

}  // namespace zelvo::ui
