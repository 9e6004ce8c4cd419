/*
 * Builds a fresh phone record from one service answer and fills much of what the answer leaves out
 * from the previous record. Catalogue lookups turn plan and region ids into full entries, and the
 * upgrade rule adjusts the status once both the status and the upgrade mark are on the new record.
 * The old record is only read. Follow-up work, such as fetching a preview, reaches the caller
 * through the notes. These are written only in the cases that apply and are not reset here, so a
 * reused object would carry stale flags into the next merge.
 */
#include "core/state/phone_merge.h"

#include <algorithm>

#include "core/util/ascii_text.h"

namespace zelvo {

using models::CloudPhone;
using models::DeviceStatus;

namespace {

std::int64_t millisOf(Instant instant) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
}

// The three ways a catalogue entry is chosen: kept from the old record, looked up, or matched by key.
template <typename Entry, typename Lookup, typename Key>
Entry catalogueEntry(const CloudPhone* old, bool keepCatalogue, bool catalogueReady, const std::string& key,
                     const Entry& (*field)(const CloudPhone&), Key keyOf, Lookup lookup,
                     Entry (*placeholder)(const std::string&)) {
  // Safe to dereference because the caller's flag already includes a check that the old record
  // exists.
  if (keepCatalogue) return field(*old);
  if (catalogueReady) return lookup(key);
  // While the catalogue is awaited, the old entry serves only if its key still matches. A phone
  // moved to another plan gets a placeholder, not the former plan's details.
  if (old && keyOf(field(*old)) == key) return field(*old);
  return placeholder(key);
}

const models::Region& regionOf(const CloudPhone& phone) { return phone.region; }
const models::Plan& planOf(const CloudPhone& phone) { return phone.plan; }

}  // namespace

// The first plan with the id wins, and it is returned as a copy, so the result does not depend on
// the list afterwards.
models::Plan CatalogueLookup::planFor(const std::string& id) const {
  for (const models::Plan& plan : plans) {
    if (plan.id == id) return plan;
  }
  return models::Plan::named(id);
}

// Codes are compared exactly, so one that differs only in case falls through to the placeholder.
models::Region CatalogueLookup::regionFor(const std::string& code) const {
  for (const models::Region& region : regions) {
    if (region.code == code) return region;
  }
  return models::Region::named(code);
}

DeviceStatus settleUpgrade(CloudPhone& phone, DeviceStatus status, bool serverSays) {
  // A phone marked upgrading shows maintenance as its upgrade; once settled elsewhere the mark goes.
  if (!phone.upgrading) return status;
  if (status == DeviceStatus::maintenance) return DeviceStatus::upgrading;
  // Another transitional status leaves the mark in place, so a later maintenance status still
  // shows as the upgrade.
  if (!status.isTransitional() && !serverSays) phone.upgrading = false;
  return status;
}

std::string androidLabel(const std::string& version) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  if (asciiLower(version).rfind("android", 0) == 0) return version;
  return "Android " + version;
}

std::optional<std::string> idIn(const nlohmann::json* value) {
  if (!value || value->is_null()) return std::nullopt;
  // Strings are taken as they are because dumping them would add quotes; a number such as 42
  // becomes "42".
  std::string text = value->is_string() ? value->get<std::string>() : value->dump();
  if (text.empty()) return std::nullopt;
  return text;
}

CloudPhone mergePhone(const CloudPhone* old, const PhoneAnswer& answer, const CatalogueLookup& catalogue,
                      bool viewerSeeded, Instant now, MergeNotes& notes) {
  const api::ApiDevice& dev = answer.device;
  const std::optional<api::ApiSubscription>& sub = answer.subscription;
  const bool shared = dev.json().contains("shared_from");
  const bool listAnswer = answer.listed;
  // Until the catalogue has loaded, a seeded viewer or a snapshot record keeps the plan and region
  // it already has, even if the answer names other ids.
  const bool keepCatalogue = old && !catalogue.loaded && (viewerSeeded || old->fromSnapshot);
  const bool catalogueReady = !catalogue.awaited;

  CloudPhone phone;
  phone.id = dev.id();
  const std::string name = dev.name();
  phone.name = name.empty() ? "Cloud Phone" : name;
  // The three model fields move together, so a list answer without a model cannot mix old and new
  // values.
  if (listAnswer && !dev.carriesModel() && old) {
    phone.model = old->model;
    phone.modelProfile = old->modelProfile;
    phone.modelOnDevice = old->modelOnDevice;
  } else {
    phone.model = dev.model();
    phone.modelProfile = dev.modelProfile();
    phone.modelOnDevice = dev.modelOnDevice();
  }
  phone.androidRaw = dev.androidVersion();
  phone.android = androidLabel(phone.androidRaw);
  const std::string regionCode = dev.region();
  const std::string deviceCode = dev.deviceCode();
  phone.code = deviceCode.empty() ? asciiUpper(regionCode) : deviceCode;
  phone.region = catalogueEntry<models::Region>(
      old, keepCatalogue, catalogueReady, regionCode, regionOf, [](const models::Region& r) { return r.code; },
      [&](const std::string& code) { return catalogue.regionFor(code); }, &models::Region::named);
  phone.plan = catalogueEntry<models::Plan>(
      old, keepCatalogue, catalogueReady, dev.planId(), planOf, [](const models::Plan& p) { return p.id; },
      [&](const std::string& id) { return catalogue.planFor(id); }, &models::Plan::named);
  const std::string state = dev.state();
  phone.status = DeviceStatus::fromState(state);

  std::optional<Instant> renews = sub ? sub->renewsOn() : std::nullopt;
  if (!renews && shared) renews = dev.renewsOn();
  // The date falls back from subscription to shared device, then to the old record, then to now.
  // The days left are counted from whichever was chosen.
  phone.renews = renews ? *renews : old ? old->renews : now;
  phone.daysLeft = models::wholeDaysLeft(phone.renews, now);

  if (sub) {
    phone.term = models::BillingTerm::fromApiId(sub->term());
  } else if (const std::string term = dev.term(); shared && !term.empty()) {
    phone.term = models::BillingTerm::fromApiId(term);
  } else {
    phone.term = old ? old->term : models::BillingTerm::month;
  }
  // Testing for the key tells a price of 0 from a missing one; -1 remains when neither the answer
  // nor an old record has a price.
  if (sub && sub->json().contains("price_cents")) {
    phone.renewalCents = sub->priceCents();
  } else {
    phone.renewalCents = old ? old->renewalCents : -1;
  }
  phone.renewalCoupon = sub ? sub->couponCode() : old ? old->renewalCoupon : std::string();
  phone.autoRenew = sub ? sub->autoRenew() : old ? old->autoRenew : true;
  phone.purchasedDays = sub ? sub->purchasedDays() : std::nullopt;
  if (!phone.purchasedDays) phone.purchasedDays = dev.purchasedDays();
  if (!phone.purchasedDays && old) phone.purchasedDays = old->purchasedDays;
  // A subscription replaces both dates, even with none. Without one, a list answer keeps both, a
  // shared phone's other answers keep only the retention date, and remaining answers clear both.
  if (sub) {
    phone.retainedUntil = sub->retainedUntil();
    phone.graceUntil = sub->graceUntil();
  } else {
    if (old && (shared || listAnswer)) phone.retainedUntil = old->retainedUntil;
    if (old && listAnswer) phone.graceUntil = old->graceUntil;
  }
  phone.canRenew = dev.carriesCanRenew() ? dev.canRenew() : old ? old->canRenew : std::nullopt;
  if (old) phone.renewOptions = old->renewOptions;
  if (auto from = dev.sharedFrom()) phone.sharedFrom = models::SharedFrom::from(*from);
  phone.shareCount = dev.shareCount();
  phone.trial = dev.isTrial();
  phone.bonusHours = dev.bonusHours();
  if (auto reason = dev.suspensionReason()) phone.suspensionReason = models::suspensionReasonFromApiId(*reason);
  auto maintenance = dev.json().find("maintenance");
  phone.maintenance =
      models::MaintenanceWindow::fromJson(maintenance == dev.json().end() ? nullptr : &*maintenance);
  // The mark survives answers that no longer report an upgrade; the settling step below decides
  // when it goes.
  phone.upgrading = dev.upgrading() || (old && old->upgrading);

  // A schedule that is carried but empty clears the old one, while an absent one keeps it. A list
  // answer without it leaves the note unset.
  if (dev.carriesRestartSchedule()) {
    api::JsonRef schedule = dev.restartSchedule();
    if (schedule) phone.restartSchedule = models::RestartSchedule::fromJson(*schedule);
    notes.carriesSchedule = true;
  } else {
    if (old) phone.restartSchedule = old->restartSchedule;
    if (!listAnswer) notes.carriesSchedule = false;
  }
  if (dev.carriesStream()) {
    phone.stream = dev.stream();
  } else {
    if (old) phone.stream = old->stream;
    if (!listAnswer) notes.lacksStream = true;
  }

  const bool provisioning = state == "provisioning";
  const std::int64_t progress = dev.stateProgress();
  phone.provisionProgress = provisioning ? static_cast<double>(progress) / 100.0 : 1.0;
  // Once progress reaches 95 the flag holds for as long as provisioning lasts: 96 followed by 90
  // still counts as settling.
  phone.settling = provisioning && (progress >= 95 || (old && old->settling));
  phone.operation = dev.operation();
  phone.operationMode = dev.operationMode();
  if (phone.operation) {
    phone.operationPercent = progress;
    // Percents of one operation only go forward; a new operation starts afresh.
    if (old && old->operation == phone.operation) phone.operationPercent = std::max(progress, old->operationPercent);
  }

  std::optional<Instant> base = dev.lastUsedAt();
  if (!base) base = dev.createdAt();
  const std::int64_t baseMillis = millisOf(base ? *base : now);
  // A live record keeps its own time, a snapshot takes the later of the two, and a new phone
  // starts from the answer.
  phone.lastUsed = !old ? baseMillis : !old->fromSnapshot ? old->lastUsed : std::max(baseMillis, old->lastUsed);

  if (old) {
    phone.storageUsedGb = old->storageUsedGb;
    phone.storageKnown = old->storageKnown;
    phone.cpuPercent = old->cpuPercent;
    phone.memoryGb = old->memoryGb;
    phone.networkMbps = old->networkMbps;
    phone.uptime = old->uptime;
    phone.metricsAt = old->metricsAt;
    phone.networkHistory = old->networkHistory;
  }

  const bool answerIsFull = answer.detail || sub || (shared && dev.json().contains("renews_on"));
  // A full answer clears the flag, and later list answers cannot set it again on a live record.
  phone.listed = answerIsFull ? false : (old && !old->fromSnapshot) ? old->listed : answer.listed;
  phone.fromSnapshot = false;
  if (!listAnswer && !dev.carriesModel()) notes.lacksModel = true;

  // Must follow the assignments of status and mark above, since it reads both and may clear the
  // mark.
  phone.status = settleUpgrade(phone, phone.status, dev.upgrading());

  // Copied before the thumbnail is examined, because the code below compares against the old etag
  // and picture.
  if (old) {
    phone.listPicture = old->listPicture;
    phone.listPictureEtag = old->listPictureEtag;
    phone.detailThumbnail = old->detailThumbnail;
    phone.detailThumbnailEtag = old->detailThumbnailEtag;
    phone.lastScreen = old->lastScreen;
    phone.lastScreenAt = old->lastScreenAt;
    phone.lastScreenAspect = old->lastScreenAspect;
    phone.pictureTakenAt = old->pictureTakenAt;
    phone.aspect = old->aspect;
  }
  if (std::optional<api::ApiThumbnail> thumbnail = dev.thumbnail()) {
    const std::string etag = thumbnail->etag();
    phone.thumbnailEtag = etag;
    if (auto captured = thumbnail->capturedAt()) phone.pictureTakenAt = captured;
    // Requiring both sides to be at least 1 avoids dividing by zero; 1080 by 2400 gives 0.45.
    if (thumbnail->width() >= 1 && thumbnail->height() >= 1) {
      phone.aspect = static_cast<double>(thumbnail->width()) / static_cast<double>(thumbnail->height());
    }
    // An unchanged etag still asks for a fetch when no picture is held.
    if (etag != phone.listPictureEtag || !phone.listPicture) {
      // The shown picture keeps its own capture time until the new one has arrived.
      if (phone.listPicture) phone.pictureTakenAt = old ? old->pictureTakenAt : std::nullopt;
      notes.fetchPreview = true;
      notes.previewEtag = etag;
      notes.previewCapturedAt = thumbnail->capturedAt();
    }
  } else {
    phone.thumbnailEtag.reset();
    // Taken from the old record, so the caller is told to drop a picture only if there was one.
    // The last screen and aspect stay.
    notes.dropStoredListPicture = old && old->listPicture;
    phone.listPicture.reset();
    phone.listPictureEtag.reset();
    phone.detailThumbnail.reset();
    phone.detailThumbnailEtag.reset();
  }
  return phone;
}

}  // namespace zelvo
