/*
 * Lays out two borrowed children either side by side or stacked, choosing afresh from the width at
 * hand. stackedAt makes that choice for both heightAt, which answers GTK's height requests, and
 * on_size_allocate, which places the children, so the height asked for fits the arrangement drawn.
 * The positions themselves come from the theme functions. Either child pointer turns null once
 * that child is removed, and a null or hidden child measures as zero.
 */
#include "ui/widgets/label_and_control.h"

#include <algorithm>
#include <cmath>

#include "core/theme/menu_layout.h"

namespace zelvo::ui {

namespace {

void preferredHeightFor(const Gtk::Widget* widget, int width, int& minimum, int& natural) {
  minimum = natural = 0;
  if (widget && widget->get_visible()) widget->get_preferred_height_for_width(std::max(0, width), minimum, natural);
}

// Rounds to the nearest unit rather than cutting: 12.5 gives 13.
int toInt(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

LabelAndControl::LabelAndControl(Gtk::Widget& label, Gtk::Widget& control) : label_(&label), control_(&control) {
  set_has_window(false);
  label.set_parent(*this);
  control.set_parent(*this);
}

LabelAndControl::~LabelAndControl() {
  for (Gtk::Widget* child : {label_, control_}) {
    // A child that now has another parent is left alone. The children belong to the caller, so
    // they are detached here but not deleted.
    if (child && child->get_parent() == this) child->unparent();
  }
}

// The natural width, not the minimum, is what counts as widest.
int LabelAndControl::widest(const Gtk::Widget* widget) {
  int minimum = 0, natural = 0;
  if (widget && widget->get_visible()) widget->get_preferred_width(minimum, natural);
  return natural;
}

bool LabelAndControl::stackedAt(int width) const {
  // The control's width goes before the label's; both are plain ints, so a swap would compile
  // unnoticed.
  return theme::labelAndControlStacked(width, widest(control_), widest(label_));
}

void LabelAndControl::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The callback may remove the child it is given.
  Gtk::Widget* label = label_;
  Gtk::Widget* control = control_;
  if (label) callback(label->gobj(), data);
  // The first callback can reach on_remove, which nulls control_; the comparison then skips the
  // control.
  if (control && control == control_) callback(control->gobj(), data);
}

// The constructor attaches the children with set_parent, so it does not pass through here.
void LabelAndControl::on_add(Gtk::Widget*) { g_warning("LabelAndControl takes its two children when made"); }

void LabelAndControl::on_remove(Gtk::Widget* widget) {
  if (!widget) return;
  const bool visible = widget->get_visible();
  if (widget == label_) label_ = nullptr;
  if (widget == control_) control_ = nullptr;
  widget->unparent();
  // A hidden child took no room, so only a visible one leaves a gap to close.
  if (visible) queue_resize();
}

Gtk::SizeRequestMode LabelAndControl::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LabelAndControl::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int labelMin = 0, labelNat = 0, controlMin = 0, controlNat = 0;
  if (label_ && label_->get_visible()) label_->get_preferred_width(labelMin, labelNat);
  if (control_ && control_->get_visible()) control_->get_preferred_width(controlMin, controlNat);
  // Stacking lets the row shrink to the wider child alone, while the natural width has room for
  // both in one line. Minimums of 60 and 90 give 90.
  minimum = std::max(labelMin, controlMin);
  natural = labelNat + toInt(theme::kLabelControlGap) + controlNat;
}

// Stacked heights add up with the gap between them; side by side the taller child decides. A label
// 20 high and a control 30 high need 50 plus the gap, or just 30.
void LabelAndControl::heightAt(int width, int& minimum, int& natural) const {
  int labelMin = 0, labelNat = 0, controlMin = 0, controlNat = 0;
  if (stackedAt(width)) {
    preferredHeightFor(label_, width, labelMin, labelNat);
    preferredHeightFor(control_, width, controlMin, controlNat);
    const int gap = toInt(theme::kLabelControlStackGap);
    minimum = labelMin + gap + controlMin;
    natural = labelNat + gap + controlNat;
    return;
  }
  preferredHeightFor(label_, toInt(theme::labelWidthBeside(width, widest(control_))), labelMin, labelNat);
  preferredHeightFor(control_, width, controlMin, controlNat);
  minimum = std::max(labelMin, controlMin);
  natural = std::max(labelNat, controlNat);
}

void LabelAndControl::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int widthMin = 0, widthNat = 0;
  get_preferred_width_vfunc(widthMin, widthNat);
  // With no width given, the height is the one that fits the natural width.
  heightAt(widthNat, minimum, natural);
}

void LabelAndControl::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  heightAt(width, minimum, natural);
}

void LabelAndControl::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void LabelAndControl::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const int width = allocation.get_width();
  const bool stacked = stackedAt(width);
  int ignored = 0;
  // Keeps a control that would like more than the row from reaching past it.
  const int controlWidth = std::min(widest(control_), width);
  int controlHeight = 0;
  preferredHeightFor(control_, controlWidth, ignored, controlHeight);
  const int labelWidth = stacked ? width : toInt(theme::labelWidthBeside(width, controlWidth));
  int labelHeight = 0;
  preferredHeightFor(label_, labelWidth, ignored, labelHeight);
  const auto place = theme::placeLabelAndControl(stacked, width, labelHeight, controlWidth, controlHeight);
  auto put = [&allocation](Gtk::Widget* child, const theme::Box& box) {
    if (!child || !child->get_visible()) return;
    int minimum = 0, natural = 0;
    child->get_preferred_width(minimum, natural);  // GTK asks for a measure before each allocation
    // The boxes count from this widget's corner, but a widget without its own window allocates
    // children in its parent window's coordinates, so the offset is added.
    Gtk::Allocation at(allocation.get_x() + toInt(box.x), allocation.get_y() + toInt(box.y), toInt(box.width),
                       toInt(box.height));
    child->size_allocate(at);
  };
  put(label_, place.label);
  put(control_, place.control);
}

}  // namespace zelvo::ui
