/*
 * Maps host pointers to phone touch steps, either through one solo pointer or through a
 * pointer-to-slot table. down(), move() and up() branch on inMultiTouch_, which follows
 * multiTouch_ only while no pointer is down, so a gesture ends in the mode it began with. An empty
 * result means there is nothing to send. For a long press, holdFor() must run before up(), which
 * forgets the press time.
 */
#include "core/input/touch_forwarding.h"

#include <algorithm>

namespace zelvo::input {

std::optional<TouchStep> TouchForwarding::down(int pointer, SurfacePoint position, EventStamp stamp, bool longPress) {
  pointersDown_.insert(pointer);
  if (longPress) longPressDowns_[pointer] = stamp;

  if (!inMultiTouch_) {
    if (pointersDown_.size() == 1) {
      soloPointer_ = pointer;
      soloPosition_ = position;
      return TouchStep{TouchType::down, position, std::nullopt, stamp};
    }
    if (soloPointer_) {
      // A second pointer landed: lift the phone's finger; the rest of this gesture is not forwarded.
      soloPointer_.reset();
      // The up goes out at the solo finger's last forwarded position, not where the second pointer
      // landed.
      return TouchStep{TouchType::up, soloPosition_, std::nullopt, stamp};
    }
    return std::nullopt;
  }

  if (!multiTouch_ || static_cast<int>(slots_.size()) >= kSlots) return std::nullopt;
  int slot = 0;
  // Slots in use, in order: the first gap is the smallest free one.
  std::set<int> used;
  // With slots 0 and 2 held, the new pointer gets 1.
  for (const auto& [held, taken] : slots_) used.insert(taken);
  while (used.contains(slot)) ++slot;
  slots_[pointer] = slot;
  return TouchStep{TouchType::down, position, slot, stamp};
}

std::optional<TouchStep> TouchForwarding::move(int pointer, SurfacePoint position, EventStamp stamp) {
  if (inMultiTouch_) {
    auto found = slots_.find(pointer);
    if (found == slots_.end()) return std::nullopt;
    return TouchStep{TouchType::move, position, found->second, stamp};
  }
  if (soloPointer_ != pointer) return std::nullopt;
  soloPosition_ = position;
  return TouchStep{TouchType::move, position, std::nullopt, stamp};
}

std::optional<TouchStep> TouchForwarding::up(int pointer, SurfacePoint position, std::optional<EventStamp> timeStamp) {
  longPressDowns_.erase(pointer);
  pointersDown_.erase(pointer);
  std::optional<TouchStep> step;
  if (inMultiTouch_) {
    if (auto found = slots_.find(pointer); found != slots_.end()) {
      step = TouchStep{TouchType::up, position, found->second, timeStamp};
      slots_.erase(found);
    }
  } else if (soloPointer_ == pointer) {
    soloPointer_.reset();
    step = TouchStep{TouchType::up, position, std::nullopt, timeStamp};
  }
  // A mode change asked for mid-gesture takes hold here, after the step was built in the old mode.
  if (pointersDown_.empty()) inMultiTouch_ = multiTouch_;
  return step;
}

std::chrono::microseconds TouchForwarding::holdFor(int pointer, EventStamp upStamp) {
  auto found = longPressDowns_.find(pointer);
  if (found == longPressDowns_.end()) return std::chrono::microseconds::zero();
  // Pressed at 1000 ms and released at 1200 ms, the up waits 450 ms; from 1650 ms on it waits
  // zero.
  const auto wait = found->second + kLongPressHold - upStamp;
  longPressDowns_.erase(found);
  return std::max(wait, std::chrono::microseconds::zero());
}

void TouchForwarding::setMultiTouch(bool on) {
  multiTouch_ = on;
  if (pointersDown_.empty()) {
    inMultiTouch_ = on;
  } else if (inMultiTouch_ && !on) {
    // Without slots, later moves and ups of these pointers find nothing and send nothing.
    slots_.clear();
  }
}

}  // namespace zelvo::input
