/*
 * Runs GLib's default main context until a condition holds, a span passes or nothing is ready. The
 * timed waits sleep inside the context, and a timeout source on it wakes them. Conditions are
 * checked only between iterations, so a slow callback delays the deadline too.
 */
#include "support/main_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace zelvo::test {

bool runLoopUntilWithin(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  GMainContext* context = g_main_context_default();
  bool expired = false;
  guint watchdog = g_timeout_add(static_cast<guint>(deadline.count()), [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &expired);
  while (!done() && !expired) g_main_context_iteration(context, TRUE);
  // A fired watchdog has already removed itself; a pending one must go, as it points at `expired`
  // on this stack frame.
  if (!expired) g_source_remove(watchdog);
  // Asks again, since the iteration that fired the watchdog may also have met the condition.
  return !expired || done();
}

bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  if (runLoopUntilWithin(done, deadline)) return true;
  ADD_FAILURE() << "watchdog: the main loop did not reach its condition within " << deadline.count() << " ms";
  return false;
}

// On timeout, `pending` is asked afresh, so the list may be shorter than at the deadline.
bool runLoopUntilIdle(const std::function<std::vector<std::string>()>& pending, std::chrono::milliseconds deadline) {
  if (runLoopUntil([&] { return pending().empty(); }, deadline)) return true;
  std::string names;
  for (const std::string& name : pending()) names += "\n  " + name;
  ADD_FAILURE() << "still running:" << names;
  return false;
}

void runLoopFor(std::chrono::milliseconds span) {
  bool over = false;
  g_timeout_add(static_cast<guint>(span.count()), [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &over);
  while (!over) g_main_context_iteration(g_main_context_default(), TRUE);
}

void drainLoop() {
  // A running animation can keep a frame due at every look on a slow machine: after a while what is still due is
  // that, not work waiting to settle.
  const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  // FALSE: does not wait for events, so the first look that dispatches nothing ends the loop.
  while (g_main_context_iteration(g_main_context_default(), FALSE) && g_get_monotonic_time() < end) {
  }
}

}  // namespace zelvo::test
