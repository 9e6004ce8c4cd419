#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/stream_quality_choice.h"
#include "core/util/time.h"

namespace zelvo::models {

// An announced maintenance period of a phone.
struct MaintenanceWindow {
  Instant startsAt;
  Instant endsAt;
  std::string message;         // trimmed; empty when absent
  std::optional<bool> active;  // the service's own statement, when it made one

  // The phone view's "maintenance" object. None without an object or without readable "starts_at" and "ends_at";
  // a "message" that is not a text throws `api::JsonTypeError`; an "active" that is not a boolean is ignored.
  static std::optional<MaintenanceWindow> fromJson(const nlohmann::json* map);

  // The stated flag when there is one, else whether `moment` lies in [startsAt, endsAt).
  bool activeAt(Instant moment) const;

  bool operator==(const MaintenanceWindow&) const = default;
};

// Why a phone is suspended.
enum class SuspensionReason { dunningExhausted, walletOwing };

std::string_view wireOf(SuspensionReason reason);
// The reason whose wire text equals `id` exactly; none otherwise.
std::optional<SuspensionReason> suspensionReasonFromApiId(std::string_view id);

// A phone's stream settings; every part none by default.
struct StreamPreference {
  std::optional<StreamQualityChoice> quality;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;

  StreamPreference copyWith(std::optional<StreamQualityChoice> quality = std::nullopt,
                            std::optional<std::int64_t> width = std::nullopt,
                            std::optional<std::int64_t> height = std::nullopt, bool clearQuality = false,
                            bool clearResolution = false) const;

  bool operator==(const StreamPreference&) const = default;
};

}  // namespace zelvo::models

template <>
struct std::hash<zelvo::models::StreamPreference> {
  std::size_t operator()(const zelvo::models::StreamPreference& preference) const noexcept;
};
