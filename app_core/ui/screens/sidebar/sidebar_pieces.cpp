/*
 * Draws and updates the pieces of the sidebar: full rows, folded rail items, the update notice,
 * the identity row and the placeholders of the list area. Rows and rail items are press surfaces
 * around one painted face: update() stores the new look, hands fresh options to the base and
 * queues a repaint, and paint() reads the stored look. The notice rebuilds its widgets when its
 * state differs from the one built last, while the identity row keeps its widgets and switches
 * between label and shimmer. The four classes hold their content as members, so their destructors
 * call releaseChild() before those members are destroyed.
 */
#include "ui/screens/sidebar/sidebar_pieces.h"

#include <gdkmm/window.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <array>

#include "core/shell/shell_icons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/app_palette.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/tooltip.h"
#include "ui/screens/sidebar/account_avatar.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/icon_painter.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr int kPieceRowHeight = 40;
constexpr double kPieceRadius = 10;
constexpr double kPieceIconSize = 18;
constexpr auto kRailTooltipDelay = std::chrono::milliseconds(400);
constexpr auto kPieceColourChange = std::chrono::milliseconds(120);

// The icon is drawn from the origin, so the origin itself is moved to (x, y); save and restore
// keep that shift away from whatever is drawn next.
void paintIcon(const Cairo::RefPtr<Cairo::Context>& canvas, const IconSpec& icon, theme::Color color, double x,
               double y, double size) {
  canvas->save();
  canvas->translate(x, y);
  paintIconSpec(canvas, icon, color, std::nullopt, size, icon.strokeWidth);
  canvas->restore();
}

// Draws one line of `text` at (x, centre y), cut with an ellipsis at `maxWidth`; gives the width drawn.
int paintLine(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& canvas, const std::string& text,
              const theme::TextStyle& style, double x, double centreY, double maxWidth) {
  auto layout = styledLayout(widget, text, style);
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  // Pango counts in units of 1/PANGO_SCALE pixel, so 100 pixels become 102400. It reads a width of
  // -1 as no limit, so a negative room is raised to 0 and the text stays cut.
  layout->set_width(static_cast<int>(std::max(0.0, maxWidth) * PANGO_SCALE));
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  // Pango draws down from the top left corner, so half the text height is taken off: a centre of
  // 20 and a height of 16 start the line at 12.
  canvas->move_to(x, centreY - height / 2.0);
  layout->show_in_cairo_context(canvas);
  return width;
}

// Constructors and update() both build their press options here, which keeps the spoken label, the
// selected flag and the tap handler in step with the look. The base's hover tint is off because
// SidebarRow paints a hover shade of its own.
PressScale::Options pressOptions(const SidebarItemLook& look, std::function<void()> onTap) {
  return {.onTap = std::move(onTap),
          .hoverTint = false,
          .semanticLabel = shell::unreadLabel(look.title, look.count),
          .selected = look.selected};
}

}  // namespace

// ---- SidebarRow

SidebarRow::SidebarRow(SidebarItemLook look, std::function<void()> onTap)
    : PressScale(pressOptions(look, onTap)),
      look_(std::move(look)),
      face_([](int& width, int& height) { width = 0, height = kPieceRowHeight; },
            [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
              paint(canvas, width, height);
            }) {
  // The face requests a width of 0 and a height of 40, so the length of a title has no part in the
  // row's width. paint() later cuts the title to the width the row was given.
  face_.set_hexpand(true);
  add(face_);
  face_.show();
  // Starts at its end value, so a row created as selected shows the accent look at once instead of
  // fading into it.
  selectedShade_ = makeAnimation(*this, {.duration = kPieceColourChange, .value = look_.selected ? 1.0 : 0.0});
  hoverShade_ = makeAnimation(*this, {.duration = kPieceColourChange});
  // paint() reads both shades, so a step of either one has to queue a repaint. The connections are
  // declared after the controllers and are therefore destroyed before them.
  selectedTick_ = selectedShade_->onValue([this] { face_.queue_draw(); });
  hoverTick_ = hoverShade_->onValue([this] { face_.queue_draw(); });
  // The hover state is read when the change arrives and becomes the target of the fade, so a
  // pointer that leaves early turns the fade back toward 0.
  hover_ = onStateChanged([this] { hoverShade_->animateTo(hovered() ? 1 : 0); });
  set_name("sidebar-row");
}

// The content is a member: it leaves the surface before the members go.
SidebarRow::~SidebarRow() { releaseChild(*this); }

// Both comparisons need the old look, so they come before the move into look_. A changed title or
// count is repainted at once, while a changed selection also starts the 120 ms fade.
void SidebarRow::update(SidebarItemLook look, std::function<void()> onTap) {
  const bool changed = look != look_;
  const bool reselected = look.selected != look_.selected;
  look_ = std::move(look);
  // A std::function cannot be compared with another, so the options are renewed on every call,
  // even when the look is the same.
  setOptions(pressOptions(look_, std::move(onTap)));
  if (reselected) selectedShade_->animateTo(look_.selected ? 1 : 0);
  if (changed) face_.queue_draw();
}

// Paints from back to front: the shades, the icon, the count pill, then the title in whatever room
// the pill has left.
void SidebarRow::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const double selected = selectedShade_->value();
  // The hover shade gives way as the selection comes in: full hover at a selection of 0.25 counts
  // as 0.75, and a fully selected row shows none.
  const double hover = hoverShade_->value() * (1 - selected);
  if (selected > 0 || hover > 0) {
    roundedRectangle(cr, 0, 0, width, height, kPieceRadius);
    setSourceColor(cr, AppColors::textPrimary().withAlpha(0.05 * hover));
    // The path is kept for the second fill, so the hover shade and the selected shade cover
    // exactly the same rounded shape.
    cairo_fill_preserve(cr);
    setSourceColor(cr, AppColors::accentSoft().withAlphaScaled(selected));
    cairo_fill(cr);
  }
  // Laying the accent over the resting colour with the shade as its alpha gives the fade: 0 leaves
  // the resting colour, 1 covers it. Icon and title differ only in the colour they start from.
  const auto iconColor = theme::sourceOver(AppColors::accent().withAlpha(selected), AppColors::textSecondary());
  const auto titleColor = theme::sourceOver(AppColors::accent().withAlpha(selected), AppColors::textPrimary());
  // The look holds just a pointer to the icon, so the caller has to set it and keep the icon alive
  // for as long as the row may paint. In a row 40 high the icon starts at (40 - 18) / 2 = 11.
  paintIcon(canvas, *look_.icon, iconColor, 12, (height - kPieceIconSize) / 2, kPieceIconSize);
  // Marks where the title must end. It starts 10 from the row's edge, and a pill moves it further
  // left.
  double right = width - 10;
  if (look_.count > 0) {
    const auto style = AppText::bodyFace(600, 11, 11, {.color = AppColors::onAccent(), .tabular = true});
    auto layout = styledLayout(face_, std::to_string(look_.count), style);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    const double pillHeight = 18;
    // Leaves 6 on either side of the number but does not go below 20, so the pill stays wider than
    // its height of 18: a 7 wide digit would give 19 and gets 20, while 14 wide digits give 26.
    const double pillWidth = std::max(20.0, textWidth + 12.0);
    const double pillX = right - pillWidth;
    setSourceColor(cr, AppColors::accent());
    roundedRectangle(cr, pillX, (height - pillHeight) / 2, pillWidth, pillHeight, pillHeight / 2);
    cairo_fill(cr);
    canvas->move_to(pillX + (pillWidth - textWidth) / 2, (height - textHeight) / 2.0);
    layout->show_in_cairo_context(canvas);
    right = pillX - 8;
  }
  // The margin, the icon and the gap make 42. In a row 240 wide with a 20 wide pill, the title has
  // to end at 230 - 20 - 8 = 202, which leaves it 160 before the ellipsis.
  const double titleX = 12 + kPieceIconSize + 12;
  paintLine(face_, canvas, look_.title, AppText::bodyFace(500, 13.5, 16, {.color = titleColor}), titleX,
            height / 2, right - titleX);
}

// ---- RailItem

RailItem::RailItem(SidebarItemLook look, std::function<void()> onTap)
    : PressScale(pressOptions(look, onTap)),
      look_(std::move(look)),
      face_([](int& width, int& height) { width = 44, height = 40; },
            [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
              paint(canvas, width, height);
            }) {
  // Keeps the item at its requested width of 44 in the middle of the rail instead of stretching it
  // across.
  set_halign(Gtk::ALIGN_CENTER);
  add(face_);
  face_.show();
  Tooltip::attach(*this, look_.title, kRailTooltipDelay, TooltipPlacement::end);
  set_name("rail-item");
}

RailItem::~RailItem() { releaseChild(*this); }

void RailItem::update(SidebarItemLook look, std::function<void()> onTap) {
  const bool changed = look != look_;
  const bool renamed = look.title != look_.title;
  look_ = std::move(look);
  setOptions(pressOptions(look_, std::move(onTap)));
  // The title is not painted on a rail item, so the tooltip is where it can be read on screen. A
  // new title therefore needs a new attach, while a change of count or selection leaves the
  // tooltip alone.
  if (renamed) Tooltip::attach(*this, look_.title, kRailTooltipDelay, TooltipPlacement::end);
  if (changed) face_.queue_draw();
}

// There is no fade here, unlike in SidebarRow: the selection switches colours within a single
// repaint.
void RailItem::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  if (look_.selected) {
    setSourceColor(cr, AppColors::accentSoft());
    roundedRectangle(cr, 0, 0, width, height, kPieceRadius);
    cairo_fill(cr);
  }
  const auto color = look_.selected ? AppColors::accent() : AppColors::textSecondary();
  paintIcon(canvas, *look_.icon, color, (width - kPieceIconSize) / 2, (height - kPieceIconSize) / 2, kPieceIconSize);
  if (look_.count > 0) {
    setSourceColor(cr, AppColors::accent());
    // The dot is 7 across, 9 from the right edge and 8 from the top. In a 44 by 40 item its centre
    // is (31.5, 11.5), over the top right corner of the icon, which spans 13 to 31 across and
    // starts at 11.
    cairo_arc(cr, width - 9 - 3.5, 8 + 3.5, 3.5, 0, 2 * G_PI);
    cairo_fill(cr);
  }
}

// ---- UpdateNoticeView

UpdateNoticeView::UpdateNoticeView(std::function<void()> restart) : restart_(std::move(restart)) {
  // Without a visible window the event box paints no background of its own; on_draw() adds the
  // border.
  set_visible_window(false);
  set_margin_start(12);
  set_margin_end(12);
  set_margin_bottom(10);
  column_.set_margin_start(12);
  column_.set_margin_end(12);
  column_.set_margin_top(10);
  column_.set_margin_bottom(10);
  add(column_);
  // Keeps a show_all() on a parent from revealing the notice while it is empty. update() alone
  // decides whether it shows.
  set_no_show_all(true);
  set_name("update-notice");
}

UpdateNoticeView::~UpdateNoticeView() { releaseChild(*this); }

// notice_ holds what was last passed in, built_ what the widgets were made for. built_ starts
// empty, so the first call goes through even when there is nothing to announce, and later calls
// with an equal notice leave the widgets untouched.
void UpdateNoticeView::update(const shell::UpdateNotice& notice) {
  notice_ = notice;
  if (built_ == notice) return;
  built_ = notice;
  // The old content leaves the column before it is destroyed. The button is owned apart from the
  // content, through button_, so a pointer taken from restartButton() is good only until the next
  // rebuild.
  if (content_) column_.remove(*content_);
  content_.reset();
  button_.reset();
  if (notice.kind == shell::UpdateNotice::Kind::none) {
    hide();
    return;
  }
  auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  box->pack_start(*line, Gtk::PACK_SHRINK);
  if (notice.kind == shell::UpdateNotice::Kind::downloading) {
    auto* title = Gtk::make_managed<Gtk::Label>("Downloading update");
    applyTextStyle(*title, AppText::bodyFace(500, 12.5, 15));
    title->set_xalign(0);
    auto* percent = Gtk::make_managed<Gtk::Label>(notice.percentText());
    applyTextStyle(*percent, AppText::bodyFace(500, 12, 14, {.color = AppColors::textSecondary(), .tabular = true}));
    line->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    line->pack_end(*percent, Gtk::PACK_SHRINK);
    // The meter takes a fraction, so 45 percent becomes 0.45.
    auto* meter = Gtk::make_managed<MeterBar>(MeterBar::Options{.value = notice.percent / 100.0, .height = 4});
    box->pack_start(*meter, Gtk::PACK_SHRINK);
    box->get_accessible()->set_name(notice.downloadingLabel());
  } else {
    line->pack_start(*Gtk::make_managed<AppIcon>(icons::download, 16, AppColors::accent()), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>("Update ready");
    applyTextStyle(*title, AppText::bodyFace(600, 12.5, 15));
    title->set_xalign(0);
    auto* version = Gtk::make_managed<Gtk::Label>(notice.readyLine());
    applyTextStyle(*version, AppText::bodyFace(400, 11.5, 14, {.color = AppColors::textSecondary()}));
    version->set_xalign(0);
    version->set_ellipsize(Pango::ELLIPSIZE_END);
    // An ellipsized label still asks for the natural width of its full text. The cap of one
    // character takes that request away, so a long version line uses the room it is given and does
    // not widen the sidebar.
    version->set_max_width_chars(1);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*version, Gtk::PACK_SHRINK);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    std::function<void()> tap;
    // During a restart the handler stays empty and the button insensitive, so a second press
    // cannot ask for another restart.
    if (!notice.restarting) tap = [this] { if (restart_) restart_(); };
    button_ = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = notice.buttonText(), .onTap = std::move(tap), .semanticLabel = std::string("Restart to update")});
    button_->set_sensitive(!notice.restarting);
    button_->set_valign(Gtk::ALIGN_CENTER);
    line->pack_end(*button_, Gtk::PACK_SHRINK);
  }
  content_ = std::move(box);
  column_.pack_start(*content_, Gtk::PACK_SHRINK);
  // show_all() on the view itself would do nothing because of its no-show-all flag, so the
  // column's tree is shown first and then the view by a plain show().
  column_.show_all();
  show();
}

bool UpdateNoticeView::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const auto width = get_allocated_width();
  const auto height = get_allocated_height();
  setSourceColor(canvas->cobj(), AppColors::border());
  canvas->set_line_width(1);
  roundedRectangle(canvas->cobj(), 0.5, 0.5, width - 1, height - 1, 14);
  canvas->stroke();
  return Gtk::EventBox::on_draw(canvas);
}

// ---- IdentityRow

IdentityRow::IdentityRow(std::function<void(double x, double y)> open, std::function<void()> switchAccount)
    : PressScale({.semanticLabel = std::string("Account and settings")}), open_(std::move(open)) {
  // The handler reads open_, so it is set once the members exist. The position is worked out at
  // the tap, which gives the row's present corner even after the window has moved.
  setOptions({.onTap = [this] {
                auto [x, y] = globalOrigin(*this);
                if (open_) open_(x, y);
              },
              .semanticLabel = std::string("Account and settings")});
  row_.set_spacing(10);
  row_.set_margin_start(16);
  row_.set_margin_end(10);
  row_.set_margin_top(12);
  row_.set_margin_bottom(12);
  avatar_ = std::make_unique<AccountAvatar>(AccountAvatar::Options{.size = 26});
  row_.pack_start(*avatar_, Gtk::PACK_SHRINK);
  label_.set_xalign(0);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Same cap as on the notice's version line: a long name is cut and does not widen the sidebar.
  label_.set_max_width_chars(1);
  applyTextStyle(label_, AppText::bodyFace(500, 13, 16));
  row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  bar_ = std::make_unique<SkeletonBlock>(110, 12, 4);
  barShimmer_ = std::make_unique<Shimmer>(*bar_);
  barShimmer_->set_halign(Gtk::ALIGN_START);
  barShimmer_->set_valign(Gtk::ALIGN_CENTER);
  // The show_all() on the row below would otherwise reveal the shimmer next to the label; update()
  // chooses between them.
  barShimmer_->set_no_show_all(true);
  row_.pack_start(*barShimmer_, Gtk::PACK_EXPAND_WIDGET);
  switch_ = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::switchAccount,
                                                                   .onTap = std::move(switchAccount),
                                                                   .size = 28,
                                                                   .iconSize = 16,
                                                                   .radius = 8,
                                                                   .backgroundColor = theme::Color(),
                                                                   .outlineColor = std::nullopt,
                                                                   .iconColor = AppColors::textSecondary(),
                                                                   .tooltip = std::string("Switch account")});
  switch_->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_end(*switch_, Gtk::PACK_SHRINK);
  add(row_);
  row_.show_all();
  set_name("sidebar-identity");
}

IdentityRow::~IdentityRow() { releaseChild(*this); }

// While the identity loads, text_ is emptied, so shownText() reports nothing even if the look
// already carries a text.
void IdentityRow::update(const Look& look) {
  avatar_->setOptions({.initials = look.initials, .picture = look.picture, .size = 26, .loading = look.loading});
  loading_ = look.loading;
  text_ = look.loading ? std::string() : look.text;
  label_.set_text(text_);
  // Label and shimmer are both packed to expand, and one of them is visible at a time, so that one
  // gets the whole space between the avatar and the switch button.
  label_.set_visible(!loading_);
  barShimmer_->set_visible(loading_);
  if (loading_) barShimmer_->show_all();
}

bool IdentityRow::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::divider());
  // A filled rectangle covers whole pixels as it is, so this line needs no half pixel shift like
  // the stroked border of the notice.
  canvas->rectangle(0, 0, get_allocated_width(), 1);
  canvas->fill();
  return PressScale::on_draw(canvas);
}

// ---- Placeholders of the list area

std::unique_ptr<Gtk::Widget> makeSidebarSkeletons() {
  // The shimmer paints its child, so the rows stand in one box it owns through the managed children.
  auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  // Widths of the title bars, one per row. A row is as tall as its 11 high bar with 9 above and
  // below, 29 in all, so the four rows take 116.
  constexpr std::array<int, 4> kWidths{120, 92, 136, 104};
  for (int width : kWidths) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->set_margin_start(14);
    row->set_margin_end(14);
    row->set_margin_top(9);
    row->set_margin_bottom(9);
    auto* dot = Gtk::make_managed<SkeletonBlock>(8, 8, 4);
    dot->set_valign(Gtk::ALIGN_CENTER);
    auto* bar = Gtk::make_managed<SkeletonBlock>(width, 11, 4);
    bar->set_valign(Gtk::ALIGN_CENTER);
    auto* tail = Gtk::make_managed<SkeletonBlock>(24, 10, 4);
    tail->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*dot, Gtk::PACK_SHRINK);
    row->pack_start(*bar, Gtk::PACK_SHRINK);
    row->pack_end(*tail, Gtk::PACK_SHRINK);
    rows->pack_start(*row, Gtk::PACK_SHRINK);
  }
  auto shimmer = std::make_unique<Shimmer>(*rows);
  shimmer->set_valign(Gtk::ALIGN_START);
  // The blocks carry no text, so the accessible name is what tells a screen reader that the list
  // is loading.
  shimmer->get_accessible()->set_name("Loading phones");
  shimmer->set_name("sidebar-skeletons");
  shimmer->show_all();
  return shimmer;
}

std::unique_ptr<Gtk::Widget> makeNoPhonesYet() {
  auto label = std::make_unique<Gtk::Label>("No phones yet. The Store has them.");
  applyTextStyle(*label, AppText::bodyFace(400, 12.5, 16, {.color = AppColors::textMuted()}));
  label->set_xalign(0);
  label->set_valign(Gtk::ALIGN_START);
  label->set_line_wrap(true);
  label->set_margin_start(16);
  label->set_margin_end(16);
  label->set_margin_top(8);
  label->set_name("sidebar-no-phones");
  label->show();
  return label;
}

// GTK_IS_BIN is false for a null pointer as well, and it is tested first so that get_child() is
// not called on a surface without a live Gtk object. A surface with no child is left as it is.
void releaseChild(Gtk::Bin& surface) {
  if (GTK_IS_BIN(surface.gobj()) && surface.get_child()) surface.remove();
}

// Translates the widget's corner into its toplevel and adds that window's position on the screen:
// a window at (100, 50) with the widget at (12, 600) in it gives (112, 650). A failed step gives
// (0, 0), which a caller cannot tell from a real corner there.
std::pair<double, double> globalOrigin(Gtk::Widget& widget) {
  auto window = widget.get_window();
  if (!window || !widget.get_realized()) return {0, 0};
  int rootX = 0, rootY = 0;
  auto* top = widget.get_toplevel();
  int x = 0, y = 0;
  if (top && widget.translate_coordinates(*top, 0, 0, x, y) && top->get_window()) {
    top->get_window()->get_origin(rootX, rootY);
    return {static_cast<double>(rootX + x), static_cast<double>(rootY + y)};
  }
  return {0, 0};
}

}  // namespace zelvo::ui
