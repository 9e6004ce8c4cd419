/*
 * Implements a cancellation flag shared by all copies of a token through one State. Cancelling
 * sets the flags, then the GCancellable if one was made, then runs the subscribers, so whoever is
 * woken already sees the final state. A token without a State ignores cancelling.
 */
#include "core/util/async/cancellation.h"

#include <gio/gio.h>
#include <sigc++/signal.h>

#include "core/util/gptr.h"

namespace zelvo {

struct CancellationToken::State {
  bool cancelled = false;
  bool timedOut = false;
  GPtr<GCancellable> cancellable;  // made on first use: most tokens never meet a GIO call
  sigc::signal<void()> subscribers;
};

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

CancellationToken CancellationToken::none() { return CancellationToken(nullptr); }

void CancellationToken::cancel() { cancelWith(false); }

void CancellationToken::cancelAsTimedOut() { cancelWith(true); }

void CancellationToken::cancelWith(bool timedOut) {
  // The first cancel wins: a later timeout does not change timedOut, and a subscriber that cancels
  // again returns here.
  if (!state_ || state_->cancelled) return;
  auto keep = state_;  // a subscriber may drop the last other copy
  keep->cancelled = true;
  keep->timedOut = timedOut;
  if (keep->cancellable) g_cancellable_cancel(keep->cancellable.get());
  keep->subscribers.emit();
  // Frees the callbacks and whatever they captured, as they can never run again.
  keep->subscribers.clear();
}

bool CancellationToken::isCancelled() const { return state_ && state_->cancelled; }

bool CancellationToken::isTimedOut() const { return state_ && state_->timedOut; }

void CancellationToken::throwIfCancelled() const {
  if (isCancelled()) throw Cancelled(state_->timedOut);
}

GCancellable* CancellationToken::gCancellable() const {
  if (!state_) return nullptr;
  if (!state_->cancellable) {
    state_->cancellable.reset(g_cancellable_new());
    // One made after the cancel has missed it and must catch up here.
    if (state_->cancelled) g_cancellable_cancel(state_->cancellable.get());
  }
  return state_->cancellable.get();
}

ScopedConnection CancellationToken::onCancel(std::function<void()> onCancel) const {
  if (!state_) return {};
  if (state_->cancelled) {
    onCancel();
    return {};
  }
  return sigc::connection(state_->subscribers.connect(std::move(onCancel)));
}

}  // namespace zelvo
