/*
 * Places a sheet's or modal's content over the scrim and keeps input and drawing in step with that
 * place. on_size_allocate() asks placement_ for the box, stores it rounded in box_ and lays the
 * content there; applyInputShape() and on_draw() then read box_. makeModalRoute() wraps a stage in
 * a pop-up route, and popModal() closes that route from a widget inside it.
 */
#include "ui/widgets/modal_stage.h"

#include <cairomm/region.h>

#include <algorithm>
#include <cmath>

#include "core/theme/app_colors.h"
#include "ui/runtime/overlay_host.h"

namespace zelvo::ui {

ModalStage::ModalStage(std::unique_ptr<Gtk::Widget> content, Placement placement)
    : content_(std::move(content)), placement_(std::move(placement)) {
  set_has_window(false);
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
  add(*content_);
  content_->show();
}

// Takes the content out while both it and the stage still exist; content that has another parent
// by then is left alone.
ModalStage::~ModalStage() {
  if (content_ && content_->get_parent() == this) remove();
}

// The stage asks for nothing in any form: the overlay it sits in gives it at least the window and more when asked,
// and a stage taller than the window would centre a grown sheet past the window's bottom.
void ModalStage::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = 0; }
void ModalStage::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = 0; }
void ModalStage::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = 0;
}
void ModalStage::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = 0;
}

void ModalStage::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const layout::Rect box =
      placement_({static_cast<double>(allocation.get_width()), static_cast<double>(allocation.get_height())}, *content_);
  box_ = Gdk::Rectangle(static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)),
                        static_cast<int>(std::lround(box.width)), static_cast<int>(std::lround(box.height)));
  // box_ is relative to the stage, but a windowless widget's child is allocated in the parent
  // window's coordinates, so the stage's origin is added: a stage at y 30 and a box at y 100 give
  // 130.
  Gtk::Allocation placed(allocation.get_x() + box_.get_x(), allocation.get_y() + box_.get_y(), box_.get_width(),
                         box_.get_height());
  content_->size_allocate(placed);
  applyInputShape();
}

void ModalStage::on_realize() {
  Gtk::Bin::on_realize();
  // applyInputShape() does nothing before realization, so a box laid out earlier gets its shape
  // here.
  applyInputShape();
}

void ModalStage::applyInputShape() {
  // The stage lies in a window of its own over the scrim: only the content's box takes input there.
  if (!get_realized()) return;
  Gtk::Allocation allocation = get_allocation();
  cairo_rectangle_int_t rect{allocation.get_x() + box_.get_x(), allocation.get_y() + box_.get_y(), box_.get_width(),
                             box_.get_height()};
  auto region = Cairo::Region::create(rect);
  shapeOverlayChildInput(*this, region->cobj());
}

bool ModalStage::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  Route* route = Navigator::routeOf(*this);
  const double scale = route ? layout::modalScale(route->fade().progress()) : 1.0;
  if (scale >= 1.0) return Gtk::Bin::on_draw(canvas);
  const double cx = box_.get_x() + box_.get_width() / 2.0;
  const double cy = box_.get_y() + box_.get_height() / 2.0;
  canvas->save();
  // Scales about the box's centre; otherwise the content would slide towards the stage's top left
  // corner. With the centre at 500 and a scale of 0.97, an edge at 290 is drawn at 296.3.
  canvas->translate(cx, cy);
  canvas->scale(scale, scale);
  canvas->translate(-cx, -cy);
  Gtk::Bin::on_draw(canvas);
  canvas->restore();
  return false;
}

std::unique_ptr<PopupRoute> makeModalRoute(std::unique_ptr<ModalStage> stage, const std::string& barrierLabel) {
  const theme::Color scrim = theme::AppColors::scrim();
  Gdk::RGBA barrier;
  barrier.set_rgba(scrim.red, scrim.green, scrim.blue, scrim.alpha);
  return std::make_unique<PopupRoute>(std::move(stage),
                                      PopupOptions{barrier, barrierLabel, true, std::chrono::milliseconds(200)});
}

void popModal(Gtk::Widget& from, navigation::RouteResult value) {
  Route* route = Navigator::routeOf(from);
  // When another route is on top, the value is dropped and nothing is popped.
  if (route && route->isCurrent()) route->navigator()->pop(std::move(value));
}

}  // namespace zelvo::ui
