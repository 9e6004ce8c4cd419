#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/dto/json_view.h"
#include "core/api/dto/sharing_views.h"
#include "core/api/dto/subscription_views.h"
#include "core/models/phone_parts.h"

namespace zelvo::api {

// A phone's latest picture.
class ApiThumbnail : public JsonView {
 public:
  using JsonView::JsonView;

  std::optional<Instant> capturedAt() const { return readInstant("captured_at"); }
  std::string etag() const { return readText("etag"); }
  std::int64_t width() const { return readInt("width"); }
  std::int64_t height() const { return readInt("height"); }
};

// One phone as the service describes it: in the list, in the detail answer and after every change.
class ApiDevice : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readRequiredText("id"); }
  std::string name() const { return readText("name"); }
  std::string state() const { return readText("state", "offline"); }
  std::int64_t stateProgress() const { return readInt("state_progress"); }
  std::optional<std::string> operation() const { return readTextOrNone("operation"); }
  std::optional<std::string> operationStep() const { return readTextOrNone("operation_step"); }
  std::optional<std::string> operationMode() const { return readTextOrNone("operation_mode"); }
  std::optional<std::string> suspensionReason() const { return readTextOrNone("suspension_reason"); }
  std::string term() const { return readText("term"); }
  // "plan" as a non-empty text, else "plan" → "id", else "plan_id".
  std::string planId() const;
  std::string androidVersion() const { return readText("android_version"); }
  std::string deviceCode() const { return readText("device_code"); }
  std::string region() const { return readText({"region", "region_code"}); }
  std::string model() const { return readText("model"); }
  std::optional<std::string> modelProfile() const { return readTextOrNone("model_profile"); }
  bool modelOnDevice() const { return readTrueOnly("model_on_device"); }
  bool carriesModel() const { return has("model"); }
  std::int64_t bonusHours() const;
  // "trial" → "offer" when "trial" is an object, else "offer"; never fails.
  std::optional<std::string> offer() const;
  // "trial" decides when present: an object, or its loose flag; otherwise whether there is an offer.
  bool isTrial() const;
  std::optional<bool> canRenew() const { return readFlagOrNone("can_renew"); }
  bool carriesCanRenew() const { return has("can_renew"); }
  std::int64_t shareCount() const { return readInt("share_count"); }
  bool deleting() const { return readFlag("deleting"); }
  bool upgrading() const { return readFlag("upgrading"); }
  std::optional<ApiThumbnail> thumbnail() const { return readViewIfAny<ApiThumbnail>("thumbnail"); }
  JsonRef restartSchedule() const { return readObjectIfAny("restart_schedule"); }
  bool carriesRestartSchedule() const { return has("restart_schedule"); }
  JsonRef maintenance() const { return readObjectIfAny("maintenance"); }
  std::optional<ApiTransfer> pendingTransfer() const { return readViewIfAny<ApiTransfer>("pending_transfer"); }
  std::optional<ApiSharedFrom> sharedFrom() const { return readViewIfAny<ApiSharedFrom>("shared_from"); }
  // The stream settings from "stream" (object) or the phone's own "resolution" and "stream_quality".
  models::StreamPreference stream() const;
  bool carriesStream() const { return has("stream") || has("resolution") || has("stream_quality"); }
  std::optional<Instant> renewsOn() const { return readInstant("renews_on"); }
  std::optional<std::int64_t> purchasedDays() const { return readIntOrNone("purchased_days"); }
  std::optional<Instant> lastUsedAt() const { return readInstant("last_used_at"); }
  std::optional<Instant> createdAt() const { return readInstant("created_at"); }
};

// "1080 x 1920" or "1080×1920": exactly two pieces split at "x" or "×"; none for both otherwise.
std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> parseResolutionText(std::string_view text);

// The answer of the one-phone request.
class ApiDeviceDetail : public JsonView {
 public:
  using JsonView::JsonView;

  // The required "device"; a top-level "pending_transfer" is carried into it when the device has no such key.
  ApiDevice device() const;
  std::optional<ApiSubscription> subscription() const { return readView<ApiSubscription>("subscription"); }
};

// A screenshot stored on the phone.
class ApiScreenshot : public JsonView {
 public:
  using JsonView::JsonView;

  std::string url() const { return readText("url"); }
  // The decoded "path" query parameter; else everything after the first "path=" as it stands; else empty.
  std::string path() const;
  std::string filename() const;
};

// A phone model that a phone can present.
class ApiDeviceProfile : public JsonView {
 public:
  using JsonView::JsonView;

  // The answer's "profiles", "device_profiles" or "items"; elements that are not objects with a text "id" skipped.
  static std::vector<ApiDeviceProfile> listFrom(const Json& answer);

  std::string id() const { return readRequiredText("id"); }
  std::string name() const { return readText("name", id()); }
  std::map<std::string, bool> complete() const;
  // By the version as given, else without its word "Android"; false when neither is listed.
  bool completeFor(std::string_view androidVersion) const;

 private:
  static std::string _bare(std::string_view androidVersion);
};

enum class ProfileApplyOutcome { restarting, modelPending, restartError, unchanged };

ProfileApplyOutcome profileApplyOutcomeFromResponse(const Json& answer);

// The answer of applying a device profile.
class ApiProfileApply : public JsonView {
 public:
  using JsonView::JsonView;

  std::string restartError() const;
  ProfileApplyOutcome outcome() const { return profileApplyOutcomeFromResponse(json()); }
  std::optional<ApiDevice> device() const;
};

}  // namespace zelvo::api
