/*
 * Builds the row of special offers: cards side by side in a scrolling strip, with a download panel
 * and a condition line below when the offers call for them. OfferRow holds the options, and
 * update() either reselects among the standing cards or rebuilds them. A tap runs from a card to
 * OfferRow::tapped(), which reports through onSelect; the highlight moves when the owner hands the
 * new chosenId back to update(). Card widths follow the row's allocation: on_size_allocate() posts
 * applyLayout(), which sizes the strip for the next pass.
 */
#include "ui/screens/store/offer_row.h"

#include <gtkmm/viewport.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/animation/animation_controller.h"
#include "core/platform/launcher.h"
#include "core/platform/site.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/checkout_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/press_look.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/motion.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/screens/store/offer_emblem.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/wrap_flow.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;
using namespace std::chrono_literals;

namespace {

constexpr int kOfferTagSide = OfferEmblem::kSide;  // the tag's height: its emblem
constexpr double kOfferPillHeight = 20;
// The card's frame starts half a tag below the top, at 13, so the tag lies across the frame's
// upper border.
constexpr double kOfferFrameTop = kOfferTagSide / 2.0;
constexpr double kOfferCardRadius = 14;
constexpr int kOfferCardGapPx = 10;

// The redundant role tells assistive technology to pass over a widget; the card's own semantic
// label speaks for these parts.
void hideFromReaders(Gtk::Widget& widget) {
  if (auto accessible = widget.get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
}

theme::TextStyle offerFootStyle(bool selected) {
  return AppText::bodyFace(500, 12, 16, {.color = selected ? AppColors::textSecondary() : AppColors::textMuted()});
}

}  // namespace

// ---- OfferTag

OfferTag::OfferTag(std::string label, std::string kind, std::string offerId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4),
      label_(std::move(label)),
      kind_(std::move(kind)),
      emblem_(std::make_unique<OfferEmblem>(kind_, std::move(offerId))) {
  set_name("store-offer-tag");
  set_app_paintable(true);
  // A kind without a colour of its own gets the plain look: secondary ink here, a flat bordered
  // pill in on_draw().
  const std::optional<theme::Color> color = store::offerTagColor(kind_);
  const theme::Color ink = color ? store::offerTagInk(*color) : AppColors::textSecondary();
  setPlainText(text_, label_, AppText::bodyFace(700, 11, 14, {.color = ink}), false);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  text_.set_valign(Gtk::ALIGN_CENTER);
  text_.set_margin_end(9);
  pack_start(*emblem_, false, false);
  pack_start(text_, true, true);
  set_size_request(-1, kOfferTagSide);
  hideFromReaders(*this);
  hideFromReaders(text_);
  show_all();
}

// Emblem and text are members, which are destroyed before the base class is, so they leave the box
// while it still stands.
OfferTag::~OfferTag() {
  remove(*emblem_);
  remove(text_);
}

bool OfferTag::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  // The pill starts at the middle of the emblem, at 13, so the emblem sits over its left end. In a
  // tag 26 high the pill of 20 starts 3 from the top.
  const double x = kOfferTagSide / 2.0;
  const double y = (get_allocated_height() - kOfferPillHeight) / 2;
  const double width = get_allocated_width() - x;
  roundedRectangle(cr, x, y, width, kOfferPillHeight, kOfferPillHeight / 2);
  if (const std::optional<theme::Color> color = store::offerTagColor(kind_)) {
    setSourceGradient(cr, AppColors::fill(*color), y, kOfferPillHeight);
    cairo_fill_preserve(cr);
    // The rim has the page's background colour, which sets the pill apart from the card border it
    // crosses.
    setSourceColor(cr, AppColors::bg());
    cairo_set_line_width(cr, 1.5);
  } else {
    setSourceColor(cr, AppColors::surface2());
    cairo_fill_preserve(cr);
    setSourceColor(cr, AppColors::border());
    cairo_set_line_width(cr, 1);
  }
  cairo_stroke(cr);
  // The base draws the children, so it comes last and puts emblem and text on top of the pill.
  return Gtk::Box::on_draw(canvas);
}

// ---- OfferCard

OfferCard::OfferCard(Options options)
    : PressScale(PressScale::Options{}),
      options_(std::move(options)),
      text_(store::offerCardText(options_.offer, options_.notInRegion, options_.thenLine, options_.now)) {
  const std::string& id = options_.offer.id;
  set_name("store-offer-" + id);
  // surface() reads options_ and text_, which do not exist yet when the base class is built; the
  // base therefore starts with empty options and gets the real ones here.
  setOptions(surface());

  // The tag's room stays free on every card, so the cards of a row line up.
  tagSlot_.set_size_request(-1, kOfferTagSide);
  tagSlot_.set_margin_start(10);
  tagSlot_.set_margin_end(10);
  if (text_.label) {
    tag_ = std::make_unique<OfferTag>(*text_.label, options_.offer.kind, id);
    tag_->set_halign(Gtk::ALIGN_START);
    tagSlot_.pack_start(*tag_, false, false);
  }
  column_.pack_start(tagSlot_, false, false);

  head_ = std::make_unique<PaintedBox>(
      [](int& width, int& height) {
        const theme::TextStyle style = theme::orderLineStyle();
        width = 0;
        // The height follows the user's text scale and is rounded up so that the line is not
        // clipped: a line of 20 at a scale of 1.12 gives 22.4 and takes 23. The requested width of
        // 0 leaves the width to the card.
        height = static_cast<int>(std::ceil(style.lineHeight() * textScale()));
      },
      [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        paintHead(canvas, width, height);
      });
  head_->set_name(text_.bonusWords ? "store-offer-bonus-" + id : "store-offer-length-" + id);
  ring_ = std::make_unique<ChoiceRing>(options_.selected, 18);
  ring_->set_valign(Gtk::ALIGN_CENTER);
  headRow_.pack_start(*head_, true, true);
  headRow_.pack_start(*ring_, false, false);
  body_.pack_start(headRow_, false, false);

  auto price = std::make_unique<TermPrice>(checkout::TermPriceText{.shown = text_.price},
                                           store::offerPriceStyle(options_.offer, 26), false);
  price->set_halign(Gtk::ALIGN_START);
  price->set_name("store-offer-figure-" + id);
  price_ = std::move(price);
  body_.pack_start(*price_, false, false);

  if (text_.wasPrice) {
    setPlainText(was_, *text_.wasPrice, AppText::bodyFace(400, 12.5, 16, {.color = AppColors::textMuted()}), false);
    // Works on a copy of the label's attributes, so the font and colour set above stay while the
    // strike is added. Copying a null list gives null, hence the fresh list. The label takes its
    // own reference, so the one held here is given up afterwards.
    PangoAttrList* attributes = pango_attr_list_copy(gtk_label_get_attributes(was_.gobj()));
    if (!attributes) attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    gtk_label_set_attributes(was_.gobj(), attributes);
    pango_attr_list_unref(attributes);
    was_.set_name("store-offer-was-" + id);
    wasRow_.pack_start(was_, false, false);
    // The saving is shown next to an old price and only when it is above zero.
    if (text_.saving > 0) {
      saving_ = std::make_unique<SavingsTag>(text_.saving);
      hideFromReaders(*saving_);
      wasRow_.pack_start(*saving_, false, false);
    }
    body_.pack_start(wasRow_, false, false);
  }
  body_.set_margin_start(12);
  body_.set_margin_end(12);
  body_.set_margin_top(2);
  body_.set_margin_bottom(10);
  column_.pack_start(body_, false, false);

  if (text_.footLine) {
    styleFoot();
    foot_.set_line_wrap(true);
    foot_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    foot_.set_xalign(0);
    foot_.set_name("store-offer-foot-" + id);
    foot_.set_margin_start(12);
    foot_.set_margin_end(12);
    foot_.set_margin_top(8);
    foot_.set_margin_bottom(9);
    // Packed from the end, so the foot sits at the bottom of the card. The strip gives all cards
    // one height, and a shorter card takes the spare room above its foot.
    column_.pack_end(foot_, false, false);
  }
  add(column_);
  column_.show_all();

  // Starts at the end value, so a card built as chosen does not fade in.
  change_ = makeAnimation(*this, {.duration = 120ms, .value = options_.selected ? 1.0 : 0.0});
  changeConnection_ = change_->onValue([this] { queue_draw(); });
}

// These widgets are held by unique_ptr but stand in boxes that are members too, so they are taken
// out one by one before either side is destroyed; the last call removes the column from the card.
OfferCard::~OfferCard() {
  if (tag_) tagSlot_.remove(*tag_);
  headRow_.remove(*head_);
  headRow_.remove(*ring_);
  body_.remove(*price_);
  if (saving_) wasRow_.remove(*saving_);
  remove();
}

// The press options that follow from the present state, built anew whenever the selection changes.
// A disabled card loses its tap handler as well as its enabled flag, and the cards act as one
// group in which a single choice holds.
PressScale::Options OfferCard::surface() const {
  return {.onTap = text_.disabled ? std::function<void()>() : options_.onTap,
          .pressedScale = 0.97,
          .hoverTint = false,
          .enabled = !text_.disabled,
          .semanticLabel = text_.spoken,
          .selected = options_.selected,
          .inExclusiveGroup = true};
}

// The foot's colour depends on the selection, so both the constructor and setSelected() come
// through here.
void OfferCard::styleFoot() {
  if (!text_.footLine) return;
  setPlainText(foot_, *text_.footLine, offerFootStyle(options_.selected), true);
}

// Changes the look alone and does not report a choice. options_.selected has to be set first,
// because surface(), styleFoot() and paintHead() read it.
void OfferCard::setSelected(bool selected) {
  if (selected == options_.selected) return;
  options_.selected = selected;
  setOptions(surface());
  ring_->setSelected(selected);
  styleFoot();
  head_->queue_draw();
  // With reduced motion a running fade is stopped and the border jumps to its end state.
  if (reducedMotion()) {
    change_->stop();
    change_->setValue(selected ? 1.0 : 0.0);
    queue_draw();
  } else if (selected) {
    change_->forward();
  } else {
    change_->reverse();
  }
}

double OfferCard::selection() const { return change_->value(); }

void OfferCard::paintHead(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  // The text colour switches with the flag and does not follow the fade, which is why
  // setSelected() repaints the head at once.
  const theme::TextStyle lengthStyle =
      theme::orderLineStyle().withColor(options_.selected ? AppColors::accent() : AppColors::textPrimary());
  if (!text_.bonusWords) {
    auto layout = lineLayout(*this, text_.length, lengthStyle, static_cast<int>(width));
    showLayout(cr, layout, 0, (height - layoutHeight(layout)) / 2);
    return;
  }
  // The length and its bonus shrink together to one line.
  auto length = lineLayout(*this, text_.length, lengthStyle);
  auto bonus = lineLayout(*this, "+" + *text_.bonusWords, lengthStyle.withColor(AppColors::online()));
  const double gap = 4;
  const double natural = layoutWidth(length) + gap + layoutWidth(bonus);
  // Shrinks but does not enlarge: texts of 100 and 56 with the gap of 4 need 160, so a width of
  // 120 gives a scale of 0.75, while a width of 200 leaves 1.
  const double scale = natural > width && natural > 0 ? width / natural : 1.0;
  cairo_save(cr);
  // The height is scaled as well before centring, so a shrunken line stays in the middle of the
  // head.
  cairo_translate(cr, 0, (height - layoutHeight(length) * scale) / 2);
  cairo_scale(cr, scale, scale);
  showLayout(cr, length, 0, 0);
  showLayout(cr, bonus, layoutWidth(length) + gap, 0);
  cairo_restore(cr);
}

// Draws the frame around the content from one kept path: the accent fill, the hover or press tint,
// then the border. All of them are scaled by the content opacity, and t, the selection fade from 0
// to 1, mixes their colours.
bool OfferCard::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double t = change_->value();
  const double opacity = contentOpacity();
  const double width = get_allocated_width();
  const double height = get_allocated_height() - kOfferFrameTop;
  // The border grows from 1 to 1.5 with the selection. The path moves inward by half the line, 0.5
  // up to 0.75, so the outer edge of the stroke stays in place.
  const double line = 1 + 0.5 * t;
  const double inset = line / 2;
  roundedRectangle(cr, inset, kOfferFrameTop + inset, width - line, height - line, kOfferCardRadius);
  if (t > 0) {
    setSourceColor(cr, AppColors::accentSoft().withAlphaScaled(t * opacity));
    cairo_fill_preserve(cr);
  }
  if (const std::optional<theme::Color> tint = theme::hoverTint(AppColors::palette(), hovered(), state().pressed)) {
    setSourceColor(cr, tint->withAlphaScaled(opacity));
    cairo_fill_preserve(cr);
  }
  const theme::Color border = mixColor(AppColors::border(), AppColors::accent().withAlphaScaled(0.6), t);
  setSourceColor(cr, border.withAlphaScaled(opacity));
  cairo_set_line_width(cr, line);
  cairo_stroke(cr);
  if (text_.footLine && foot_.get_mapped()) {
    // The foot band's rule, across the card.
    const Gtk::Allocation own = get_allocation();
    const Gtk::Allocation foot = foot_.get_allocation();
    // The foot's allocation begins at its text, below the top margin, and is made relative to the
    // card here. With a margin of 8 the rule lies 4 + 3 = 7 above the text: a foot 140 below the
    // card's top puts it at 133.
    const double y = foot.get_y() - own.get_y() - foot_.get_margin_top() / 2.0 - 3;
    const theme::Color rule = mixColor(AppColors::divider(), AppColors::accent().withAlphaScaled(0.28), t);
    setSourceColor(cr, rule.withAlphaScaled(opacity));
    cairo_set_line_width(cr, 1);
    // Rounding and adding a half centres the 1 wide line on a pixel row, 133.5 for 133, so it
    // stays sharp. Starting at the border's width keeps the rule from crossing the border.
    cairo_move_to(cr, line, std::round(y) + 0.5);
    cairo_line_to(cr, width - line, std::round(y) + 0.5);
    cairo_stroke(cr);
  }
  return PressScale::on_draw(canvas);
}

// ---- GetTheApp

GetTheApp::GetTheApp() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10) {
  set_name("store-get-the-app");
  set_app_paintable(true);
  setPlainText(title_, "Get the Zelvo Cloud app for a free trial", AppText::bodyFace(600, 14, 19), true);
  title_.set_xalign(0);
  pack_start(title_, false, false);
  buttons_ = std::make_unique<WrapFlow>(8, 8, layout::WrapAlign::start);
  // The handler keeps the bare pointer to the path. That holds because the paths are string
  // literals, which live as long as the program.
  auto opener = [](const char* path) {
    return [path] { spawn("store", "download page", Launcher::open(std::string(Site::kOrigin) + path)); };
  };
  auto android = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "Android", .onPressed = opener("/download/android"), .height = 40});
  android->set_name("store-get-android");
  // Ownership passes to the flow two lines on, so this pointer just watches the button and must
  // not be used after the flow is gone.
  android_ = android.get();
  buttons_->append(std::move(android));
  auto windows = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "Windows", .onPressed = opener("/download/windows"), .height = 40});
  windows->set_name("store-get-windows");
  windows_ = windows.get();
  buttons_->append(std::move(windows));
  pack_start(*buttons_, false, false);
  // Inside the drawn border; a container border width would move the border with the content.
  title_.set_margin_top(14);
  for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(&title_), static_cast<Gtk::Widget*>(buttons_.get())}) {
    part->set_margin_start(14);
    part->set_margin_end(14);
  }
  buttons_->set_margin_bottom(14);
  show_all();
}

// The flow is held by a unique_ptr member, so it leaves the box before that member destroys it.
GetTheApp::~GetTheApp() { remove(*buttons_); }

bool GetTheApp::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  roundedRectangle(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, kOfferCardRadius);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return Gtk::Box::on_draw(canvas);
}

// ---- OfferStrip

OfferStrip::OfferStrip() {
  // Without a window of its own the strip places its cards in the coordinates of the window around
  // it, which is why on_size_allocate() starts from the allocation's x and y.
  set_has_window(false);
  set_name("store-offer-strip");
}

OfferStrip::~OfferStrip() { dropCards(); }

// A card must be unparented before it is destroyed. The parent test passes over cards that
// on_remove() has already detached.
void OfferStrip::dropCards() {
  for (const auto& card : cards_) {
    if (card->get_parent() == this) card->unparent();
  }
  cards_.clear();
}

// The old cards go first, so pointers to them end here. The strip is its own container:
// set_parent() on a card is matched by the unparent() in dropCards().
void OfferStrip::setCards(std::vector<std::unique_ptr<OfferCard>> cards) {
  dropCards();
  cards_ = std::move(cards);
  for (const auto& card : cards_) {
    card->set_parent(*this);
    card->show();
  }
  queue_resize();
}

void OfferStrip::setLayout(double cardWidth, double padding) {
  // An unchanged layout must not queue a resize, since the values come from an allocation and
  // would keep the passes going.
  if (cardWidth == cardWidth_ && padding == padding_) return;
  cardWidth_ = cardWidth;
  padding_ = padding;
  queue_resize();
}

// GTK reaches the cards through this method for drawing and the like. The pointers are copied
// first so that the loop does not depend on cards_ staying the same while the callbacks run.
void OfferStrip::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  std::vector<Gtk::Widget*> current;
  for (const auto& card : cards_) current.push_back(card.get());
  for (Gtk::Widget* child : current) callback(child->gobj(), data);
}

void OfferStrip::on_add(Gtk::Widget*) { g_warning("OfferStrip takes its cards through setCards"); }

// Detaches the card but leaves it in cards_, so it stays alive until the cards are next dropped.
void OfferStrip::on_remove(Gtk::Widget* widget) {
  if (widget->get_parent() == this) widget->unparent();
}

void OfferStrip::get_preferred_width_vfunc(int& minimum, int& natural) const {
  const double n = static_cast<double>(cards_.size());
  // Three cards of 150 with a padding of 16 need 450 + 20 + 32 = 502. Minimum and natural are
  // equal, so a narrow page makes the scroller scroll and does not squeeze the cards.
  const double width = n > 0 ? cardWidth_ * n + kOfferCardGapPx * (n - 1) + 2 * padding_ : 0;
  minimum = natural = static_cast<int>(std::ceil(width));
}

// Asks each card for its height at the set card width, since foot lines may wrap, and takes the
// tallest for the whole strip.
void OfferStrip::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int tallest = 0;
  for (const auto& card : cards_) {
    int low = 0, high = 0;
    card->get_preferred_height_for_width(static_cast<int>(cardWidth_), low, high);
    tallest = std::max(tallest, high);
  }
  minimum = natural = tallest;
}

void OfferStrip::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  double x = allocation.get_x() + padding_;
  for (const auto& card : cards_) {
    // The position is summed as a double and rounded per card, so fractions do not pile up: cards
    // of 150.5 from x = 0 stand at 0, 161 and 321.
    Gtk::Allocation at(static_cast<int>(std::lround(x)), allocation.get_y(), static_cast<int>(cardWidth_),
                       allocation.get_height());
    card->size_allocate(at);
    x += cardWidth_ + kOfferCardGapPx;
  }
}

// ---- OfferRow

OfferRow::OfferRow(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), options_(std::move(options)) {
  set_name("store-offers");
  scroller_.set_name("store-offer-row");
  // Until the row knows its width the strip may scroll, so it never pushes the page wider.
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.add(strip_);
  // The strip cannot scroll by itself, so the scrolled window wraps it in a viewport, which has a
  // shadow of its own to turn off.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  strip_.set_halign(Gtk::ALIGN_START);
  pack_start(scroller_, false, false);
  buildCards();
  buildBelow();
  show_all();
}

OfferRow::~OfferRow() {
  if (getTheApp_) remove(*getTheApp_);
  if (condition_) remove(*condition_);
}

void OfferRow::buildCards() {
  std::vector<std::unique_ptr<OfferCard>> cards;
  // The tap handler carries a copy of its offer, so it does not depend on options_.offers, which
  // update() replaces.
  for (const models::SpecialOffer& offer : options_.offers) {
    cards.push_back(std::make_unique<OfferCard>(OfferCard::Options{
        .offer = offer,
        .notInRegion = store::offerNotIn(offer, options_.region),
        .thenLine = store::offerThenLine(options_.plan, offer, options_.terms),
        .selected = options_.chosenId == offer.id,
        .onTap = [this, offer] { tapped(offer); },
        .now = options_.now}));
  }
  strip_.setCards(std::move(cards));
  // New cards need the layout applied even at an unchanged width, and an empty value forces that.
  // Before its first allocation GTK reports a width of 1, so the layout then waits for
  // on_size_allocate().
  laidOutFor_.reset();
  if (const int width = get_allocated_width(); width > 1) applyLayout(width);
}

// Rebuilds everything under the cards from options_, first taking the old widgets out of the box.
// The download panel goes above the condition line.
void OfferRow::buildBelow() {
  if (getTheApp_) remove(*getTheApp_);
  if (condition_) remove(*condition_);
  getTheApp_.reset();
  condition_.reset();
  conditionText_.reset();
  const auto& offers = options_.offers;
  // One panel serves the row, however many of its offers are for the app alone.
  if (std::any_of(offers.begin(), offers.end(), [](const models::SpecialOffer& offer) { return offer.appOnly; })) {
    getTheApp_ = std::make_unique<GetTheApp>();
    pack_start(*getTheApp_, false, false);
  }
  auto chosen = std::find_if(offers.begin(), offers.end(),
                             [&](const models::SpecialOffer& offer) { return options_.chosenId == offer.id; });
  // With no choice, or one that is not among the offers, the row has no condition line and
  // conditionText_ stays empty.
  if (chosen != offers.end()) {
    conditionText_ = store::offerCondition(*chosen, options_.now);
    if (const std::optional<std::string>& condition = conditionText_) {
      condition_ = std::make_unique<FactLine>(FactLine::Options{.text = *condition,
                                                                .icon = &icons::infoCircle,
                                                                .iconColor = AppColors::textSecondary(),
                                                                .textColor = AppColors::textSecondary()});
      condition_->set_name("store-offer-condition");
      pack_start(*condition_, false, false);
      condition_->show_all();
    }
  }
}

void OfferRow::update(Options options) {
  // Compared before the move, which overwrites the old options. A new chosenId by itself keeps the
  // cards, so the selection can fade on the widgets already there.
  const bool sameCards = options.offers == options_.offers && options.region == options_.region &&
                         options.plan == options_.plan && options.terms == options_.terms;
  options_ = std::move(options);
  laidOutFor_.reset();  // the inset may have changed with the layout
  if (sameCards) {
    for (const auto& card : strip_.cards()) card->setSelected(options_.chosenId == card->offer().id);
  } else {
    buildCards();
  }
  buildBelow();
}

void OfferRow::tapped(const models::SpecialOffer& offer) {
  // An offer for the app alone opens the download page and is not reported as a choice.
  if (offer.appOnly) {
    spawn("store", "download page", Launcher::open(std::string(Site::kOrigin) + "/download"));
    return;
  }
  // Choosing the chosen offer again changes nothing; this desktop has no selection tick to play.
  if (options_.chosenId == offer.id) return;
  if (options_.onSelect) options_.onSelect(offer);
}

// Gives null when no card has the id. The pointer is good until the cards are next rebuilt.
OfferCard* OfferRow::card(const std::string& offerId) const {
  for (const auto& card : strip_.cards()) {
    if (card->offer().id == offerId) return card.get();
  }
  return nullptr;
}

// An empty laidOutFor_ counts as a change even if the computed layout is equal. The width is
// recorded before the early return, so on_size_allocate() does not post the same width again.
void OfferRow::applyLayout(double width) {
  const store::OfferRowLayout next = store::offerRowLayout(width, strip_.cards().size(), options_.inset);
  const bool changed = !(next == layout_) || !laidOutFor_;
  layout_ = next;
  laidOutFor_ = width;
  if (!changed) return;
  scroller_.set_policy(layout_.scrolls ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER, Gtk::POLICY_NEVER);
  strip_.setLayout(layout_.cardWidth, layout_.padding);
}

void OfferRow::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const double width = allocation.get_width();
  if (!laidOutFor_ || *laidOutFor_ != width) {
    // A new width can change how the cards stand; the strip takes it on the next pass, outside this allocation.
    postToMain(alive_.watch(), [this, width] {
      // The callback runs later, so it first checks that the row still has the width it was posted
      // for; after a newer allocation that one's own callback does the work.
      if (get_allocated_width() == static_cast<int>(width)) applyLayout(width);
    });
  }
  if (layout_.scrolls && layout_.padding > 0) {
    // The scrolling row runs under the page's side margins.
    Gtk::Allocation row = scroller_.get_allocation();
    const int inset = static_cast<int>(layout_.padding);
    // Widens the scroller by the padding on both sides: at x 16 and width 400 with a padding of 16
    // it becomes x 0 and width 432. The strip's padding puts the first card back at 16, in line
    // with the page.
    row.set_x(row.get_x() - inset);
    row.set_width(row.get_width() + 2 * inset);
    scroller_.size_allocate(row);
    Gtk::Allocation clip = get_clip();
    // The widened scroller reaches beyond the row's own allocation, so the clip is stretched to
    // cover both; otherwise the overhang could be left out of drawing.
    const int left = std::min(clip.get_x(), row.get_x());
    const int right = std::max(clip.get_x() + clip.get_width(), row.get_x() + row.get_width());
    clip.set_x(left);
    clip.set_width(right - left);
    set_clip(clip);
  }
}

}  // namespace zelvo::ui
