/*
 * Shows one picture over the whole window and lets the user zoom, pan and dismiss it. Wheel,
 * pinch, drag and double tap each work out a new transform and hand it to setTransform, which
 * stores it, asks for a redraw and tells listeners; paint then applies it on top of the fitted
 * picture. The picture is decoded for the size of its box, so each new allocation may start
 * another request while the earlier result stays visible. A single tap closes the view only after
 * a wait, and that pending timer is shared state that a second press, a drag and close itself
 * cancel.
 */
#include "ui/screens/support/photo_view.h"

#include <gdkmm/general.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "core/animation/curves.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/completer.h"
#include "core/util/async/main_context.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {
namespace {

using theme::AppText;

constexpr double kTopMargin = 56;
constexpr double kPhotoSideMargin = 48;
constexpr double kSideShare = 0.14;
constexpr double kDragSlop = 6;
constexpr double kWheelStep = 1.1;

// The picture's box inside the view, before the transformation.
struct Frame {
  double x, y, width, height;
};
// The side margin is the larger of 48 and 14% of the width, so the fixed value rules below about
// 343 pixels. A view of 1000 by 800 gives a margin of 140 and a box of 720 by 688. The clamp to
// zero keeps a tiny window from giving a negative size.
Frame contentBox(double width, double height) {
  const double side = std::max(kPhotoSideMargin, kSideShare * width);
  return {side, kTopMargin, std::max(0.0, width - 2 * side), std::max(0.0, height - 2 * kTopMargin)};
}

// Falls back to 400 ms when there is no default settings object, and never returns less than 1 ms.
std::chrono::milliseconds doubleClickTime() {
  int time = 400;
  if (auto settings = Gtk::Settings::get_default()) time = settings->property_gtk_double_click_time().get_value();
  return std::chrono::milliseconds(std::max(time, 1));
}

}  // namespace

// Returns at once when there is no context or no root navigator. Otherwise it stays suspended
// until the route's result callback completes the future; the result itself is ignored, since
// closing is all the caller waits for.
Task<void> showPhoto(Gtk::Widget* context, std::vector<std::uint8_t> bytes) {
  Navigator* root = context ? Navigator::rootOf(*context) : nullptr;
  if (!root) co_return;
  Completer<bool> closed;
  auto future = closed.future();
  auto route = std::make_unique<PopupRoute>(std::make_unique<PhotoView>(std::move(bytes)),
                                            PopupOptions{.barrierColor = Gdk::RGBA("rgba(0,0,0,0.902)"),
                                                         .barrierLabel = "Close the picture",
                                                         .barrierDismissible = true,
                                                         .transition = std::chrono::milliseconds(200)});
  root->push<bool>(std::move(route), [closed](std::optional<bool>) mutable {
    if (!closed.isCompleted()) closed.complete(true);
  });
  co_await future;
}

PhotoView::PhotoView(std::vector<std::uint8_t> bytes)
    : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {
  set_hexpand(true);
  set_vexpand(true);
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
  // The canvas asks for only 1 by 1, so the picture never drives the window's layout; the fill
  // alignment and expansion above give it its real size.
  canvas_ = std::make_unique<PaintedBox>(
      [](int& width, int& height) { width = height = 1; },
      [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        paint(canvas, width, height);
      });
  surface_.set_visible_window(false);
  surface_.add(*canvas_);
  surface_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK |
                      Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  // Passing false connects ahead of the default handler, so a true result from onScroll ends the
  // event there.
  surface_.signal_scroll_event().connect([this](GdkEventScroll* event) { return onScroll(event); }, false);
  add(surface_);

  closeButton_ = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::closeCross,
                                                                        .onTap = [this] { close(); },
                                                                        .size = 40,
                                                                        .iconSize = 18,
                                                                        .radius = 20,
                                                                        .backgroundColor = theme::Color::fromArgb(0x33FFFFFF),
                                                                        .outlineColor = std::nullopt,
                                                                        .iconColor = theme::Color::fromArgb(0xFFFFFFFF),
                                                                        .tooltip = "Close the picture"});
  closeButton_->set_halign(Gtk::ALIGN_END);
  closeButton_->set_valign(Gtk::ALIGN_START);
  closeButton_->set_margin_end(12);
  closeButton_->set_margin_top(8);
  add_overlay(*closeButton_);

  // The first press clears dragged_ for the new gesture. A second press cancels the pending close
  // before zooming, and a third or later press cancels without zooming again, so a triple click
  // toggles once.
  taps_ = Gtk::GestureMultiPress::create(surface_);
  taps_->set_button(GDK_BUTTON_PRIMARY);
  taps_->signal_pressed().connect([this](int presses, double x, double y) {
    if (presses == 1) dragged_ = false;
    if (presses >= 2) {
      singleTap_.cancel();
      if (presses == 2) toggleZoom(x, y);
    }
  });
  taps_->signal_released().connect([this](int presses, double, double) {
    // A lone tap closes once a second one can no longer come.
    if (presses != 1 || dragged_) return;
    // The timer is held in singleTap_ so that a later press, a drag or close can still call it
    // off.
    singleTap_ = clockOf(*this).startTimer(doubleClickTime(), [this] {
      postToMain(alive_.watch(), [this] { close(); });  // not from inside the timer's own firing
    });
  });

  // The gesture reports its scale relative to where the pinch began, while photoFreeZoom is given
  // a step from the current transform. Dividing by the last scale gives that step: reports of 1.2
  // and then 1.5 become steps of 1.2 and 1.25, which multiply back to 1.5.
  pinch_ = Gtk::GestureZoom::create(surface_);
  pinch_->signal_begin().connect([this](GdkEventSequence*) {
    stopZoom();
    pinchStart_ = transform_;
    pinchScale_ = 1;
  });
  pinch_->signal_scale_changed().connect([this](double scale) {
    double x = 0, y = 0;
    // Without a centre the update is skipped before pinchScale_ changes, so the next step includes
    // the skipped part.
    if (!pinch_->get_bounding_box_center(x, y)) return;
    const double step = scale / pinchScale_;
    pinchScale_ = scale;
    setTransform(photoFreeZoom(transform_, step, x, y, get_allocated_width(), get_allocated_height()));
  });

  drag_ = Gtk::GestureDrag::create(surface_);
  drag_->signal_drag_begin().connect([this](double, double) {
    dragX_ = 0;
    dragY_ = 0;
  });
  // Offsets count from the start of the drag, so the pan is the difference from the last one
  // applied. Moves under 6 pixels are ignored to let a slightly shaky tap still close the view. An
  // offset of (5, 4) is about 6.4 long and starts the drag, panning by all of it; a following (8,
  // 4) then pans by (3, 0).
  drag_->signal_drag_update().connect([this](double dx, double dy) {
    if (!dragged_ && std::hypot(dx, dy) < kDragSlop) return;
    if (!dragged_) {
      dragged_ = true;
      singleTap_.cancel();
      stopZoom();
    }
    setTransform(photoFreePan(transform_, dx - dragX_, dy - dragY_, get_allocated_width(), get_allocated_height()));
    dragX_ = dx;
    dragY_ = dy;
  });
  show_all();
}

// The listener calls back into this view, so it is dropped before the animation it listens to is
// destroyed.
PhotoView::~PhotoView() {
  tweenListener_ = {};
  anim_.reset();
}

// The caller has to keep the returned connection for as long as it wants the calls. Setting a
// transform equal to the current one does not call the listener.
ScopedConnection PhotoView::onTransform(std::function<void()> listener) {
  return sigc::connection(transformChanged_.connect(std::move(listener)));
}

bool PhotoView::zooming() const { return anim_ && anim_->isAnimating(); }

// The target is worked out from the transform on screen, and the animation is created once and
// reused. The old listener goes before tween_ is replaced, so the previous zoom's callback cannot
// act on the new pair.
void PhotoView::toggleZoom(double x, double y) {
  const PhotoTransform target = photoToggleTarget(transform_, x, y);
  if (!anim_) {
    anim_ = makeAnimation(*this, {.duration = kZoomDuration});
  }
  // A double tap during a zoom starts from where that zoom has reached.
  tweenListener_ = {};
  tween_ = Tween{transform_, target};
  tweenListener_ = anim_->onValue([this] { applyZoom(); });
  anim_->forward(0.0);
  // Places the picture at the animation's current value straight away instead of waiting for the
  // listener's first call.
  applyZoom();
}

void PhotoView::applyZoom() {
  if (!tween_ || !anim_) return;
  setTransform(lerp(tween_->from, tween_->to, anim_->curved(animation::Curves::easeOutCubic())));
}

// Detaches the listener first so that stopping cannot move the picture, which stays where the zoom
// had reached. Wheel, pinch and drag call this before their own changes, since a running zoom
// would otherwise overwrite them on its next value.
void PhotoView::stopZoom() {
  tweenListener_ = {};
  tween_.reset();
  if (anim_) anim_->stop();
}

// The one place that writes transform_, which keeps the redraw and the signal in step with it.
void PhotoView::setTransform(PhotoTransform transform) {
  if (transform == transform_) return;
  transform_ = transform;
  canvas_->queue_draw();
  transformChanged_.emit();
}

// A smooth scroll raises the wheel step to the negated delta: a delta_y of -2 gives 1.21 and a
// delta_y of 1 gives about 0.91. A purely sideways scroll leaves the factor at 1 and is passed on
// unhandled.
bool PhotoView::onScroll(GdkEventScroll* event) {
  double factor = 1;
  if (event->direction == GDK_SCROLL_UP) factor = kWheelStep;
  else if (event->direction == GDK_SCROLL_DOWN) factor = 1 / kWheelStep;
  else if (event->direction == GDK_SCROLL_SMOOTH) factor = std::pow(kWheelStep, -event->delta_y);
  if (factor == 1) return false;
  stopZoom();
  setTransform(
      photoFreeZoom(transform_, factor, event->x, event->y, get_allocated_width(), get_allocated_height()));
  return true;
}

// May be called again while the route is already leaving, since an inactive route is ignored. If
// another route lies on top, pop would take that one away, so this view's own route is removed by
// reference instead.
void PhotoView::close() {
  singleTap_.cancel();
  Route* route = Navigator::routeOf(*this);
  if (!route || !route->isActive() || !route->navigator()) return;
  if (route->isCurrent()) {
    route->navigator()->pop();
  } else {
    route->navigator()->remove(*route);
  }
}

// GTK may allocate the same size repeatedly, so a request is made only when the whole-pixel box
// differs from the last one asked for. Once undecodable_ is set no size starts another request.
void PhotoView::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Overlay::on_size_allocate(allocation);
  const Frame box = contentBox(allocation.get_width(), allocation.get_height());
  const std::pair<int, int> wanted{static_cast<int>(box.width), static_cast<int>(box.height)};
  if (wanted == decodedFor_ || wanted.first <= 0 || wanted.second <= 0 || undecodable_) return;
  decodedFor_ = wanted;
  // The last picture stays on screen until the one for the new size is ready.
  decoding_ = PictureCache::shared().request(bytes_, {.width = wanted.first, .height = wanted.second},
                                             [this](PictureCache::Decoded image) {
                                               if (image) {
                                                 picture_ = image;
                                               } else if (!picture_) {
                                                 // Set only when no picture has ever arrived; if a
                                                 // decode for a new size fails, the earlier picture
                                                 // stays in use.
                                                 undecodable_ = true;
                                               }
                                               canvas_->queue_draw();
                                             });
}

void PhotoView::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  if (undecodable_) {
    auto layout = lineLayout(*canvas_, "This picture cannot be shown here",
                             AppText::bodyFace(500, 14, 20).withColor(theme::Color::fromArgb(0xFFFFFFFF)),
                             static_cast<int>(width) - 48);
    showLayout(cr, layout, (width - layoutWidth(layout)) / 2, (height - layoutHeight(layout)) / 2);
    return;
  }
  if (!picture_) return;
  const Frame box = contentBox(width, height);
  // The smaller ratio makes the whole picture fit, enlarging it if needed. A 360 by 172 picture in
  // a 720 by 688 box gets min(2, 4) = 2, is shown at 720 by 344 and sits 172 pixels below the top
  // of the box.
  const double scale = std::min(box.width / picture_->get_width(), box.height / picture_->get_height());
  const double shownWidth = picture_->get_width() * scale;
  const double shownHeight = picture_->get_height() * scale;
  cairo_save(cr);
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, transform_.xx, transform_.yx, transform_.xy, transform_.yy, transform_.x0,
                    transform_.y0);
  // Cairo applies the latest transformation to the points first, so the picture is scaled and
  // centred before the user's transform acts on it. That keeps transform_ in view coordinates, the
  // same ones the gestures report.
  cairo_transform(cr, &matrix);
  cairo_translate(cr, box.x + (box.width - shownWidth) / 2, box.y + (box.height - shownHeight) / 2);
  cairo_scale(cr, scale, scale);
  Gdk::Cairo::set_source_pixbuf(canvas, picture_, 0, 0);
  // The filter belongs to the source pattern, so it has to be set after the pixbuf has become the
  // source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace zelvo::ui
