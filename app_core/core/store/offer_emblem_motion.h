#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/animation/animation_controller.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"

namespace zelvo::store {

// Only these offer kinds ("new_user", "limited") move; every other emblem is a still painting.
bool offerEmblemMoves(std::string_view kind);

// When an emblem first plays after it starts: 700 ms plus 180 ms for each step of the offer id's UTF-16 code units
// summed, modulo 7, so the emblems of a row never move in step.
std::chrono::milliseconds offerEmblemFirstDelay(std::string_view offerId);

inline constexpr std::chrono::milliseconds kOfferEmblemPlay{900};
inline constexpr std::chrono::milliseconds kOfferEmblemGap{5000};

// How a moving emblem's painting is moved at play value t: lifted by `lift` logical pixels and turned by `angle`
// radians (clockwise) about its bottom centre or its centre. Still at exactly 0 and 1.
struct EmblemPose {
  double lift = 0;
  double angle = 0;
  bool aboutBottom = false;

  bool still() const { return lift == 0 && angle == 0; }
};
EmblemPose offerEmblemPose(std::string_view kind, double t);

// One emblem's plays: the first after `offerEmblemFirstDelay`, each next one `kOfferEmblemGap` after the last
// ended. Plays are skipped, never the schedule, while reduced motion is on; reduced motion switched on during a
// play stops it and ends the chain. Destroying the motion cancels its timer and its animation.
class OfferEmblemMotion {
 public:
  using TickerSource = std::function<std::unique_ptr<animation::Ticker>()>;

  // Starts the chain at once for a kind that moves; a still kind never starts a timer.
  OfferEmblemMotion(Clock& clock, std::string kind, std::string offerId, TickerSource ticker,
                    std::function<bool()> reducedMotion);
  ~OfferEmblemMotion();
  OfferEmblemMotion(const OfferEmblemMotion&) = delete;
  OfferEmblemMotion& operator=(const OfferEmblemMotion&) = delete;

  // The platform's settings were read again (the view's surroundings changed).
  void settingsChanged();

  double value() const { return controller_ ? controller_->value() : 0; }
  bool moving() const { return value() > 0 && value() < 1; }
  EmblemPose pose() const { return offerEmblemPose(kind_, value()); }
  bool timerPending() const { return timer_.pending(); }
  // Whether the play animation was made (on the first play that runs).
  bool hasAnimation() const { return controller_ != nullptr; }

  // Every change of the play value.
  [[nodiscard]] ScopedConnection onValue(std::function<void()> listener);

 private:
  void schedule(std::chrono::microseconds delay);
  void play();
  void played();

  Clock& clock_;
  std::string kind_;
  TickerSource ticker_;
  std::function<bool()> reducedMotion_;
  std::unique_ptr<animation::AnimationController> controller_;
  ScopedConnection statusWatch_;
  ScopedConnection valueWatch_;
  sigc::signal<void()> valueChanged_;
  bool playing_ = false;
  Timer timer_;
};

}  // namespace zelvo::store
