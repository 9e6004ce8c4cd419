/*
 * Resumes a waiting coroutine from the main loop: wake queues one source, and dispatch resumes the
 * handle when it fires.
 */
#include "core/util/async/suspension.h"

#include <glib.h>

#include <utility>

namespace zelvo::detail {

Suspension::~Suspension() {
  // A queued source holds a raw pointer to this object, so it must be destroyed before it can
  // fire.
  if (posted_) {
    g_source_destroy(posted_);
    g_source_unref(posted_);
  }
}

void Suspension::wake() {
  if (woken_ || !handle_) return;
  woken_ = true;
  posted_ = g_idle_source_new();
  g_source_set_priority(posted_, G_PRIORITY_DEFAULT);
  g_source_set_callback(posted_, &Suspension::dispatch, this, nullptr);
  g_source_attach(posted_, g_main_context_default());
}

int Suspension::dispatch(void* data) {
  auto* self = static_cast<Suspension*>(data);
  // Resuming may finish the coroutine and destroy this object: forget the source first.
  g_source_unref(std::exchange(self->posted_, nullptr));
  self->cancelWatch_.disconnect();
  self->handle_.resume();
  return G_SOURCE_REMOVE;
}

}  // namespace zelvo::detail
