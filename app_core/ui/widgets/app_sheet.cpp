/*
 * Puts sheet content on a rounded card with a close button and builds the stage that sizes it.
 * makeSheetStage wraps content that is not yet an AppSheet and gives the stage a function that
 * measures the card and places it in the window. The card watches for a ModalScope above it, and
 * updateClose shows or hides the button to match, which in turn decides where focus starts.
 */
#include "ui/widgets/app_sheet.h"

#include <algorithm>

#include "core/theme/app_colors.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/shadows.h"
#include "ui/runtime/navigator.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"

namespace zelvo::ui {

using theme::AppColors;

namespace {

constexpr double kCardRadius = 20;
constexpr int kSheetShadowReach = 48;

AppIconButton::Options closeOptions(std::string label, std::function<void()> action) {
  AppIconButton::Options options;
  options.icon = &icons::closeCross;
  options.size = 30;
  options.iconSize = 14;
  // Half of the size, which makes the button a circle.
  options.radius = 15;
  options.backgroundColor = AppColors::surface1();
  options.outlineColor = AppColors::divider();
  options.iconColor = AppColors::textSecondary();
  options.tooltip = std::move(label);
  options.onTap = std::move(action);
  return options;
}

}  // namespace

ModalCloseButton::ModalCloseButton(std::string label, std::function<void()> action)
    : AppIconButton(closeOptions(std::move(label), action ? std::move(action) : [this] {
        // The navigator is looked up at the tap, because the button has no parent to search from
        // while it is being made.
        if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
      })) {}

// ---- AppSheet

AppSheet::AppSheet(std::unique_ptr<Gtk::Widget> content, theme::Insets insets)
    : content_(std::move(content)), frame_(Gtk::ORIENTATION_VERTICAL), close_("Close") {
  frame_.set_margin_start(static_cast<int>(insets.left));
  // With the default top inset of 10 the margin is 20, the same as at the sides.
  frame_.set_margin_top(static_cast<int>(insets.top + 10));
  frame_.set_margin_end(static_cast<int>(insets.right));
  frame_.set_margin_bottom(static_cast<int>(insets.bottom));
  frame_.pack_start(*content_, true, true);
  add(frame_);
  frame_.show();
  content_->show();

  close_.set_halign(Gtk::ALIGN_END);
  close_.set_valign(Gtk::ALIGN_START);
  close_.set_margin_top(12);
  close_.set_margin_end(12);
  close_.set_no_show_all(true);  // shown only inside a sheet, whatever show_all says
  add_overlay(close_);
  modal_ = std::make_unique<ScopeWatch<ModalScope>>(*this, [this] { updateClose(); });
  // Sets the first state. A call that came while the watch was being made would find modal_ null
  // and hide the button.
  updateClose();
}

AppSheet::~AppSheet() = default;

bool AppSheet::drawsClose(const Gtk::Widget& context) { return ModalScope::read(context) != nullptr; }

bool AppSheet::showsClose() const { return close_.get_visible(); }

void AppSheet::updateClose() { close_.set_visible(modal_ && modal_->scope() != nullptr); }

bool AppSheet::on_focus(Gtk::DirectionType direction) {
  // Focus entering the sheet starts at its close button, as it reads first; no field takes focus by itself.
  const bool entering = get_focus_child() == nullptr;
  // A focus child means that focus is already inside; then, and on entering backward, the usual
  // GTK order applies.
  if (entering && close_.get_visible() && (direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_DOWN)) {
    close_.grab_focus();
    return true;
  }
  return Gtk::Overlay::on_focus(direction);
}

void AppSheet::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Overlay::on_size_allocate(allocation);
  // The shadow paints outside the card.
  Gtk::Allocation clip(allocation.get_x() - kSheetShadowReach, allocation.get_y() - kSheetShadowReach,
                       allocation.get_width() + 2 * kSheetShadowReach, allocation.get_height() + 2 * kSheetShadowReach);
  set_clip(clip);
}

bool AppSheet::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // Shadow, ground and border go down before the children. The content is not clipped to the round
  // corners here, so it depends on its insets to stay off them.
  ShadowPainter::shared().paint(cr, 0, 0, width, height, kCardRadius, theme::Shadows::card());
  setSourceColor(cr, AppColors::navSurface());
  roundedRectangle(cr, 0, 0, width, height, kCardRadius);
  cairo_fill(cr);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, kCardRadius - 0.5);
  cairo_stroke(cr);
  return Gtk::Overlay::on_draw(canvas);
}

// ---- showAppSheet

std::unique_ptr<ModalStage> makeSheetStage(std::unique_ptr<Gtk::Widget> content) {
  // Every sheet stands on the card: bare content would be drawn straight over the page under the scrim.
  if (!dynamic_cast<AppSheet*>(content.get())) content = std::make_unique<AppSheet>(std::move(content));
  return std::make_unique<ModalStage>(std::move(content), [](layout::Size window, Gtk::Widget& sheet) {
    const layout::SheetLimits limits = layout::sheetLimits(window);
    int minimum = 0, natural = 0;
    // The height is asked at the widest the sheet may be, since wrapped text needs a width before
    // it has a height; sheetBox then turns it into a place in the window.
    sheet.get_preferred_height_for_width(static_cast<int>(limits.maxWidth), minimum, natural);
    return layout::sheetBox(window, natural);
  });
}

}  // namespace zelvo::ui
