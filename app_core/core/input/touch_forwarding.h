#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>

namespace zelvo::input {

// A point on the phone picture's surface, in logical pixels from its top-left corner.
struct SurfacePoint {
  double x = 0;
  double y = 0;
  bool operator==(const SurfacePoint&) const = default;
};

struct SurfaceSize {
  double width = 0;
  double height = 0;
  bool operator==(const SurfaceSize&) const = default;
};

// The toolkit's event time: a monotonic duration.
using EventStamp = std::chrono::microseconds;

enum class TouchType { down, move, up };

// One finger change for the phone, still in surface coordinates. `slot` is the phone finger in multi-touch mode
// and none with a single finger.
struct TouchStep {
  TouchType type = TouchType::down;
  SurfacePoint position;
  std::optional<int> slot;
  std::optional<EventStamp> stamp;
  bool operator==(const TouchStep&) const = default;
};

// Turns the host's pointers into phone fingers. With one finger (the phone lacks "multi_touch") a second pointer
// lifts the forwarded finger and nothing more goes until every pointer is up; with several, each pointer gets the
// smallest free slot of ten. The mode of a gesture is fixed when its first pointer lands.
class TouchForwarding {
 public:
  static constexpr int kSlots = 10;
  // A long press (the mouse's secondary button) is held on the phone at least this long after its press.
  static constexpr std::chrono::milliseconds kLongPressHold{650};

  std::optional<TouchStep> down(int pointer, SurfacePoint position, EventStamp stamp, bool longPress = false);
  std::optional<TouchStep> move(int pointer, SurfacePoint position, EventStamp stamp);
  std::optional<TouchStep> up(int pointer, SurfacePoint position, std::optional<EventStamp> timeStamp = std::nullopt);
  // How long the up of `pointer` must still wait (zero when it may go now). Forgets the pointer's long press.
  std::chrono::microseconds holdFor(int pointer, EventStamp upStamp);

  // Takes effect at once when no pointer is down; turned off mid-gesture, that gesture sends nothing more.
  void setMultiTouch(bool on);
  bool multiTouch() const { return multiTouch_; }
  bool inMultiTouch() const { return inMultiTouch_; }
  const std::set<int>& pointersDown() const { return pointersDown_; }

 private:
  bool multiTouch_ = false;
  bool inMultiTouch_ = false;
  std::set<int> pointersDown_;
  std::map<int, EventStamp> longPressDowns_;
  std::optional<int> soloPointer_;
  SurfacePoint soloPosition_;
  std::map<int, int> slots_;
};

}  // namespace zelvo::input
