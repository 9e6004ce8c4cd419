/*
 * Keeps at most one fence request in flight per X connection and polls for its reply once a frame,
 * sending the next only after the last was answered.
 */
#include "ui/runtime/frame_pacing.h"

#include <X11/Xlib-xcb.h>
#include <gdk/gdkx.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

namespace zelvo::ui {

namespace {

struct Fence {
  xcb_connection_t* connection = nullptr;
  unsigned int sequence = 0;
  bool sent = false;
  gint64 frame = -1;
  bool keepsUp = true;
};

Fence& fence() {
  static Fence state;
  return state;
}

}  // namespace

bool displayKeepsUp(GdkFrameClock* clock) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return true;
  Fence& f = fence();
  // Every animation of one frame gets the same answer.
  const gint64 frame = gdk_frame_clock_get_frame_counter(clock);
  if (frame == f.frame) return f.keepsUp;
  f.frame = frame;
  xcb_connection_t* connection = XGetXCBConnection(gdk_x11_display_get_xdisplay(display));
  if (connection != f.connection) {
    // A sequence number means nothing on another connection, so the old fence is dropped.
    f = Fence{.connection = connection, .frame = frame};
  }
  if (f.sent) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // No answer yet: `sent` stays true, so the next frame polls this same fence.
    if (!xcb_poll_for_reply(connection, f.sequence, &reply, &error)) {
      f.keepsUp = false;
      return false;
    }
    std::free(reply);
    std::free(error);
  }
  f.sequence = xcb_get_input_focus(connection).sequence;
  f.sent = true;
  // Without the flush the request could sit in the client's buffer and its answer never come.
  xcb_flush(connection);
  f.keepsUp = true;
  return true;
}

}  // namespace zelvo::ui
