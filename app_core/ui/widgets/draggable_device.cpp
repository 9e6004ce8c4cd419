/*
 * Carries phones by drag and drop between widgets of this process. The dragged phones live in one
 * process-wide slot: a DraggableDevice or startDeviceDrag fills it when a drag begins, the
 * handlers set up by acceptDeviceDrops read it, and the end of the drag empties it. The drop
 * targets work from this slot and not from the text offered as drag data. A drag must therefore
 * clear the slot on every way out, including a failed start and a source destroyed midway.
 */
#include "ui/widgets/draggable_device.h"

#include <gtkmm/selectiondata.h>

#include <algorithm>
#include <cmath>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;

// Phones move only between views of this process.
const std::vector<Gtk::TargetEntry>& dragTargets() {
  static const std::vector<Gtk::TargetEntry> targets{
      Gtk::TargetEntry("application/x-zelvo-device-drag", Gtk::TARGET_SAME_APP, 0)};
  return targets;
}

std::optional<devices::DeviceDrag>& draggedNow() {
  static std::optional<devices::DeviceDrag> drag;
  return drag;
}

constexpr double kChipRight = 10;
constexpr double kChipBelow = 6;
constexpr double kDraggedOpacity = 0.45;

}  // namespace

void DraggableDevice::renamed(const std::string& name) {
  // The label for several phones is a count and does not depend on a name.
  if (drag_.phoneIds.size() == 1) label_ = name;
}

DraggableDevice::DraggableDevice(const models::CloudPhone& phone, std::optional<std::string> groupId,
                                 std::vector<std::string> selection, Gtk::Widget& child) {
  // Dragging a selected phone takes the whole selection along: with a, b and c selected, b drags
  // three and reads "3 phones", while d drags alone under its own name.
  const bool inSelection = std::find(selection.begin(), selection.end(), phone.id) != selection.end();
  drag_.phoneIds = inSelection ? std::move(selection) : std::vector<std::string>{phone.id};
  drag_.fromGroup = std::move(groupId);
  label_ = drag_.phoneIds.size() == 1 ? phone.name : std::to_string(drag_.phoneIds.size()) + " phones";
  set_visible_window(false);
  add(child);
  // The child takes the press itself (a tap still taps); the drag starts from its own button events.
  child_ = &child;
  child.drag_source_set(dragTargets(), Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
  connections_.push_back(child.signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::DragContext>& context) {
    // A copy, so that this widget can start the same drag again later.
    draggedNow() = drag_;
    dragging_ = true;
    context->set_icon(deviceDragFeedback(*this, label_));
    child_->set_opacity(kDraggedOpacity);
  }));
  connections_.push_back(child.signal_drag_end().connect([this](const Glib::RefPtr<Gdk::DragContext>&) {
    draggedNow().reset();
    dragging_ = false;
    child_->set_opacity(1);
  }));
  connections_.push_back(child.signal_drag_data_get().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
        std::string ids;
        for (const std::string& id : drag_.phoneIds) ids += (ids.empty() ? "" : "\n") + id;
        data.set(data.get_target(), 8, reinterpret_cast<const guint8*>(ids.data()), static_cast<int>(ids.size()));
      }));
}

DraggableDevice::~DraggableDevice() {
  // A source that goes mid-drag hears no end: the drag is over for the process all the same.
  if (dragging_) draggedNow().reset();
  // The handlers capture this widget, and the child can outlive it.
  for (sigc::connection& connection : connections_) connection.disconnect();
  // child_ is a bare pointer, so it is touched only if it is still the held child.
  if (get_child() == child_) {
    child_->drag_source_unset();
    child_->set_opacity(1);
    remove();
  }
}

const std::optional<devices::DeviceDrag>& DraggableDevice::current() { return draggedNow(); }

void startDeviceDrag(Gtk::Widget& source, devices::DeviceDrag drag, const std::string& label, GdkEvent* event, int x,
                     int y) {
  static sigc::connection ending;
  // Cuts the handler of an earlier source, whose late end would otherwise empty the slot of the
  // new drag.
  ending.disconnect();
  draggedNow() = std::move(drag);
  ending = source.signal_drag_end().connect([](const Glib::RefPtr<Gdk::DragContext>&) {
    draggedNow().reset();
    ending.disconnect();
  });
  Glib::RefPtr<Gtk::TargetList> targets = Gtk::TargetList::create(dragTargets());
  GdkDragContext* context =
      gtk_drag_begin_with_coordinates(source.gobj(), targets->gobj(), GDK_ACTION_MOVE, 1, event, x, y);
  // Without a context no end signal will come, so slot and handler are cleared here.
  if (!context) {
    draggedNow().reset();
    ending.disconnect();
    return;
  }
  Cairo::RefPtr<Cairo::ImageSurface> chip = deviceDragFeedback(source, label);
  gtk_drag_set_icon_surface(context, chip->cobj());
}

void acceptDeviceDrops(Gtk::Widget& target, std::function<bool(const devices::DeviceDrag&)> canAccept,
                       std::function<void(const devices::DeviceDrag&)> accept, std::function<void(bool)> hovering) {
  // No defaults means GTK answers nothing by itself: the handlers below have to report the status,
  // finish the drop and return true.
  target.drag_dest_set(dragTargets(), Gtk::DestDefaults(0), Gdk::ACTION_MOVE);
  target.signal_drag_motion().connect(
      [canAccept, hovering](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
        const std::optional<devices::DeviceDrag>& drag = draggedNow();
        const bool acceptable = drag && canAccept(*drag);
        context->drag_status(acceptable ? Gdk::ACTION_MOVE : Gdk::DragAction(0), time);
        if (hovering) hovering(acceptable);
        return true;
      },
      false);
  target.signal_drag_leave().connect([hovering](const Glib::RefPtr<Gdk::DragContext>&, guint) {
    if (hovering) hovering(false);
  });
  target.signal_drag_drop().connect(
      [canAccept, accept, hovering](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
        // The payload is this process's own; the drop checks it again against what is acceptable now.
        const std::optional<devices::DeviceDrag> drag = draggedNow();
        const bool taken = drag && canAccept(*drag);
        // The drag was copied above, as finishing can end it and empty the slot before accept
        // runs. The false tells the source that it need not delete anything; moving the phones is
        // left to accept.
        context->drag_finish(taken, false, time);
        if (hovering) hovering(false);
        if (taken) accept(*drag);
        return true;
      },
      false);
}

Cairo::RefPtr<Cairo::ImageSurface> deviceDragFeedback(Gtk::Widget& on, const std::string& label) {
  Glib::RefPtr<Pango::Layout> text = styledLayout(on, label, theme::AppText::bodyFace(500, 12.5, 16));
  int textWidth = 0, textHeight = 0;
  text->get_pixel_size(textWidth, textHeight);
  constexpr double kIcon = 14, kPadX = 10, kPadY = 7, kGap = 7, kShadow = 8;
  // A label 100 wide gives 20 + 14 + 7 + 100 = 141, and the shadow margin makes the surface 157.
  // Text beyond 220 counts as 220 and is cut with an ellipsis below.
  const double width = kPadX * 2 + kIcon + kGap + std::min(textWidth, 220);
  const double height = kPadY * 2 + std::max<double>(kIcon, textHeight);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(std::ceil(width + kShadow * 2)),
                                             static_cast<int>(std::ceil(height + kShadow * 2)));
  auto canvas = Cairo::Context::create(surface);
  cairo_t* cr = canvas->cobj();
  // A soft shadow under the chip.
  for (int i = 4; i >= 1; --i) {
    roundedRectangle(cr, kShadow - i, kShadow - i + 2, width + i * 2, height + i * 2, 10 + i);
    setSourceColor(cr, theme::Color::fromArgb(0xFF000000).withAlpha(0.05));
    cairo_fill(cr);
  }
  roundedRectangle(cr, kShadow + 0.5, kShadow + 0.5, width - 1, height - 1, 10);
  setSourceColor(cr, AppColors::surface1());
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::accent().withAlpha(0.6));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  paintIconAt(canvas, icons::phone, AppColors::accent(), kShadow + kPadX, kShadow + (height - kIcon) / 2, kIcon);
  text->set_width(220 * PANGO_SCALE);
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  canvas->move_to(kShadow + kPadX + kIcon + kGap, kShadow + (height - textHeight) / 2);
  text->show_in_cairo_context(canvas);
  // The chip's corner sits 10 right of and 6 below the pointer.
  cairo_surface_set_device_offset(surface->cobj(), kChipRight - kShadow, kChipBelow - kShadow);
  return surface;
}

}  // namespace zelvo::ui
