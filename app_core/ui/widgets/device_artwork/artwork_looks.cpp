/*
 * Lets drawn phones that look alike share one painting. artworkLookKey gathers the size, state,
 * motion and palette values the picture depends on into one string, and gives none when the phone
 * is moving or shows a picture of its own. paintDrawnPhone paints directly when there is no key,
 * and otherwise has PaintedLooks paint under that key. A new input to the painters must also enter
 * the key, or phones that differ would come out the same.
 */
#include "ui/widgets/device_artwork/artwork_looks.h"

#include <cmath>

#include "core/models/phone_condition.h"
#include "core/theme/app_colors.h"
#include "ui/theme/look_key.h"
#include "ui/theme/painted_looks.h"
#include "ui/theme/shadow_painter.h"

namespace zelvo::ui {

using artwork::ArtworkScreen;
using artwork::DeviceArtwork;

namespace {

// How far outside its box a drawn phone paints: the flagship's shadow, and the edge's antialiasing.
int overhangOf(const DeviceArtwork& art) {
  const artwork::FrameGeometry frame = artwork::frameGeometry(art.tier, art.width, art.height);
  double reach = 2;
  if (frame.shadow) {
    // A Gaussian blur has all but faded out three sigmas from the edge. Adding both offsets gives
    // one margin that is enough for either axis.
    reach += std::ceil(3 * blurSigma(frame.shadow->blurRadius)) + std::abs(frame.shadow->offsetX) +
             std::abs(frame.shadow->offsetY) + std::max(0.0, frame.shadow->spreadRadius);
  }
  return static_cast<int>(std::ceil(reach));
}

}  // namespace

std::optional<std::string> artworkLookKey(const DrawnPhone& drawn) {
  if (drawn.isAnimating()) return std::nullopt;
  const DeviceArtwork& art = drawn.artwork();
  const ArtworkScreen screen = art.screen();
  if (screen == ArtworkScreen::picture && art.hasPicture()) return std::nullopt;
  const theme::AppPalette& palette = theme::AppColors::palette();
  // A phone at rest still holds motion values, such as the level where a finished glide stopped,
  // so they belong in the key.
  const artwork::ScreenMotion motion = drawn.motion();
  std::string key;
  key.reserve(160);
  for (double value :
       {art.width, art.height, static_cast<double>(art.detail),
        static_cast<double>(art.tier), static_cast<double>(screen), art.waveLevel,
        static_cast<double>(art.fillPercent.value_or(-1)), motion.openness, motion.spinnerTurn.value_or(-1),
        motion.waveLevel.value_or(-1), motion.wavePhase, motion.fillFraction.value_or(-1), motion.sweep.value_or(-1)}) {
    appendLookKey(key, value);
  }
  // One character per flag in a fixed order, so these need no separators; reordering them changes
  // the key's meaning.
  for (bool on : {art.accentRim, art.starting, art.restarting, art.working, art.placeholder, art.quiet, art.compact,
                  art.dimmed, art.phone.has_value(), drawn.picture().undecodable}) {
    key.push_back(on ? '1' : '0');
  }
  key.push_back('|');
  for (const theme::Color& color : {palette.bg, palette.accent, palette.textPrimary}) appendLookKey(key, color.argb());
  appendLookKey(key, static_cast<double>(palette.brightness));
  key += art.clock;
  key.push_back('|');
  if (art.phone) {
    // A placeholder shows the name's initial and the mark of the phone's condition; nothing else of the phone.
    appendLookKey(key, static_cast<double>(models::conditionOf(*art.phone, art.at)));
    if (screen == ArtworkScreen::placeholder) key += artwork::placeholderInitial(art.phone->name);
  }
  return key;
}

void paintDrawnPhone(cairo_t* cr, const DrawnPhone& drawn, PaintedLooks* looks) {
  std::optional<std::string> key = looks ? artworkLookKey(drawn) : std::nullopt;
  if (!key) {
    drawn.paint(cr);
    return;
  }
  const DeviceArtwork& art = drawn.artwork();
  looks->paint(cr, "phone|" + *key, art.width, art.height, overhangOf(art),
               [&drawn](cairo_t* target) { drawn.paint(target); });
}

}  // namespace zelvo::ui
