/*
 * Builds the two section pickers of the settings dialog: a vertical rail with search, headings and
 * rows, and a sideways scrolling strip of tabs. A tap is only reported through a callback; rows
 * and tabs get their selected look when they are built, so the rail remakes its rows on update and
 * a strip takes its selection in its constructor. Both own their children through unique pointers
 * while the GTK containers merely parent them, so children are taken out of the container before
 * they are destroyed.
 */
#include "ui/screens/settings/settings_rail.h"

#include <algorithm>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/search_fields.h"

namespace zelvo::ui {
namespace {

using settings::SettingsSection;
using theme::AppColors;
using theme::AppText;

std::string railTitleOf(SettingsSection section) { return std::string(settings::sectionTitle(section)); }

}  // namespace

// ---- SettingsRailRow

SettingsRailRow::SettingsRailRow(SettingsSection section, bool selected, std::function<void()> onTap)
    : PressScale({.onTap = std::move(onTap),
                  .semanticLabel = railTitleOf(section),
                  .selected = selected,
                  .focusRadius = 10}),
      section_(section),
      selected_(selected) {
  const auto& info = settings::sectionInfo(section);
  // The last colour for an unselected row is navSurface, the same one SettingsRail::on_draw fills
  // behind the rows; change them together.
  icon_ = std::make_unique<AppIcon>(*info.icon, 15, selected ? AppColors::accent() : AppColors::textSecondary(),
                                    std::nullopt, selected ? AppColors::accentSubtleSolid() : AppColors::navSurface());
  icon_->set_valign(Gtk::ALIGN_CENTER);
  title_.set_text(railTitleOf(section));
  title_.set_xalign(0);
  // Ellipsizing lets a long title shrink. The list never scrolls sideways, so a title at its full
  // width would widen the rail instead.
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_single_line_mode(true);
  applyTextStyle(title_, AppText::bodyFace(500, 13, 17, {.color = selected ? AppColors::accent() : AppColors::textPrimary()}));
  line_.pack_start(*icon_, false, false);
  line_.pack_start(title_, true, true);
  line_.set_margin_start(10);
  line_.set_margin_end(10);
  line_.set_margin_top(8);
  line_.set_margin_bottom(8);
  add(line_);
  show_all();
}

SettingsRailRow::~SettingsRailRow() = default;

// The rounded fill is painted before the base class draws, so the icon and title land on top of
// it. Its radius of 10 matches the focusRadius given to PressScale.
bool SettingsRailRow::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  if (selected_) {
    cairo_t* cr = canvas->cobj();
    roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), 10);
    setSourceColor(cr, AppColors::accentSoft());
    cairo_fill(cr);
  }
  return PressScale::on_draw(canvas);
}

// ---- SettingsRail

SettingsRail::SettingsRail(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
  set_size_request(static_cast<int>(232), -1);
  set_margin_start(0);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  list_.set_margin_start(10);
  list_.set_margin_end(10);
  list_.set_margin_bottom(12);
  scroller_.add(list_);
  // A plain box is not scrollable by itself, so GTK wraps it in a viewport with a shadow of its
  // own, which has to be turned off separately.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  // The search field is packed beside the scroller, not inside it, so it stays in place while the
  // list scrolls.
  pack_end(scroller_, true, true);
  fill();
  show_all();
}

// Detaches the children while both they and their containers still exist. The parent check skips a
// widget that is no longer in that container.
SettingsRail::~SettingsRail() {
  for (auto& line : lines_) {
    if (line->get_parent() == &list_) list_.remove(*line);
  }
  if (search_ && search_->get_parent() == this) remove(*search_);
}

// Replaces only the sections and the selection; the callbacks and the search controller stay, and
// fill reads the query from the controller again.
void SettingsRail::update(std::vector<SettingsSection> shown, SettingsSection selected) {
  options_.shown = std::move(shown);
  options_.selected = selected;
  fill();
}

std::vector<std::string> SettingsRail::headings() const {
  std::vector<std::string> texts;
  for (const Gtk::Label* heading : headings_) texts.push_back(heading->get_text());
  return texts;
}

// Brings the rail in line with options_ and the current query. The field is kept when it can be,
// but the lines below it are always made anew. Typing only calls onSearch; the lines follow once
// update is called.
void SettingsRail::fill() {
  const std::string query = options_.search ? options_.search->text() : std::string();
  // The clear button comes and goes with the text: the field is made anew then, keeping the focus in it.
  const bool wantsClear = !query.empty();
  const bool hadClear = search_ && search_->clearButton() != nullptr;
  // Going from an empty query to "a" remakes the field, while "a" to "ab" keeps the same widget.
  if (!search_ || wantsClear != hadClear) {
    // Read before the removal, because a widget taken out of its window loses the focus.
    const bool focused = search_ && search_->field().entry().has_focus();
    if (search_) remove(*search_);
    search_ = std::make_unique<ToolbarSearch>(ToolbarSearch::Options{
        .controller = options_.search,
        .query = query,
        .onChanged = [this](const std::string& text) { if (options_.onSearch) options_.onSearch(text); },
        .onClear =
            [this] {
              if (options_.search) options_.search->clear();
              if (options_.onSearch) options_.onSearch({});
            },
        .hint = "Search settings",
    });
    search_->set_margin_start(10);
    search_->set_margin_end(10);
    search_->set_margin_top(12);
    search_->set_margin_bottom(12);
    pack_start(*search_, false, false);
    reorder_child(*search_, 0);
    search_->show_all();
    if (focused) {
      // A plain grab would select the text, and the next key typed would replace it. Position -1
      // puts the cursor at the end so typing carries on.
      search_->field().entry().grab_focus_without_selecting();
      search_->field().entry().set_position(-1);
    }
  }

  // The lines leave the list before clear destroys them, and rows_, headings_ and nothing_ are
  // reset too because they point into lines_. This destroys the rows, so calling update directly
  // from onSelect would destroy the row whose callback is still running.
  for (auto& line : lines_) {
    if (line->get_parent() == &list_) list_.remove(*line);
  }
  lines_.clear();
  rows_.clear();
  headings_.clear();
  nothing_ = nullptr;

  const auto lines = settings::railLines(options_.shown, query);
  if (lines.empty()) {
    auto label = std::make_unique<Gtk::Label>("Nothing matches");
    label->set_xalign(0);
    label->set_margin_start(10);
    label->set_margin_top(2);
    applyTextStyle(*label, AppText::bodyFace(400, 11.5, 16, {.color = AppColors::textMuted()}));
    // The label is owned by lines_ like the other lines, so the next fill removes it the same way.
    nothing_ = label.get();
    lines_.push_back(std::move(label));
  }
  for (const auto& line : lines) {
    if (line.heading) {
      auto label = std::make_unique<Gtk::Label>(std::string(*line.heading));
      label->set_xalign(0);
      label->set_margin_start(10);
      label->set_margin_end(10);
      label->set_margin_top(line.firstHeading ? 2 : 12);
      label->set_margin_bottom(5);
      theme::TextStyle style = AppText::eyebrow();
      style.color = AppColors::textMuted();
      applyTextStyle(*label, style);
      headings_.push_back(label.get());
      lines_.push_back(std::move(label));
      continue;
    }
    // A line without a heading must carry a section, since it is dereferenced unchecked.
    const SettingsSection section = *line.section;
    // If the search leaves out the selected section, no row is drawn selected.
    auto row = std::make_unique<SettingsRailRow>(section, section == options_.selected, [this, section] {
      if (options_.onSelect) options_.onSelect(section);
    });
    row->set_margin_bottom(2);
    rows_.push_back(row.get());
    lines_.push_back(std::move(row));
  }
  for (auto& line : lines_) list_.pack_start(*line, false, false);
  list_.show_all();
}

// Ground first, then the divider over its last pixel column, then the children. At a width of 232
// the divider covers x from 231 to 232.
bool SettingsRail::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  setSourceColor(cr, AppColors::navSurface());
  cairo_rectangle(cr, 0, 0, width, get_allocated_height());
  cairo_fill(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_rectangle(cr, width - 1, 0, 1, get_allocated_height());
  cairo_fill(cr);
  return Gtk::Box::on_draw(canvas);
}

// ---- tabs

SettingsTab::SettingsTab(SettingsSection section, bool selected, std::function<void()> onTap)
    : PressScale({.onTap = std::move(onTap), .semanticLabel = railTitleOf(section), .selected = selected}),
      section_(section),
      selected_(selected) {
  title_.set_text(railTitleOf(section));
  applyTextStyle(title_,
                 AppText::bodyFace(500, 12.5, 17, {.color = selected ? AppColors::accent() : AppColors::textSecondary()}));
  title_.set_margin_start(12);
  title_.set_margin_end(12);
  set_size_request(-1, 40);
  add(title_);
  show_all();
}

SettingsTab::~SettingsTab() = default;

// Unlike the rail row, the mark is painted after the base class, over the tab's content. In a tab
// 40 high the underline spans y from 38 to 40.
bool SettingsTab::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const bool result = PressScale::on_draw(canvas);
  if (selected_) {
    cairo_t* cr = canvas->cobj();
    setSourceColor(cr, AppColors::accent());
    cairo_rectangle(cr, 0, get_allocated_height() - 2, get_allocated_width(), 2);
    cairo_fill(cr);
  }
  return result;
}

// Takes in `scrolled` the offset the strip should start from, used by the first successful
// revealSelected. onSelect must be callable, as the tabs call it without a check.
SettingsTabs::SettingsTabs(const std::vector<SettingsSection>& shown, SettingsSection selected,
                           std::function<void(SettingsSection)> onSelect, double scrolled)
    : scrolled_(scrolled) {
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  set_shadow_type(Gtk::SHADOW_NONE);
  set_size_request(-1, 40);
  strip_.set_margin_start(6);
  for (SettingsSection section : shown) {
    auto tab = std::make_unique<SettingsTab>(section, section == selected, [onSelect, section] { onSelect(section); });
    if (section == selected) selected_ = tab.get();
    strip_.pack_start(*tab, false, false);
    tabs_.push_back(std::move(tab));
  }
  add(strip_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  // The strip's length and the view's width arrive with its layout (and again when the card is resized).
  sizes_ = get_hadjustment()->signal_changed().connect([this] { revealSelected(); });
  show_all();
}

// Disconnecting comes first, so that size changes caused by removing tabs cannot run
// revealSelected on a strip being taken apart.
SettingsTabs::~SettingsTabs() {
  sizes_.disconnect();
  for (auto& tab : tabs_) {
    if (tab->get_parent() == &strip_) strip_.remove(*tab);
  }
}

double SettingsTabs::scrolled() const { return get_hadjustment()->get_value(); }

// Scrolls by the least amount that brings the selected tab into view, and leaves the offset alone
// if the tab already shows.
void SettingsTabs::revealSelected() {
  const auto adjustment = get_hadjustment();
  const double page = adjustment->get_page_size();
  // Sizes of 1 or less mean the layout has not happened yet. Returning before placed_ is set keeps
  // the starting offset for a later call.
  if (page <= 1 || !selected_ || selected_->get_allocated_width() <= 1) return;
  // Where the tab stands along the strip, in the strip's scrolled coordinates.
  int x = 0, y = 0;
  if (!selected_->translate_coordinates(strip_, 0, 0, x, y)) return;
  // With the strip's lead on either side, so the first tab shows its lead too.
  const double lead = strip_.get_margin_start();
  // With a lead of 6 the first tab gets left = 6 + 0 - 6 = 0, and if it is 80 wide, right = 0 + 80
  // + 12 = 92.
  const double left = strip_.get_allocation().get_x() + x - lead;
  const double right = left + selected_->get_allocated_width() + 2 * lead;
  // Only the first placement starts from the given offset; later ones start from where the user
  // has scrolled to.
  double value = placed_ ? adjustment->get_value() : scrolled_;
  placed_ = true;
  if (left < value) value = left;
  // With a page of 300, an offset of 0 and a right edge of 372, the offset becomes 72. This test
  // runs last, so for a tab wider than the page the right edge wins.
  if (right > value + page) value = right - page;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires, when the view is wider than the strip.
  value = std::clamp(value, adjustment->get_lower(), std::max(adjustment->get_lower(), adjustment->get_upper() - page));
  if (value != adjustment->get_value()) adjustment->set_value(value);
}

// The pointers are borrowed and stay valid only as long as the strip keeps its tabs.
std::vector<SettingsTab*> SettingsTabs::tabs() const {
  std::vector<SettingsTab*> out;
  for (const auto& tab : tabs_) out.push_back(tab.get());
  return out;
}

}  // namespace zelvo::ui
