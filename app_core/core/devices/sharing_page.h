#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/devices/share_lengths.h"
#include "core/models/sharing.h"
#include "core/util/local_time.h"

namespace zelvo::api {
class ApiException;
}

namespace zelvo::devices {

// The rules and words of a phone's sharing page, GTK-free.

inline constexpr std::string_view kSharingExplanation =
    "People you share with can open and use this phone: its screen, apps and files. Billing, sharing and deleting "
    "stay with you.";
inline constexpr std::string_view kSharingUnsupported =
    "Sharing isn't available on this server yet. Nothing else about the phone changes.";
inline constexpr std::string_view kSharingEmpty =
    "Not shared with anyone yet. Invite someone by email; if they have no Zelvo Cloud account, the invite walks them "
    "through making one.";
inline constexpr std::string_view kRenewToShare = "Renew this phone to share it.";
inline constexpr std::string_view kSignInAgainToAllow =
    "For your security, sign out and sign in again, then try this again";

// Pending and active shares only: active first, then newest, undated last.
std::vector<models::DeviceShare> shownShares(std::vector<models::DeviceShare> shares);

// What the page read of the phone's fingerprint unlock; none until read.
struct FingerprintFacts {
  bool available = false;
  bool enabled = false;
};
// Whether a share's fingerprint permission can be changed here: only on an active share of a phone whose feature
// is available; while unlock is off, only to take a permission back.
bool offersFingerprint(const std::optional<FingerprintFacts>& facts, const models::DeviceShare& share);

// The row's subtitle: status, end, and whether the guest may confirm fingerprints.
std::string shareRowSubtitle(const models::DeviceShare& share, Instant now, const TimeZone& zone = TimeZone::local());
// Under the options sheet's title: status and end.
std::string shareOptionsLine(const models::DeviceShare& share, Instant now, const TimeZone& zone = TimeZone::local());

// The choices of a share's options sheet, in the order shown.
enum class ShareAction { duration, fingerprint, link, resend, remove };
struct ShareOption {
  ShareAction action;
  std::string title;
  std::optional<std::string> subtitle;

  bool operator==(const ShareOption&) const = default;
};
std::vector<ShareOption> shareOptions(const models::DeviceShare& share, bool fingerprintOffered);

// The toast once a share's length changed.
std::string shareLengthToast(const ShareDuration& length);
// The guest as the fingerprint sentences name them.
std::string fingerprintGuest(const models::DeviceShare& share);
std::string allowFingerprintMessage(const models::DeviceShare& share);
// Why the re-authentication is asked, by the proof the account has.
std::string reauthReason(bool hasPassword);
std::string fingerprintToast(bool allowed, const std::string& phoneName);
// A refused permission change that is not a request to prove who one is.
std::string fingerprintRefusedText(const api::ApiException& error);
std::string resendRefusedText(const api::ApiException& error);

std::string removeShareTitle(const models::DeviceShare& share);
std::string removeShareMessage(const models::DeviceShare& share, const std::string& phoneName);
std::string removedShareToast(const models::DeviceShare& share);

}  // namespace zelvo::devices
