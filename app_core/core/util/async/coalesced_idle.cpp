#include "core/util/async/coalesced_idle.h"

#include <glib.h>

#include <utility>

namespace zelvo {

CoalescedIdle::CoalescedIdle(int priority, std::function<void()> work) : priority_(priority), work_(std::move(work)) {}

CoalescedIdle::~CoalescedIdle() { cancel(); }

void CoalescedIdle::post() {
  if (source_ != 0) return;
  source_ = g_idle_add_full(priority_, &CoalescedIdle::fire, this, nullptr);
}

void CoalescedIdle::cancel() {
  if (source_ != 0) g_source_remove(std::exchange(source_, 0));
}

int CoalescedIdle::fire(void* self) {
  auto* idle = static_cast<CoalescedIdle*>(self);
  // Cleared first: `work` may ask again, or destroy the owner and this with it.
  idle->source_ = 0;
  idle->work_();
  return G_SOURCE_REMOVE;
}

}  // namespace zelvo
