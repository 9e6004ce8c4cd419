#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/api/dto/sharing_views.h"
#include "core/util/time.h"

namespace zelvo::models {

enum class ShareStatus { pending, active, expired, revoked, declined, left };

// Exact wire names; anything else, the empty text included, is pending.
ShareStatus parseShareStatus(std::string_view text);
std::string_view wireName(ShareStatus status);
std::string_view label(ShareStatus status);  // "Invited", "Has access", …

// The sharing filters of the phone list.
enum class ShareFilter { sharedWithMe, sharedByMe };

std::string_view label(ShareFilter filter);
// Whether a phone belongs to the filter, from its two sharing facts: shared with this account by someone
// (`sharedWithMe`), or owned and shared with at least one person (`sharedByMe`).
bool matches(ShareFilter filter, bool hasSharedFrom, std::int64_t shareCount);

// One share of a phone this account owns.
struct DeviceShare {
  std::string id;
  std::string email;  // may be empty
  ShareStatus status = ShareStatus::pending;
  bool allowBiometric = false;
  std::optional<std::int64_t> accountNumber;
  bool fromTransfer = false;
  std::optional<Instant> expiresAt;
  std::optional<Instant> createdAt;
  std::optional<std::string> inviteUrl;

  static DeviceShare from(const api::ApiShare& share);
  // "Previous owner", else the formatted account number, else the e-mail address.
  std::string who() const;

  bool operator==(const DeviceShare&) const = default;
};

// A share offered to this account.
struct ShareInvitation {
  std::string id;
  std::string deviceId;
  std::string deviceName;  // "Cloud Phone" when the service sent none
  ShareStatus status = ShareStatus::pending;
  std::optional<Instant> expiresAt;
  std::optional<Instant> createdAt;

  static ShareInvitation from(const api::ApiShare& share);

  bool operator==(const ShareInvitation&) const = default;
};

// How a phone is shared with this account.
struct SharedFrom {
  std::string id;     // the share's id
  std::string owner;  // the owner's e-mail address
  bool fromTransfer = false;
  std::optional<Instant> expiresAt;
  bool allowBiometric = false;

  static SharedFrom from(const api::ApiSharedFrom& shared);

  bool operator==(const SharedFrom&) const = default;
};

// The name of a phone as shown when the service sent none.
std::string phoneNameOr(std::string name);

}  // namespace zelvo::models
