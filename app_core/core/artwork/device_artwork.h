#pragma once

#include <optional>
#include <string>

#include "core/artwork/artwork_tier.h"
#include "core/models/cloud_phone.h"
#include "core/util/clock.h"

namespace zelvo::artwork {

// What the screen of a drawn phone shows, in the order the first matching rule wins.
enum class ArtworkScreen {
  placeholder,  // the phone's initial and the mark of its condition
  robot,        // restarting
  spinner,      // starting
  wave,         // set up or busy
  darkGlass,    // an idle screen that is off
  filling,      // a percent without a phone's activity
  sweep,        // the building sweep
  wallpaper,
  picture,
};

// The drawn phone as data: everything its painting follows from, besides the palette's brightness. An aggregate
// whose defaults are the settings of decorative phones, so `DeviceArtwork{.width = 92, .height = 162, .detail =
// ArtworkDetail::clockAndDots}` is the plain form; `condition` derives the fields from a real phone.
struct DeviceArtwork {
  double width = 96;
  double height = 168;
  ArtworkDetail detail = ArtworkDetail::clockAndDots;
  bool accentRim = true;  // the rim in the accent gold instead of the finish's own colours
  std::string clock = "21:42";
  models::PictureBytes picture;
  std::optional<int> fillPercent;
  bool starting = false;
  bool restarting = false;
  bool working = false;  // set up or busy with an operation
  double waveLevel = 0.1;  // the wave's height when no percent is known
  std::optional<models::CloudPhone> phone;
  bool placeholder = false;  // an initials placeholder may stand in for a missing picture
  bool quiet = false;        // the placeholder of an offline phone stays blank
  bool compact = false;      // the small list picture, softened under the dark palette
  bool dimmed = false;       // a dark veil over the picture
  ArtworkTier tier = ArtworkTier::standard;
  Instant at{};  // when `phone` was read: its condition is the one at this time

  struct Switches {
    bool full = false;  // the phone page's picture instead of the list picture
    bool placeholder = true;
    bool quiet = false;
  };
  static DeviceArtwork condition(const models::CloudPhone& phone, double width, double height, Switches switches,
                                 Instant now);
  static DeviceArtwork condition(const models::CloudPhone& phone, double width, double height, Instant now) {
    return condition(phone, width, height, Switches{}, now);
  }

  // The height that suits a drawn phone of `width`, whatever the finish.
  static double outlineHeightFor(double width);

  bool showsPlaceholder() const;
  ArtworkScreen screen() const;
  // Whether the frame shows its lit colours; only a phone-less drawing that is off with no picture is unlit.
  bool isLit() const;
  bool hasPicture() const { return picture && !picture->empty(); }
};

// The picture of a phone in a list: its list picture, else its fitting thumbnail, unless its last screen is newer.
models::PictureBytes listPictureOf(const models::CloudPhone& phone);

}  // namespace zelvo::artwork
