#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "core/devices/list_body.h"

namespace zelvo::ui {

class EmptyDeviceIllustration;
class PressScale;

// The views that stand in for phones: the load failure with "Try again", the no-results view for an account with
// phones (its clear action) or without (the empty-list drawing and its create action), and the message while
// invitations or offers wait. Texts are plain text.
class DeviceListStandIn : public Gtk::Box {
 public:
  enum class Kind { loadFailed, noMatches, noPhones, waitingForAnswers };

  DeviceListStandIn(Kind kind, std::function<void()> action);
  ~DeviceListStandIn() override;

  Kind kind() const { return kind_; }
  const devices::StandInWords& words() const { return words_; }
  // The button, or null for the waiting message.
  PressScale* button() { return button_.get(); }

 private:
  Kind kind_;
  devices::StandInWords words_;
  std::unique_ptr<EmptyDeviceIllustration> drawing_;
  Gtk::Label title_;
  Gtk::Label text_;
  std::unique_ptr<PressScale> button_;
};

}  // namespace zelvo::ui
