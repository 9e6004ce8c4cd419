/*
 * Declares the awaitable calls that list, order, configure, power, picture and unlock a user's
 * phones. The object keeps no session of its own: it refers to the shared ApiCore and to a
 * BytesClient, so both must outlive it and the tasks that use them. The Task calls take their
 * arguments by value, so a suspended coroutine can own them after the caller's temporaries are
 * gone. Only the two small-thumbnail helpers are plain functions that return at once.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/api/api_transport.h"
#include "core/api/clients/client_forward.h"
#include "core/api/dto/biometric_views.h"
#include "core/api/dto/bulk_views.h"
#include "core/api/dto/phone_views.h"
#include "core/api/endpoint_types.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// The user's phones: listing, settings, power, pictures and fingerprint unlock.
class PhonesClient {
 public:
  // Only binds the references. CloudPhoneApi passes its own bases here and lists ApiCore and
  // BytesClient ahead of this class.
  PhonesClient(ApiCore& core, BytesClient& bytes) : core_(core), bytes_(bytes) {}
  // Deleting the copy also suppresses the implicit move, so the object stays at one address.
  PhonesClient(const PhonesClient&) = delete;
  PhonesClient& operator=(const PhonesClient&) = delete;

  [[nodiscard]] Task<Page<ApiDevice>> devices(std::optional<std::string> cursor);
  [[nodiscard]] Task<ApiDeviceDetail> device(std::string phoneId);
  // The caller supplies the key, so a repeat of the same order can carry the same one.
  [[nodiscard]] Task<ApiDevice> createDevice(NewPhoneOrder order, std::string idempotencyKey);
  [[nodiscard]] Task<nlohmann::json> renameDevice(std::string phoneId, std::string name);
  [[nodiscard]] Task<nlohmann::json> setDeviceModel(std::string phoneId, std::string model);
  [[nodiscard]] Task<ApiProfileApply> applyDeviceProfile(std::string phoneId, std::string profileId);
  [[nodiscard]] Task<ApiDevice> updateDeviceStream(std::string phoneId, StreamSettingsChange change);
  [[nodiscard]] Task<nlohmann::json> deleteDevice(std::string phoneId);
  [[nodiscard]] Task<std::vector<ApiDeviceProfile>> deviceProfiles();
  // The schedule is raw JSON, so the compiler does not check its shape; removing one has its own
  // call below.
  [[nodiscard]] Task<ApiDevice> setRestartSchedule(std::string phoneId, nlohmann::json schedule);
  [[nodiscard]] Task<nlohmann::json> clearRestartSchedule(std::string phoneId);
  [[nodiscard]] Task<nlohmann::json> startDevice(std::string phoneId);
  [[nodiscard]] Task<nlohmann::json> stopDevice(std::string phoneId);
  [[nodiscard]] Task<nlohmann::json> restartDevice(std::string phoneId);
  [[nodiscard]] Task<bool> lockDevice(std::string phoneId);
  // The result carries a mode of its own, which the caller can compare with the mode asked for.
  [[nodiscard]] Task<ResetMode> resetDevice(std::string phoneId, ResetMode mode);
  // Waits up to 310 s; repeat a lost answer with the same key.
  [[nodiscard]] Task<ApiBulkPower> bulkPower(PowerAction action, std::vector<std::string> phoneIds,
                                             std::string idempotencyKey);
  // The picture, none when the service has none (204), the kept bytes on a 304.
  [[nodiscard]] Task<std::optional<Bytes>> deviceThumbnail(std::string phoneId, bool small = false);
  std::optional<std::string> smallThumbnailEtag(const std::string& phoneId) const;
  // The tag and the bytes go in together because an ETag stands for one exact body: a 304 for this
  // tag would otherwise be answered with another picture.
  void seedSmallThumbnail(const std::string& phoneId, std::string etag, Bytes bytes);
  [[nodiscard]] Task<std::optional<ApiThumbnail>> refreshThumbnail(std::string phoneId);
  [[nodiscard]] Task<ApiScreenshot> screenshot(std::string phoneId);
  [[nodiscard]] Task<ApiBiometricState> biometric(std::string phoneId);
  [[nodiscard]] Task<bool> setBiometric(std::string phoneId, bool enabled);
  [[nodiscard]] Task<nlohmann::json> enrollBiometric(std::string phoneId);
  [[nodiscard]] Task<ApiBiometricLog> biometricLog(std::string phoneId, std::optional<std::string> before);
  [[nodiscard]] Task<nlohmann::json> biometricWake(std::string phoneId);
  [[nodiscard]] Task<ApiBiometricChallenge> biometricChallenge(std::string phoneId, std::string promptId);
  // Takes a challenge id where biometricChallenge takes a prompt id; both are plain strings, so
  // the compiler does not notice a swap.
  [[nodiscard]] Task<nlohmann::json> biometricTouch(std::string phoneId, std::string challengeId,
                                                    nlohmann::json credential);

 private:
  ApiCore& core_;
  BytesClient& bytes_;
};

}  // namespace zelvo::api
