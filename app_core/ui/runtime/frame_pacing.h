#pragma once

#include <gdk/gdk.h>

namespace zelvo::ui {

// Whether the display has drawn what the last frames sent it, asked once per frame of `clock`.
//
// Without a compositor nothing makes GTK wait for the X server: a running animation sends a frame every 16 ms
// whether or not the server drew the last one. A software server (Xvfb, a VNC or remote desktop) then falls further
// behind every frame, and everything the window asks of it waits minutes behind the queued drawing. So a frame
// sends a fence (a request the server answers in turn) and the next frame looks for the answer without waiting:
// while it is missing, animations skip their frame and their values catch up with the clock once it arrives.
bool displayKeepsUp(GdkFrameClock* clock);

}  // namespace zelvo::ui
