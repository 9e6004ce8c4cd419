/*
 * Builds the store page's widgets: region choices with measured latency, plan tabs, the order
 * summary, and the loading, empty and failed states. Constructors turn models and the wording from
 * the store helpers into labels and painted boxes. The region widgets recompute what they show
 * when the catalogue or the palette changes, while the plan tabs take new state through update()
 * and paint from one animated position. Choices leave through callbacks handed in by the caller,
 * so the page decides what a tap changes. Many children live in unique_ptr members and are packed
 * without Gtk::manage; destructors detach them, after dropping watches whose callbacks use the
 * widget.
 */
#include "ui/screens/store/store_blocks.h"

#include <algorithm>
#include <chrono>

#include "core/animation/animation_controller.h"
#include "core/animation/curves.h"
#include "core/models/checkout_prices.h"
#include "core/state/app_state.h"
#include "core/store/offer_wording.h"
#include "core/store/tab_sheet_shape.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/checkout_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/tooltip.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/store/spec_strip.h"
#include "ui/screens/store/tab_sheet_painter.h"
#include "ui/screens/wallet/wallet_chip.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/press_helpers.h"
#include "ui/widgets/wrap_flow.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Passed to Tooltip::attach for the greyed pill, whose reason has no visible text of its own.
constexpr std::chrono::milliseconds kRegionTipDelay{300};
// Used three times and must stay one value: the margin buildTabs() leaves above the row, the last
// argument of each face, and the offset on_draw() lifts a badge by. With a margin of 9 and a lift
// of 9 the badge's top lands at 0, just inside the widget.
constexpr double kBadgeRise = 9;
// The side margin of both the tab row and the strip, and the inset on_draw() hands the sheet
// painter, so the sheet has 10 to spare on each side of the tabs.
constexpr double kTabSheetOverhang = 10;

// Narrows the catalogue's changes to one region's entry. The selector holds its own copy of the
// code, so it doesn't depend on the caller's string. A region with no entry in the map gives
// nullopt, which is different from an entry whose ms is empty; showBars() treats both as not
// known.
RegionLatencyWatch watchRegionLatency(Gtk::Widget& dependent, const std::string& code, std::function<void()> changed) {
  return AppScope::select<CatalogueChanged>(
      dependent, [](AppState& app) -> EventStream<CatalogueChanged>& { return app.catalogue().changes(); },
      [code](AppState& app) -> std::optional<models::RegionLatency> {
        const auto& latency = app.catalogue().regionLatency();
        auto at = latency.find(code);
        if (at == latency.end()) return std::nullopt;
        return at->second;
      },
      std::move(changed));
}

// A widget may have no accessible object, in which case the name is simply not set.
void storeSpokenName(Gtk::Widget& widget, const std::string& name) {
  if (auto accessible = widget.get_accessible()) accessible->set_name(name);
}

// ATK's redundant-object role marks the widget as repeating what is said elsewhere, for decoration
// that would add nothing when read out.
void storeHiddenFromAssistiveTech(Gtk::Widget& widget) {
  if (auto accessible = widget.get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
}

}  // namespace

// ---- RegionPill

RegionPill::RegionPill(models::Region region, bool selected, models::Plan plan, std::function<void()> onTap)
    : region_(std::move(region)), selected_(selected), plan_(std::move(plan)), onTap_(std::move(onTap)) {
  // The choosable pill needs no window of its own; the greyed branch below turns it back on.
  set_visible_window(false);
  set_name("store-region-" + region_.code);
  // The tap action decides the kind of pill. With one, a PressScale wraps a ChoicePill that
  // showBars() replaces on each change; without one, a single painted box is built and press_,
  // pill_ and latency_ stay empty.
  if (onTap_) {
    press_ = std::make_unique<PressScale>(PressScale::Options{
        .onTap = onTap_,
        .pressedScale = 0.97,
        .semanticLabel = region_.name + ", " + region_.zone,
        .selected = selected_,
        .inExclusiveGroup = true,
        .focusRadius = ChoicePill::height / 2.0});
    add(*press_);
    // Set before the first showBars(), which reads latency_ for the bars it draws.
    latency_.emplace(watchRegionLatency(*this, region_.code, [this] { showBars(); }));
    paletteWatch_ = onPaletteChanged([this] { showBars(); });  // the bars' colours are the palette's
    showBars();
    press_->show();
    return;
  }
  reason_ = store::regionReason(region_, plan_);
  subline_ = store::regionPillSubline(region_);
  const theme::TextStyle nameStyle = AppText::bodyFace(400, 13, 13 * 1.15, {.color = AppColors::textMuted()});
  const theme::TextStyle subStyle = AppText::bodyFace(400, 10.5, 10.5 * 1.2, {.color = AppColors::textMuted()});
  greyed_ = std::make_unique<PaintedBox>(
      [this, nameStyle, subStyle](int& width, int& height) {
        auto top = lineLayout(*this, region_.name, nameStyle);
        auto bottom = lineLayout(*this, subline_, subStyle);
        // The wider line sets the width, capped at 220, plus 12 of padding on each side: lines of
        // 150 and 180 give 204, and a line of 300 gives 244 and is cut with an ellipsis when
        // painted.
        width = std::min(std::max(layoutWidth(top), layoutWidth(bottom)), 220) + 24;
        height = std::max(ChoicePill::height, layoutHeight(top) + layoutHeight(bottom) + 8);
      },
      [this, nameStyle, subStyle](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        cairo_t* cr = canvas->cobj();
        // The half-pixel inset centres the 1-wide stroke on pixel centres, so the outline stays
        // sharp and inside the box.
        roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, (height - 1) / 2);
        setSourceColor(cr, AppColors::border().withAlphaScaled(0.28));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // The limit of width less 24 mirrors the padding added when measuring; change both
        // together, or text is cut too early or runs into the rounded ends.
        auto top = lineLayout(*this, region_.name, nameStyle, static_cast<int>(width) - 24);
        auto bottom = lineLayout(*this, subline_, subStyle, static_cast<int>(width) - 24);
        top->set_ellipsize(Pango::ELLIPSIZE_END);
        bottom->set_ellipsize(Pango::ELLIPSIZE_END);
        const double y = (height - layoutHeight(top) - layoutHeight(bottom)) / 2;
        showLayout(cr, top, 12, y);
        showLayout(cr, bottom, 12, y + layoutHeight(top));
      });
  add(*greyed_);
  greyed_->show();
  // The window gives the pill its own surface, and app-paintable stops GTK drawing the theme's
  // background on it behind the painted outline.
  set_visible_window(true);
  set_app_paintable(true);
  // The reason is part of the spoken name because on screen it appears just in the tooltip. The
  // label role presents the pill as text instead of something to press.
  storeSpokenName(*this, region_.name + ". " + reason_);
  if (auto accessible = get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_LABEL);
  Tooltip::attach(*this, reason_, kRegionTipDelay);
}

// The watches go first, since their callbacks call showBars() on this object. Then the ChoicePill
// leaves press_, and the last remove() takes out whichever child the pill has, press_ or greyed_,
// before the members are deleted.
RegionPill::~RegionPill() {
  paletteWatch_ = {};
  latency_.reset();
  if (press_) press_->remove();
  remove();
}

// Rebuilds the ChoicePill from the latest latency, as the bars are part of its options. It needs
// press_, so it runs just for choosable pills. Runs once from the constructor and then on each
// latency or palette change.
void RegionPill::showBars() {
  const models::RegionLatency* seen = nullptr;
  // Two kinds of absence fold into one: the watch holding no value, and a value saying the region
  // has no entry. `seen` below points into this local copy and must not outlive the call.
  std::optional<models::RegionLatency> latency = latency_ && latency_->value() ? *latency_->value() : std::nullopt;
  if (latency) seen = &*latency;
  const bool known = seen && seen->ms.has_value();
  lit_ = known ? seen->bars() : 0;
  // quality() is dereferenced just when ms holds a value. Without a measurement the level is 0 and
  // barColor_ is empty. On a selected pill the grade's colour gives way to onAccent, so there the
  // grade shows through the number of lit bars alone.
  if (known) barColor_ = selected_ ? AppColors::onAccent() : seen->quality()->color();
  else barColor_.reset();
  if (selected_) dimColor_ = AppColors::onAccent().withAlpha(0.28);
  else dimColor_.reset();
  SignalBars::Options bars{.level = lit_, .color = barColor_, .dimColor = dimColor_, .gap = 1.5, .barWidth = 3};
  // The old pill has to leave press_ before the assignment below deletes it and the new one is
  // added in its place. On the first call there is nothing to take out.
  if (pill_) press_->remove();
  pill_ = std::make_unique<ChoicePill>(ChoicePill::Options{.selected = selected_, .label = region_.name, .bars = bars});
  press_->add(*pill_);
  pill_->show();
}

// ---- NoRegionsCard

NoRegionsCard::NoRegionsCard(std::optional<models::Plan> plan)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10),
      text_(store::noRegionsText(plan)),
      icon_([](int& w, int& h) { w = h = 17; },
            [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
              paintIconAt(canvas, icons::clock, AppColors::textSecondary(), 0, 0, 17);
            }) {
  set_name("store-no-regions");
  setPlainText(title_, text_.title, AppText::bodyFace(500, 13.5, 17, {.color = AppColors::textPrimary()}), true);
  setPlainText(body_, text_.body, AppText::bodyFace(400, 12, 18, {.color = AppColors::textMuted()}), true);
  icon_.set_valign(Gtk::ALIGN_START);
  words_.pack_start(title_, false, false);
  words_.pack_start(body_, false, false);
  pack_start(icon_, false, false);
  pack_start(words_, true, true);
  // The card's padding lies inside what it paints; the 10 of space around it outside.
  icon_.set_margin_start(12);
  icon_.set_margin_top(12);
  words_.set_margin_top(12);
  words_.set_margin_bottom(12);
  words_.set_margin_end(12);
  set_margin_top(10);
  set_margin_bottom(10);
  show_all();
}

NoRegionsCard::~NoRegionsCard() = default;

// Paints the card's ground first and lets Gtk::Box draw the icon and words over it; the other way
// round the fill would cover them.
bool NoRegionsCard::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  roundedRectangle(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 12);
  setSourceColor(cr, AppColors::surface2());
  // Keeps the path so the border below can be stroked along the same outline.
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return Gtk::Box::on_draw(canvas);
}

// ---- RegionPing

RegionPing::RegionPing(std::optional<models::Region> region)
    : PaintedBox([this](int& w, int& h) { measureReadout(w, h); },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) { paintReadout(canvas, w, h); }),
      region_(std::move(region)) {
  set_name("store-region-ping");
  // Without a region there is nothing to watch, and latency_ stays empty; follow() and the
  // measuring code both handle that.
  if (region_) latency_.emplace(watchRegionLatency(*this, region_->code, [this] { follow(); }));
  paletteWatch_ = onPaletteChanged([this] { follow(); });
  follow();
}

// Both callbacks call follow() on this object, so they are cut off before the members they write
// to are destroyed.
RegionPing::~RegionPing() {
  paletteWatch_ = {};
  latency_.reset();
}

// Derives the text, bar count, colour and spoken name together, so measuring and painting read one
// consistent state. The constructor calls it once, and the two watches call it afterwards.
void RegionPing::follow() {
  std::optional<models::RegionLatency> latency = latency_ && latency_->value() ? *latency_->value() : std::nullopt;
  text_ = store::pingText(latency, region_ ? region_->name : std::string());
  // This line and the next dereference latency on the strength of the measured kind, so pingText()
  // must answer measured only when it was given a latency that holds a time.
  lit_ = text_.kind == store::PingText::Kind::measured ? latency->bars() : 0;
  color_ = text_.kind == store::PingText::Kind::measured ? std::optional(latency->quality()->color()) : std::nullopt;
  storeSpokenName(*this, text_.kind == store::PingText::Kind::measured ? text_.spoken : text_.text);
  // The new text may need another width, and a palette change can alter the colour at the same
  // size, so both a resize and a redraw are asked for.
  queue_resize();
  queue_draw();
}

// The size is the text's, plus the bars and a gap of 6 when a time was measured: bars 20 wide
// beside text 40 wide ask for 66. Without a region it asks for 0 by 0.
void RegionPing::measureReadout(int& width, int& height) {
  if (!region_) {
    width = height = 0;
    return;
  }
  auto layout = lineLayout(*this, text_.text, AppText::meta());
  width = layoutWidth(layout);
  height = layoutHeight(layout);
  if (text_.kind == store::PingText::Kind::measured) {
    int barsWidth = 0;
    int barsHeight = 0;
    // The gap and bar width must match those in paintReadout(), or the space asked for no longer
    // fits what is drawn. The colour is left out, as it has no part in the size.
    SignalBars::measure({.level = lit_, .gap = 1.5, .barWidth = 3}, barsWidth, barsHeight);
    width += barsWidth + 6;
    height = std::max(height, barsHeight);
  }
}

void RegionPing::paintReadout(const Cairo::RefPtr<Cairo::Context>& canvas, double, double height) {
  if (!region_) return;
  cairo_t* cr = canvas->cobj();
  theme::TextStyle style = AppText::meta();
  double x = 0;
  if (text_.kind == store::PingText::Kind::measured) {
    const SignalBars::Options bars{.level = lit_, .color = color_, .gap = 1.5, .barWidth = 3};
    int barsWidth = 0;
    int barsHeight = 0;
    SignalBars::measure(bars, barsWidth, barsHeight);
    // (height + barsHeight) / 2 is the lower edge of bars centred in the box: a height of 20 and
    // bars of 12 give 16, with 4 free above and below.
    SignalBars::paint(cr, bars, 0, (height + barsHeight) / 2);
    x = barsWidth + 6;
    // color_ is set in the same follow() as the measured kind, so it holds a value here.
    style.color = *color_;
  }
  auto layout = lineLayout(*this, text_.text, style);
  showLayout(cr, layout, x, (height - layoutHeight(layout)) / 2);
}

// ---- StoreSectionHeading

StoreSectionHeading::StoreSectionHeading(const std::string& title, std::unique_ptr<Gtk::Widget> readout)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
  auto label = std::make_unique<Gtk::Label>();
  setPlainText(*label, title, AppText::headingSm(), false);
  label->set_halign(Gtk::ALIGN_START);
  // Without a readout the label goes straight into the box, which owns it through Gtk::manage, and
  // flow_ stays null; the destructor tests for that.
  if (!readout) {
    label->show();
    pack_start(*Gtk::manage(label.release()), true, true);
    set_margin_top(18);
    set_margin_bottom(10);
    return;
  }
  // The readout goes to the far end; when the line is too narrow for both, the flow puts it on a second line.
  flow_ = std::make_unique<WrapFlow>(12, 4, layout::WrapAlign::spread);
  flow_->append(std::move(label));
  // Has to come before the append, which moves the pointer away.
  readout->set_valign(Gtk::ALIGN_CENTER);
  flow_->append(std::move(readout));
  flow_->show();
  pack_start(*flow_, true, true);
  set_margin_top(18);
  set_margin_bottom(10);
}

StoreSectionHeading::~StoreSectionHeading() {
  if (flow_) remove(*flow_);
}

// ---- PlanTabs

PlanTabs::PlanTabs(std::vector<models::Plan> plans, int selected, std::vector<bool> outOfStock,
                   std::function<void(int)> onSelect)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      plans_(std::move(plans)),
      selected_(selected),
      outOfStock_(std::move(outOfStock)),
      onSelect_(std::move(onSelect)),
      from_(selected),
      to_(selected) {
  set_name("store-plan-tabs");
  set_app_paintable(true);
  // Starts at 1.0, as a slide already finished. from_ and to_ both equal the selection, so
  // position() gives the selected index from the first paint.
  slide_ = makeAnimation(*this, {.duration = store::swapOf(false), .value = 1.0});
  // Each step redraws the faces, whose label colours follow the position, and the widget itself,
  // which paints the sheet behind them.
  slideWatch_ = slide_->onValue([this] {
    for (auto& face : faces_) face->queue_draw();
    queue_draw();
  });
  pack_start(row_, false, false);
  // An empty list gives the strip a default plan instead of calling at(), which would throw. With
  // plans present, `selected` must be a valid index for the same reason.
  strip_ = std::make_unique<SpecStrip>(plans_.empty() ? models::Plan{} : plans_.at(selected_), selected_);
  strip_->set_margin_start(static_cast<int>(kTabSheetOverhang));
  strip_->set_margin_end(static_cast<int>(kTabSheetOverhang));
  pack_start(*strip_, false, false);
  buildTabs();
  show_all();
}

// The slide's callback touches the faces, so it is dropped first. Each tab then releases its face
// and leaves the row before either is deleted.
PlanTabs::~PlanTabs() {
  slideWatch_ = {};
  for (auto& tab : tabs_) {
    tab->remove();
    row_.remove(*tab);
  }
}

// The selection as a fractional tab index, shared by the sheet and the labels. Between tabs 0 and
// 2, a curved value of 0.75 gives 1.5, halfway between the second and third tabs.
double PlanTabs::position() const {
  const double t = slide_->curved(animation::Curves::easeOutCubic());
  return animation::lerp(from_, to_, t);
}

double PlanTabs::tabHeight() const { return store::planTabHeight(textScale()); }

bool PlanTabs::badgeRoom() const {
  // outOfStock_ may be shorter than the plan list; a plan past its end counts as in stock.
  // buildTabs() and on_draw() apply the same rule.
  for (std::size_t i = 0; i < plans_.size(); ++i)
    if (store::tabBadgeOf(plans_[i], i < outOfStock_.size() && outOfStock_[i]) != store::TabBadge::none) return true;
  return false;
}

void PlanTabs::update(std::vector<models::Plan> plans, int selected, std::vector<bool> outOfStock) {
  // Compared before the members are overwritten below. A change of selection alone keeps the
  // existing tabs.
  const bool rebuild = plans != plans_ || outOfStock != outOfStock_;
  if (selected != selected_) {
    // Read while to_ and the running slide still hold the old values, so a change in mid-slide
    // goes on from where the highlight is: at 1.5 on the way to 2, picking tab 1 slides from 1.5
    // to 1.
    from_ = position();
    to_ = selected;
    // Looked up on each change, so a switch to or from reduced motion applies from the next slide
    // on.
    slide_->setDuration(store::swapOf(reducedMotion()));
    slide_->forward(0.0);
  }
  plans_ = std::move(plans);
  selected_ = selected;
  outOfStock_ = std::move(outOfStock);
  if (!plans_.empty()) strip_->setPlan(plans_.at(static_cast<std::size_t>(selected_)), selected_);
  // Runs after the assignments above, because buildTabs() reads the plans, stock flags and
  // selection from the members.
  if (rebuild) buildTabs();
  // Tabs that were kept still carry the old selected flag. Copying the options and changing that
  // one field keeps their tap action and spoken label.
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    PressScale::Options options = tabs_[i]->options();
    options.selected = static_cast<int>(i) == selected_;
    tabs_[i]->setOptions(options);
  }
  queue_draw();
}

// Replaces the whole row from plans_ and outOfStock_. Old tabs are detached from their faces and
// from the row before the vectors are cleared, so nothing is deleted while still inside a
// container.
void PlanTabs::buildTabs() {
  for (auto& tab : tabs_) {
    tab->remove();
    row_.remove(*tab);
  }
  tabs_.clear();
  faces_.clear();
  const double height = tabHeight();
  // With no badge on any plan the row sits flush with the top; a single badge is enough to push
  // the whole row down by 9.
  const int rise = badgeRoom() ? static_cast<int>(kBadgeRise) : 0;
  row_.set_margin_top(rise);
  row_.set_margin_start(static_cast<int>(kTabSheetOverhang));
  row_.set_margin_end(static_cast<int>(kTabSheetOverhang));
  for (std::size_t i = 0; i < plans_.size(); ++i) {
    const models::Plan& plan = plans_[i];
    const bool outOfStock = i < outOfStock_.size() && outOfStock_[i];
    const store::TabBadge badge = store::tabBadgeOf(plan, outOfStock);
    const int index = static_cast<int>(i);
    // The face outlives this loop, so its painter holds copies of the index and name. `plan` is a
    // reference into plans_, which update() replaces.
    auto face = std::make_unique<PaintedBox>(
        [height](int& w, int& h) {
          w = 60;
          h = static_cast<int>(height);
        },
        [this, index, badge, name = plan.name](const Cairo::RefPtr<Cairo::Context>& canvas, double width,
                                               double h) {
          cairo_t* cr = canvas->cobj();
          // Worked out at paint time from the moving position, so a redraw during the slide is
          // enough to fade the label between the two colours.
          const double t = store::tabLabelBlend(position(), index);
          theme::TextStyle style = AppText::bodyFace(600, 13.5, 13.5 * 1.3);
          style.color = mixColor(AppColors::textSecondary(), AppColors::accent(), t);
          auto layout = lineLayout(*this, name, style);
          showLayoutFitted(cr, layout, width - 12, (h - layoutHeight(layout)) / 2);
          (void)badge;
        },
        static_cast<int>(kBadgeRise));
    auto tab = std::make_unique<PressScale>(PressScale::Options{
        .onTap = [this, index] { tapped(index); },
        .pressedScale = 0.96,
        .hoverTint = false,
        .semanticLabel = store::planTabSpokenLabel(plan, outOfStock),
        .selected = index == selected_,
        .inExclusiveGroup = true});
    tab->set_name("store-plan-tab-" + plan.id);
    tab->add(*face);
    row_.pack_start(*tab, true, true);
    faces_.push_back(std::move(face));
    tabs_.push_back(std::move(tab));
  }
  // Equal widths are needed because the sheet painter is told just the tab count and position, not
  // where each tab lies.
  row_.set_homogeneous(true);
  row_.show_all();
}

// Reports the choice without changing selected_; the highlight moves when the owner answers with
// update(). A tap on the current tab does nothing.
void PlanTabs::tapped(int index) {
  if (index == selected_) return;
  if (onSelect_) onSelect_(index);
}

// Paints in three layers: the sheet, then the tabs and strip through Gtk::Box, then the badges,
// which overlap the tabs' top edge and so must come last.
bool PlanTabs::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double top = row_.get_margin_top();
  const TabSheetPainter painter{.count = static_cast<int>(plans_.size()),
                                .position = position(),
                                .tabHeight = tabHeight(),
                                .overhang = kTabSheetOverhang,
                                .border = AppColors::border(),
                                .chip = AppColors::surface3(),
                                .page = AppColors::bg()};
  canvas->save();
  // Puts the painter's origin at the top left of the first tab. The width passed leaves out the
  // overhang on both sides, so a widget 400 wide passes 380.
  canvas->translate(kTabSheetOverhang, top);
  painter.paint(canvas, get_allocated_width() - 2 * kTabSheetOverhang, get_allocated_height() - top);
  canvas->restore();
  Gtk::Box::on_draw(canvas);
  // The badges stand over the tabs' top edge, centred on their tab.
  cairo_t* cr = canvas->cobj();
  for (std::size_t i = 0; i < plans_.size() && i < tabs_.size(); ++i) {
    const store::TabBadge badge = store::tabBadgeOf(plans_[i], i < outOfStock_.size() && outOfStock_[i]);
    if (badge == store::TabBadge::none) continue;
    const theme::Color color = badge == store::TabBadge::outOfStock ? AppColors::warning() : AppColors::accent();
    // At a text scale of 1.3 the size is multiplied below by about 0.885, which cancels the scale
    // beyond 1.15; at 1.0 the factor stays 1.
    theme::TextStyle style = AppText::badge();
    style.color = color;
    // The badge grows with the text scale only up to 1.15, so it keeps to its 9 above the tab.
    style = style.withSize(style.size * std::min(1.0, 1.15 / textScale()));
    auto layout = lineLayout(*this, store::tabBadgeText(badge), style);
    const bool icon = badge == store::TabBadge::popular;
    const double iconSize = 11;
    // The text has 7 of padding at each end, and the popular badge adds 11 for its icon and 3 for
    // the gap: text 40 wide gives 54, or 68 with the icon.
    const double width = layoutWidth(layout) + 14 + (icon ? iconSize + 3 : 0);
    const double height = layoutHeight(layout) + 4;
    Gtk::Allocation tab = tabs_[i]->get_allocation();
    Gtk::Allocation own = get_allocation();
    // Allocations are measured from the enclosing window, while drawing starts at this widget's
    // corner, hence the subtraction. With the widget at 100, a tab at 220 that is 120 wide and a
    // badge of 54, x is 120 + 33 = 153.
    const double x = tab.get_x() - own.get_x() + (tab.get_width() - width) / 2;
    const double y = tab.get_y() - own.get_y() - kBadgeRise;
    roundedRectangle(cr, x, y, width, height, height / 2);
    // The solid page colour hides the tab's edge behind the badge, so the line doesn't run through
    // the text.
    setSourceColor(cr, AppColors::bg());
    cairo_fill_preserve(cr);
    setSourceColor(cr, color);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    double textX = x + 7;
    if (icon) {
      paintIconAt(canvas, icons::sparkles, color, textX, y + (height - iconSize) / 2, iconSize);
      textX += iconSize + 3;
    }
    showLayout(cr, layout, textX, y + 2);
  }
  return true;
}

// ---- StoreSummaryBar

StoreSummaryBar::StoreSummaryBar(Options options, std::unique_ptr<Gtk::Widget> button)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), button_(std::move(button)) {
  set_name("store-summary-bar");
  set_app_paintable(true);
  const models::Plan& plan = options.plan;
  // An offer takes the place of the billing term throughout the bar: in the order's length, in the
  // renewal line and in the price below.
  const std::string length =
      options.offer ? models::offerOrderLength(*options.offer) : std::string(options.term.label());
  setPlainText(order_, plan.name + " · " + length, theme::orderLineStyle(), false);
  order_.set_ellipsize(Pango::ELLIPSIZE_END);
  const std::string renewal = options.offer ? models::offerRenewalLine(plan, *options.offer, options.terms)
                                            : models::renewalLine(std::nullopt, plan, options.term);
  const theme::TextStyle muted = AppText::bodyFace(400, 12, 16, {.color = AppColors::textMuted()});
  setPlainText(renewal_, renewal, muted, true);
  renewal_.set_name("store-renewal");
  left_.pack_start(order_, false, false);
  left_.pack_start(renewal_, false, false);
  if (options.offer) {
    auto price = std::make_unique<Gtk::Label>();
    setPlainText(*price, models::offerPrice(*options.offer), store::offerPriceStyle(*options.offer, 20), false);
    price->set_name("store-offer-price");
    price->set_halign(Gtk::ALIGN_END);
    // price_ keeps either kind of price as a plain widget, so settings that need the concrete type
    // are made before the move.
    price_ = std::move(price);
  } else {
    auto price = std::make_unique<TermPrice>(plan, options.term, theme::displayFigure(20));
    price->set_halign(Gtk::ALIGN_END);
    price_ = std::move(price);
  }
  setPlainText(due_, "Due today", muted, false);
  due_.set_name("store-due-today");
  due_.set_halign(Gtk::ALIGN_END);
  right_.set_size_request(-1, -1);
  right_.pack_start(*price_, false, false);
  right_.pack_start(due_, false, false);
  right_.set_valign(Gtk::ALIGN_START);
  top_.pack_start(left_, true, true);
  top_.pack_end(right_, false, false);
  pack_start(top_, false, false);
  // An empty result means there is nothing to warn about: no line is added, and warning_ stays
  // null for the destructor to test.
  availability_ = store::availabilitySentence(plan, options.outOfStockEverywhere, options.region, options.sells);
  if (availability_) {
    auto line = std::make_unique<FactLine>(FactLine::warning(*availability_, AppColors::warning()));
    line->set_name("store-availability");
    warning_ = std::move(line);
    pack_start(*warning_, false, false);
  }
  if (button_) pack_start(*button_, false, false);
  set_border_width(16);
  show_all();
}

// price_ is set on both constructor branches and needs no test; the warning and the button may be
// missing.
StoreSummaryBar::~StoreSummaryBar() {
  right_.remove(*price_);
  if (warning_) remove(*warning_);
  if (button_) remove(*button_);
}

// The ground goes down before the children, which Gtk::Box then draws over it.
bool StoreSummaryBar::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  paintBarGround(canvas->cobj(), get_allocated_width(), AppColors::bg());
  return Gtk::Box::on_draw(canvas);
}

// ---- StoreSkeleton

StoreSkeleton::StoreSkeleton() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("store-skeleton");
  // The box gets just a reference to each block, so parts_ keeps the blocks alive for as long as
  // they are shown.
  auto add = [this](std::unique_ptr<Gtk::Widget> part, Gtk::Align align = Gtk::ALIGN_FILL) {
    part->set_halign(align);
    blocks_.pack_start(*part, false, false);
    parts_.push_back(std::move(part));
  };
  add(std::make_unique<SkeletonBlock>(120, 200, 24), Gtk::ALIGN_CENTER);
  add(std::make_unique<SkeletonBlock>(220, 18, 6), Gtk::ALIGN_CENTER);
  add(std::make_unique<SkeletonBlock>(160, 14, 6), Gtk::ALIGN_CENTER);
  auto tabs = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  tabs->set_homogeneous(true);
  for (int i = 0; i < 3; ++i) {
    auto tab = std::make_unique<SkeletonBlock>(std::nullopt, 44, 10);
    // These inner blocks belong to their row through Gtk::manage and aren't kept in parts_; the
    // row itself is.
    tabs->pack_start(*Gtk::manage(tab.release()), true, true);
  }
  add(std::move(tabs));
  for (int i = 0; i < 4; ++i) add(std::make_unique<SkeletonBlock>(std::nullopt, 56, 14));
  add(std::make_unique<SkeletonBlock>(std::nullopt, 52, 16));
  blocks_.set_border_width(20);
  shimmer_ = std::make_unique<Shimmer>(blocks_);
  pack_start(*shimmer_, false, false);
  storeSpokenName(*this, "Loading plans");
  if (auto accessible = get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_NOTIFICATION);
  show_all();
}

StoreSkeleton::~StoreSkeleton() {
  // Frees blocks_, a member, from the shimmer that wraps it before the shimmer is deleted. The
  // cast holds because the constructor stores nothing but a Shimmer in shimmer_.
  static_cast<Shimmer&>(*shimmer_).remove();
  remove(*shimmer_);
}

// ---- StoreNotice

StoreNotice::StoreNotice(const std::string& title, const std::string& line, const std::string& button,
                         std::function<void()> onTap, bool live)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  setPlainText(title_, title, AppText::heading(), true);
  setPlainText(line_, line, AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()}), true);
  title_.set_justify(Gtk::JUSTIFY_CENTER);
  line_.set_justify(Gtk::JUSTIFY_CENTER);
  // The notification role marks the title as news for assistive technology. The failed load asks
  // for it; the empty catalogue doesn't.
  if (live) {
    if (auto accessible = title_.get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_NOTIFICATION);
  }
  button_ = std::make_unique<AppTextButton>(AppTextButton::Options{.label = button, .onTap = std::move(onTap)});
  button_->set_halign(Gtk::ALIGN_CENTER);
  pack_start(title_, false, false);
  pack_start(line_, false, false);
  pack_start(*button_, false, false);
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  set_border_width(24);
  show_all();
}

std::unique_ptr<StoreNotice> StoreNotice::noPlans(std::function<void()> onCheckAgain) {
  // Uses new directly because the constructor is private and std::make_unique can't reach it.
  auto notice = std::unique_ptr<StoreNotice>(new StoreNotice(
      "No plans available", "Nothing is on sale right now. Check back soon.", "Check again", std::move(onCheckAgain),
      false));
  notice->set_name("store-no-plans");
  return notice;
}

std::unique_ptr<StoreNotice> StoreNotice::catalogueFailed(std::function<void()> onTryAgain) {
  auto notice = std::unique_ptr<StoreNotice>(new StoreNotice(
      "Couldn't load the plans", "Check the connection, then try again.", "Try again", std::move(onTryAgain), true));
  notice->set_name("store-catalogue-failed");
  return notice;
}

StoreNotice::~StoreNotice() { remove(*button_); }

// ---- StoreCheckDisc

StoreCheckDisc::StoreCheckDisc(int diameter)
    : PaintedBox([diameter](int& w, int& h) { w = h = diameter; },
                 [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   cairo_t* cr = canvas->cobj();
                   // The smaller side sets the disc, so it stays round in a box that isn't square,
                   // drawn from the top left corner.
                   const double size = std::min(width, height);
                   cairo_arc(cr, size / 2, size / 2, size / 2, 0, 2 * G_PI);
                   setSourceColor(cr, AppColors::accent());
                   cairo_fill(cr);
                   // The mark takes the middle 70 percent: at a diameter of 16 it is 11.2 wide
                   // with 2.4 free on each side.
                   paintIconAt(canvas, icons::checkMark, AppColors::onAccent(), size * 0.15, size * 0.15, size * 0.7);
                 }) {
  storeHiddenFromAssistiveTech(*this);
}

// ---- StoreWayOut and StoreHeader

namespace {

// Returns null when the shell keeps its bar, so callers must test the result. The tap action
// refers to `context` and finds the shell at the moment of the tap; the context must outlive the
// chip, which holds here as both callers pass themselves and own the result.
std::unique_ptr<Gtk::Widget> storeBackChip(Gtk::Widget& context) {
  if (!AppShell::storeHidesBar(context)) return nullptr;
  auto inset = std::make_unique<TapTargetInset>(BackChip::overhangOf(), TapTargetInset::Direction::left);
  auto* chip = Gtk::manage(new BackChip([&context] {
    if (AppShell* shell = AppShell::of(context)) shell->leaveStore();
  }));
  inset->add(*chip);
  inset->show_all();
  return inset;
}

}  // namespace

// `child` must not be null, as it is dereferenced without a test. The chip, if there is one, is
// packed first and so stands above it.
StoreWayOut::StoreWayOut(std::unique_ptr<Gtk::Widget> child)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), child_(std::move(child)) {
  back_ = storeBackChip(*this);
  if (back_) {
    back_->set_halign(Gtk::ALIGN_START);
    pack_start(*back_, false, false);
  }
  pack_start(*child_, true, true);
  show_all();
}

StoreWayOut::~StoreWayOut() {
  remove(*child_);
  if (back_) remove(*back_);
}

StoreHeader::StoreHeader(const models::Plan& plan, models::BillingTerm term, bool staged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
  set_name("store-header");
  // The one-page header ends here with the title alone, leaving back_ and chip_ null.
  if (!staged) {
    setPlainText(title_, "Choose your cloud phone", AppText::title(), false);
    title_.set_halign(Gtk::ALIGN_START);
    pack_start(title_, true, true);
    show_all();
    return;
  }
  back_ = storeBackChip(*this);
  if (back_) pack_start(*back_, false, false);
  // Built after back_, because the title's style depends on whether the chip shares the row.
  setPlainText(title_, "Choose your phone", back_ ? AppText::titleXs() : AppText::titleSm(), false);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_halign(Gtk::ALIGN_START);
  pack_start(title_, true, true);
  chip_ = std::make_unique<WalletChip>(plan, term);
  chip_->set_valign(Gtk::ALIGN_CENTER);
  pack_end(*chip_, false, false);
  show_all();
}

// Both pieces are missing in the one-page header, and the back chip can be missing in the staged
// one too, so each is tested before it is taken out.
StoreHeader::~StoreHeader() {
  if (chip_) remove(*chip_);
  if (back_) remove(*back_);
}

}  // namespace zelvo::ui
