/*
 * Turns a phone's condition into plain drawing data and picks the one screen that data shows.
 * condition() fills the fields from the phone at a given time, and screen() later reads only those
 * fields, so a changed phone needs a new DeviceArtwork. Where several states apply, the order of
 * the tests in screen() decides between them.
 */
#include "core/artwork/device_artwork.h"

#include <algorithm>

#include "core/models/phone_condition.h"

namespace zelvo::artwork {

using models::PhoneCondition;

models::PictureBytes listPictureOf(const models::CloudPhone& phone) {
  auto picture = phone.listPicture ? phone.listPicture : phone.detailThumbnail;
  // As for the page's picture: the last screen wins unless the picture is known to be newer.
  if (!phone.lastScreen) return picture;
  // Without both times nothing shows the picture to be newer, so the last screen wins; it also
  // wins when the times are equal.
  if (!picture || !phone.pictureTakenAt || !phone.lastScreenAt) return phone.lastScreen;
  return *phone.pictureTakenAt > *phone.lastScreenAt ? picture : phone.lastScreen;
}

DeviceArtwork DeviceArtwork::condition(const models::CloudPhone& phone, double width, double height,
                                       Switches switches, Instant now) {
  const PhoneCondition c = models::conditionOf(phone, now);
  const bool busy = c == PhoneCondition::settingUp || c == PhoneCondition::working;
  DeviceArtwork artwork;
  artwork.width = width;
  artwork.height = height;
  artwork.phone = phone;
  artwork.at = now;
  artwork.placeholder = switches.placeholder;
  artwork.quiet = switches.quiet;
  artwork.detail = c == PhoneCondition::online      ? ArtworkDetail::wallpaper
                   : c == PhoneCondition::settingUp ? ArtworkDetail::provisioning
                                                    : ArtworkDetail::off;
  // In the other conditions the picture stays empty, so an old image cannot take the place of the
  // placeholder or the dark glass.
  if (c == PhoneCondition::online || c == PhoneCondition::maintenance) {
    artwork.picture = switches.full ? phone.detailPicture() : listPictureOf(phone);
  }
  artwork.dimmed = c != PhoneCondition::online;
  if (busy) artwork.fillPercent = phone.fillPercent();
  artwork.starting = c == PhoneCondition::starting;
  artwork.restarting = c == PhoneCondition::restarting;
  artwork.working = busy;
  artwork.waveLevel = phone.settling ? 0.92 : 0.1;
  artwork.clock = "21:42";
  artwork.tier = ArtworkTier::standard;
  artwork.accentRim = false;
  artwork.compact = !switches.full;
  return artwork;
}

// At width 96 each side takes 2.5 + 1, so the frame is 7 and the height is (96 - 7) / 0.45 + 7,
// about 204.8.
double DeviceArtwork::outlineHeightFor(double width) {
  // The screen is 0.45 of its height wide; b is the frame of both sides together.
  const double frame = (std::clamp(0.03 * width, 1.5, 2.5) + 1) * 2;
  return (width - frame) / 0.45 + frame;
}

bool DeviceArtwork::showsPlaceholder() const {
  return phone && placeholder && !hasPicture() && !starting && !restarting && !working &&
         (detail == ArtworkDetail::off || detail == ArtworkDetail::wallpaper);
}

// The activity tests come before the picture test, so a busy phone shows its wave even when a
// picture is set. The cases after the picture test are reached only with neither.
ArtworkScreen DeviceArtwork::screen() const {
  if (showsPlaceholder()) return ArtworkScreen::placeholder;
  if (restarting) return ArtworkScreen::robot;
  if (starting) return ArtworkScreen::spinner;
  if (working) return ArtworkScreen::wave;
  if (hasPicture()) return ArtworkScreen::picture;
  if (detail == ArtworkDetail::off) return ArtworkScreen::darkGlass;
  if (fillPercent) return ArtworkScreen::filling;
  if (detail == ArtworkDetail::provisioning) return ArtworkScreen::sweep;
  return ArtworkScreen::wallpaper;
}

bool DeviceArtwork::isLit() const { return phone || detail != ArtworkDetail::off || hasPicture(); }

}  // namespace zelvo::artwork
