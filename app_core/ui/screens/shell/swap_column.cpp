#include "ui/screens/shell/swap_column.h"

#include <glibmm/main.h>

#include <algorithm>

#include "core/theme/app_colors.h"
#include "core/theme/color.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::ui {

using theme::AppColors;

// A column of a fixed width with its hairline on the right edge.
class SwapColumn::Frame : public Gtk::EventBox {
 public:
  explicit Frame(int width) {
    set_visible_window(false);
    set_app_paintable(true);
    set_size_request(width, -1);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    const bool drawn = Gtk::EventBox::on_draw(canvas);
    cairo_t* cr = canvas->cobj();
    setSourceColor(cr, AppColors::divider());
    cairo_rectangle(cr, get_allocated_width() - 1, 0, 1, get_allocated_height());
    cairo_fill(cr);
    setSourceColor(cr, AppColors::edgeLit());
    cairo_rectangle(cr, get_allocated_width() - 1, 0, 1, get_allocated_height());
    cairo_fill(cr);
    return drawn;
  }
};

SwapColumn::SwapColumn() {
  set_name("shell-swap-column");
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
  set_transition_duration(static_cast<guint>(kSwitch.count()));
  set_reveal_child(false);
  property_child_revealed().signal_changed().connect([this] {
    // Hidden for good: what it showed goes.
    if (get_child_revealed() || shown_ || !frame_) return;
    remove();
    pages_.reset();
    frame_.reset();
  });
}

SwapColumn::~SwapColumn() {
  if (frame_ && get_child()) remove();
  if (frame_ && pages_) frame_->remove();
}

// The revealer lays the column out anew at each frame of its slide: the page's opacity follows the width shown.
void SwapColumn::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Revealer::on_size_allocate(allocation);
  revealed_ = width_ > 0 ? std::clamp(static_cast<double>(allocation.get_width()) / width_, 0.0, 1.0) : 1.0;
  if (frame_) frame_->set_opacity(revealed_);
}

void SwapColumn::showPage(std::optional<Page> page) {
  if (!page) {
    shown_.reset();
    set_reveal_child(false);
    return;
  }
  if (shown_ == page->index && shownKey_ == page->key && frame_) {
    set_reveal_child(true);
    return;
  }
  shown_ = page->index;
  shownKey_ = page->key;
  if (frame_) {
    remove();
    if (pages_) frame_->remove();
  }
  // The old page goes after the press or key that replaced it has been handled.
  auto oldPages = std::shared_ptr<SidePanelPages>(pages_.release());
  auto oldFrame = std::shared_ptr<Frame>(frame_.release());
  if (oldPages || oldFrame) {
    Glib::signal_idle().connect_once([oldPages, oldFrame]() mutable {
      oldPages.reset();
      oldFrame.reset();
    });
  }
  width_ = page->width;
  frame_ = std::make_unique<Frame>(page->width);
  pages_ = std::make_unique<SidePanelPages>(SidePanelPages::Options{
      .firstPage = std::move(page->build), .onClose = std::move(page->onClose), .escapeCloses = page->escapeCloses});
  frame_->add(*pages_);
  add(*frame_);
  frame_->show_all();
  set_reveal_child(true);
}

}  // namespace zelvo::ui
