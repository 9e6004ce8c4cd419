/*
 * Lets a control style be looked at before it is taken. Tapping a card only moves choice_, and
 * update() derives the rest from it: the picked card, the description, the extra line and the
 * button's label. The button is what closes the sheet with a result. Cards read their picked flag
 * while drawing and fade towards the matching colours, and a palette change runs update() again.
 */
#include "ui/screens/settings/control_style_sheet.h"

#include <algorithm>
#include <cctype>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/color_fade.h"
#include "ui/widgets/control_style_demo.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

using models::ControlStyle;
using theme::AppColors;
using theme::AppText;

namespace {

constexpr std::chrono::milliseconds kStyleCardFade{120};
// Order of the cards in the row; its length must match the three slots of cards_.
constexpr std::array<ControlStyle, 3> kSheetStyles{ControlStyle::floating, ControlStyle::edgeTab, ControlStyle::hidden};

// Shared by measuring and painting, so the size the label asks for fits the text it draws.
theme::TextStyle styleCardLabelStyle() { return AppText::bodyFace(600, 12, 16); }

}  // namespace

// The card's rounded ground and border, fading between the picked and the plain look.
class StyleCard::Face : public Gtk::Box {
 public:
  // Keeps a reference to the card and reads its picked flag at draw time, so the card must outlive
  // its face.
  explicit Face(const StyleCard& card)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), card_(card), ground_(*this, kStyleCardFade), edge_(*this, kStyleCardFade) {}

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    const bool picked = card_.picked();
    roundedRectangle(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 14);
    setSourceColor(cr, ground_.shown(picked ? AppColors::accentSoft() : AppColors::surface1()));
    // The path is kept for the border, which follows the same half-pixel inset and stays crisp at
    // a width of 1.
    cairo_fill_preserve(cr);
    setSourceColor(cr, edge_.shown(picked ? AppColors::accent().withAlphaScaled(0.5) : AppColors::divider()));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The base draws the children, so it comes last; earlier, the ground would cover the demo and
    // the label.
    return Gtk::Box::on_draw(canvas);
  }

 private:
  const StyleCard& card_;
  ColorFade ground_;
  ColorFade edge_;
};

StyleCard::StyleCard(ControlStyle style, models::ControlSide side, bool picked, std::function<void()> onTap)
    : PressScale(Options{.onTap = std::move(onTap),
                         .pressedScale = 0.97,
                         .semanticLabel = std::string(models::kControlStyles.labelOf(style)),
                         .selected = picked,
                         .inExclusiveGroup = true,
                         .focusRadius = 14}),
      style_(style),
      picked_(picked) {
  face_ = std::make_unique<Face>(*this);
  demo_ = std::make_unique<ControlStyleDemo>(style, side, 72);
  demo_->set_margin_top(12);
  const std::string text(models::kControlStyles.labelOf(style));
  // Both callbacks reach through label_ and labelColor_, which are still empty at this point, so
  // neither may run until the constructor has filled them in.
  label_ = std::make_unique<PaintedBox>(
      [this, text](int& width, int& height) {
        auto layout = lineLayout(*label_, text, styleCardLabelStyle());
        width = layoutWidth(layout);
        height = layoutHeight(layout);
      },
      [this, text](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double) {
        const theme::Color color = labelColor_->shown(picked_ ? AppColors::accent() : AppColors::textPrimary());
        auto layout = lineLayout(*label_, text, styleCardLabelStyle().withColor(color));
        showLayoutFitted(canvas->cobj(), layout, width, 0);
      });
  labelColor_ = std::make_unique<ColorFade>(*label_, kStyleCardFade);
  label_->set_margin_bottom(12);
  label_->set_margin_start(6);
  label_->set_margin_end(6);
  face_->pack_start(*demo_, false, false);
  face_->pack_start(*label_, false, false);
  add(*face_);
  show_all();
}

StyleCard::~StyleCard() {
  // The face, the demo and the label are all owned by this card's pointers. Each leaves its
  // container first, so no container is left holding a destroyed child.
  remove();
  if (face_) {
    face_->remove(*demo_);
    face_->remove(*label_);
  }
}

void StyleCard::setPicked(bool picked) {
  if (picked == picked_) return;
  picked_ = picked;
  Options options = this->options();
  options.selected = picked;
  setOptions(std::move(options));
  // The redraw is what starts the fade: the new target colours are handed to the fades while
  // drawing.
  face_->queue_draw();
}

ControlStyleSheet::ControlStyleSheet(ControlStyle current, models::ControlSide side)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), choice_(current) {
  set_name("control-style-sheet");
  setSheetTitle(title_, "Control button");
  pack_start(title_, false, false);
  cardRow_.set_homogeneous(true);
  cardRow_.set_margin_top(18);
  for (std::size_t i = 0; i < kSheetStyles.size(); ++i) {
    const ControlStyle style = kSheetStyles[i];
    // The handler captures the style itself, not the loop index or the card, and goes through
    // pick() so that all cards are updated together.
    cards_[i] = std::make_unique<StyleCard>(style, side, style == current, [this, style] { pick(style); });
    cardRow_.pack_start(*cards_[i], true, true);
  }
  pack_start(cardRow_, false, false);
  for (Gtk::Label* line : {&description_, &hiddenLine_}) {
    line->set_line_wrap(true);
    line->set_justify(Gtk::JUSTIFY_CENTER);
    line->set_max_width_chars(48);
  }
  description_.set_margin_top(16);
  hiddenLine_.set_margin_top(4);
  hiddenLine_.set_text("Back opens the controls; Back again leaves the phone.");
  // Keeps the show_all() below, and any later one, from revealing this line; update() alone
  // decides whether it is visible.
  hiddenLine_.set_no_show_all(true);
  pack_start(description_, false, false);
  pack_start(hiddenLine_, false, false);
  button_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = buttonLabelFor(current), .onPressed = [this] { use(); }, .height = 52, .expand = true});
  button_->set_margin_top(20);
  pack_start(*button_, false, false);
  update();
  show_all();
  // The labels' text styles carry fixed colours, so they have to be applied again when the palette
  // changes.
  paletteWatch_ = onPaletteChanged([this] { update(); });
}

ControlStyleSheet::~ControlStyleSheet() {
  // Cards and button belong to this sheet's pointers and are taken out of their boxes before those
  // are destroyed.
  for (auto& card : cards_) cardRow_.remove(*card);
  remove(*button_);
}

std::string ControlStyleSheet::buttonLabelFor(ControlStyle style) {
  std::string label(models::kControlStyles.labelOf(style));
  // Lowercases byte by byte, so a label "Some Style" gives "Use some style". The unsigned char
  // matters: std::tolower() is undefined for negative values other than EOF.
  std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::tolower(c); });
  return "Use " + label;
}

std::string ControlStyleSheet::buttonLabel() const { return buttonLabelFor(choice_); }

// A style without a card gives the first one, floating.
StyleCard& ControlStyleSheet::card(ControlStyle style) {
  for (auto& card : cards_) {
    if (card->style() == style) return *card;
  }
  return *cards_.front();
}

void ControlStyleSheet::pick(ControlStyle style) {
  choice_ = style;
  update();
}

void ControlStyleSheet::use() { popModal(*this, choice_); }

void ControlStyleSheet::update() {
  // Cards whose state does not change return early, so after a tap at most two of them redraw: the
  // one left and the one picked.
  for (auto& card : cards_) card->setPicked(card->style() == choice_);
  const theme::TextStyle muted = AppText::bodyFace(400, 13, 18, {.color = AppColors::textMuted()});
  description_.set_text(std::string(models::hintOf(choice_)));
  applyTextStyle(description_, muted);
  applyTextStyle(hiddenLine_, muted);
  hiddenLine_.set_visible(choice_ == ControlStyle::hidden);
  // Replaces the options as a whole, so the handler, height and expand are repeated here; a field
  // left out would fall back to its default.
  PrimaryButton::Options options{.label = buttonLabelFor(choice_), .onPressed = [this] { use(); }, .height = 52, .expand = true};
  button_->setOptions(std::move(options));
}

Future<std::optional<ControlStyle>> showControlStyleSheet(Gtk::Widget& context, ControlStyle current,
                                                          models::ControlSide side) {
  // Captured by value, so the builder does not depend on this function's parameters still being
  // alive.
  return showAppSheet<ControlStyle>(context, [current, side] {
    return std::make_unique<AppSheet>(std::make_unique<ControlStyleSheet>(current, side));
  });
}

}  // namespace zelvo::ui
