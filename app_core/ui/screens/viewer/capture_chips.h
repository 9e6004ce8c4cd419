#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/capture_requests.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// A device sent to the phone now: a pill with a red dot, the label and a close mark; a tap turns the device off.
class CaptureOnChip : public PressScale {
 public:
  static constexpr int kHeight = 34;

  CaptureOnChip(std::string label, std::function<void()> onTap);
  ~CaptureOnChip() override;
  const std::string& label() const { return label_; }

 private:
  std::string label_;
  PaintedBox pill_;
};

// Which of this computer's devices the media session sends now.
struct LiveDevices {
  bool camera = false;
  bool mic = false;
  bool operator==(const LiveDevices&) const = default;
};

// The chips of the devices the media session sends, right-aligned: "Camera on", then "Microphone on" below it.
// They follow the devices read after each notice of `changed`, and change only when those do.
class CaptureChips : public Gtk::Box {
 public:
  static constexpr int kGap = 6;

  CaptureChips(std::function<LiveDevices()> read, EventStream<>& changed,
               std::function<void(viewer::Capture)> onStop);
  ~CaptureChips() override;

  const LiveDevices& shown() const { return shown_; }
  // None while the device is not sent.
  CaptureOnChip* chip(viewer::Capture kind);

 private:
  void follow(bool always);

  std::function<LiveDevices()> read_;
  LiveDevices shown_;
  std::unique_ptr<CaptureOnChip> camera_;
  std::unique_ptr<CaptureOnChip> mic_;
  ScopedConnection watch_;
};

}  // namespace zelvo::ui
