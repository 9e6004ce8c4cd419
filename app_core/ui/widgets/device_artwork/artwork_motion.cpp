/*
 * Runs the animations behind one drawn phone's screen and hands their current values to the
 * painter. follow compares the artwork's screen with the one being animated, rebuilds the loop
 * when it differs, and then starts or retargets the level glide. The controllers only ask for a
 * redraw; the values are read back through state when the phone is painted. With reduced motion
 * nothing is kept, and state returns its defaults.
 */
#include "ui/widgets/device_artwork/artwork_motion.h"

#include <chrono>

#include "core/animation/curves.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/motion.h"

namespace zelvo::ui {

using artwork::ArtworkScreen;

namespace {

// Goes through microseconds so fractions of a millisecond survive: 16.5 ms becomes 16500.
std::chrono::microseconds millis(double ms) { return std::chrono::microseconds(static_cast<long long>(ms * 1000)); }

constexpr double kSpinnerTurnMs = 1000;

// The level a screen glides to, for the screens that have one.
std::optional<double> levelTarget(const artwork::DeviceArtwork& artwork, ArtworkScreen screen) {
  if (screen == ArtworkScreen::wave) return artwork::waveTarget(artwork.fillPercent, artwork.waveLevel);
  if (screen == ArtworkScreen::filling) return artwork::fillingFraction(*artwork.fillPercent);
  return std::nullopt;
}

}  // namespace

ArtworkMotion::ArtworkMotion(Gtk::Widget& host, std::function<void()> redraw)
    : host_(host), redraw_(std::move(redraw)) {}

ArtworkMotion::~ArtworkMotion() = default;

// Handlers go before the controllers they listen to. Openness returns to 1, open eyes, so the next
// robot loop compares its first value with a known state.
void ArtworkMotion::release() {
  loopConnection_ = {};
  levelConnection_ = {};
  loop_.reset();
  level_.reset();
  openness_ = 1;
}

void ArtworkMotion::startLoop(double periodMs) {
  loop_ = makeAnimation(host_, {.duration = millis(periodMs)});
  loopConnection_ = loop_->onValue([this] {
    if (screen_ == ArtworkScreen::robot) {
      // The head stands still most of the loop: repaint only when the eyes move.
      const double openness = artwork::blinkOpenness(loop_->value());
      if (openness == openness_) return;
      openness_ = openness;
    }
    redraw_();
  });
  loop_->repeat();
}

void ArtworkMotion::follow(const artwork::DeviceArtwork& artwork) {
  if (reducedMotion()) {
    // Forgetting the screen as well makes the first call after motion is allowed again see a
    // change and restart the loop.
    release();
    screen_.reset();
    return;
  }
  const ArtworkScreen screen = artwork.screen();
  // While the screen stays the same its loop keeps running, so new artwork, such as a higher
  // percentage, does not make the wave or spinner jump back to its start.
  if (screen != screen_) {
    release();
    screen_ = screen;
    switch (screen) {
      case ArtworkScreen::robot:
        startLoop(artwork::kBlinkPeriodMs);
        break;
      case ArtworkScreen::spinner:
        startLoop(kSpinnerTurnMs);
        break;
      case ArtworkScreen::wave:
        startLoop(artwork::kWavePeriodMs);
        break;
      case ArtworkScreen::sweep:
        startLoop(artwork::kSweepPeriodMs);
        break;
      default:
        break;
    }
  }
  const auto target = levelTarget(artwork, screen);
  // Robot, spinner and sweep have no level and stop here.
  if (!target) return;
  if (!level_) {
    // The first level shows at once; later ones glide from wherever the fill stands.
    level_ = makeAnimation(host_, {.duration = millis(artwork::kGlideMs), .value = *target});
    levelConnection_ = level_->onValue([this] { redraw_(); });
  } else if (level_->value() != *target) {
    level_->animateTo(*target, millis(artwork::kGlideMs), animation::Curves::easeOutCubic());
  }
}

artwork::ScreenMotion ArtworkMotion::state() const {
  artwork::ScreenMotion motion;
  // Without a screen the optional values stay empty, and the painter falls back to the artwork's
  // own level.
  if (!screen_) return motion;
  const double loop = loop_ ? loop_->value() : 0;
  switch (*screen_) {
    case ArtworkScreen::robot:
      motion.openness = artwork::blinkOpenness(loop);
      break;
    case ArtworkScreen::spinner:
      motion.spinnerTurn = loop;
      break;
    case ArtworkScreen::wave:
      motion.wavePhase = loop;
      motion.waveLevel = level_ ? std::optional(level_->value()) : std::nullopt;
      break;
    case ArtworkScreen::filling:
      motion.fillFraction = level_ ? std::optional(level_->value()) : std::nullopt;
      break;
    case ArtworkScreen::sweep:
      motion.sweep = loop;
      break;
    default:
      break;
  }
  return motion;
}

bool ArtworkMotion::isAnimating() const {
  return (loop_ && loop_->isAnimating()) || (level_ && level_->isAnimating());
}

}  // namespace zelvo::ui
