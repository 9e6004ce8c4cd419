/*
 * Turns the service's share records into the app's own values and puts sharing states and filters
 * into words. Each from() copies the fields it needs from one record. Where a status is carried it
 * goes through parseShareStatus, so an unknown state arrives as pending; SharedFrom carries none.
 * An invitation's empty phone name is replaced on the way in, so deviceName can be shown as it
 * stands. Nothing is kept between calls.
 */
#include "core/models/sharing.h"

#include "core/api/dto/wire_enum.h"
#include "core/util/account_number.h"

namespace zelvo::models {
namespace {

// Parsing, wire names and labels all read this table, so a new ShareStatus needs a row here and a
// higher count.
constexpr api::WireEnum<ShareStatus, 6> kShareStatus{"ShareStatus",
                                                     {{
                                                         {ShareStatus::pending, "pending", "pending", "Invited"},
                                                         {ShareStatus::active, "active", "active", "Has access"},
                                                         {ShareStatus::expired, "expired", "expired", "Expired"},
                                                         {ShareStatus::revoked, "revoked", "revoked", "Removed"},
                                                         {ShareStatus::declined, "declined", "declined", "Declined"},
                                                         {ShareStatus::left, "left", "left", "Left"},
                                                     }}};

}  // namespace

ShareStatus parseShareStatus(std::string_view text) { return kShareStatus.parse(text, ShareStatus::pending); }
std::string_view wireName(ShareStatus status) { return kShareStatus.wireOf(status); }
std::string_view label(ShareStatus status) { return kShareStatus.labelOf(status); }

std::string_view label(ShareFilter filter) {
  return filter == ShareFilter::sharedWithMe ? "Shared with me" : "Shared by me";
}

// The two filters never overlap: a phone shared with this account fails sharedByMe whatever its
// share count. An owned phone with a count of 0 matches neither.
bool matches(ShareFilter filter, bool hasSharedFrom, std::int64_t shareCount) {
  if (filter == ShareFilter::sharedWithMe) return hasSharedFrom;
  return !hasSharedFrom && shareCount >= 1;
}

std::string phoneNameOr(std::string name) { return name.empty() ? "Cloud Phone" : name; }

DeviceShare DeviceShare::from(const api::ApiShare& share) {
  return DeviceShare{
      .id = share.id(),
      .email = share.email(),
      .status = parseShareStatus(share.status()),
      .allowBiometric = share.allowBiometric(),
      .accountNumber = share.accountNumber(),
      .fromTransfer = share.fromTransfer(),
      .expiresAt = share.expiresAt(),
      .createdAt = share.createdAt(),
      .inviteUrl = share.inviteUrl(),
  };
}

// The order matters: a share left over from a transfer reads "Previous owner" even when its
// account number is known. The e-mail comes last and may be empty, and then so is the result.
std::string DeviceShare::who() const {
  if (fromTransfer) return "Previous owner";
  if (accountNumber) return AccountNumber::format(*accountNumber);
  return email;
}

ShareInvitation ShareInvitation::from(const api::ApiShare& share) {
  return ShareInvitation{
      .id = share.id(),
      .deviceId = share.deviceId(),
      .deviceName = phoneNameOr(share.deviceName()),
      .status = parseShareStatus(share.status()),
      .expiresAt = share.expiresAt(),
      .createdAt = share.createdAt(),
  };
}

SharedFrom SharedFrom::from(const api::ApiSharedFrom& shared) {
  return SharedFrom{
      .id = shared.shareId(),
      .owner = shared.ownerEmail(),
      .fromTransfer = shared.fromTransfer(),
      .expiresAt = shared.expiresAt(),
      .allowBiometric = shared.allowBiometric(),
  };
}

}  // namespace zelvo::models
