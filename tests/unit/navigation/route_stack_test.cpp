/*
 * Checks how a stack of routes reports its changes and hands results back. The fixture pushes
 * named routes and writes both the observer's events and the routes' completions into one log, so
 * a test can compare their relative order as plain text. Each test drives the stack, then calls
 * take() to read and clear that log; an extra take() before the step under test drops the setup's
 * entries. Events come before the completions of the same operation, and guards are consulted by
 * maybePop but not by pop.
 */
#include "core/navigation/route_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zelvo::navigation {
namespace {

// Records every event and completion as text, in the order they happen.
class RouteStackTest : public testing::Test {
 protected:
  RouteStackTest() {
    // Described when read, so routes named after their push returned show their names.
    watch_ = stack_.observe([this](const StackEvent& e) { log_.push_back([this, e] { return describe(e); }); });
  }

  // The name is stored only once stack_.push has returned the id, which is after the observer has
  // been told of the push. That is why events are kept as functions and described later. The
  // completion captures its name by value, so it needs no lookup.
  RouteId push(const std::string& name, std::function<bool()> guard = nullptr) {
    RouteId id = stack_.push({std::move(guard), [this, name](RouteResult result) {
                                // A result that is missing or holds another type gives an empty
                                // value here, and both read as "none".
                                auto value = resultAs<std::string>(result);
                                std::string text = name + " done " + (value ? *value : "none");
                                log_.push_back([text] { return text; });
                              }});
    names_[id] = name;
    return id;
  }

  // An absent id reads as "-", for example the neighbour below the first route.
  std::string name(const std::optional<RouteId>& id) { return id ? names_[*id] : "-"; }

  std::string describe(const StackEvent& e) {
    // Indexed by the numeric value of StackChange, so the order of these words must follow the
    // order of that enum.
    static const char* kinds[] = {"pushed", "popped", "removed", "replaced"};
    std::string text = std::string(kinds[static_cast<int>(e.change)]) + " " + name(e.route) + " " + name(e.other);
    if (e.covered) text += " covers " + name(e.covered);
    if (e.uncovered) text += " uncovers " + name(e.uncovered);
    return text;
  }

  // The exchange leaves log_ empty, so each call returns only what happened since the one before.
  // Entries turn into text here, when the names are known.
  std::vector<std::string> take() {
    std::vector<std::string> texts;
    for (const auto& entry : std::exchange(log_, {})) texts.push_back(entry());
    return texts;
  }

  RouteStack stack_;
  std::map<RouteId, std::string> names_;
  std::vector<std::function<std::string()>> log_;
  // Declared last and so destroyed first, before the log and names that its observer uses.
  ScopedConnection watch_;
};

TEST_F(RouteStackTest, PushAndPopTellObserversThenTheResult) {
  RouteId a = push("a");
  RouteId b = push("b");
  EXPECT_EQ(take(), (std::vector<std::string>{"pushed a -", "pushed b a covers a"}));
  EXPECT_TRUE(stack_.isCurrent(b));
  EXPECT_TRUE(stack_.isFirst(a));

  stack_.pop(std::string("chosen"));
  EXPECT_EQ(take(), (std::vector<std::string>{"popped b a uncovers a", "b done chosen"}));
  EXPECT_FALSE(stack_.contains(b));
  EXPECT_TRUE(stack_.isCurrent(a));
}

// The pop hands over an int while the completion asks for a string, so the value is dropped but
// the route still completes.
TEST_F(RouteStackTest, ResultOfAnotherTypeReadsAsNone) {
  push("a");
  push("b");
  take();
  stack_.pop(42);
  EXPECT_EQ(take().back(), "b done none");
}

TEST_F(RouteStackTest, GuardRefusesMaybePopButNotPop) {
  push("a");
  bool allow = false;
  int asked = 0;
  RouteId b = push("b", [&] {
    ++asked;
    return allow;
  });
  take();

  EXPECT_TRUE(stack_.maybePop(std::string("x"))) << "a refused pop is handled";
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(stack_.contains(b));
  EXPECT_TRUE(take().empty()) << "no event and no result when the guard refuses";

  allow = true;
  EXPECT_TRUE(stack_.maybePop());
  EXPECT_EQ(take(), (std::vector<std::string>{"popped b a uncovers a", "b done none"}));

  push("c", [] { return false; });
  take();
  EXPECT_TRUE(stack_.pop()) << "an unconditional pop ignores the guard";
}

// With one route left maybePop returns false even though the guard allows leaving, and the route
// stays. On an empty stack both kinds of pop return false.
TEST_F(RouteStackTest, MaybePopLeavesTheFirstRouteButAsksItsGuard) {
  int asked = 0;
  push("a", [&] {
    ++asked;
    return true;
  });
  take();
  EXPECT_FALSE(stack_.maybePop()) << "nothing to pop: the caller may leave";
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(stack_.size(), 1u);

  RouteStack empty;
  EXPECT_FALSE(empty.maybePop());
  EXPECT_FALSE(empty.pop());
}

// Unlike maybePop, pop takes the last route as well. Nothing lies below it, so the event has no
// neighbour and no "uncovers".
TEST_F(RouteStackTest, PoppingTheOnlyRouteEmptiesTheStack) {
  push("a");
  take();
  EXPECT_TRUE(stack_.pop());
  EXPECT_TRUE(stack_.empty());
  EXPECT_EQ(take(), (std::vector<std::string>{"popped a -", "a done none"}));
}

TEST_F(RouteStackTest, ReplaceAndRemoveCompleteWithNothing) {
  RouteId a = push("a");
  RouteId b = push("b");
  push("c");
  take();

  // The new route takes b's place below c, so the event covers and uncovers nothing, and b
  // completes without a value.
  auto d = stack_.replace(b, {nullptr, [this](RouteResult) { log_.push_back([] { return std::string("d done"); }); }});
  ASSERT_TRUE(d);
  names_[*d] = "d";
  EXPECT_EQ(take(), (std::vector<std::string>{"replaced d b", "b done none"}));
  EXPECT_EQ(stack_.routes(), (std::vector<RouteId>{a, *d, stack_.routes()[2]}));

  EXPECT_TRUE(stack_.remove(*d));
  EXPECT_EQ(take(), (std::vector<std::string>{"removed d a", "d done"})) << "removal below the top uncovers nothing";
  // An id that has left the stack is refused by both remove and replace.
  EXPECT_FALSE(stack_.remove(*d));
  EXPECT_FALSE(stack_.replace(b, {}));
}

// Both pops are told before either route completes. Only the pop that reaches a says "uncovers",
// since b was never shown in between. A condition that is never met still leaves the first route.
TEST_F(RouteStackTest, PopUntilUncoversOnlyWhereItStopsAndKeepsTheFirstRoute) {
  RouteId a = push("a");
  push("b");
  push("c");
  take();
  stack_.popUntil([a](RouteId id) { return id == a; });
  EXPECT_EQ(take(), (std::vector<std::string>{"popped c b", "popped b a uncovers a", "c done none", "b done none"}));

  push("e");
  take();
  stack_.popUntil([](RouteId) { return false; });
  EXPECT_EQ(stack_.routes(), (std::vector<RouteId>{a}));
}

// The new route goes on top first, so the stack is never empty on the way; the old ones then leave
// from the top down, and complete after all events.
TEST_F(RouteStackTest, ReplaceAllPushesThenRemovesTheOldRoutes) {
  push("a");
  push("b");
  take();
  RouteId home = stack_.replaceAll({});
  names_[home] = "home";
  EXPECT_EQ(take(), (std::vector<std::string>{"pushed home b", "removed b a", "removed a -", "b done none",
                                              "a done none"}));
  EXPECT_EQ(stack_.routes(), (std::vector<RouteId>{home}));
}

TEST_F(RouteStackTest, ChangesMadeByObserversAreToldAfterTheCurrentOne) {
  RouteId a = push("a");
  take();
  bool pushedFromObserver = false;
  // This observer runs while the outer push("b") has not returned, so b has no name yet; the log
  // can still show it because take() reads later.
  auto nested = stack_.observe([&](const StackEvent& e) {
    if (e.change == StackChange::pushed && e.other == a && !pushedFromObserver) {
      pushedFromObserver = true;
      push("c");
    }
  });
  push("b");
  EXPECT_EQ(take(), (std::vector<std::string>{"pushed b a covers a", "pushed c b covers b"}));
}

}  // namespace
}  // namespace zelvo::navigation
