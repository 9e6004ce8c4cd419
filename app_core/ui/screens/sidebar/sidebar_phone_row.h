#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/animation/animation_controller.h"
#include "core/devices/phone_cells.h"
#include "core/models/cloud_phone.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class AppIcon;
class DeviceStatusDot;
class PaintedBox;
class PhoneFacts;
class Tooltip;

// The name and the signs after it: of the width they share, the name takes at most three parts and the signs one.
class NameAndSigns : public Gtk::Box {
 public:
  NameAndSigns(Gtk::Label& name, Gtk::Widget& signs);
  // The signs' whole width; they are cut off beyond their part.
  void setSignsWidth(int width);
  int signsWidth() const { return signsWidth_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  Gtk::Label& name_;
  Gtk::Widget& signs_;
  int signsWidth_ = 0;
};

// A phone's row in the sidebar: state dot, name with its signs, "Opening…" or the time left, the in-window mark;
// with `plan` the plan's icon, with `details` the phone's facts under it. A list keeps its rows and updates them,
// so hover, focus, a tooltip on its way and a colour change go on through a change of the phone list.
class SidebarDevice : public PressScale {
 public:
  struct Look {
    bool selected = false;
    bool details = false;  // fixed for the row's life
    bool plan = false;     // fixed for the row's life
    bool inWindow = false;
    bool opening = false;
    bool transferOffered = false;
    bool operator==(const Look&) const = default;
  };
  // Reads the time on `clock` (its list's).
  SidebarDevice(const models::CloudPhone& phone, Look look, std::function<void()> onTap,
                std::function<void(double x, double y)> onMenu, const Clock& clock);
  ~SidebarDevice() override;

  // Shows `phone` and `look` in the same widgets.
  void update(const models::CloudPhone& phone, Look look, std::function<void()> onTap,
              std::function<void(double x, double y)> onMenu);

  const models::CloudPhone& phone() const { return phone_; }
  const Look& look() const { return look_; }
  const std::string& label() const { return label_; }
  // The time left as shown, empty when none.
  std::string statusText() const;
  // The time left, and the row's tooltip, which shows the time sentence while the pointer rests on it.
  Gtk::Widget& statusArea() { return status_; }
  Tooltip& statusTooltip() const { return *statusTip_; }
  const std::string& timeSentence() const { return sentence_; }
  Gtk::Label& nameLabel() { return name_; }
  DeviceStatusDot& statusDot() { return *dot_; }
  NameAndSigns& nameAndSigns() { return *naming_; }
  Gtk::Widget& signs();
  // 0 … 1 toward the selected background.
  double selectedShade() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void present();
  // The pointer is at (x, y) of `window`: on the time left its sentence is on its way.
  void pointerAt(GdkWindow* window, double x, double y);

  models::CloudPhone phone_;
  const Clock& clock_;
  Look look_;
  std::string label_;
  std::vector<devices::SignKind> signKinds_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label name_;
  Gtk::Label status_;
  std::string sentence_;
  std::unique_ptr<DeviceStatusDot> dot_;
  std::unique_ptr<AppIcon> planIcon_;
  std::unique_ptr<PaintedBox> signs_;
  std::unique_ptr<NameAndSigns> naming_;
  std::unique_ptr<PaintedBox> mark_;
  std::unique_ptr<PhoneFacts> facts_;
  std::unique_ptr<Tooltip> statusTip_;
  std::unique_ptr<Tooltip> planTip_;
  std::unique_ptr<animation::AnimationController> selectedShade_;
  ScopedConnection shadeTick_;
  std::vector<sigc::connection> pointerWatch_;
};

// The same row with the plan and the phone's facts, for the checkout's phone list.
class SidebarPhoneRow : public SidebarDevice {
 public:
  SidebarPhoneRow(const models::CloudPhone& phone, bool selected, std::function<void()> onTap, const Clock& clock);
};

}  // namespace zelvo::ui
