/*
 * Draws the rows from which a checkout or renew page picks a duration, and the price and tag
 * widgets inside them. TermTile and LengthRow take their words from the checkout helpers, build a
 * ring, a wrapping heading and a TermPrice, and hand these to layOutRow(), which gives both the
 * same layout. TermPrice measures and paints one or two Pango layouts on a shared baseline. A
 * TermTile can change its selection in place and fades a tint as it does, while a LengthRow keeps
 * the selection it was built with.
 */
#include "ui/screens/checkout/term_tile.h"

#include <pango/pango.h>

#include <algorithm>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/checkout_text.h"
#include "core/theme/palette_roles.h"
#include "core/util/fmt.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/wrap_flow.h"

namespace zelvo::ui {

using namespace std::chrono_literals;
using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kTagHeight = 20, kTagPadding = 8;
constexpr double kStruckGap = 6;
constexpr double kTileRadius = 14;

theme::TextStyle tagStyle() { return AppText::badge().withColor(AppColors::online()); }

theme::TextStyle struckStyle(const theme::TextStyle& figure) {
  return AppText::bodyFace(400, std::max(12.0, figure.size * 0.6), std::max(12.0, figure.size * 0.6) + 4,
                           {.color = AppColors::textMuted(), .tabular = true});
}

// The list price with a strike through it, drawn by Pango with the text.
Glib::RefPtr<Pango::Layout> struckLayout(Gtk::Widget& widget, const std::string& text, const theme::TextStyle& style) {
  auto layout = lineLayout(widget, text, style);
  // Pango only lends its attribute list, and it may be null. The strike is added to a copy, which
  // keeps the styling lineLayout() set and leaves the layout's own list untouched.
  PangoAttrList* attributes = pango_attr_list_copy(pango_layout_get_attributes(layout->gobj()));
  if (!attributes) attributes = pango_attr_list_new();
  // A new attribute spans the whole text unless its range is narrowed, so the strike runs through
  // all of it. The list takes ownership of the attribute.
  pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout->gobj(), attributes);
  // The layout took its own reference on the line above, so this releases the one held here.
  pango_attr_list_unref(attributes);
  return layout;
}

double baselineOf(const Glib::RefPtr<Pango::Layout>& layout) {
  // Pango counts in units of 1/1024 pixel; the cast comes before the division so the fraction
  // survives.
  return static_cast<double>(pango_layout_get_baseline(layout->gobj())) / PANGO_SCALE;
}

// The parts of a duration row: the ring, the name with its tag, and at the end the price over the price per day.
struct RowParts {
  // References only: the widgets belong to the tile, and the struct lives just for the call to
  // layOutRow().
  Gtk::Box& row;
  ChoiceRing& ring;
  WrapFlow& heading;
  Gtk::Box& end;
  TermPrice& price;
  Gtk::Label& perDay;
};

// Only the heading is packed to expand, so it takes the spare width and pushes the price column to
// the end of the row. The parts are packed without being owned, so the caller has to keep them
// alive for as long as the row holds them.
void layOutRow(const RowParts& parts, const std::string& perDay) {
  setPlainText(parts.perDay, perDay, AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted(), .tabular = true}),
               false);
  parts.perDay.set_xalign(1);
  parts.perDay.set_ellipsize(Pango::ELLIPSIZE_NONE);
  parts.perDay.set_halign(Gtk::ALIGN_END);
  parts.end.pack_start(parts.price, false, false);
  parts.end.pack_start(parts.perDay, false, false);
  parts.end.set_valign(Gtk::ALIGN_CENTER);
  parts.row.pack_start(parts.ring, false, false);
  parts.row.pack_start(parts.heading, true, true);
  parts.row.pack_start(parts.end, false, false);
  parts.row.set_margin_start(14);
  parts.row.set_margin_end(14);
  parts.row.set_margin_top(12);
  parts.row.set_margin_bottom(12);
  parts.row.show_all();
}

}  // namespace

// ---- Tags

CheckoutTag::CheckoutTag(std::string text)
    : PaintedBox(
          [this](int& w, int& h) {
            // The closures capture `this` while the base class is being constructed, before text_
            // exists. They may therefore run only after construction, when GTK asks for a size or
            // a drawing. The width is the text plus 8 at either end.
            w = static_cast<int>(2 * kTagPadding) + layoutWidth(lineLayout(*this, text_, tagStyle()));
            h = static_cast<int>(kTagHeight);
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            cairo_t* cr = canvas->cobj();
            setSourceColor(cr, AppColors::onlineSoft());
            // A radius of half the height rounds the ends fully: 10 at the measured height of 20.
            roundedRectangle(cr, 0, 0, width, height, height / 2);
            cairo_fill(cr);
            auto layout = lineLayout(*this, text_, tagStyle());
            showLayout(cr, layout, kTagPadding, (height - layoutHeight(layout)) / 2);
          }),
      text_(std::move(text)) {
  set_valign(Gtk::ALIGN_CENTER);
}

SaleTag::SaleTag(const std::optional<models::TermOffer>& offer, std::int64_t fallbackPercent,
                 const std::string& fallbackLabel)
    : CheckoutTag(checkout::saleTagText(offer, fallbackPercent, fallbackLabel)) {}

SavingsTag::SavingsTag(std::int64_t percent) : CheckoutTag(checkout::savingsTagText(percent)) {}

// ---- TermPrice

TermPrice::TermPrice(const models::Plan& plan, models::BillingTerm term, theme::TextStyle style)
    : PaintedBox(nullptr, nullptr),
      text_(checkout::termPriceText(plan, term)),
      style_(std::move(style)),
      styledUnder_(AppColors::palette()) {
  // The sale colour is taken from the palette just recorded in styledUnder_, so style() can later
  // find its role there. Both constructors keep that pairing.
  if (text_.onSale) style_ = style_.withColor(AppColors::online());
  setMeasure([this](int& width, int& height) { measure(width, height); });
  setPainter([this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    paint(canvas, width, height);
  });
  set_halign(Gtk::ALIGN_END);
}

TermPrice::TermPrice(checkout::TermPriceText text, theme::TextStyle style, bool struckFirst)
    : PaintedBox(nullptr, nullptr),
      text_(std::move(text)),
      style_(std::move(style)),
      styledUnder_(AppColors::palette()),
      struckFirst_(struckFirst) {
  // For a price given as words, onSale comes with the text instead of being worked out from a
  // plan.
  if (text_.onSale) style_ = style_.withColor(AppColors::online());
  setMeasure([this](int& width, int& height) { measure(width, height); });
  setPainter([this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    paint(canvas, width, height);
  });
  set_halign(Gtk::ALIGN_END);
}

theme::TextStyle TermPrice::style() const {
  // style_ keeps the colour it was built with. Its role is looked up in the palette of that time
  // and translated to the current one, so a theme switch needs no new widget, only a redraw.
  return style_.withColor(theme::sameRoleIn(styledUnder_, AppColors::palette(), style_.color));
}

void TermPrice::measure(int& width, int& height) {
  // Measuring with style_ instead of style() is enough, since the two differ only in colour.
  auto shown = lineLayout(*this, text_.shown, style_);
  width = layoutWidth(shown);
  // The space above and below the baseline is tracked separately, because the two texts share a
  // baseline and not a top edge. With 14 above and 4 below for the price, and 11 above and 5 below
  // for the struck one, the height is 14 + 5 = 19, more than either text alone.
  double above = baselineOf(shown), below = layoutHeight(shown) - above;
  if (text_.struck) {
    auto struck = struckLayout(*this, *text_.struck, struckStyle(style_));
    width += static_cast<int>(kStruckGap) + layoutWidth(struck);
    above = std::max(above, baselineOf(struck));
    below = std::max(below, layoutHeight(struck) - baselineOf(struck));
  }
  height = static_cast<int>(std::ceil(above + below));
}

void TermPrice::get_preferred_width_vfunc(int& minimum, int& natural) const {
  PaintedBox::get_preferred_width_vfunc(minimum, natural);
  // For a natural width of 80 the row may squeeze this down to 40; paint() then scales the text to
  // what it was given.
  minimum = natural / 2;  // it shrinks rather than pushing its row wider
}

void TermPrice::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double) {
  cairo_t* cr = canvas->cobj();
  // The colour is resolved on each draw, and the struck style is derived from the result.
  const theme::TextStyle now = style();
  auto shown = lineLayout(*this, text_.shown, now);
  Glib::RefPtr<Pango::Layout> struck;
  double natural = layoutWidth(shown);
  double baseline = baselineOf(shown);
  if (text_.struck) {
    struck = struckLayout(*this, *text_.struck, struckStyle(now));
    natural += kStruckGap + layoutWidth(struck);
    baseline = std::max(baseline, baselineOf(struck));
  }
  // With a natural width of 80 in a space of 60 the scale is 0.75 and the text fills the space
  // exactly. In a space of 100 the scale stays 1 and the text starts at 20, against the end edge.
  const double scale = natural > width && natural > 0 ? width / natural : 1.0;
  cairo_save(cr);
  cairo_translate(cr, width - natural * scale, 0);  // end-aligned in its space
  cairo_scale(cr, scale, scale);
  if (struck && struckFirst_) {
    // Each layout is lowered by the difference between the common baseline and its own, so the
    // smaller text stands on the same line as the larger.
    showLayout(cr, struck, 0, baseline - baselineOf(struck));
    showLayout(cr, shown, layoutWidth(struck) + kStruckGap, baseline - baselineOf(shown));
  } else {
    showLayout(cr, shown, 0, baseline - baselineOf(shown));
    if (struck) showLayout(cr, struck, layoutWidth(shown) + kStruckGap, baseline - baselineOf(struck));
  }
  cairo_restore(cr);
}

// ---- TermTile

TermTile::TermTile(Options options)
    : PressScale(PressScale::Options{}),
      options_(std::move(options)),
      text_(checkout::termTileText(options_.plan, options_.term)) {
  // The base class is constructed before options_ and text_ exist, so it starts with empty options
  // and gets the real ones here.
  setOptions(surface());

  ring_ = std::make_unique<ChoiceRing>(options_.selected);
  ring_->set_valign(Gtk::ALIGN_CENTER);

  heading_ = std::make_unique<WrapFlow>(8, 4, layout::WrapAlign::start);
  auto name = std::make_unique<Gtk::Label>();
  // The plain pointer is taken before the label is moved into the heading; styleName() needs it
  // for later recolouring.
  name_ = name.get();
  styleName();
  heading_->append(std::move(name));
  const std::optional<models::TermOffer> offer = options_.term.offerIn(options_.plan);
  // At most one tag is added, and a sale and a saving are exclusive. For any other value the name
  // stands alone.
  if (text_.tag == checkout::TermTileText::Tag::sale) {
    heading_->append(std::make_unique<SaleTag>(offer));
  } else if (text_.tag == checkout::TermTileText::Tag::savings) {
    heading_->append(std::make_unique<SavingsTag>(options_.term.savingsIn(options_.plan)));
  }
  heading_->set_valign(Gtk::ALIGN_CENTER);

  price_ = std::make_unique<TermPrice>(options_.plan, options_.term, theme::displayFigure(15));
  layOutRow({row_, *ring_, *heading_, end_, *price_, perDay_}, text_.perDay);
  add(row_);

  // The animation starts at the value that fits the initial selection, so a tile built as selected
  // shows its full tint at once and does not fade in.
  fill_ = makeAnimation(*this, {.duration = 120ms, .value = options_.selected ? 1.0 : 0.0});
  fillConnection_ = fill_->onValue([this] { queue_draw(); });
}

// row_ and its parts are members, destroyed before the PressScale base that holds the row. It is
// taken out first so the base is not left with a destroyed child.
TermTile::~TermTile() { remove(); }

PressScale::Options TermTile::surface() const {
  // Built afresh from options_ and text_ for each use, so a change of selection carries the tap
  // action and the label along.
  return {.onTap = options_.onTap,
          .pressedScale = 0.985,
          .semanticLabel = text_.spokenLabel,
          .selected = options_.selected,
          .inExclusiveGroup = true};
}

void TermTile::styleName() {
  // The colour is set along with the text, so recolouring the name means setting the same text
  // again.
  setPlainText(*name_, text_.name,
               theme::orderLineStyle().withColor(options_.selected ? AppColors::accent() : AppColors::textPrimary()),
               false);
  name_->set_ellipsize(Pango::ELLIPSIZE_NONE);
}

void TermTile::setSelected(bool selected) {
  // Setting the same value again does nothing, so a repeated call does not restart the fade.
  if (selected == options_.selected) return;
  // This comes first because surface() and styleName() both read options_.selected.
  options_.selected = selected;
  setOptions(surface());
  ring_->setSelected(selected);
  styleName();
  if (selected) {
    fill_->forward();
  } else {
    fill_->reverse();
  }
}

double TermTile::tint() const { return fill_->value(); }

bool TermTile::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  if (const double t = fill_->value(); t > 0) {
    cairo_t* cr = canvas->cobj();
    // The tint's alpha follows the animation: at 0.5 it has half its full opacity. It is painted
    // before the base class draws, so it lies under the row's content.
    setSourceColor(cr, AppColors::accentSoft().withAlphaScaled(t));
    roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), kTileRadius);
    cairo_fill(cr);
  }
  return PressScale::on_draw(canvas);
}

// ---- LengthRow

LengthRow::LengthRow(Options options)
    : PressScale(PressScale::Options{}),
      options_(std::move(options)),
      badge_(checkout::lengthBadge(options_.phone, options_.length)),
      spokenLabel_(checkout::lengthSpokenLabel(options_.length, badge_)) {
  // badge_ has to be declared before spokenLabel_ in the class, as it is, because members are
  // initialised in that order and the label is made from the badge.
  setOptions({.onTap = options_.onTap,
              .pressedScale = 0.985,
              .semanticLabel = spokenLabel_,
              .selected = options_.selected,
              .inExclusiveGroup = true});
  ring_ = std::make_unique<ChoiceRing>(options_.selected);
  ring_->set_valign(Gtk::ALIGN_CENTER);

  heading_ = std::make_unique<WrapFlow>(8, 4, layout::WrapAlign::start);
  auto name = std::make_unique<Gtk::Label>();
  name_ = name.get();
  // The colour is chosen once here; the row offers no way to change its selection, so a new choice
  // needs a new row.
  setPlainText(*name_, std::string(options_.length.term.label()),
               theme::orderLineStyle().withColor(options_.selected ? AppColors::accent() : AppColors::textPrimary()),
               false);
  name_->set_ellipsize(Pango::ELLIPSIZE_NONE);
  heading_->append(std::move(name));
  // Without a badge the heading holds just the name. A muted badge is greyed, and any other tone
  // uses the same colour as a sale.
  if (badge_) {
    auto badge = std::make_unique<Gtk::Label>();
    setPlainText(*badge, badge_->text,
                 AppText::bodyFace(600, 11.5, 15).withColor(badge_->tone == checkout::LengthBadge::Tone::muted
                                                                ? AppColors::textMuted()
                                                                : AppColors::online()),
                 false);
    badge->set_ellipsize(Pango::ELLIPSIZE_NONE);
    badge->set_name("length-badge");
    heading_->append(std::move(badge));
  }
  heading_->set_valign(Gtk::ALIGN_CENTER);

  const models::RenewLength& length = options_.length;
  checkout::TermPriceText words{.shown = length.price()};
  // A list price is struck only when it is above the price: 2000 against 1500 shows both, while an
  // equal, lower or absent one leaves the price alone.
  if (length.listPriceCents && *length.listPriceCents > length.priceCents) {
    words.struck = Fmt::priceCents(*length.listPriceCents);
  }
  // `true` puts the struck price before the price, the reverse of what TermTile shows.
  price_ = std::make_unique<TermPrice>(std::move(words), theme::displayFigure(15), true);
  layOutRow({row_, *ring_, *heading_, end_, *price_, perDay_}, length.perDay());
  add(row_);
}

// As in TermTile, the row is a member that dies before the base class holding it, so it is taken
// out first.
LengthRow::~LengthRow() { remove(); }

}  // namespace zelvo::ui
