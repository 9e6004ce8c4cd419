/*
 * Builds the small blocks a page is put together from: header, section heading, status banner,
 * fact line and card. Their labels are filled through setPlainText, which sets text, alignment,
 * wrapping and style in one place, while icons are painted by functions handed to PaintedBox
 * widgets. Those painters look colours up while drawing, whereas label colours are fixed when the
 * piece is built. Widgets passed in from outside stay the caller's, so the destructors detach
 * them, and they must live at least as long as the piece that holds them.
 */
#include "ui/widgets/page_pieces.h"

#include <atkmm/object.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/kit_look.h"
#include "core/theme/layout_tokens.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

void setPlainText(Gtk::Label& label, const std::string& text, const theme::TextStyle& style, bool wrap) {
  label.set_text(text);  // plain text, never markup
  label.set_xalign(0);
  if (wrap) {
    label.set_line_wrap(true);
    // Breaks inside a word when the word alone is wider than the line, so a long unbroken text
    // still fits a narrow page.
    label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  } else {
    label.set_ellipsize(Pango::ELLIPSIZE_END);
  }
  applyTextStyle(label, style);
}

namespace {

// Centres the icon vertically and ignores the box's width: with size 15, a box 15 high gives an
// offset of 0 and one 25 high gives 5. The size is captured by value because the painter runs
// after this call has returned.
PaintedBox::Painter chevronPainter(double size) {
  return [size](const Cairo::RefPtr<Cairo::Context>& canvas, double, double height) {
    paintIconAt(canvas, icons::chevronRight, AppColors::textMuted(), 0, (height - size) / 2, size);
  };
}

}  // namespace

// ---- BackChip

double BackChip::overhangOf() { return theme::backChipOverhang(); }

BackChip::BackChip(std::function<void()> onTap, int size)
    : PressScale(PressScale::Options{
          .onTap = std::move(onTap),
          .pressedScale = 0.94,
          .semanticLabel = std::string("Back"),
          .minSize = static_cast<int>(theme::Density::tapTarget),
          .focusRadius = 12,
      }),
      face_([size](int& w, int& h) { w = h = size; },
            [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
              cairo_t* cr = canvas->cobj();
              setSourceColor(cr, AppColors::border().withAlpha(0.5));
              cairo_set_line_width(cr, 1);
              // The half-pixel offset centres the 1 px stroke on whole pixels, so it stays sharp
              // and inside the box. A 36 px chip gets a 35 px outline, and its 17 px chevron
              // starts at (36 - 17) / 2 = 9.5.
              roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 11.5);
              cairo_stroke(cr);
              paintIconAt(canvas, icons::chevronLeft, AppColors::textPrimary(), (width - 17) / 2, (height - 17) / 2,
                          17, 2.0);
            }) {
  add(face_);
  face_.show();
}

// Takes the face off while the chip is still a whole container; face_ is destroyed after this body
// but before the base class.
BackChip::~BackChip() { remove(); }

// ---- ScreenHeader

ScreenHeader::ScreenHeader(Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), options_(std::move(options)) {
  const bool back = static_cast<bool>(options_.onBack);
  if (back) {
    // A header with a back action names its page.
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    // From here row_ means the box inside the page name instead of the header itself, so the
    // packing below reaches the right one. The pointer is taken before the move hands the box to
    // pageName_.
    row_ = row.get();
    pageName_ = std::make_unique<PageName>(std::move(row));
    pack_start(*pageName_, true, true);
    pageName_->show();
    const double overhang = BackChip::overhangOf();
    inset_ = std::make_unique<TapTargetInset>(overhang, TapTargetInset::Direction::left);
    back_ = std::make_unique<BackChip>(options_.onBack);
    inset_->add(*back_);
    inset_->set_valign(Gtk::ALIGN_CENTER);
    // Counts the overhang towards the 12 px gap before the title: an overhang of 0 gives a margin
    // of 12, one of 4 gives 8, and 12 or more gives 0 instead of a negative margin.
    inset_->set_margin_end(static_cast<int>(overhang < 12 ? 12 - overhang : 0));
    row_->pack_start(*inset_, false, false);
    inset_->show_all();
    set_margin_top(5);
    set_margin_bottom(5);
  }
  const auto titleStyle =
      options_.titleStyle.value_or(back ? AppText::displayFace(700, 22, 28, {.letterSpacing = -0.18})
                                        : AppText::displayFace(700, 20, 26, {.letterSpacing = -0.16}));
  // A caller's style keeps its own colour; the two default styles get the primary text colour
  // here.
  setPlainText(title_, options_.title, titleStyle.withColor(options_.titleStyle ? titleStyle.color
                                                                                 : AppColors::textPrimary()),
               true);
  column_.pack_start(title_, false, false);
  if (options_.subtitle) {
    subtitle_ = std::make_unique<Gtk::Label>();
    setPlainText(*subtitle_, *options_.subtitle, AppText::bodyFace(400, 12, 16).withColor(AppColors::textSecondary()),
                 true);
    subtitle_->set_margin_top(back ? 2 : 1);
    column_.pack_start(*subtitle_, false, false);
  }
  column_.set_valign(Gtk::ALIGN_CENTER);
  row_->pack_start(column_, true, true);
  column_.show_all();
  if (options_.trailing != nullptr) {
    options_.trailing->set_valign(Gtk::ALIGN_CENTER);
    row_->pack_end(*options_.trailing, false, false);
    options_.trailing->show();
  }
}

ScreenHeader::~ScreenHeader() {
  // Detached only if it still sits in this row, as its owner may have moved it elsewhere. Its
  // parent is read here, so the trailing element must outlive the header.
  if (options_.trailing != nullptr && options_.trailing->get_parent() == row_) row_->remove(*options_.trailing);
  // Members are destroyed in reverse order, back_ before inset_, so the chip is taken out while
  // both still exist.
  if (inset_) inset_->remove();
  // The row goes with the page name; our own widgets leave it first.
  if (pageName_) {
    if (inset_) row_->remove(*inset_);
    row_->remove(column_);
  }
}

// ---- SectionLabel

SectionLabel::SectionLabel(std::string text, std::optional<Padding> padding, Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), trailing_(trailing) {
  // A given padding replaces all four sides; without one, only the bottom is non-zero, at 10.
  const Padding pad = padding.value_or(Padding{});
  set_margin_start(pad.left);
  set_margin_top(pad.top);
  set_margin_end(pad.right);
  set_margin_bottom(pad.bottom);
  setPlainText(label_, text,
               AppText::bodyFace(600, 12, 16, {.color = AppColors::textMuted(), .letterSpacing = 0.1}), true);
  pack_start(label_, true, true);
  label_.show();
  if (trailing_ != nullptr) {
    trailing_->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*trailing_, false, false);
    trailing_->show();
  }
}

SectionLabel::~SectionLabel() {
  if (trailing_ != nullptr && trailing_->get_parent() == this) remove(*trailing_);
}

// ---- AlertBanner

AlertBanner::AlertBanner(Options options)
    : PressScale(PressScale::Options{
          .onTap = options.onTap,
          .pressedScale = 0.99,
          .semanticLabel = options.title + ", " + options.message,
      }),
      options_(std::move(options)),
      dot_([](int& w, int& h) { w = h = 8; },
           [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
             // Reads the tone from options_, since the constructor's argument has been moved from
             // by the time this paints.
             setSourceColor(canvas->cobj(), options_.tone);
             canvas->arc(width / 2, height / 2, 4, 0, 2 * M_PI);
             canvas->fill();
           }),
      chevron_([](int& w, int& h) { w = h = 15; }, chevronPainter(15)) {
  line_.set_margin_start(14);
  line_.set_margin_end(14);
  line_.set_margin_top(11);
  line_.set_margin_bottom(11);
  dot_.set_valign(Gtk::ALIGN_CENTER);
  dot_.set_margin_end(10);
  setPlainText(title_, options_.title, AppText::bodyFace(600, 12.5, 12.5 * 1.3).withColor(AppColors::textPrimary()),
               true);
  setPlainText(message_, options_.message, AppText::bodyFace(400, 12, 16).withColor(AppColors::textSecondary()),
               true);
  column_.pack_start(title_, false, false);
  column_.pack_start(message_, false, false);
  column_.set_valign(Gtk::ALIGN_CENTER);
  chevron_.set_valign(Gtk::ALIGN_CENTER);
  line_.pack_start(dot_, false, false);
  line_.pack_start(column_, true, true);
  line_.pack_start(chevron_, false, false);
  line_.show_all();
  add(line_);
}

AlertBanner::~AlertBanner() { remove(); }

// Paints the tinted fill and then its outline before the base class draws, so neither covers what
// the base draws. The outline is inset by 0.5 and its radius is 14 - 0.5 = 13.5, which keeps the 1
// px stroke within the edge of the fill.
bool AlertBanner::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  setSourceColor(cr, options_.tone.withAlpha(0.09));
  roundedRectangle(cr, 0, 0, width, height, 14);
  cairo_fill(cr);
  setSourceColor(cr, options_.tone.withAlpha(0.22));
  cairo_set_line_width(cr, 1);
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 13.5);
  cairo_stroke(cr);
  return PressScale::on_draw(canvas);
}

// ---- FactLine

FactLine::Options FactLine::warning(std::string text, theme::Color tone) {
  // Options holds the icon by pointer, so whatever icon is named here has to outlive the line.
  return {.text = std::move(text), .icon = &icons::warningMark, .iconColor = tone, .textColor = tone};
}

FactLine::FactLine(Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      options_(std::move(options)),
      icon_([](int& w, int& h) { w = h = 14; },
            [this](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
              if (options_.icon) paintIconAt(canvas, *options_.icon, color(), 0, 0, 14);
            }) {
  // Aligned to the top so the icon stays beside the first line when the text wraps. Without an
  // icon the box paints nothing but keeps its 14 px and the 9 px margin, so the text starts at the
  // same place either way.
  icon_.set_valign(Gtk::ALIGN_START);
  icon_.set_margin_top(1);
  icon_.set_margin_end(9);
  setPlainText(text_, options_.text,
               AppText::bodyFace(400, 12.5, 12.5 * 1.36).withColor(options_.textColor.value_or(AppColors::textSecondary())),
               true);
  text_.set_valign(Gtk::ALIGN_START);
  pack_start(icon_, false, false);
  pack_start(text_, true, true);
  icon_.show();
  text_.show();
}

theme::Color FactLine::color() const { return options_.iconColor.value_or(AppColors::online()); }

// ---- AppCard

AppCard::AppCard(Gtk::Widget& child, EdgeInsets insets) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), child_(child) {
  // Halves the inset and rounds to whole pixels, with .5 going up: 15 becomes 7.5 and then 8.
  // These are the child's own margins, so values it had before are overwritten.
  child_.set_margin_top(static_cast<int>(std::lround(insets.top / 2)));
  child_.set_margin_bottom(static_cast<int>(std::lround(insets.bottom / 2)));
  pack_start(child_, true, true);
  child_.show();
}

AppCard::~AppCard() {
  if (child_.get_parent() == this) remove(child_);
}

}  // namespace zelvo::ui
