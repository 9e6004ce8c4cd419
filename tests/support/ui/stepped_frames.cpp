/*
 * Puts a hand-driven source of frames in place of the normal tickers. A ticker made under the
 * override registers an entry in the shared state, its start and stop fill or empty the entry's
 * callback, and a step moves the time and calls the filled ones. Tickers hold the state weakly, so
 * one that outlives the clock does nothing.
 */
#include "support/ui/stepped_frames.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/animation/ticker.h"
#include "ui/runtime/animation.h"

namespace zelvo::test {

struct SteppedFrames::State {
  struct Entry {
    std::size_t id;
    animation::Ticker::FrameCallback onFrame;  // empty while stopped
  };
  std::chrono::microseconds now{1'000'000};
  // Ids are not reused, so one noted by a step can't come to mean a newer ticker.
  std::size_t nextId = 0;
  std::vector<Entry> tickers;

  // The pointer goes into the vector: adding or erasing an entry invalidates it.
  Entry* find(std::size_t id) {
    auto it = std::find_if(tickers.begin(), tickers.end(), [id](const Entry& entry) { return entry.id == id; });
    return it == tickers.end() ? nullptr : &*it;
  }
};

namespace {

class SteppedTicker final : public animation::Ticker {
 public:
  explicit SteppedTicker(std::weak_ptr<SteppedFrames::State> state) : state_(std::move(state)) {
    if (auto shared = state_.lock()) {
      id_ = shared->nextId++;
      shared->tickers.push_back({id_, {}});
    }
  }
  ~SteppedTicker() override {
    if (auto shared = state_.lock()) {
      std::erase_if(shared->tickers, [this](const SteppedFrames::State::Entry& entry) { return entry.id == id_; });
    }
  }
  SteppedTicker(const SteppedTicker&) = delete;
  SteppedTicker& operator=(const SteppedTicker&) = delete;

  void start(FrameCallback onFrame) override {
    if (auto shared = state_.lock()) {
      if (auto* entry = shared->find(id_)) entry->onFrame = std::move(onFrame);
    }
  }
  void stop() override {
    if (auto shared = state_.lock()) {
      if (auto* entry = shared->find(id_)) entry->onFrame = {};
    }
  }

 private:
  std::weak_ptr<SteppedFrames::State> state_;
  std::size_t id_ = 0;
};

}  // namespace

SteppedFrames::SteppedFrames() : state_(std::make_shared<State>()) {
  std::weak_ptr<State> weak = state_;
  ui::overrideFrameTickers([weak](Gtk::Widget&) { return std::make_unique<SteppedTicker>(weak); });
}

SteppedFrames::~SteppedFrames() { ui::overrideFrameTickers(nullptr); }

void SteppedFrames::step(std::chrono::microseconds by) {
  state_->now += by;
  // A frame may start, stop or destroy other tickers: each one is looked up afresh before its turn.
  std::vector<std::size_t> ids;
  // A ticker started from rest by another's callback is not in this list and waits for the next
  // step.
  for (const auto& entry : state_->tickers) {
    if (entry.onFrame) ids.push_back(entry.id);
  }
  for (std::size_t id : ids) {
    State::Entry* entry = state_->find(id);
    if (!entry || !entry->onFrame) continue;
    // A copy, since the callback may stop its own ticker or add others, which would clear or move
    // the stored function while it runs.
    const animation::Ticker::FrameCallback callback = entry->onFrame;
    callback(state_->now);
  }
}

}  // namespace zelvo::test
