#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/api/dto/sharing_views.h"
#include "core/util/clock.h"
#include "core/util/time.h"

namespace zelvo::models {

enum class OwnershipStatus { pending, accepted, declined, expired, cancelled };

// Exact wire names, "canceled" read as cancelled too; anything else is pending.
OwnershipStatus parseOwnershipStatus(std::string_view text);
std::string_view wireName(OwnershipStatus status);
std::string_view label(OwnershipStatus status);  // "Waiting", "Handed over", …

// What goes with a handed-over phone. The defaults are those of a new transfer.
struct TransferCarry {
  bool proxy = false;
  bool shares = false;
  bool shareBack = false;  // the sender keeps access as a share
  bool restartSchedule = true;
  bool settings = true;
  // At most one limit is set; neither means the kept access has no end.
  std::optional<std::int64_t> shareBackDays;
  std::optional<Instant> shareBackUntil;

  // None unless `value` is an object; the truth values count only as JSON true.
  static std::optional<TransferCarry> fromJson(const nlohmann::json& value);
  // The five truth values; a limit only when sharing back, the end instant before the day count.
  nlohmann::ordered_json toJson() const;

  struct Changes {
    std::optional<bool> proxy;
    std::optional<bool> shares;
    std::optional<bool> shareBack;
    std::optional<bool> restartSchedule;
    std::optional<bool> settings;
    std::optional<std::int64_t> shareBackDays;
    std::optional<Instant> shareBackUntil;
    bool noEndDate = false;
  };
  // A new limit replaces the other; `noEndDate`, or both limits given at once, clears both.
  TransferCarry copyWith(const Changes& changes) const;

  bool operator==(const TransferCarry&) const = default;
};

// One transfer offer, made by or to this account.
struct OwnershipTransfer {
  std::string id;
  std::string deviceId;
  std::string deviceName;  // "Cloud Phone" when the service sent none
  std::optional<std::int64_t> fromAccountNumber;
  std::string toEmail;
  std::optional<std::int64_t> toAccountNumber;
  OwnershipStatus status = OwnershipStatus::pending;
  std::string plan;
  std::string region;
  std::string androidVersion;
  std::string message;
  std::optional<Instant> expiresAt;
  std::optional<Instant> createdAt;
  std::optional<TransferCarry> carry;

  static OwnershipTransfer from(const api::ApiTransfer& transfer);

  // "Account 1234 5678 9015"; none when the sender's number is unknown.
  std::optional<std::string> fromWho() const;
  // The receiver's formatted account number when known, else the e-mail address.
  std::string toWho() const;
  bool isExpired(Instant now) const;
  // Whole days left, halves rounded up: 35 hours give 1, 36 hours 2; none without an expiry.
  std::optional<std::int64_t> daysLeft(Instant now) const;
  // "", "Expired", "Expires today", "1 day left", "3 days left".
  std::string countdown(Instant now) const;
  // Plan, Android version and region, the empty ones left out, joined by " · ".
  std::string summary() const;

  bool operator==(const OwnershipTransfer&) const = default;
};

}  // namespace zelvo::models
