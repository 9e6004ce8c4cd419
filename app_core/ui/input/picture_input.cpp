/*
 * Turns GTK's pointer, wheel, touch and key events on a drawing area into input for the phone.
 * Pointer events are moved from widget to picture coordinates, given a pointer number and a steady
 * time, and passed to `PictureTouch`. Keys pass through the input method or straight to
 * `answerKey`, which can send input or run one of the hooks. The constructor connects the pointer
 * signals; keys need a later `attachKeys`. The last known picture box, the pointer numbers and the
 * held buttons and keys are shared by the handlers. The owner's draw code calls `paintEcho`.
 */
#include "ui/input/picture_input.h"

#include <gtkmm/drawingarea.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "core/input/key_answer.h"
#include "core/theme/app_palette.h"
#include "core/util/gptr.h"
#include "core/util/scoped_connection.h"
#include "ui/input/host_keys.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {
namespace {

using input::EventStamp;
using input::LogicalKey;
using input::SurfacePoint;
using input::SurfaceSize;

// One wheel notch moves the virtual finger this far; smooth deltas count in notches.
constexpr double kNotchPixels = 40;

// GDK's event times are 32-bit milliseconds of the server's clock: they wrap after 49.7 days, which must not
// make a gesture's times run backwards.
class EventTimes {
 public:
  // A drop of more than half the 32-bit range counts as a wrap. From 0xFFFFFFF0 to 0x10 the wrap
  // count becomes 1 and the stamp 0x100000010, which is 32 ms later. A small step back, say from
  // 1000 to 990, is no wrap and is passed on as it is.
  EventStamp stampOf(guint32 time) {
    if (seen_ && time < last_ && last_ - time > 0x80000000u) ++wraps_;
    seen_ = true;
    last_ = time;
    return std::chrono::milliseconds((static_cast<std::int64_t>(wraps_) << 32) | time);
  }

 private:
  bool seen_ = false;
  guint32 last_ = 0;
  std::int64_t wraps_ = 0;
};

// An event without a source device counts as a mouse; a pen or a touch screen does not.
bool isMouse(GdkDevice* device) {
  if (device == nullptr) return true;
  const GdkInputSource source = gdk_device_get_source(device);
  return source == GDK_SOURCE_MOUSE || source == GDK_SOURCE_TOUCHPAD || source == GDK_SOURCE_TRACKPOINT;
}

bool isTouchScreen(GdkDevice* device) {
  return device != nullptr && gdk_device_get_source(device) == GDK_SOURCE_TOUCHSCREEN;
}

}  // namespace

// Holds the state and handlers behind the public class. Signals, callbacks and the input method
// keep its plain address, so it must stay where it was allocated.
struct PictureInput::Impl {
  Impl(PictureInput& owner, Gtk::DrawingArea& area, std::function<std::optional<PictureBox>()> pictureBox,
       input::InputSend send, PictureInputHooks hooks, Clock& clock)
      : owner(owner), area(area), pictureBox(std::move(pictureBox)), send(std::move(send)), hooks(std::move(hooks)) {
    // `this->send` is the member; the parameter of the same name has already been moved from.
    touch = std::make_unique<input::PictureTouch>([this](const api::StreamInput& message) { this->send(message); },
                                                  clock, frameTicker(area), [this] { repaintEcho(); });
  }

  PictureInput& owner;
  Gtk::DrawingArea& area;
  std::function<std::optional<PictureBox>()> pictureBox;
  input::InputSend send;
  PictureInputHooks hooks;
  std::unique_ptr<input::PictureTouch> touch;
  // Written by `liveBox` alone and not cleared when the picture goes, so a running gesture can
  // still be finished.
  std::optional<PictureBox> lastBox;
  EventTimes times;
  std::map<GdkDevice*, int> deviceIds;
  std::map<GdkEventSequence*, int> touchIds;
  // Devices and touch sequences draw from this one counter, so a finger cannot get a mouse's
  // number. A device keeps its number; each new touch takes the next.
  int nextPointer = 0;
  // The buttons each non-touch pointer holds, and where it was last.
  struct Held {
    std::set<guint> buttons;
    SurfacePoint at;
  };
  std::map<int, Held> buttonsHeld;
  bool mouseInside = false;
  GPtr<GtkIMContext> im;  // gtkmm 3 has no wrapper for input methods
  gulong commitHandler = 0;
  // Keyed by hardware code, since the key value of one physical key can differ between press and
  // release, for example when Shift is let go in between.
  std::map<guint16, LogicalKey> keysHeld;
  input::PressedKeys pressedNow;  // at the last key press, for the input method's commit
  // Declared last and so destroyed first, while the state that the handlers use still exists.
  std::vector<ScopedConnection> connections;

  // The box the picture fills now; none while no picture is shown.
  std::optional<PictureBox> liveBox() {
    auto now = pictureBox ? pictureBox() : std::nullopt;
    // A box without area counts as no picture and leaves the last good one in place.
    if (!now || now->width <= 0 || now->height <= 0) return std::nullopt;
    lastBox = now;
    return now;
  }
  // The box now, or the last one while the picture is briefly gone during a gesture.
  std::optional<PictureBox> box() {
    liveBox();
    return lastBox;
  }
  // With the box at (100, 50), an event at (130, 70) becomes (30, 20).
  static SurfacePoint onSurface(const PictureBox& box, double x, double y) { return {x - box.x, y - box.y}; }
  static SurfaceSize sizeOf(const PictureBox& box) { return {box.width, box.height}; }
  static bool inside(const PictureBox& box, SurfacePoint point) {
    // The far edges belong to the picture: at a width of 300, x = 300 is still inside.
    return point.x >= 0 && point.y >= 0 && point.x <= box.width && point.y <= box.height;
  }

  int pointerOf(GdkDevice* device) {
    auto [entry, added] = deviceIds.try_emplace(device, nextPointer);
    if (added) ++nextPointer;
    return entry->second;
  }

  // Pointer events.

  bool onButtonPress(GdkEventButton* event) {
    // GDK reports a double click as an extra event besides the two presses, so other press types
    // are turned away below.
    GdkEvent* raw = reinterpret_cast<GdkEvent*>(event);
    GdkDevice* device = gdk_event_get_source_device(raw);
    // A touch screen's fingers come as touch events; the pointer it also drives is not a second finger.
    if (event->type != GDK_BUTTON_PRESS || gdk_event_get_pointer_emulated(raw) || isTouchScreen(device)) return false;
    const int pointer = pointerOf(device);
    // Creates the entry on a device's first press. An entry with no buttons means the pointer is
    // up, so a press refused further down leaves nothing to undo.
    auto& held = buttonsHeld[pointer];
    if (!held.buttons.empty()) {
      held.buttons.insert(event->button);  // another button of a pointer already down: the same finger
      return true;
    }
    // A gesture can begin just while a picture is shown, hence the live box and not the remembered
    // one.
    const auto picture = liveBox();
    if (!picture) return false;
    const SurfacePoint at = onSurface(*picture, event->x, event->y);
    if (!inside(*picture, at)) return false;
    const bool mouse = isMouse(device);
    if (mouse && hooks.mousePressed) hooks.mousePressed();
    // Recorded after all the checks, so the release of a refused press is ignored as well.
    held.buttons.insert(event->button);
    held.at = at;
    // The last argument is true for a mouse's secondary button, and false for that button on other
    // devices.
    touch->pointerDown(pointer, at, sizeOf(*picture), times.stampOf(event->time),
                       mouse && event->button == GDK_BUTTON_SECONDARY);
    return true;
  }

  bool onButtonRelease(GdkEventButton* event) {
    GdkEvent* raw = reinterpret_cast<GdkEvent*>(event);
    GdkDevice* device = gdk_event_get_source_device(raw);
    if (gdk_event_get_pointer_emulated(raw) || isTouchScreen(device)) return false;
    const int pointer = pointerOf(device);
    auto held = buttonsHeld.find(pointer);
    // Ignores buttons whose press was not accepted here; otherwise the button is removed as part
    // of the test.
    if (held == buttonsHeld.end() || !held->second.buttons.erase(event->button)) return false;
    const auto picture = box();
    // The finger lifts with the last button. With left and right both down, letting go of left
    // sends nothing and letting go of right sends the up.
    if (held->second.buttons.empty() && picture) {
      touch->pointerUp(pointer, onSurface(*picture, event->x, event->y), sizeOf(*picture), times.stampOf(event->time));
    }
    return true;
  }

  bool onMotion(GdkEventMotion* event) {
    GdkEvent* raw = reinterpret_cast<GdkEvent*>(event);
    GdkDevice* device = gdk_event_get_source_device(raw);
    if (gdk_event_get_pointer_emulated(raw) || isTouchScreen(device)) return false;
    // Must come before `lastBox` is read, because it refreshes that field.
    const auto live = liveBox();
    const auto picture = lastBox;
    if (!picture) return false;
    const SurfacePoint at = onSurface(*picture, event->x, event->y);
    const bool nowInside = live && inside(*picture, at);
    // Reports leaving once, on the change from inside to outside. A picture that has gone counts
    // as outside too.
    if (mouseInside && !nowInside) left();
    mouseInside = nowInside;
    const int pointer = pointerOf(device);
    auto held = buttonsHeld.find(pointer);
    // Hovering without a button is not sent. A drag goes on past the picture's edge, with
    // coordinates below zero or beyond its size.
    if (held == buttonsHeld.end() || held->second.buttons.empty()) return false;
    held->second.at = at;
    touch->pointerMove(pointer, at, sizeOf(*picture), times.stampOf(event->time));
    return true;
  }

  bool onLeave(GdkEventCrossing*) {
    if (mouseInside) left();
    mouseInside = false;
    // Motion may already have reported the pointer as gone, and the flag keeps the hook from
    // running twice.
    return false;
  }

  void left() {
    if (hooks.pointerLeft) hooks.pointerLeft();
  }

  // The implicit grab of a press was taken away: its pointers are cancelled.
  bool onGrabBroken(GdkEventGrabBroken*) {
    const auto picture = box();
    // The cancel uses each pointer's last known place. The buttons are cleared too, so a release
    // that still arrives later does not send an up after the cancel.
    for (auto& [pointer, held] : buttonsHeld) {
      if (held.buttons.empty()) continue;
      held.buttons.clear();
      if (picture) touch->pointerCancel(pointer, held.at, sizeOf(*picture));
    }
    return false;
  }

  bool onScroll(GdkEventScroll* event) {
    const auto picture = liveBox();
    if (!picture) return false;
    const SurfacePoint at = onSurface(*picture, event->x, event->y);
    if (!inside(*picture, at)) return false;
    double dy = 0;
    switch (event->direction) {
      case GDK_SCROLL_UP:
        dy = -kNotchPixels;
        break;
      case GDK_SCROLL_DOWN:
        dy = kNotchPixels;
        break;
      case GDK_SCROLL_SMOOTH:
        // Just the vertical part is used: a smooth delta of 1.5 moves 60 pixels, the same scale as
        // one and a half notches. Separate left and right scroll events are refused below.
        dy = event->delta_y * kNotchPixels;
        break;
      default:
        return false;
    }
    touch->wheel(dy, at, sizeOf(*picture), times.stampOf(event->time));
    return true;
  }

  bool onTouch(GdkEventTouch* event) {
    // Updates and ends accept the remembered box, so a finger can lift after the picture has gone;
    // a new touch is checked against the live box below.
    const auto picture = box();
    if (!picture) return false;
    const SurfacePoint at = onSurface(*picture, event->x, event->y);
    const SurfaceSize size = sizeOf(*picture);
    if (event->type == GDK_TOUCH_BEGIN) {
      if (!liveBox() || !inside(*picture, at)) return false;
      const int pointer = nextPointer++;
      touchIds[event->sequence] = pointer;
      touch->pointerDown(pointer, at, size, times.stampOf(event->time), false);
      return true;
    }
    auto found = touchIds.find(event->sequence);
    // A sequence that began outside the picture has no number, and the rest of it is ignored.
    if (found == touchIds.end()) return false;
    const int pointer = found->second;
    switch (event->type) {
      case GDK_TOUCH_UPDATE:
        touch->pointerMove(pointer, at, size, times.stampOf(event->time));
        break;
      case GDK_TOUCH_END:
        // The number was copied before, as erasing makes `found` invalid. Dropping the entry lets
        // GDK reuse the sequence for a new finger.
        touchIds.erase(found);
        touch->pointerUp(pointer, at, size, times.stampOf(event->time));
        break;
      case GDK_TOUCH_CANCEL:
        touchIds.erase(found);
        touch->pointerCancel(pointer, at, size);
        break;
      default:
        break;
    }
    return true;
  }

  // The echo.

  void repaintEcho() {
    if (lastBox) {
      // The extra pixel covers fractions on both sides. With x = 10.6 and width 100.5 the picture
      // ends at 111.1; 10 + 101 would stop at 111, while 10 + 102 reaches 112.
      area.queue_draw_area(static_cast<int>(std::floor(lastBox->x)), static_cast<int>(std::floor(lastBox->y)),
                           static_cast<int>(std::ceil(lastBox->width)) + 1,
                           static_cast<int>(std::ceil(lastBox->height)) + 1);
    }
  }

  void paintEcho(cairo_t* cr) {
    const auto* echoes = touch->echoes();
    if (echoes == nullptr || !lastBox) return;
    const auto marks = echoes->marks();
    if (marks.empty()) return;
    cairo_save(cr);
    // Cuts marks near an edge at the picture's border. Moving the origin afterwards lets the
    // shapes keep their picture coordinates.
    cairo_rectangle(cr, lastBox->x, lastBox->y, lastBox->width, lastBox->height);
    cairo_clip(cr);
    cairo_translate(cr, lastBox->x, lastBox->y);
    // The viewer's colours stay dark whatever the app's theme.
    const theme::Color accent = theme::AppPalette::dark().accent;
    for (const auto& shape : input::echoShapes(marks, echoes->echoTime())) {
      if (shape.ringOpacity > 0) {
        setSourceColor(cr, accent.withAlphaScaled(shape.ringOpacity));
        cairo_set_line_width(cr, input::kEchoRingWidth);
        cairo_new_sub_path(cr);
        cairo_arc(cr, shape.center.x, shape.center.y, shape.ringRadius, 0, 2 * M_PI);
        cairo_stroke(cr);
      }
      if (shape.dotOpacity > 0) {
        setSourceColor(cr, accent.withAlphaScaled(shape.dotOpacity));
        cairo_new_sub_path(cr);
        cairo_arc(cr, shape.center.x, shape.center.y, input::kEchoDotRadius, 0, 2 * M_PI);
        cairo_fill(cr);
      }
    }
    cairo_restore(cr);
  }

  // Keys.

  input::PressedKeys pressedKeys(guint state) {
    // Held keys follow presses and releases; a modifier let go while another window had the keyboard is dropped,
    // and one already down when the keyboard came here counts as held.
    const bool control = (state & GDK_CONTROL_MASK) != 0;
    const bool shift = (state & GDK_SHIFT_MASK) != 0;
    // Three masks are tested because the Super key may be reported under different modifier bits.
    const bool meta = (state & (GDK_SUPER_MASK | GDK_META_MASK | GDK_MOD4_MASK)) != 0;
    // If Ctrl goes down here and is let go in another window, the next event's state lacks the
    // control bit and the stale controlLeft is dropped. Ordinary keys have no such bit and stay
    // until their release or the loss of focus.
    std::erase_if(keysHeld, [&](const auto& entry) {
      switch (entry.second) {
        case LogicalKey::controlLeft:
        case LogicalKey::controlRight:
          return !control;
        case LogicalKey::shiftLeft:
        case LogicalKey::shiftRight:
          return !shift;
        case LogicalKey::metaLeft:
        case LogicalKey::metaRight:
          return !meta;
        default:
          return false;
      }
    });
    input::PressedKeys pressed;
    for (const auto& [code, key] : keysHeld) pressed.insert(key);
    // The state does not tell left from right, so a modifier known just from it is added as the
    // side-neutral key.
    if (control && !input::isControlHeld(pressed)) pressed.insert(LogicalKey::control);
    if (shift && !input::isShiftHeld(pressed)) pressed.insert(LogicalKey::shift);
    if (meta && !input::isMetaHeld(pressed)) pressed.insert(LogicalKey::meta);
    return pressed;
  }

  input::KeyAnswerHooks keyHooks() {
    return {hooks.sidePanelFocused, hooks.touring, [this](AppKeyIntent intent) { return runIntent(intent); }};
  }

  bool runIntent(AppKeyIntent intent) {
    // An empty hook gives false, which tells `answerKey` that the intent was not carried out.
    const auto run = [](const std::function<void()>& action) {
      if (!action) return false;
      action();
      return true;
    };
    switch (intent) {
      case AppKeyIntent::dismiss:
        return run(hooks.dismiss);
      case AppKeyIntent::toggleFullscreen:
        return run(hooks.toggleFullscreen);
      case AppKeyIntent::pasteText:
        return run(hooks.pasteText);
      case AppKeyIntent::copyFromDevice:
        return run(hooks.copyFromDevice);
      case AppKeyIntent::cutFromDevice:
        return run(hooks.cutFromDevice);
      case AppKeyIntent::toggleControls:
        return run(hooks.toggleControls);
      case AppKeyIntent::rotate:
        // Goes through the owner, which keeps the rotation state, and needs no hook to succeed.
        owner.rotateStep();
        return true;
      case AppKeyIntent::screenshot:
        return run(hooks.screenshot);
      case AppKeyIntent::toggleSound:
        return run(hooks.toggleSound);
      case AppKeyIntent::showShortcuts:
        return run(hooks.showShortcuts);
    }
    return false;
  }

  bool onKeyPress(GdkEventKey* event) {
    // Returns before the key is recorded, so keys typed into the side panel do not count as held
    // here.
    if (hooks.sidePanelFocused && hooks.sidePanelFocused()) return false;
    const LogicalKey key = logicalKeyOf(event->keyval, event->hardware_keycode);
    // GDK 3 sends auto-repeat as further presses. A code already held is therefore a repeat, and
    // this has to be asked before the code is stored below.
    const auto phase = keysHeld.contains(event->hardware_keycode) ? input::KeyPhase::repeat : input::KeyPhase::down;
    input::PressedKeys pressed = pressedKeys(event->state);
    // Stored after `pressedKeys` has run: a modifier's own press can carry a state without its
    // bit, and the clean-up there would drop the key at once. The set gets it separately on the
    // next line.
    keysHeld[event->hardware_keycode] = key;
    pressed.insert(key);
    // Saved before the input method sees the event, because its commit can arrive during that very
    // call and reads this.
    pressedNow = pressed;
    const input::KeyEvent keyEvent{phase, key, characterOf(event->keyval)};
    const KeyAction action = DesktopKeys::actionFor(keyEvent, pressed);
    // Finds out whether the key would type: either no action is known for it or the action sends
    // text. Shortcuts and keys such as arrows skip the input method unless they fall under one of
    // these.
    const bool typed = action.kind == KeyAction::Kind::ignored ||
                       (action.kind == KeyAction::Kind::toDevice && action.input->json().value("type", "") == "text");
    // Typing goes through the input method, so dead keys and compose give their character (on commit).
    if (typed && !input::isControlHeld(pressed) && !input::isMetaHeld(pressed) && im &&
        gtk_im_context_filter_keypress(im.get(), event)) {
      // The input method took the key. Its text, if there is any, arrives through `onCommit`, so
      // answering here as well could type it twice.
      return true;
    }
    return input::answerKey(keyEvent, pressed, send, keyHooks());
  }

  bool onKeyRelease(GdkEventKey* event) {
    // The input method is given releases too, as some follow both halves of a key. The key stops
    // being held whatever it answers.
    const bool filtered = im && gtk_im_context_filter_keypress(im.get(), event);
    keysHeld.erase(event->hardware_keycode);
    return filtered;
  }

  // Committed text is answered as the press of an unnamed key that types the whole string, with
  // the keys held at the last press.
  void onCommit(const char* text) {
    input::answerKey({input::KeyPhase::down, LogicalKey::other, text != nullptr ? text : ""}, pressedNow, send,
                     keyHooks());
  }

  void setClientWindow(GdkWindow* window) {
    if (im) gtk_im_context_set_client_window(im.get(), window);
  }
};

PictureInput::PictureInput(Gtk::DrawingArea& area, std::function<std::optional<PictureBox>()> pictureBox,
                           input::InputSend send, PictureInputHooks hooks, Clock& clock)
    : impl_(std::make_unique<Impl>(*this, area, std::move(pictureBox), std::move(send), std::move(hooks), clock)) {
  // A drawing area does not ask for these events by itself.
  area.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK |
                  Gdk::SMOOTH_SCROLL_MASK | Gdk::TOUCH_MASK | Gdk::LEAVE_NOTIFY_MASK);
  Impl& impl = *impl_;
  auto& connections = impl.connections;
  // The false here and below connects each handler ahead of the widget's default one, so a handler
  // that returns true ends the event's handling.
  connections.emplace_back(area.signal_button_press_event().connect(sigc::mem_fun(impl, &Impl::onButtonPress), false));
  connections.emplace_back(
      area.signal_button_release_event().connect(sigc::mem_fun(impl, &Impl::onButtonRelease), false));
  connections.emplace_back(area.signal_motion_notify_event().connect(sigc::mem_fun(impl, &Impl::onMotion), false));
  connections.emplace_back(area.signal_leave_notify_event().connect(sigc::mem_fun(impl, &Impl::onLeave), false));
  connections.emplace_back(area.signal_grab_broken_event().connect(sigc::mem_fun(impl, &Impl::onGrabBroken), false));
  connections.emplace_back(area.signal_scroll_event().connect(sigc::mem_fun(impl, &Impl::onScroll), false));
  connections.emplace_back(area.signal_touch_event().connect(sigc::mem_fun(impl, &Impl::onTouch), false));
}

// Touch input is closed while everything it calls still exists. The commit handler carries a plain
// pointer to `Impl`, so it is disconnected in case the input method outlives this object.
PictureInput::~PictureInput() {
  close();
  if (impl_->im) {
    g_signal_handler_disconnect(impl_->im.get(), impl_->commitHandler);
    impl_->setClientWindow(nullptr);
  }
}

void PictureInput::attachKeys(Gtk::Widget& focusHolder) {
  Impl& impl = *impl_;
  if (impl.im) return;  // keys come from one holder
  // The user's input method, so that dead keys, compose and other scripts give their characters.
  impl.im.reset(gtk_im_multicontext_new());
  // Asks the input method to show unfinished text itself; this class handles committed text alone.
  gtk_im_context_set_use_preedit(impl.im.get(), FALSE);
  impl.commitHandler = g_signal_connect(
      impl.im.get(), "commit",
      G_CALLBACK(+[](GtkIMContext*, gchar* text, gpointer data) { static_cast<Impl*>(data)->onCommit(text); }), &impl);
  // A holder that is already realized will not send the signal connected below, so its window is
  // set now.
  if (focusHolder.get_realized()) impl.setClientWindow(focusHolder.get_window()->gobj());
  // The holder is captured by reference and read again each time it is realized, since GTK then
  // gives it a new window.
  impl.connections.emplace_back(focusHolder.signal_realize().connect(
      [&impl, &focusHolder] { impl.setClientWindow(focusHolder.get_window()->gobj()); }));
  impl.connections.emplace_back(focusHolder.signal_unrealize().connect([&impl] { impl.setClientWindow(nullptr); }));
  impl.connections.emplace_back(
      focusHolder.signal_key_press_event().connect(sigc::mem_fun(impl, &Impl::onKeyPress), false));
  impl.connections.emplace_back(
      focusHolder.signal_key_release_event().connect(sigc::mem_fun(impl, &Impl::onKeyRelease), false));
  impl.connections.emplace_back(focusHolder.signal_focus_in_event().connect(
      [&impl](GdkEventFocus*) {
        if (impl.im) gtk_im_context_focus_in(impl.im.get());
        return false;
      },
      false));
  impl.connections.emplace_back(focusHolder.signal_focus_out_event().connect(
      [&impl](GdkEventFocus*) {
        // Releases now go to another widget: nothing stays held here.
        impl.keysHeld.clear();
        impl.pressedNow.clear();
        if (impl.im) {
          // The reset after losing focus drops a half-finished composition, so that it does not
          // join the first key typed on return.
          gtk_im_context_focus_out(impl.im.get());
          gtk_im_context_reset(impl.im.get());
        }
        return false;
      },
      false));
}

void PictureInput::setMultiTouch(bool on) { impl_->touch->setMultiTouch(on); }

// Advances the rotation and sends the resulting input; a missing `canSetRotation` hook counts as
// false. The `rotated` hook runs last and so gets the quarter turns after the step.
void PictureInput::rotateStep() {
  const auto& hooks = impl_->hooks;
  impl_->send(rotation_.step(hooks.canSetRotation && hooks.canSetRotation()));
  if (hooks.rotated) hooks.rotated(rotation_.quarterTurns());
}

// The destructor calls this as well, so it runs a second time when the owner has already closed
// the input.
void PictureInput::close() { impl_->touch->close(); }

void PictureInput::paintEcho(cairo_t* cr) { impl_->paintEcho(cr); }

const input::PictureTouch& PictureInput::touch() const { return *impl_->touch; }

}  // namespace zelvo::ui
