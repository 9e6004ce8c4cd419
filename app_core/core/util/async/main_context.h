#pragma once

#include <functional>

#include "core/util/async/alive_guard.h"

namespace zelvo {

// True on the thread that runs the process's main loop (the thread that loaded the program).
bool isMainThread();

// Runs `work` on the main context from the loop, never inline, so it never runs inside a foreign callback's stack
// or on a library thread. Callable from any thread (GStreamer streaming threads, libnice).
void postToMain(std::function<void()> work);

// The same, but `work` is dropped when the owner behind `watch` died before it runs. Use it for every hand-off from
// a library thread to an object of ours.
void postToMain(AliveWatch watch, std::function<void()> work);

}  // namespace zelvo
