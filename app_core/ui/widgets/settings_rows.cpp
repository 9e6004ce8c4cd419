/*
 * Builds settings rows, the "view all" row and the rounded card that groups them. SettingsRow
 * fills one horizontal line from left to right, then wraps it in a press surface, a naming wrapper
 * for a switch and an info host, as its options ask. SettingsGroup stacks its children with 1 px
 * gaps and paints dividers into those gaps. Widgets passed in the options are borrowed by raw
 * pointer, so they must live as long as the row or group that uses them.
 */
#include "ui/widgets/settings_rows.h"

#include <atkmm/object.h>

#include <algorithm>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/duo_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/kit_look.h"
#include "core/theme/layout_tokens.h"
#include "core/theme/palette_roles.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/info_tip.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/press_helpers.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kRowPadding = 16;
constexpr double kChevron = 14;

std::unique_ptr<PaintedBox> makeChevron() {
  return std::make_unique<PaintedBox>(
      [](int& w, int& h) { w = h = static_cast<int>(kChevron); },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double height) {
        paintIconAt(canvas, icons::chevronRight, AppColors::textMuted(), 0, (height - kChevron) / 2, kChevron, 1.8);
      });
}

// Sets only the margin before the widget; a caller that wants a gap after it sets that itself. A
// widget that does not expand is centred in the line's height.
void place(Gtk::Box& line, Gtk::Widget& widget, int marginStart, bool expand = false) {
  widget.set_margin_start(marginStart);
  if (!expand) widget.set_valign(Gtk::ALIGN_CENTER);
  line.pack_start(widget, expand, expand);
  widget.show();
}

}  // namespace

// ---- TextLine

TextLine::TextLine(std::string text, theme::TextStyle style, std::optional<int> maxWidth)
    : PaintedBox(
          [this](int& w, int& h) {
            // The base is built before text_ and style_, so the box can be measured only once
            // construction is over. Reading the members through this also lets setText() take
            // effect.
            auto layout = lineLayout(*this, text_, style_);
            // With a limit of 150, a text of 200 px asks for 150 and one of 80 px asks for 80.
            w = maxWidth_ ? std::min(*maxWidth_, layoutWidth(layout)) : layoutWidth(layout);
            // Adding 0.5 before the cast rounds to the nearest pixel: a line height of 15.6 gives
            // 16.
            h = std::max(layoutHeight(layout), static_cast<int>(style_.lineHeight() + 0.5));
          },
          // The colours are the palette's at construction; after a palette swap they are drawn as the same roles
          // in the new one.
          [this, styledUnder = AppColors::palette()](const Cairo::RefPtr<Cairo::Context>& canvas, double width,
                                                     double height) {
            // A copy, so that style_ keeps its first colours: the mapping below starts from the
            // palette held in styledUnder and must not be fed a colour it has already mapped.
            theme::TextStyle style = style_;
            const theme::AppPalette& now = AppColors::palette();
            // A palette swap is recognised by its brightness; while that is unchanged the style is
            // drawn as it stands.
            if (now.brightness != styledUnder.brightness) {
              style.color = theme::sameRoleIn(styledUnder, now, style.color);
              style.underlineColor = theme::sameRoleIn(styledUnder, now, style.underlineColor);
            }
            auto layout = lineLayout(*this, text_, style, static_cast<int>(width));
            showLayout(canvas->cobj(), layout, 0, (height - layoutHeight(layout)) / 2);
          }),
      text_(std::move(text)),
      style_(std::move(style)),
      maxWidth_(maxWidth) {}

void TextLine::setText(std::string text) {
  text_ = std::move(text);
  queue_resize();
  // A new text of the same size changes no allocation, so the repaint is asked for on its own.
  queue_draw();
}

// ---- SettingsRow

SettingsRow::SettingsRow(Options options) : options_(std::move(options)) {
  // Without a window of its own the row lets the group's surface show through.
  set_visible_window(false);
  build();
}

SettingsRow::~SettingsRow() {
  // Let go of the caller's widgets before ours go.
  for (Gtk::Widget* borrowed : {options_.leading, options_.trailing, options_.titleWidget, options_.accessory}) {
    // A borrowed widget may be null or may already have been taken out, and it is removed from
    // whichever container holds it now.
    if (borrowed != nullptr && borrowed->get_parent() != nullptr) borrowed->get_parent()->remove(*borrowed);
  }
  // From here each wrapper that was built drops its child, since the wrappers and what they hold
  // are both members of the row. title_ is null when the caller supplied a title widget.
  if (infoTitle_ && title_) infoTitle_->remove(*title_);
  if (surface_) surface_->remove();
  if (namesSwitch_) namesSwitch_->remove();
  if (infoHost_) infoHost_->remove();
  remove();
}

// A missing trailing widget gives false, as a dynamic_cast of null is null.
bool SettingsRow::isSwitchRow() const { return dynamic_cast<AppSwitch*>(options_.trailing) != nullptr; }

theme::Color SettingsRow::labelColor() const { return theme::rowLabelColor(options_.titleColor, AppColors::palette()); }

// Joins what the row shows into one spoken name: title "Theme", no subtitle and value "Dark" give
// "Theme, Dark". Missing and empty parts leave no stray comma.
std::string SettingsRow::mergedName() const {
  std::string name = options_.title;
  for (const auto* part : {&options_.subtitle, &options_.value}) {
    if (*part && !(*part)->empty()) name += ", " + **part;
  }
  return name;
}

void SettingsRow::build() {
  line_.set_margin_start(kRowPadding);
  line_.set_margin_end(kRowPadding);
  // A minimum only; wrapped text can make the row taller.
  line_.set_size_request(-1, static_cast<int>(theme::settingsRowMinHeight(options_.subtitle.has_value())));

  if (options_.icon != nullptr) {
    // A two-tone version of the icon is preferred where there is one, and the given icon is the
    // fallback.
    const IconSpec* duo = DuoIcons::forRow(*options_.icon);
    icon_ = std::make_unique<AppIcon>(duo ? *duo : *options_.icon, duo ? 20 : 18, AppColors::textSecondary(),
                                      std::nullopt, AppColors::bg());
    // A 20 px slot: the plain 18 px icon sits in its middle.
    const int side = duo ? 0 : 1;
    place(line_, *icon_, side);
    // Both kinds take the same room, so titles line up from row to row: 0 + 20 + 0 + 11 = 31 and 1
    // + 18 + 1 + 11 = 31.
    icon_->set_margin_end(side + 11);
  } else if (options_.leading != nullptr) {
    place(line_, *options_.leading, 0);
    options_.leading->set_margin_end(12);
  }

  titleColumn_.set_margin_top(10);
  titleColumn_.set_margin_bottom(10);
  titleColumn_.set_valign(Gtk::ALIGN_CENTER);
  // The caller's widget takes the place of the label, so title_ and infoTitle_ stay null;
  // options_.title then serves only for the accessible names and the info host.
  if (options_.titleWidget != nullptr) {
    options_.titleWidget->set_halign(Gtk::ALIGN_START);
    titleColumn_.pack_start(*options_.titleWidget, false, false);
    options_.titleWidget->show();
  } else {
    title_ = std::make_unique<Gtk::Label>();
    title_->set_text(options_.title);  // plain text, never markup
    title_->set_xalign(0);
    title_->set_line_wrap(true);
    title_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    const auto style = AppText::bodyFace(500, 13.5, 13.5 * 1.28).withColor(labelColor());
    applyTextStyle(*title_, style);
    if (options_.info) {
      // The info mark follows the title on its first line; the host below draws the button over it.
      infoTitle_ = std::make_unique<InfoLabel>(*title_, style);
      titleColumn_.pack_start(*infoTitle_, false, false);
      infoTitle_->show();
    } else {
      titleColumn_.pack_start(*title_, false, false);
      title_->show();
    }
  }
  if (options_.subtitle) {
    subtitle_ = std::make_unique<Gtk::Label>();
    subtitle_->set_text(*options_.subtitle);
    subtitle_->set_xalign(0);
    subtitle_->set_line_wrap(true);
    subtitle_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    subtitle_->set_margin_top(2);
    applyTextStyle(*subtitle_,
                   AppText::bodyFace(400, 11.5, 16).withColor(options_.subtitleColor.value_or(AppColors::textMuted())));
    titleColumn_.pack_start(*subtitle_, false, false);
    subtitle_->show();
  }
  // The title column takes the spare width, which pushes what follows to the right edge.
  line_.pack_start(titleColumn_, true, true);
  titleColumn_.show();

  if (options_.accessory != nullptr) place(line_, *options_.accessory, 10);
  if (options_.value) {
    const auto style =
        options_.valueStyle.value_or(AppText::bodyFace(400, 13, 13 * 1.2).withColor(AppColors::textSecondary()));
    value_ = std::make_unique<TextLine>(*options_.value, style, static_cast<int>(theme::kValueMaxWidth));
    // The value stands closer, 7 px instead of 10, when an accessory comes before it.
    place(line_, *value_, options_.accessory != nullptr ? 7 : 10);
  }
  if (options_.trailing != nullptr) place(line_, *options_.trailing, 10);
  if (options_.chevron) {
    chevron_ = makeChevron();
    place(line_, *chevron_, 8);
  }
  line_.show();

  // Built from the inside out: the line, its press surface, the switch's naming wrapper, the info host.
  Gtk::Widget* top = &line_;
  if (options_.onTap) {
    // A quiet row still reacts to a tap, but its surface is given neither semantics nor a tab
    // stop.
    const bool quiet = isQuiet();
    surface_ = std::make_unique<PressScale>(PressScale::Options{
        .onTap = options_.onTap,
        .pressedScale = 0.99,
        .semanticLabel = mergedName(),
        .semantics = !quiet,
        .isLink = options_.isLink,
        .focusRadius = 10,
        .focusGap = -2,
        .tabStop = !quiet,
    });
    // top is the outermost widget so far; each optional layer wraps it and takes its place, so the
    // steps below work whichever layers were left out.
    surface_->add(*top);
    top = surface_.get();
    if (!quiet && options_.info) {
      if (auto accessible = surface_->get_accessible()) accessible->set_description(*options_.info);
    }
  }
  if (isSwitchRow()) {
    // The title names the switch: row and switch are announced together.
    namesSwitch_ = std::make_unique<RowNamesSwitch>();
    namesSwitch_->add(*top);
    top->show();
    top = namesSwitch_.get();
    if (auto accessible = namesSwitch_->get_accessible()) {
      accessible->set_name(mergedName());
      if (options_.info) accessible->set_description(*options_.info);
    }
  }
  if (options_.info) {
    // Announced as a whole, the row carries the text as its hint and the button stays out of the tree.
    infoHost_ = std::make_unique<InfoHost>(options_.title, *options_.info, *top, infoInSemantics());
    top = infoHost_.get();
  }
  add(*top);
  top->show();
}

// ---- ViewAllRow

std::string ViewAllRow::textFor(long long count) { return "View all " + std::to_string(count); }

// The link and the accessible name come from the same textFor() call, so a count of 12 is shown
// and announced as "View all 12".
ViewAllRow::ViewAllRow(Options options)
    : PressScale(PressScale::Options{
          .onTap = options.onTap,
          .pressedScale = 0.99,
          .semanticLabel = textFor(options.count),
          .focusRadius = 10,
          .focusGap = -2,
      }),
      link_(std::make_unique<LinkText>(LinkText::Options{.text = textFor(options.count)})),
      chevron_([](int& w, int& h) { w = h = static_cast<int>(kChevron); },
               [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double height) {
                 paintIconAt(canvas, icons::chevronRight, AppColors::textMuted(), 0, (height - kChevron) / 2,
                             kChevron);
               }) {
  line_.set_halign(Gtk::ALIGN_END);
  line_.set_margin_start(kRowPadding);
  line_.set_margin_end(kRowPadding);
  line_.set_size_request(-1, static_cast<int>(theme::Density::row));
  link_->set_valign(Gtk::ALIGN_CENTER);
  chevron_.set_valign(Gtk::ALIGN_CENTER);
  line_.pack_start(*link_, false, false);
  line_.pack_start(chevron_, false, false);
  line_.show_all();
  add(line_);
}

ViewAllRow::~ViewAllRow() {
  // The link and the chevron are members of their own, so the line releases them, and then the
  // surface releases the line, before any of them is destroyed.
  line_.remove(*link_);
  line_.remove(chevron_);
  remove();
}

// ---- SettingsGroup

SettingsGroup::SettingsGroup(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 1), options_(std::move(options)) {
  // Leaves room for the outline painted in on_draw(), just as the box spacing of 1 leaves room for
  // the dividers.
  set_border_width(1);
  set_margin_bottom(14);
  for (Gtk::Widget* child : options_.children) {
    child->set_hexpand(true);
    pack_start(*child, false, false);
    child->show();
  }
}

double SettingsGroup::dividerInset() const {
  std::vector<theme::GroupChild> kinds;
  for (Gtk::Widget* child : options_.children) {
    // A row that rebuilds itself stands in a bin of its own.
    if (const auto* bin = dynamic_cast<const Gtk::Bin*>(child); bin && !dynamic_cast<const SettingsRow*>(child)) {
      // SettingsRow is a bin too, which is why the test above leaves it out. Other bins are opened
      // one level deep, and an empty one or one with different content is classified by its own
      // type. The row is only read, so the const_cast changes nothing.
      if (auto* inner = dynamic_cast<const SettingsRow*>(bin->get_child())) child = const_cast<SettingsRow*>(inner);
    }
    if (const auto* row = dynamic_cast<const SettingsRow*>(child)) {
      kinds.push_back(row->hasIcon() ? theme::GroupChild::rowWithIcon : theme::GroupChild::rowWithoutIcon);
    } else if (dynamic_cast<const ViewAllRow*>(child) != nullptr) {
      kinds.push_back(theme::GroupChild::viewAll);
    } else {
      kinds.push_back(theme::GroupChild::other);
    }
  }
  return theme::dividerInset(kinds);
}

bool SettingsGroup::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  const double radius = options_.radius;
  const auto own = get_allocation();

  cairo_save(cr);
  roundedRectangle(cr, 0, 0, width, height, radius);
  // Keeps what the children paint, and the dividers, inside the rounded corners.
  cairo_clip(cr);
  Gtk::Box::on_draw(canvas);
  const double inset = dividerInset();
  setSourceColor(cr, AppColors::divider());
  std::vector<Gtk::Widget*> shown;
  for (Gtk::Widget* child : options_.children) {
    // Hidden children are left out, so a divider stands only between two rows that are both seen.
    if (child->get_visible()) shown.push_back(child);
  }
  // Written as i + 1 because size() - 1 would wrap round to a huge number for an empty list. Three
  // shown rows get two dividers, with none after the last.
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    const auto a = shown[i]->get_allocation();
    // Allocations of the children and the group share one coordinate space, while the canvas
    // starts at the group's corner. With the group at y 100 and a row at 101 that is 44 high, the
    // line lies at 101 - 100 + 44 = 45, the free pixel before the next row at 46.
    const double y = a.get_y() - own.get_y() + a.get_height();
    // A group narrower than both insets gets an empty rectangle, not one of negative width.
    cairo_rectangle(cr, inset, y, std::max(0.0, width - inset - theme::kDividerRightInset), 1);
  }
  cairo_fill(cr);
  // Lifts the clip first, so that it does not trim the outer edge of the border.
  cairo_restore(cr);

  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, radius - 0.5);
  cairo_stroke(cr);
  // Lets other draw handlers run; the children were already painted by the call above.
  return false;
}

// ---- Hairline

Hairline::Hairline(double inset)
    : PaintedBox([](int& w, int& h) { w = 0, h = 1; },
                 [inset](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double) {
                   setSourceColor(canvas->cobj(), AppColors::divider());
                   // Inset on the left only. The box asks for no width of its own, so it never
                   // widens its parent and draws across whatever width it is given.
                   canvas->rectangle(inset, 0, std::max(0.0, width - inset), 1);
                   canvas->fill();
                 }) {
  set_hexpand(true);
}

}  // namespace zelvo::ui
