#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/phone_groups.h"
#include "core/models/cloud_phone.h"

namespace zelvo::ui {

// The drag source around a phone's row or tile: it drags the current selection when it holds this phone, else this
// phone alone, as a `DeviceDrag` from the group the list shows. The pointer carries a chip 10 right of and 6 below
// it; the source stays in place at 45 %. Drops land only within this app.
class DraggableDevice : public Gtk::EventBox {
 public:
  DraggableDevice(const models::CloudPhone& phone, std::optional<std::string> groupId,
                  std::vector<std::string> selection, Gtk::Widget& child);
  ~DraggableDevice() override;

  // What a drag of this source carries.
  const devices::DeviceDrag& drag() const { return drag_; }
  const std::string& dragLabel() const { return label_; }
  // The phone of a source kept through a change of the list took a new name: a chip of one phone reads it.
  void renamed(const std::string& name);

  // The drag under way in this process, if any.
  static const std::optional<devices::DeviceDrag>& current();

 private:
  devices::DeviceDrag drag_;
  std::string label_;
  Gtk::Widget* child_ = nullptr;
  bool dragging_ = false;
  std::vector<sigc::connection> connections_;
};

// Starts a drag of `drag` from a view that draws its phones itself (the phone list's canvas), at the pointer
// event that crossed the drag threshold at (x, y) of `source`. The chip reads `label`.
void startDeviceDrag(Gtk::Widget& source, devices::DeviceDrag drag, const std::string& label, GdkEvent* event, int x,
                     int y);

// Makes `target` take dropped phones: `canAccept` decides while a drag is over it (`hovering` tells when an
// acceptable one enters or leaves), `accept` takes the drop.
void acceptDeviceDrops(Gtk::Widget& target, std::function<bool(const devices::DeviceDrag&)> canAccept,
                       std::function<void(const devices::DeviceDrag&)> accept, std::function<void(bool)> hovering);

// The chip that follows the pointer during a drag: phone icon and label on the surface, an accent border.
Cairo::RefPtr<Cairo::ImageSurface> deviceDragFeedback(Gtk::Widget& on, const std::string& label);

}  // namespace zelvo::ui
