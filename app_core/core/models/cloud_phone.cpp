/*
 * Derives what the app shows and allows for a phone from the record's plain fields: price, expiry,
 * retention, storage, progress and picture. Getters that depend on the time take `now` from the
 * caller, while `daysLeft` is a stored figure that they trust as it stands. Some build on others:
 * offersRenew on dataRemoved, storageCaution on storageFraction, and fillPercent on setUpPercent.
 * Nothing here changes the record.
 */
#include "core/models/cloud_phone.h"

#include <algorithm>
#include <cmath>

#include "core/util/fmt.h"

namespace zelvo::models {
namespace {

int clampPercent(std::int64_t percent) { return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100)); }

}  // namespace

double CloudPhone::termPrice() const {
  if (renewalCents >= 0) return static_cast<double>(renewalCents) / 100;
  return term.priceIn(plan);
}

std::string CloudPhone::priceLine() const { return Fmt::price(termPrice()) + std::string(term.suffix()); }

std::int64_t wholeDaysLeft(Instant renews, Instant now) {
  // The cast drops part days, so 47 hours give 1. A renewal 30 hours ago gives -1, which the lower
  // limit turns into 0.
  return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::days>(renews - now).count(), 0);
}

bool CloudPhone::lapsedAt(Instant moment) const { return status == DeviceStatus::expired || renews <= moment; }

bool CloudPhone::expiringSoon(Instant now) const {
  if (status == DeviceStatus::expired) return false;
  // Zero whole days can mean a few hours left or already over, so the exact instants decide. From
  // 1 to 3 days the stored count is enough.
  if (daysLeft < 1) return renews > now;
  return daysLeft < 4;
}

double CloudPhone::cycleFraction() const {
  const std::int64_t days = term.days();
  if (days <= 0) return 0;
  return std::clamp(static_cast<double>(daysLeft) / static_cast<double>(days), 0.0, 1.0);
}

Retention CloudPhone::retention() const {
  // The length bought decides when it is known, else the current term's: 31 days or more keep data
  // for a week, 2 to 30 for a day, 1 for no time.
  const std::int64_t days = purchasedDays.value_or(term.days());
  if (days > 30) return Retention::week;
  if (days < 2) return Retention::none;
  return Retention::day;
}

bool CloudPhone::dataRemoved(Instant now) const {
  if (status != DeviceStatus::expired) return false;
  // These two checks must come before the one on `retainedUntil`: a missing date counts as
  // removed, and such phones would otherwise be reported as deleted.
  if (fromSnapshot || listed) return false;
  if (sharedFrom && !renewOptions) return false;
  if (!retainedUntil) return true;
  return *retainedUntil <= now;
}

bool CloudPhone::offersRenew(Instant now) const {
  // An unknown `canRenew` compares unequal to true, so a shared phone offers renewal only on an
  // explicit yes. The user's own phone doesn't need the flag.
  if (!sharedFrom || canRenew == true) return !dataRemoved(now);
  return false;
}

bool CloudPhone::underMaintenance(Instant now) const {
  if (status == DeviceStatus::maintenance || status == DeviceStatus::upgrading) return true;
  return maintenance && maintenance->activeAt(now);
}

double CloudPhone::storageFraction() const {
  // A plan without a known size has no fraction to show.
  if (!storageKnown || plan.storageGb <= 0) return 0;
  // Not capped, so usage beyond the plan's size gives more than 1.
  return storageUsedGb / static_cast<double>(plan.storageGb);
}

bool CloudPhone::storageCaution() const { return storageFraction() >= 0.85; }

std::optional<int> CloudPhone::fillPercent() const {
  // A running operation sets the fill whatever the status; without one, only a phone being set up
  // has a percentage.
  if (!operation) return setUpPercent();
  return clampPercent(operationPercent);
}

std::optional<int> CloudPhone::setUpPercent() const {
  if (status != DeviceStatus::provisioning) return std::nullopt;
  if (operation) return clampPercent(operationPercent);
  // Progress of 0 or less counts as unknown and gives no figure instead of 0%. Above that, 0.256
  // rounds to 26 and anything over 1 stops at 100.
  if (settling || !(provisionProgress > 0)) return std::nullopt;
  return static_cast<int>(std::lround(std::min(provisionProgress, 1.0) * 100));
}

std::optional<std::string> CloudPhone::operationLabel() const {
  if (!operation) return std::nullopt;
  const std::string& op = *operation;
  if (op == "provisioning") return "Setting up";
  if (op == "restoring") return "Restoring";
  if (op == "starting") return "Starting";
  if (op == "stopping") return "Stopping";
  if (op == "restarting") return "Restarting";
  if (op == "resetting") return operationMode == "factory" ? "Factory resetting" : "Resetting";
  if (op == "upgrading") return "Upgrading";
  if (op == "migrating") return "Moving";
  return "Working";
}

std::optional<std::string> CloudPhone::shareDescription() const {
  if (sharedFrom) return sharedFrom->fromTransfer ? "You kept access after transferring it" : "Shared with you";
  if (shareCount < 1) return std::nullopt;
  return "You share this phone with " + std::to_string(shareCount) + (shareCount == 1 ? " person" : " people");
}

PictureBytes CloudPhone::detailPicture() const {
  PictureBytes picture;
  // The detail thumbnail is preferred only while its etag matches the current one. Once outdated,
  // it serves just as a fallback for a missing list picture.
  if (detailThumbnail && detailThumbnailEtag == thumbnailEtag) {
    picture = detailThumbnail;
  } else {
    picture = listPicture ? listPicture : detailThumbnail;
  }
  if (!lastScreen) return picture;
  // Without both times the two can't be compared, and the last screen wins; it also wins a tie.
  if (!picture || !pictureTakenAt || !lastScreenAt) return lastScreen;
  return *pictureTakenAt > *lastScreenAt ? picture : lastScreen;
}

}  // namespace zelvo::models
