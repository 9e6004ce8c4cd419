#pragma once

#include <functional>

namespace zelvo {

// One call of `work` from the main loop however often it is asked for before it runs: a view that rebuilds on
// every notice of a burst rebuilds once, after the handler that is still running in one of its parts. Owns its
// source, so an owner destroyed with a call pending is never called.
class CoalescedIdle {
 public:
  // `priority` is GLib's: G_PRIORITY_DEFAULT runs before redraws, G_PRIORITY_DEFAULT_IDLE after them.
  CoalescedIdle(int priority, std::function<void()> work);
  ~CoalescedIdle();
  CoalescedIdle(const CoalescedIdle&) = delete;
  CoalescedIdle& operator=(const CoalescedIdle&) = delete;

  // Queues the call unless one is already queued. Asked again from inside `work`, it queues the next one.
  void post();
  // Drops the queued call, if any: for an owner that does the work at once instead.
  void cancel();
  bool pending() const { return source_ != 0; }

 private:
  static int fire(void* self);

  int priority_;
  std::function<void()> work_;
  unsigned source_ = 0;
};

}  // namespace zelvo
