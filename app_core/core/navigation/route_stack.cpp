/*
 * Changes an ordered stack of routes and reports each change once the entries have settled. A
 * changing operation takes a batch from begin() before it touches the entries, records its events
 * and completions there, and hands it to finish(). That step works out which route was covered or
 * uncovered and queues the batch for deliver(), which runs observers first and completions after
 * them. Since these callbacks may call back into the stack, batches wait in one queue and go out
 * in order.
 */
#include "core/navigation/route_stack.h"

#include <algorithm>

namespace zelvo::navigation {

RouteId RouteStack::push(RouteHooks hooks) {
  Batch batch = begin();
  RouteId id = nextId_++;
  std::optional<RouteId> lying = current();
  entries_.push_back({id, std::move(hooks)});
  batch.events.push_back({StackChange::pushed, id, lying, {}, {}});
  finish(std::move(batch));
  return id;
}

bool RouteStack::pop(RouteResult result) {
  if (entries_.empty()) return false;
  Batch batch = begin();
  takeOut(batch, entries_.size() - 1, std::move(result), StackChange::popped);
  finish(std::move(batch));
  return true;
}

bool RouteStack::maybePop(RouteResult result) {
  if (entries_.empty()) return false;
  // The guard may change the stack itself; ask it on a copy so it can replace its own hooks safely.
  auto guard = entries_.back().hooks.popGuard;
  if (guard && !guard()) return true;
  // Checked after the guard, which may itself have shortened the stack; the guard of a lone first
  // route is therefore asked too, though that route stays.
  if (!canPop()) return false;
  return pop(std::move(result));
}

std::optional<RouteId> RouteStack::replace(RouteId old, RouteHooks hooks) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [old](const Entry& e) { return e.id == old; });
  if (it == entries_.end()) return std::nullopt;
  Batch batch = begin();
  RouteId id = nextId_++;
  // The old completion has to be moved out before the entry is overwritten, or it would be lost
  // with the old hooks.
  Completion done{std::move(it->hooks.onComplete), {}};
  *it = Entry{id, std::move(hooks)};
  batch.events.push_back({StackChange::replaced, id, old, {}, {}});
  batch.completions.push_back(std::move(done));
  finish(std::move(batch));
  return id;
}

RouteId RouteStack::replaceAll(RouteHooks hooks) {
  Batch batch = begin();
  RouteId id = nextId_++;
  std::optional<RouteId> lying = current();
  // The new route goes on first, so the stack is never empty on the way. With 1, 2, 3 and a new 4
  // the events read: 4 pushed, then 3, 2 and 1 removed.
  entries_.push_back({id, std::move(hooks)});
  batch.events.push_back({StackChange::pushed, id, lying, {}, {}});
  while (entries_.size() > 1) takeOut(batch, entries_.size() - 2, {}, StackChange::removed);
  finish(std::move(batch));
  return id;
}

bool RouteStack::remove(RouteId route) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [route](const Entry& e) { return e.id == route; });
  if (it == entries_.end()) return false;
  Batch batch = begin();
  takeOut(batch, static_cast<std::size_t>(it - entries_.begin()), {}, StackChange::removed);
  finish(std::move(batch));
  return true;
}

void RouteStack::popUntil(const std::function<bool(RouteId)>& stop) {
  // If the top route already satisfies the stop test, the batch stays without events and finish()
  // tells nobody.
  Batch batch = begin();
  while (entries_.size() > 1 && !stop(entries_.back().id)) {
    takeOut(batch, entries_.size() - 1, {}, StackChange::popped);
  }
  finish(std::move(batch));
}

bool RouteStack::contains(RouteId route) const {
  return std::any_of(entries_.begin(), entries_.end(), [route](const Entry& e) { return e.id == route; });
}

std::optional<RouteId> RouteStack::current() const {
  if (entries_.empty()) return std::nullopt;
  return entries_.back().id;
}

std::vector<RouteId> RouteStack::routes() const {
  std::vector<RouteId> ids;
  ids.reserve(entries_.size());
  for (const auto& entry : entries_) ids.push_back(entry.id);
  return ids;
}

std::optional<RouteId> RouteStack::below(std::size_t index) const {
  if (index == 0) return std::nullopt;
  return entries_[index - 1].id;
}

void RouteStack::takeOut(Batch& batch, std::size_t index, RouteResult result, StackChange change) {
  // The id, the route below and the completion are all read before the erase, which destroys the
  // entry and shifts those above it.
  RouteId id = entries_[index].id;
  std::optional<RouteId> under = below(index);
  batch.completions.push_back({std::move(entries_[index].hooks.onComplete), std::move(result)});
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  batch.events.push_back({change, id, under, {}, {}});
}

void RouteStack::finish(Batch batch) {
  if (batch.events.empty()) return;
  std::optional<RouteId> now = current();
  // Pushing 2 over 1 covers 1, which is still in the stack. Popping 2 again uncovers 1, while 2 is
  // gone and so is not reported as covered. Taking out a route below the top changes neither.
  if (now != batch.currentBefore) {
    auto& last = batch.events.back();
    if (batch.currentBefore && contains(*batch.currentBefore)) last.covered = batch.currentBefore;
    // A route becomes current "again" only when it was in the stack before this operation.
    bool wasThere = now && std::none_of(batch.events.begin(), batch.events.end(), [&](const StackEvent& e) {
                      return e.route == *now && e.change != StackChange::popped && e.change != StackChange::removed;
                    });
    if (wasThere) last.uncovered = now;
  }
  pending_.push_back(std::move(batch));
  deliver();
}

void RouteStack::deliver() {
  // An observer or a completion that changes the stack queues its batch behind the one being delivered.
  if (delivering_) return;
  delivering_ = true;
  while (!pending_.empty()) {
    Batch batch = std::move(pending_.front());
    // Taken off the queue before any callback runs, because a callback may append to the queue and
    // move its elements.
    pending_.erase(pending_.begin());
    for (const auto& event : batch.events) changed_.emit(event);
    for (auto& done : batch.completions) {
      if (done.onComplete) done.onComplete(std::move(done.result));
    }
  }
  delivering_ = false;
}

}  // namespace zelvo::navigation
