/*
 * Builds and paints the pieces that the Learn page is put together from: labels, kind tags, tabs,
 * chips, picture rows and the featured banner. They take plain values and callbacks, and what is
 * picked is fixed when they are built, so a tap only reports the choice and the page then makes
 * new pieces to show it. Child widgets are members or sit in unique_ptrs beside the GTK containers
 * that display them. Where a piece paints for itself, the order against the base class's drawing
 * decides what ends up on top.
 */
#include "ui/screens/learn/learn_pieces.h"

#include <gtkmm/drawingarea.h>

#include <algorithm>

#include "core/artwork/artwork_look.h"
#include "core/learn/article_content.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/news_thumbnail/news_thumbnail.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

theme::Color learnTagColor(const std::string& kind) {
  // There is no default case, so a compiler that checks enum switches can point at a newly added
  // role. A role without a colour of its own falls through to the secondary text colour.
  switch (newsKindRole(kind)) {
    case NewsTagRole::accent: return AppColors::accent();
    case NewsTagRole::online: return AppColors::online();
    case NewsTagRole::warning: return AppColors::warning();
    case NewsTagRole::textSecondary: break;
  }
  return AppColors::textSecondary();
}

// The banner's shade: the dark palette's nav surface from clear at 30 % of the height to 88 % at the bottom.
class LearnBannerShade : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    // The dark palette is used in the light theme too, to match the banner's title, which takes
    // its colour from the same palette.
    const theme::Color ground = theme::AppPalette::dark().navSurface;
    roundedRectangle(canvas->cobj(), 0, 0, width, height, 18);
    canvas->clip();
    auto gradient = Cairo::LinearGradient::create(0, 0, 0, height);
    // Above the first stop the gradient stays fully clear. On a banner 100 high, nothing is shaded
    // down to 30, the shade is at 44 % at 65 and at 88 % at 100.
    gradient->add_color_stop_rgba(0.3, ground.red, ground.green, ground.blue, 0);
    gradient->add_color_stop_rgba(1, ground.red, ground.green, ground.blue, 0.88);
    canvas->set_source(gradient);
    canvas->paint();
    return true;
  }
};

}  // namespace

std::unique_ptr<Gtk::Label> learnLabel(const std::string& text, const theme::TextStyle& style, int lines) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  // Breaks inside a word if it can't fit on a line, so that one long word doesn't force the page
  // wider.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // Zero lines means no limit. GTK applies a line limit only to a label that both wraps and
  // ellipsizes, so the two calls belong together.
  if (lines > 0) {
    label->set_lines(lines);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  applyTextStyle(*label, style);
  return label;
}

// ---- Kind tag ---------------------------------------------------------------------------------------------------

LearnKindTag::LearnKindTag(const std::string& kind) : kind_(kind) {
  set_text(std::string(newsKindLabel(kind)));
  applyTextStyle(*this, AppText::badge().withColor(learnTagColor(kind)));
  // The padding is part of the label's allocation, and on_draw fills all of that allocation, so
  // this is the room between the words and the edge of the pill. The start and centre alignment
  // keep the tag at its own size; otherwise the pill would stretch with its container.
  set_padding(8, 2);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
}

bool LearnKindTag::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double height = get_allocated_height();
  // Half the height as radius gives round ends: a tag 20 high gets corners of 10. It is painted
  // before the label so that the text stays on top.
  roundedRectangle(canvas->cobj(), 0, 0, get_allocated_width(), height, height / 2);
  setSourceColor(canvas->cobj(), learnTagColor(kind_).withAlpha(0.14));
  canvas->fill();
  return Gtk::Label::on_draw(canvas);
}

// ---- Tabs -------------------------------------------------------------------------------------------------------

LearnTabs::LearnTabs(std::vector<std::string> labels, int selected, std::function<void(int)> onPick)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 26), selected_(selected) {
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const int index = static_cast<int>(i);
    const bool picked = index == selected;
    auto label = std::make_unique<Gtk::Label>(labels[i]);
    applyTextStyle(*label, AppText::labelStrong().withColor(picked ? AppColors::textPrimary() : AppColors::textMuted()));
    label->set_margin_top(10);
    label->set_margin_bottom(12);
    auto tab = std::make_unique<PressScale>(PressScale::Options{
        .onTap = [onPick, index] { onPick(index); },
        .hoverTint = false,
        .semanticLabel = labels[i],
        .selected = picked,
        .inExclusiveGroup = true});
    tab->add(*label);
    pack_start(*tab, false, false);
    labels_.push_back(std::move(label));
    tabs_.push_back(std::move(tab));
  }
  show_all();
}

bool LearnTabs::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  Gtk::Box::on_draw(canvas);
  const double height = get_allocated_height();
  setSourceColor(canvas->cobj(), AppColors::divider());
  // The divider is the bottom pixel row and the underline the bottom two, painted later so that it
  // covers the divider. At a height of 40 they start at 39 and 38.
  canvas->rectangle(0, height - 1, get_allocated_width(), 1);
  canvas->fill();
  // An index outside the tabs leaves the divider without an underline.
  if (selected_ >= 0 && selected_ < static_cast<int>(tabs_.size())) {
    const Gtk::Allocation box = tabs_[static_cast<std::size_t>(selected_)]->get_allocation();
    const Gtk::Allocation own = get_allocation();
    setSourceColor(canvas->cobj(), artwork::kGold);
    // Allocations are measured in the window's coordinates, while the canvas starts at this
    // widget's corner. With the box at 20 and the tab at 114, the underline has to start at 94.
    canvas->rectangle(box.get_x() - own.get_x(), height - 2, box.get_width(), 2);
    canvas->fill();
  }
  return true;
}

// ---- Chips ------------------------------------------------------------------------------------------------------

LearnChips::LearnChips(std::vector<Choice> choices, std::optional<std::string> selected,
                       std::function<void(std::optional<std::string>)> onPick)
    : choices_(std::move(choices)) {
  // Scrolls sideways only; the fixed height below gives the chips their room, since nothing can
  // scroll vertically.
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  set_size_request(-1, 58);
  row_.set_valign(Gtk::ALIGN_CENTER);
  for (const Choice& choice : choices_) {
    // Two empty optionals compare equal, so the "All" choice is the picked one when nothing is
    // selected.
    const bool picked = choice.first == selected;
    auto chip = std::make_unique<AppChip>(AppChip::Options{
        .label = choice.second, .selected = picked, .onTap = [onPick, picked, value = choice.first] {
          if (!picked) onPick(value);
        }});
    row_.pack_start(*chip, false, false);
    chips_.push_back(std::move(chip));
  }
  add(row_);
  show_all();
}

std::vector<std::string> LearnChips::labels() const {
  std::vector<std::string> labels;
  for (const Choice& choice : choices_) labels.push_back(choice.second);
  return labels;
}

// ---- Rows -------------------------------------------------------------------------------------------------------

LearnPictureRow::LearnPictureRow(std::unique_ptr<ArticleThumbnail> picture, const std::string& title,
                                 std::unique_ptr<Gtk::Widget> subtitle, std::function<void()> onTap)
    : PressScale({.onTap = std::move(onTap), .pressedScale = 0.98, .semanticLabel = title}),
      title_(title),
      picture_(std::move(picture)),
      subtitle_(std::move(subtitle)) {
  titleLabel_.set_text(title);
  titleLabel_.set_xalign(0);
  titleLabel_.set_line_wrap(true);
  titleLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  titleLabel_.set_lines(2);
  titleLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  applyTextStyle(titleLabel_, AppText::rowTitle());
  // The picture must not be null, unlike the subtitle, which may be left out. It stays at the top
  // if the text grows taller than it.
  picture_->set_valign(Gtk::ALIGN_START);
  row_.pack_start(*picture_, false, false);
  column_.set_size_request(-1, picture_->get_height() > 0 ? picture_->get_height() : 74);
  column_.pack_start(titleLabel_, false, false);
  // Packed from the bottom while the title is packed from the top, so spare height goes between
  // the two.
  if (subtitle_) column_.pack_end(*subtitle_, false, false);
  row_.pack_start(column_, true, true);
  add(row_);
  show_all();
}

// ---- Featured ---------------------------------------------------------------------------------------------------

LearnFeatured::LearnFeatured(const models::NewsPost& post, std::function<void()> onTap)
    : PressScale({.onTap = std::move(onTap), .pressedScale = 0.985, .semanticLabel = post.title}), post_(post) {
  // The post itself is copied into post_, because the page passes one that lives only while the
  // banner is being made.
  auto picture = std::make_unique<NewsThumbnail>(post, 760, 2.6, 18);
  picture->fillUpToWidth();
  picture_ = std::move(picture);
  overlay_.add(*picture_);
  auto shade = std::make_unique<LearnBannerShade>();
  overlay_.add_overlay(*shade);
  // The shade and the words lie over the picture. Letting input pass through both keeps the whole
  // banner one tappable surface.
  overlay_.set_overlay_pass_through(*shade, true);
  shade_ = std::move(shade);
  const theme::AppPalette dark = theme::AppPalette::dark();
  std::string eyebrow(newsKindLabel(post.kind));
  // Changes only the letters a to z, whatever the locale, so the bytes of other UTF-8 characters
  // stay intact.
  std::transform(eyebrow.begin(), eyebrow.end(), eyebrow.begin(), [](char c) { return g_ascii_toupper(c); });
  eyebrow_.set_text(eyebrow);
  eyebrow_.set_xalign(0);
  applyTextStyle(eyebrow_, AppText::eyebrow().withColor(artwork::kGold));
  title_.set_text(post.title);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_lines(2);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  applyTextStyle(title_, AppText::heading().withColor(dark.textPrimary));
  words_.pack_start(eyebrow_, false, false);
  words_.pack_start(title_, false, false);
  // Keeps the words at the bottom, where the shade is strongest.
  words_.set_valign(Gtk::ALIGN_END);
  words_.set_margin_start(16);
  words_.set_margin_end(16);
  words_.set_margin_bottom(14);
  overlay_.add_overlay(words_);
  overlay_.set_overlay_pass_through(words_, true);
  add(overlay_);
  show_all();
}

}  // namespace zelvo::ui
