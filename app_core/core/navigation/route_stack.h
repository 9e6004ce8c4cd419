#pragma once

#include <sigc++/signal.h>

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/util/scoped_connection.h"

namespace zelvo::navigation {

using RouteId = std::uint64_t;

// What a route completes with. Empty when it was dismissed, removed or replaced without a value.
using RouteResult = std::any;

// The typed value of a result, or none when there is none or it is of another type.
template <class T>
std::optional<T> resultAs(RouteResult& result) {
  if (auto* value = std::any_cast<T>(&result)) return std::move(*value);
  return std::nullopt;
}

// What the stack keeps of each route besides its id.
struct RouteHooks {
  // Asked by maybePop before the route leaves; answering false keeps it (the guard may act instead).
  std::function<bool()> popGuard;
  // Runs once when the route leaves the stack, after the observers have heard of it.
  std::function<void(RouteResult)> onComplete;
};

enum class StackChange { pushed, popped, removed, replaced };

struct StackEvent {
  StackChange change;
  // The route pushed, popped or removed; for a replacement, the new route.
  RouteId route;
  // pushed: the route it lies on; popped or removed: the route that was below it; replaced: the old route.
  std::optional<RouteId> other;
  // The route that stopped being the top-most one, and the one that became top-most again. Told once per
  // operation, on its last event, so a pop-until uncovers only the route it stops at.
  std::optional<RouteId> covered;
  std::optional<RouteId> uncovered;
};

// The bookkeeping of one navigator: an ordered stack of route ids, the result contract and the observer events.
// Events are delivered in the order the operations happened, even when an observer changes the stack again.
class RouteStack {
 public:
  RouteStack() = default;
  RouteStack(const RouteStack&) = delete;
  RouteStack& operator=(const RouteStack&) = delete;

  RouteId push(RouteHooks hooks);
  // Takes the top route off whatever its guard says; its result is `result`. False when the stack is empty.
  bool pop(RouteResult result = {});
  // A pop the top route may refuse. True when handled (popped, or refused by the guard); false when there is
  // nothing to pop: the stack is empty or holds only its first route, which then stays (the caller may leave).
  bool maybePop(RouteResult result = {});
  // Puts a new route where `old` stands; the old one completes with nothing. Returns the new id, or none when
  // `old` is not in the stack.
  std::optional<RouteId> replace(RouteId old, RouteHooks hooks);
  // Replaces the whole stack with one new route; the old ones complete with nothing.
  RouteId replaceAll(RouteHooks hooks);
  // Takes a route out wherever it stands; it completes with nothing. False when it is not in the stack.
  bool remove(RouteId route);
  // Pops routes from the top until `stop` holds for the top route; never pops the first route.
  void popUntil(const std::function<bool(RouteId)>& stop);

  [[nodiscard]] ScopedConnection observe(std::function<void(const StackEvent&)> observer) {
    return sigc::connection(changed_.connect(std::move(observer)));
  }

  bool contains(RouteId route) const;
  bool isCurrent(RouteId route) const { return current() == route; }
  bool isFirst(RouteId route) const { return !entries_.empty() && entries_.front().id == route; }
  std::optional<RouteId> current() const;
  bool canPop() const { return entries_.size() > 1; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  std::vector<RouteId> routes() const;

 private:
  struct Entry {
    RouteId id;
    RouteHooks hooks;
  };
  struct Completion {
    std::function<void(RouteResult)> onComplete;
    RouteResult result;
  };

  // One operation's events and completions, delivered together once the stack is in its new state.
  struct Batch {
    std::optional<RouteId> currentBefore;
    std::vector<StackEvent> events;
    std::vector<Completion> completions;
  };

  Batch begin() const { return Batch{current(), {}, {}}; }
  void takeOut(Batch& batch, std::size_t index, RouteResult result, StackChange change);
  void finish(Batch batch);
  void deliver();
  std::optional<RouteId> below(std::size_t index) const;

  std::vector<Entry> entries_;
  RouteId nextId_ = 1;
  sigc::signal<void(const StackEvent&)> changed_;
  std::vector<Batch> pending_;
  bool delivering_ = false;
};

}  // namespace zelvo::navigation
