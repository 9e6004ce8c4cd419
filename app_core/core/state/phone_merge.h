#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/phone_views.h"
#include "core/api/dto/subscription_views.h"
#include "core/models/cloud_phone.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/util/time.h"

namespace zelvo {

// What the merge reads of the catalogue.
struct CatalogueLookup {
  const std::vector<models::Plan>& plans;
  const std::vector<models::Region>& regions;
  bool loaded = false;   // the service's catalogue has arrived
  bool awaited = false;  // it is still loading, or its load failed

  // The plan with this id, else a placeholder named after the id: never another plan's specs and price.
  models::Plan planFor(const std::string& id) const;
  // The region with this code, else a placeholder named by the code.
  models::Region regionFor(const std::string& code) const;
};

// One service answer about a phone.
struct PhoneAnswer {
  api::ApiDevice device;
  std::optional<api::ApiSubscription> subscription;
  bool detail = false;  // the answer of the one-phone request
  bool listed = false;  // a list answer
};

// What a merge asks of its caller beyond replacing the record.
struct MergeNotes {
  bool lacksModel = false;               // a detail answer without "model"
  bool lacksStream = false;              // a detail answer without stream settings
  std::optional<bool> carriesSchedule;   // whether the answer said anything of "restart_schedule"
  bool dropStoredListPicture = false;    // the thumbnail went away
  bool fetchPreview = false;             // queue the thumbnail below for the list picture
  std::string previewEtag;
  std::optional<Instant> previewCapturedAt;
};

// The phone record built from one service answer and the previous record of the same id (null for a new phone):
// everything the service says is taken, what only this client knows is carried over.
models::CloudPhone mergePhone(const models::CloudPhone* old, const PhoneAnswer& answer,
                              const CatalogueLookup& catalogue, bool viewerSeeded, Instant now, MergeNotes& notes);

// The status to show for `status` on a phone that may be marked upgrading: maintenance shows as the upgrade, and a
// settled status clears the mark unless the service still says it upgrades (`serverSays`).
models::DeviceStatus settleUpgrade(models::CloudPhone& phone, models::DeviceStatus status, bool serverSays = false);
// "Android 15" from "15"; a version that already begins with "android" (any case) as given.
std::string androidLabel(const std::string& version);
// A value's text form; none for an absent value or an empty text.
std::optional<std::string> idIn(const nlohmann::json* value);

}  // namespace zelvo
