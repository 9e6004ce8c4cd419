/*
 * Shows an offer's emblem and moves it. paintEmblem() draws through OfferEmblemPainter in the pose
 * its motion reports; the motion is created once, when the widget first stands in a real toplevel
 * and its kind is one that moves. From then on a value change lands in moved(), which updates the
 * widget's name and queues a repaint.
 */
#include "ui/screens/store/offer_emblem.h"

#include <gtkmm/settings.h>

#include "core/store/offer_emblem_motion.h"
#include "core/theme/app_colors.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/motion.h"
#include "ui/screens/store/offer_emblem_painter.h"

namespace zelvo::ui {
namespace {

// Room for the hop and the shake to paint outside the box.
constexpr int kOverhang = 5;

}  // namespace

OfferEmblem::OfferEmblem(std::string kind, std::string offerId)
    : PaintedBox([](int& w, int& h) { w = h = kSide; },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   paintEmblem(canvas, width, height);
                 },
                 kOverhang),
      kind_(std::move(kind)),
      offerId_(std::move(offerId)) {
  set_name("offer-emblem");
  if (auto accessible = get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
}

OfferEmblem::~OfferEmblem() = default;

// The chain starts once the emblem stands in a window, where its clock and frame clock are found.
void OfferEmblem::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  PaintedBox::on_hierarchy_changed(previousToplevel);
  // get_toplevel() returns the topmost ancestor even when that is not a window, hence the extra
  // test. An existing motion is kept when the emblem changes its place.
  if (motion_ || !store::offerEmblemMoves(kind_) || !get_toplevel()->get_is_toplevel()) return;
  motion_ = std::make_unique<store::OfferEmblemMotion>(
      clockOf(*this), kind_, offerId_, [this] { return frameTicker(*this); }, &reducedMotion);
  valueWatch_ = motion_->onValue([this] { moved(); });
  settingsWatch_ =
      get_settings()->property_gtk_enable_animations().signal_changed().connect([this] { motion_->settingsChanged(); });
}

void OfferEmblem::moved() {
  set_name(motion_->moving() ? "offer-emblem-moving" : "offer-emblem");
  queue_draw();
}

void OfferEmblem::paintEmblem(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const {
  const store::EmblemPose pose = motion_ ? motion_->pose() : store::EmblemPose{};
  canvas->save();
  if (!pose.still()) {
    const double pivotY = pose.aboutBottom ? height : height / 2;
    // Rotation turns about the origin, so the pivot is moved there and back. The lift is in the
    // first shift alone and so remains: a lift of 3 draws the emblem 3 higher, as y grows
    // downward.
    canvas->translate(width / 2, pivotY - pose.lift);
    canvas->rotate(pose.angle);
    canvas->translate(-width / 2, -pivotY);
  }
  OfferEmblemPainter{.kind = kind_, .outline = theme::AppColors::bg()}.paint(canvas, width, height);
  canvas->restore();
}

}  // namespace zelvo::ui
