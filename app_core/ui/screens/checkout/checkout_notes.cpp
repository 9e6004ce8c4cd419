/*
 * Provides three small checkout pieces: a tinted coupon note, a tappable shortfall row and a
 * version pill. The two tappable ones build on PressScale, giving it empty options first and the
 * real ones in the constructor body, once the members those options draw on exist. Their content
 * is held by members and is detached in the destructors.
 */
#include "ui/screens/checkout/checkout_notes.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/app/pages.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kNoteMarkSize = 16;

PaintedBox::Measure markSize() {
  return [](int& w, int& h) { w = h = kNoteMarkSize; };
}

}  // namespace

// ---- LifetimeCouponNote

LifetimeCouponNote::LifetimeCouponNote(const std::string& code)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      check_(markSize(), [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
        paintIconAt(canvas, icons::checkMark, AppColors::online(), 0, 0, kNoteMarkSize);
      }) {
  setPlainText(words_, checkout::lifetimeCouponText(code), AppText::bodyFace(500, 12.5, 17, {.color = AppColors::online()}),
               true);
  // Aligned to the top, the check stays beside the first line when the words wrap over several.
  check_.set_valign(Gtk::ALIGN_START);
  check_.set_margin_start(12);
  check_.set_margin_top(9);
  words_.set_margin_top(8);
  words_.set_margin_bottom(8);
  words_.set_margin_end(12);
  pack_start(check_, false, false);
  pack_start(words_, true, true);
  show_all();
}

LifetimeCouponNote::~LifetimeCouponNote() = default;

bool LifetimeCouponNote::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The rounded ground is filled before the base class draws, so the check and the words come out
  // on top of it.
  cairo_t* cr = canvas->cobj();
  setSourceColor(cr, AppColors::onlineSoft());
  roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), 10);
  cairo_fill(cr);
  return Gtk::Box::on_draw(canvas);
}

// ---- ShortBalanceNote

ShortBalanceNote::ShortBalanceNote(std::int64_t shortfallCents)
    : PressScale(PressScale::Options{}),
      shortfallCents_(shortfallCents),
      text_(checkout::shortBalanceText(shortfallCents)),
      mark_(markSize(), [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double height) {
        // Centres the mark in the height it is given: at 24 high it starts at (24 - 16) / 2 = 4.
        paintIconAt(canvas, icons::warningMark, AppColors::warning(), 0, (height - kNoteMarkSize) / 2, kNoteMarkSize);
      }) {
  setOptions({.onTap =
                  [this] {
                    Pages::run(ActionKey::showTopUpSheet, {.from = this, .cents = shortfallCents_});
                  },
              .semanticLabel = text_.spokenLabel});
  setPlainText(short_, text_.shortText, AppText::bodyFace(500, 13, 18, {.color = AppColors::textPrimary(), .tabular = true}),
               false);
  setPlainText(add_, text_.addText, AppText::bodyFace(600, 13, 18, {.color = AppColors::warning(), .tabular = true}),
               false);
  // The add text is shown whole however narrow the row gets; short_ is packed to expand and takes
  // the width that is left.
  add_.set_ellipsize(Pango::ELLIPSIZE_NONE);
  mark_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(mark_, false, false);
  row_.pack_start(short_, true, true);
  row_.pack_start(add_, false, false);
  row_.set_margin_start(4);
  row_.set_margin_end(4);
  row_.set_margin_top(8);
  row_.set_margin_bottom(8);
  row_.show_all();
  add(row_);
}

// row_ is a member, so it is destroyed before the PressScale base that contains it; taking it out
// first ends that link while both still exist.
ShortBalanceNote::~ShortBalanceNote() { remove(); }

// ---- VersionCard

VersionCard::VersionCard(Options options) : PressScale(PressScale::Options{}), options_(std::move(options)) {
  pill_ = std::make_unique<ChoicePill>(ChoicePill::Options{.selected = options_.selected, .label = options_.version});
  // Run after the pill is made, since setSelected() reaches through pill_; this call also gives
  // PressScale its first real options.
  setSelected(options_.selected);
  pill_->show();
  add(*pill_);
}

VersionCard::~VersionCard() { remove(); }

void VersionCard::setSelected(bool selected) {
  options_.selected = selected;
  pill_->setSelected(selected);
  // The options are given in full with each change, tap handler included, so that the spoken
  // selected state follows the pill's look. Half the pill's height as focus radius makes the focus
  // ring's ends round like the pill.
  setOptions({.onTap = options_.onTap,
              .pressedScale = 0.97,
              .semanticLabel = options_.version,
              .selected = selected,
              .inExclusiveGroup = true,
              .focusRadius = ChoicePill::height / 2.0});
}

}  // namespace zelvo::ui
