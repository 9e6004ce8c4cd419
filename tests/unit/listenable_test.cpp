/*
 * Checks that a Listenable calls a listener only while its ScopedConnection is held, that moving
 * the connection carries the subscription along, and that disconnect() ends it.
 */
#include "core/util/listenable.h"

#include <gtest/gtest.h>

#include <optional>

namespace zelvo {
namespace {

class Counter : public Listenable {
 public:
  void bump() { notifyListeners(); }
};

TEST(Listenable, ListenersAreCalledUntilTheirConnectionIsDropped) {
  Counter counter;
  int calls = 0;
  // Held in an optional so that reset() can destroy it mid-test.
  std::optional<ScopedConnection> connection = counter.addListener([&] { ++calls; });
  counter.bump();
  EXPECT_EQ(calls, 1);

  ScopedConnection moved = std::move(*connection);
  connection.reset();  // the moved-from holder must not end the subscription
  counter.bump();
  EXPECT_EQ(calls, 2);

  moved.disconnect();
  counter.bump();
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace zelvo
