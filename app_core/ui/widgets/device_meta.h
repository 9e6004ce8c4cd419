#pragma once

#include <gtkmm/eventbox.h>

#include <memory>
#include <optional>

#include "core/models/cloud_phone.h"
#include "core/models/device_words.h"
#include "core/theme/phone_signs.h"
#include "core/util/clock.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

class Tooltip;

// Paints the time strip across `width` at (x, y): the dark ground with its bottom corners rounded by
// `cornerRadius`, the label centred on one line and cut with an ellipsis. `on` lends its text context; list
// canvases paint with this what DeviceTimeBar shows.
void paintDeviceTimeBar(cairo_t* cr, Gtk::Widget& on, const theme::TimeStripLook& look, double x, double y,
                        double width, double cornerRadius);

// Paints the status dot's 9 x 9 mark at (x, y) as DeviceStatusDot shows it; `turn` (0 … 1) is where a spinning
// ring stands. The list canvas's tooltip and label say deviceStatusSentence, as the dot's do.
void paintDeviceStatusDot(cairo_t* cr, const models::CloudPhone& phone, double x, double y, double turn, Instant now);

// The time strip at the foot of a phone picture: "3d left" (17 high) or "3 days left" (22 high), orange while the
// phone expires soon. A phone without a time label shows nothing and takes no space. Hidden from assistive
// technology: the tile or row that holds it says the same.
class DeviceTimeBar : public PaintedBox {
 public:
  // Reads the time on `clock` (its owner's).
  DeviceTimeBar(const models::CloudPhone& phone, models::TimeLabelForm form, double cornerRadius, const Clock& clock);
  // Reads the phone and the clock again (the caller's rebuild).
  void setPhone(const models::CloudPhone& phone);

  static bool applies(const models::CloudPhone& phone, Instant now);
  const std::optional<theme::TimeStripLook>& look() const { return look_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  models::TimeLabelForm form_;
  double cornerRadius_;
  const Clock& clock_;
  std::optional<theme::TimeStripLook> look_;
};

// The phone's condition indicator with its status sentence as accessible label and as a tooltip after 400 ms.
class DeviceStatusDot : public Gtk::EventBox {
 public:
  static constexpr std::chrono::milliseconds kTooltipDelay{400};

  DeviceStatusDot(const models::CloudPhone& phone, const Clock& clock);
  ~DeviceStatusDot() override;
  void setPhone(const models::CloudPhone& phone);

  const Glib::ustring& sentence() const;
  const PhoneConditionIndicator& indicator() const { return indicator_; }
  Tooltip& tooltip() { return *tooltip_; }

 private:
  const Clock& clock_;
  PhoneConditionIndicator indicator_;
  Tooltip* tooltip_;  // owned by this widget
};

}  // namespace zelvo::ui
