#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/models/device_status.h"
#include "core/models/phone_parts.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/models/renewal.h"
#include "core/models/restart_schedule.h"
#include "core/models/retention.h"
#include "core/models/sharing.h"
#include "core/util/clock.h"
#include "core/util/time.h"

namespace zelvo::models {

// Encoded image bytes, replaced whole; null when there is none.
using PictureBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The app's record of one phone. Plain data: the app state fills and changes the fields; the getters derive.
struct CloudPhone {
  bool trial = false;
  std::int64_t bonusHours = 0;
  std::string id;
  std::string name;
  std::string model;
  std::optional<std::string> modelProfile;
  bool modelOnDevice = false;
  std::string androidRaw;  // as the service sent it; empty when none
  std::optional<RestartSchedule> restartSchedule;
  std::optional<SharedFrom> sharedFrom;  // another account shares this phone with the user
  std::int64_t shareCount = 0;
  std::optional<bool> canRenew;
  std::optional<std::vector<RenewOption>> renewOptions;
  std::string code;
  Region region;
  std::string android;  // display label
  Plan plan;
  DeviceStatus status = DeviceStatus::offline;
  bool upgrading = false;
  std::optional<MaintenanceWindow> maintenance;
  double storageUsedGb = 0;
  bool storageKnown = false;
  // Live figures from realtime events; only this client knows them, so every merge carries them over.
  std::int64_t cpuPercent = 0;
  double memoryGb = 0;
  double networkMbps = 0;
  std::string uptime;
  std::optional<Instant> metricsAt;
  std::vector<double> networkHistory;
  Instant renews;
  std::int64_t daysLeft = 0;
  BillingTerm term = BillingTerm::month;
  PictureBytes listPicture;
  std::optional<std::string> listPictureEtag;
  std::optional<Instant> pictureTakenAt;
  std::optional<std::string> thumbnailEtag;
  PictureBytes detailThumbnail;
  std::optional<std::string> detailThumbnailEtag;
  std::optional<double> aspect;
  PictureBytes lastScreen;
  std::optional<Instant> lastScreenAt;
  std::optional<double> lastScreenAspect;
  double provisionProgress = 1;
  bool fromSnapshot = false;
  bool listed = false;
  bool settling = false;
  std::optional<std::string> operation;
  std::optional<std::string> operationMode;
  std::int64_t operationPercent = 0;
  std::optional<Instant> retainedUntil;
  std::optional<Instant> graceUntil;
  std::optional<std::int64_t> purchasedDays;
  bool autoRenew = true;
  StreamPreference stream;
  std::int64_t lastUsed = 0;
  std::int64_t renewalCents = -1;  // -1: unknown
  std::string renewalCoupon;
  std::optional<SuspensionReason> suspensionReason;

  // The renewal price when known (0 included), else the term's price in the plan; currency units.
  double termPrice() const;
  // "$9.99/mo"
  std::string priceLine() const;
  bool lapsedAt(Instant moment) const;
  bool expiringSoon(Instant now) const;
  double cycleFraction() const;
  Retention retention() const;
  // An expired phone whose data the service has deleted.
  bool dataRemoved(Instant now) const;
  bool offersRenew(Instant now) const;
  bool underMaintenance(Instant now) const;
  double storageFraction() const;
  bool storageCaution() const;
  std::optional<int> fillPercent() const;
  std::optional<int> setUpPercent() const;
  std::optional<std::string> operationLabel() const;
  std::optional<std::string> shareDescription() const;
  // The picture for the phone page: the fitting thumbnail, or the last screen when that is newer.
  PictureBytes detailPicture() const;
};

// Whole days from `now` until `renews`, truncated; 0 when that lies in the past.
std::int64_t wholeDaysLeft(Instant renews, Instant now);

}  // namespace zelvo::models
