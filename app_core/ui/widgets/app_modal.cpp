/*
 * Draws the card and title bar of a desktop modal and builds the stage that sizes them.
 * makeModalStage tests the root navigator's size to learn whether the modal fills the window,
 * hands that answer to the builder, and leaves the stage a function that works out the box for the
 * size it is given. Both widgets paint their own ground first and then let the GTK base class draw
 * the children over it.
 */
#include "ui/widgets/app_modal.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/shadows.h"
#include "ui/runtime/navigator.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/theme/shadow_painter.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {
constexpr double kModalRadius = 20;
constexpr int kModalShadowReach = 48;
}  // namespace

// ---- AppModalCard

AppModalCard::AppModalCard(bool fillsWindow, std::unique_ptr<Gtk::Widget> content)
    : fills_(fillsWindow), content_(std::move(content)) {
  // Without a window of its own the card draws on its parent's, so the shadow can fall outside the
  // allocation.
  set_has_window(false);
  add(*content_);
  content_->show();
}

AppModalCard::~AppModalCard() {
  // Detaches the content while the card is still a whole container, as content_ is destroyed
  // before the Gtk::Bin base.
  if (content_ && content_->get_parent() == this) remove();
}

void AppModalCard::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Bin::on_size_allocate(allocation);
  if (fills_) return;
  Gtk::Allocation clip(allocation.get_x() - kModalShadowReach, allocation.get_y() - kModalShadowReach,
                       allocation.get_width() + 2 * kModalShadowReach, allocation.get_height() + 2 * kModalShadowReach);
  // GTK cuts drawing off at the clip. A card at x 100 and 600 wide gets one from 52, 696 wide,
  // which leaves room for the shadow.
  set_clip(clip);
}

bool AppModalCard::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  if (fills_) {
    setSourceColor(cr, AppColors::bg());
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    return Gtk::Bin::on_draw(canvas);
  }
  ShadowPainter::shared().paint(cr, 0, 0, width, height, kModalRadius, theme::Shadows::card());
  cairo_save(cr);
  roundedRectangle(cr, 0, 0, width, height, kModalRadius);
  cairo_clip(cr);
  setSourceColor(cr, AppColors::bg());
  cairo_paint(cr);
  Gtk::Bin::on_draw(canvas);
  // Lifts the corner clip so that the border is stroked whole, over the content's edge.
  cairo_restore(cr);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  // A 1 px line covers half a pixel on each side of its path: at a width of 600 the path runs from
  // 0.5 to 599.5 and the line covers 0 to 600.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, kModalRadius - 0.5);
  cairo_stroke(cr);
  return false;
}

// ---- AppModalTitleBar

AppModalTitleBar::AppModalTitleBar(std::string title, std::string closeLabel, std::function<void()> onClose,
                                   std::unique_ptr<Gtk::Widget> bottom)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), close_(std::move(closeLabel), std::move(onClose)), bottom_(std::move(bottom)) {
  title_.set_text(title);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  applyTextStyle(title_, AppText::displayFace(600, 16, 21));
  row_.set_margin_start(18);
  row_.set_margin_top(12);
  row_.set_margin_end(12);
  row_.pack_start(title_, true, true);
  close_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(close_, false, false);
  pack_start(row_, false, false);
  if (bottom_) {
    pack_start(*bottom_, false, false);
  } else {
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_size_request(-1, 12);
    pack_start(*gap, false, false);
  }
  show_all();
}

AppModalTitleBar::~AppModalTitleBar() = default;

bool AppModalTitleBar::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  setSourceGradient(cr, AppColors::sheen(AppColors::navSurface(), 0.02), 0, height);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_rectangle(cr, 0, height - 1, width, 1);
  cairo_fill(cr);
  return Gtk::Box::on_draw(canvas);
}

// ---- showAppModal

std::unique_ptr<ModalStage> makeModalStage(Gtk::Widget& context,
                                           const std::function<std::unique_ptr<Gtk::Widget>(bool)>& builder,
                                           ModalOptions options) {
  Navigator* navigator = Navigator::rootOf(context);
  const layout::Size window{navigator ? static_cast<double>(navigator->get_allocated_width()) : 0.0,
                            navigator ? static_cast<double>(navigator->get_allocated_height()) : 0.0};
  // Decided once: a later resize changes the box but does not build the content again. Without a
  // navigator the test runs on a 0 x 0 window.
  const bool fills = layout::modalFrame(window, options.fitHeight, options.maxWidth).fills;
  return std::make_unique<ModalStage>(builder(fills), [options](layout::Size size, Gtk::Widget& content) {
    int minimum = 0, natural = 0;
    // The height is asked at the frame's width, since wrapped text grows taller as it gets
    // narrower. Without fitHeight, natural stays 0.
    if (options.fitHeight) {
      const auto frame = layout::modalFrame(size, true, options.maxWidth);
      content.get_preferred_height_for_width(static_cast<int>(frame.width), minimum, natural);
    }
    return layout::modalBox(size, options.fitHeight, options.maxWidth, natural);
  });
}

}  // namespace zelvo::ui
