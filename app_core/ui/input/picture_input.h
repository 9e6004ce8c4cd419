#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/input/phone_rotation.h"
#include "core/input/picture_touch.h"
#include "core/util/clock.h"

namespace Gtk {
class DrawingArea;
class Widget;
}  // namespace Gtk

namespace zelvo::ui {

// Where the phone's picture is drawn inside the drawing area, in the area's coordinates.
struct PictureBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The viewer's side of input. Every hook may be empty: a key whose action is missing goes on to the app.
struct PictureInputHooks {
  // The side panel holds the focus (keys are its own), the tour is shown (keys for the phone are held back).
  std::function<bool()> sidePanelFocused;
  std::function<bool()> touring;
  // A mouse button went down on the picture (the control tray closes).
  std::function<void()> mousePressed;
  // The mouse left the picture (the phone's clipboard is read).
  std::function<void()> pointerLeft;
  // The viewer's own keys.
  std::function<void()> dismiss;
  std::function<void()> toggleFullscreen;
  std::function<void()> pasteText;
  std::function<void()> copyFromDevice;
  std::function<void()> cutFromDevice;
  std::function<void()> toggleControls;
  std::function<void()> screenshot;
  std::function<void()> toggleSound;
  std::function<void()> showShortcuts;
  // The current gateway offers "set_rotation" (asked at each turn; empty: it does not).
  std::function<bool()> canSetRotation;
  // The phone was asked to turn; the still picture follows with this many quarter turns.
  std::function<void(int quarterTurns)> rotated;
};

// Makes the drawing area that shows the phone's picture a touch surface: presses, drags, the wheel and touch-
// screen fingers inside the picture box go to the phone as touches, with a short ring echoing each (`paintEcho`);
// the keys of a focus holder go to the phone or to the viewer's actions. Messages leave through `send`. Main
// thread only; the area must outlive this.
class PictureInput {
 public:
  // `pictureBox` gives the box the picture fills now, none while no picture is shown (no touch then).
  PictureInput(Gtk::DrawingArea& area, std::function<std::optional<PictureBox>()> pictureBox, input::InputSend send,
               PictureInputHooks hooks, Clock& clock);
  ~PictureInput();
  PictureInput(const PictureInput&) = delete;
  PictureInput& operator=(const PictureInput&) = delete;

  // Keys reaching `focusHolder` (the viewer's key focus) are routed; it must outlive this.
  void attachKeys(Gtk::Widget& focusHolder);

  // The gateway's "multi_touch": off before each opening, then as the gateway announces.
  void setMultiTouch(bool on);
  // The phone's rotation report.
  void rotationTold(int quarterTurns) { rotation_.told(quarterTurns); }
  // One quarter turn of the phone (Ctrl+Shift+R, or the side panel's rotate).
  void rotateStep();
  const input::PhoneRotation& rotation() const { return rotation_; }

  // The viewer closes: a long press still held sends no release.
  void close();

  // Paints the touch echo over the picture, in the area's coordinates; the viewer calls it from the area's
  // drawing, after the picture. While the echo moves, the picture's box is redrawn on every frame.
  void paintEcho(cairo_t* cr);

  const input::PictureTouch& touch() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  input::PhoneRotation rotation_;
};

}  // namespace zelvo::ui
