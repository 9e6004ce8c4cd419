/*
 * Checks a callback that is queued on the GLib main loop at most once at a time, however often it
 * is asked for. Posting marks it pending, the loop runs it later, and cancelling or destroying the
 * object removes the queued call. The tests count runs or log them, and turn the loop by hand
 * between steps.
 */
#include "core/util/async/coalesced_idle.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/util/async/main_context.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

TEST(CoalescedIdle, ABurstOfAsksRunsTheWorkOnceFromTheLoop) {
  int runs = 0;
  CoalescedIdle rebuild(G_PRIORITY_DEFAULT, [&] { ++runs; });
  for (int i = 0; i < 5; ++i) rebuild.post();
  EXPECT_EQ(runs, 0) << "ran inline";
  EXPECT_TRUE(rebuild.pending());
  test::drainLoop();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(rebuild.pending());
  rebuild.post();  // a later notice rebuilds again
  test::drainLoop();
  EXPECT_EQ(runs, 2);
}

TEST(CoalescedIdle, AnAskFromInsideTheWorkQueuesTheNextRun) {
  int runs = 0;
  std::unique_ptr<CoalescedIdle> rebuild;
  rebuild = std::make_unique<CoalescedIdle>(G_PRIORITY_DEFAULT, [&] {
    // The pending state must be cleared before the work runs, or this ask would be merged into the
    // run already under way. Run 1 posts, run 2 does not, so the count stops at 2.
    if (++runs == 1) rebuild->post();
  });
  rebuild->post();
  EXPECT_TRUE(test::runLoopUntil([&] { return runs == 2; }));
  EXPECT_FALSE(rebuild->pending());
}

TEST(CoalescedIdle, AnOwnerGoneWithACallQueuedIsNeverCalled) {
  struct Owner {
    std::vector<std::string>* log;
    CoalescedIdle rebuild{G_PRIORITY_DEFAULT, [this] { log->push_back("rebuilt"); }};
  };
  std::vector<std::string> log;
  std::unique_ptr<Owner> owner(new Owner{&log});
  owner->rebuild.post();
  owner.reset();
  bool after = false;
  // A marker posted after the owner is gone: once it has run, the loop has turned and the empty
  // log means something.
  postToMain([&] { after = true; });
  EXPECT_TRUE(test::runLoopUntil([&] { return after; }));
  EXPECT_TRUE(log.empty());
}

TEST(CoalescedIdle, TheWorkMayDestroyItsOwner) {
  struct Sheet {
    std::unique_ptr<Sheet>* holder;
    // The reset destroys the CoalescedIdle while its own callback is on the stack, so nothing may
    // touch the object once the work returns.
    CoalescedIdle rebuild{G_PRIORITY_DEFAULT, [this] { holder->reset(); }};  // the sheet closes itself
  };
  std::unique_ptr<Sheet> sheet;
  sheet.reset(new Sheet{&sheet});
  sheet->rebuild.post();
  EXPECT_TRUE(test::runLoopUntil([&] { return !sheet; }));
}

TEST(CoalescedIdle, CancelDropsTheQueuedCallAndAllowsANewOne) {
  int runs = 0;
  CoalescedIdle rebuild(G_PRIORITY_DEFAULT, [&] { ++runs; });
  rebuild.post();
  rebuild.cancel();
  EXPECT_FALSE(rebuild.pending());
  test::drainLoop();
  EXPECT_EQ(runs, 0);
  rebuild.post();
  test::drainLoop();
  EXPECT_EQ(runs, 1);
}

TEST(CoalescedIdle, RunsAtItsOwnPriority) {
  std::vector<std::string> order;
  CoalescedIdle afterRedraws(G_PRIORITY_DEFAULT_IDLE, [&] { order.push_back("idle"); });
  CoalescedIdle beforeRedraws(G_PRIORITY_DEFAULT, [&] { order.push_back("default"); });
  // Posted in the opposite order to the one expected: GLib dispatches lower numbers first, and the
  // default priority is 0 against 200 for default idle.
  afterRedraws.post();
  beforeRedraws.post();
  EXPECT_TRUE(test::runLoopUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"default", "idle"}));
}

}  // namespace
}  // namespace zelvo
