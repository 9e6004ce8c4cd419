#include "core/store/offer_emblem_motion.h"

#include <glib.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace zelvo::store {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::chrono::milliseconds kFirstBase{700};
constexpr std::chrono::milliseconds kFirstStep{180};

// The sum of the text's UTF-16 code units (a character beyond the basic plane counts as its two surrogates). Ids
// come from the service; bytes that are not UTF-8 count as the replacement character.
std::uint64_t utf16Sum(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  glong units = 0;
  gunichar2* utf16 = g_utf8_to_utf16(valid, -1, nullptr, &units, nullptr);
  std::uint64_t sum = 0;
  for (glong i = 0; utf16 && i < units; ++i) sum += utf16[i];
  g_free(utf16);
  g_free(valid);
  return sum;
}

}  // namespace

bool offerEmblemMoves(std::string_view kind) { return kind == "new_user" || kind == "limited"; }

std::chrono::milliseconds offerEmblemFirstDelay(std::string_view offerId) {
  return kFirstBase + kFirstStep * static_cast<int>(utf16Sum(offerId) % 7);
}

EmblemPose offerEmblemPose(std::string_view kind, double t) {
  if (!(t > 0 && t < 1)) return {};
  if (kind == "new_user") {
    return {.lift = 2.5 * std::sin(kPi * t), .angle = (1 - t) * 0.16 * std::sin(4 * kPi * t), .aboutBottom = true};
  }
  if (kind == "limited") return {.angle = (1 - t) * 0.2 * std::sin(12 * kPi * t)};
  return {};
}

OfferEmblemMotion::OfferEmblemMotion(Clock& clock, std::string kind, std::string offerId, TickerSource ticker,
                                     std::function<bool()> reducedMotion)
    : clock_(clock), kind_(std::move(kind)), ticker_(std::move(ticker)), reducedMotion_(std::move(reducedMotion)) {
  if (offerEmblemMoves(kind_)) schedule(offerEmblemFirstDelay(offerId));
}

OfferEmblemMotion::~OfferEmblemMotion() = default;

ScopedConnection OfferEmblemMotion::onValue(std::function<void()> listener) {
  return sigc::connection(valueChanged_.connect(std::move(listener)));
}

void OfferEmblemMotion::schedule(std::chrono::microseconds delay) {
  timer_.cancel();
  timer_ = clock_.startTimer(delay, [this] { play(); });
}

void OfferEmblemMotion::play() {
  if (reducedMotion_ && reducedMotion_()) {
    played();
    return;
  }
  if (!controller_) {
    // Reduced motion is this class's own decision: the controller itself never jumps.
    controller_ = std::make_unique<animation::AnimationController>(
        ticker_(), animation::AnimationController::Options{.duration = kOfferEmblemPlay});
    valueWatch_ = controller_->onValue([this] { valueChanged_.emit(); });
    statusWatch_ = controller_->onStatus([this](animation::AnimationStatus status) {
      if (playing_ && status == animation::AnimationStatus::completed) {
        playing_ = false;
        controller_->setValue(0);
        played();
      }
    });
  }
  playing_ = true;
  controller_->forward(0.0);
}

void OfferEmblemMotion::played() { schedule(kOfferEmblemGap); }

void OfferEmblemMotion::settingsChanged() {
  if (!(reducedMotion_ && reducedMotion_()) || !controller_) return;
  const bool cut = playing_;
  playing_ = false;
  controller_->setValue(0);
  // A play cut short ends the chain; between plays the schedule goes on.
  if (cut) timer_.cancel();
}

}  // namespace zelvo::store
