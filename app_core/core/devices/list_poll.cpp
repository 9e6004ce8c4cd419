/*
 * Keeps the phone list fresh with a chain of one-shot timers: each tick reloads if the page is on
 * top, then sets the next timer. Showing and hiding the app restarts or breaks that chain, and the
 * alive guard ties the spawned work to this object.
 */
#include "core/devices/list_poll.h"

#include "core/util/async/spawn.h"

namespace zelvo::devices {

ListPoll::ListPoll(ListPollHost& host, std::function<Clock&()> clock) : host_(host), clock_(std::move(clock)) {}

void ListPoll::start() { schedule(); }

std::optional<std::chrono::seconds> ListPoll::pending() const {
  if (!timer_.pending()) return std::nullopt;
  return interval_;
}

void ListPoll::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (!visible) {
    timer_.cancel();
    interval_.reset();
    return;
  }
  reloadNow();
  schedule();
}

void ListPoll::reloadNow() { spawn("devices", "reload", reloadThenFollow(), alive_.token()); }

void ListPoll::schedule() {
  timer_.cancel();
  interval_.reset();
  if (!visible_) return;
  // The rhythm is picked only here, so a phone that starts changing during a calm wait speeds up
  // the ticks only from the next schedule().
  interval_ = host_.anyPhoneChanging() ? kBusy : kCalm;
  timer_ = clock_().startTimer(*interval_, [this] {
    if (!visible_) return;
    spawn("devices", "refresh tick", tick(), alive_.token());
  });
}

Task<void> ListPoll::tick() {
  AliveWatch alive = alive_.watch();
  if (host_.onTop()) {
    co_await host_.reload();
    // The object may be destroyed during the reload, so no member may be touched before this
    // check.
    if (!alive) co_return;
    host_.afterReload();
  }
  // A hide meanwhile stops the rhythm; a show meanwhile already set a timer, which this one replaces.
  if (visible_) schedule();
}

Task<void> ListPoll::reloadThenFollow() {
  AliveWatch alive = alive_.watch();
  co_await host_.reload();
  if (!alive) co_return;
  host_.afterReload();
}

}  // namespace zelvo::devices
