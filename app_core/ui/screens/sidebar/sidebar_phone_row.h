#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/models/cloud_phone.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class DeviceStatusDot;
class PaintedBox;
class Tooltip;

// A phone's row in the sidebar: state dot, name with its signs, "Opening…" or the time left, the in-window mark;
// with `plan` the plan's icon, with `details` the phone's facts under it.
class SidebarDevice : public PressScale {
 public:
  struct Look {
    bool selected = false;
    bool details = false;
    bool plan = false;
    bool inWindow = false;
    bool opening = false;
    bool transferOffered = false;
  };
  SidebarDevice(const models::CloudPhone& phone, Look look, std::function<void()> onTap,
                std::function<void(double x, double y)> onMenu);
  ~SidebarDevice() override;

  const models::CloudPhone& phone() const { return phone_; }
  const std::string& label() const { return label_; }
  // The time left as shown, empty when none.
  std::string statusText() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  models::CloudPhone phone_;
  Look look_;
  std::string label_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label name_;
  Gtk::Label status_;
  std::unique_ptr<DeviceStatusDot> dot_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<Tooltip> statusTip_;
  std::unique_ptr<Tooltip> planTip_;
};

// The same row with the plan and the phone's facts, for the checkout's phone list.
class SidebarPhoneRow : public SidebarDevice {
 public:
  SidebarPhoneRow(const models::CloudPhone& phone, bool selected, std::function<void()> onTap);
};

}  // namespace zelvo::ui
