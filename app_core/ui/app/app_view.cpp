#include "ui/app/app_view.h"

#include <gtkmm/offscreenwindow.h>
#include <gtkmm/window.h>

#include "core/theme/app_colors.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

AppView::AppView() { set_name("app-view"); }

AppView::~AppView() {
  stageDrawn_.disconnect();
  moveIn_.disconnect();
  if (stage_ && content_) stage_->remove();
  if (content_ && content_->get_parent() == this) remove();
}

void AppView::setContent(std::unique_ptr<Gtk::Widget> content) {
  if (!content) return;
  if (stage_) {
    stageDrawn_.disconnect();
    moveIn_.disconnect();
    stage_->remove();
    stage_.reset();
  } else if (content_) {
    remove();
  }
  content_ = std::move(content);
  content_->show();
  if (firstFrameDrawn_) {
    add(*content_);
    return;
  }
  stageFirstContent();
}

void AppView::stageFirstContent() {
  stage_ = std::make_unique<Gtk::OffscreenWindow>();
  // Drawn at the size the window will open with, so the layout moves in unchanged.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    int width = -1;
    int height = -1;
    window->get_default_size(width, height);
    stage_->set_default_size(width, height);
  }
  stage_->add(*content_);
  stageDrawn_ = stage_->signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        stageDrawn_.disconnect();
        // Not inside the stage's own draw: moving a widget while it paints would pull it from under GTK.
        moveIn_ = Glib::signal_idle().connect(
            [this] {
              moveInFromStage();
              return false;
            },
            Glib::PRIORITY_HIGH_IDLE);
        return false;
      },
      true);
  stage_->show();
}

void AppView::moveInFromStage() {
  if (!stage_) return;
  keepFirstPicture();
  stage_->remove();
  stage_.reset();
  add(*content_);
  firstFrameDrawn_ = true;
  firstFrame_.emit();
}

void AppView::keepFirstPicture() {
  // Borrowed from the stage (gtkmm's wrapper would drop a reference it never took).
  cairo_surface_t* drawn = gtk_offscreen_window_get_surface(stage_->gobj());
  const int width = stage_->get_allocated_width();
  const int height = stage_->get_allocated_height();
  if (!drawn || width <= 0 || height <= 0) return;
  // Reading the stage's pixels back from the display server took most of a tenth of a second; a similar surface
  // is copied where the pixels already are.
  cairo_surface_t* kept = cairo_surface_create_similar(drawn, CAIRO_CONTENT_COLOR, width, height);
  cairo_t* copy = cairo_create(kept);
  cairo_set_source_surface(copy, drawn, 0, 0);
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_paint(copy);
  cairo_destroy(copy);
  firstPicture_ = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(kept, true));
}

bool AppView::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The page colour, not black: it is what shows while the first page settles into the window.
  setSourceColor(canvas->cobj(), theme::AppColors::bg());
  canvas->paint();
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
