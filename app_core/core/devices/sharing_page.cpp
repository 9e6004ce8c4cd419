/*
 * Decides which shares the sharing page lists, which actions each one offers, and the words for
 * rows, confirmations, toasts and refusals. A share's status steers most of it: pending shares are
 * worded as invites and get the link actions, active ones as access that can be taken away.
 * offersFingerprint supplies the flag that shareOptions takes. A share left over from a transfer
 * is called the previous owner instead of by name.
 */
#include "core/devices/sharing_page.h"

#include <algorithm>

#include "core/api/api_exception.h"
#include "core/devices/phone_words.h"
#include "core/util/ascii_text.h"
#include "core/viewer/fingerprint_prompts.h"

namespace zelvo::devices {

using models::DeviceShare;
using models::ShareStatus;

std::vector<DeviceShare> shownShares(std::vector<DeviceShare> shares) {
  // Only pending and active shares survive, which lets the functions below treat a share that is
  // not active as an open invite.
  std::erase_if(shares, [](const DeviceShare& share) {
    return share.status != ShareStatus::pending && share.status != ShareStatus::active;
  });
  // Active shares come first, newest first within each group, and those without a creation date go
  // last in their group.
  std::stable_sort(shares.begin(), shares.end(), [](const DeviceShare& a, const DeviceShare& b) {
    const bool aActive = a.status == ShareStatus::active;
    const bool bActive = b.status == ShareStatus::active;
    if (aActive != bActive) return aActive;
    // Two undated shares must compare as equal, or the sort's ordering rule would be broken. Being
    // a stable sort, it then keeps them in the order they arrived.
    if (!a.createdAt || !b.createdAt) return a.createdAt.has_value() && !b.createdAt.has_value();
    return *a.createdAt > *b.createdAt;
  });
  return shares;
}

bool offersFingerprint(const std::optional<FingerprintFacts>& facts, const DeviceShare& share) {
  // A pending share is never offered this, even if its permission is already set, and neither is
  // one on a phone whose facts are unknown.
  if (!facts || !facts->available || share.status != ShareStatus::active) return false;
  // With unlock off a permission given earlier can still be taken back.
  return facts->enabled || share.allowBiometric;
}

std::string shareOptionsLine(const DeviceShare& share, Instant now, const TimeZone& zone) {
  return std::string(models::label(share.status)) + " · " + shareUntil(share.expiresAt, now, zone);
}

std::string shareRowSubtitle(const DeviceShare& share, Instant now, const TimeZone& zone) {
  std::string line = shareOptionsLine(share, now, zone);
  if (share.allowBiometric) line += " · Can confirm fingerprints";
  return line;
}

std::vector<ShareOption> shareOptions(const DeviceShare& share, bool fingerprintOffered) {
  // An active share with fingerprints offered gets three options: length, fingerprint, remove. A
  // pending one without them gets four: length, link, resend, remove. Removal stays last.
  std::vector<ShareOption> options{{ShareAction::duration, "Change how long", std::nullopt}};
  if (fingerprintOffered) {
    // Both wordings carry the same action, so whoever handles it must read allowBiometric to know
    // whether to grant or withdraw.
    if (share.allowBiometric) {
      options.push_back({ShareAction::fingerprint, "Stop them confirming fingerprints", "You see each time they do"});
    } else {
      options.push_back(
          {ShareAction::fingerprint, "Let them confirm fingerprints", "With their own fingerprint, face or screen lock"});
    }
  }
  const bool pending = share.status == ShareStatus::pending;
  if (pending) {
    options.push_back({ShareAction::link, "Send the link yourself", "Copy it, or share it from another app"});
    options.push_back({ShareAction::resend, "Email the invite again", std::nullopt});
  }
  options.push_back({ShareAction::remove, pending ? "Cancel invite" : "Remove access", std::nullopt});
  return options;
}

std::string shareLengthToast(const ShareDuration& length) {
  // Must come first: a fixed end leaves days and hours empty, so the next test would announce it
  // as having no end date. A preset such as "1 week" reaches the last line and reads "Shared for 1
  // week from now".
  if (length.fixedEnd) return "Shared " + asciiLower(length.label);
  if (!length.days && !length.hours) return "Shared with no end date";
  return "Shared for " + length.label + " from now";
}

std::string fingerprintGuest(const DeviceShare& share) {
  return share.fromTransfer ? "the previous owner" : share.who();
}

std::string allowFingerprintMessage(const DeviceShare& share) {
  return "Allow " + fingerprintGuest(share) +
         " to confirm with their own fingerprint on this phone. Their confirmation unlocks this phone and its apps "
         "exactly as yours does. You'll see each time they use it.";
}

std::string reauthReason(bool hasPassword) {
  // The explicit std::string is needed because two C string pointers cannot be joined with +.
  return std::string("Their confirmation will count as yours, so this is only done after you show your ") +
         (hasPassword ? "password" : "code") + " again.";
}

std::string fingerprintToast(bool allowed, const std::string& phoneName) {
  // The flag is the state after the change, not the one before it.
  return allowed ? "They can confirm fingerprints on " + phoneName + " now"
                 : "They can no longer confirm fingerprints on " + phoneName;
}

std::string fingerprintRefusedText(const api::ApiException& error) {
  // This refusal is about the share itself, so it is answered here; the others use the wording
  // shared with the viewer's fingerprint prompts.
  if (error.isShareNotAccepted()) return "This share is not running, so they cannot confirm on it.";
  return viewer::fingerprintErrorMessage(error);
}

std::string resendRefusedText(const api::ApiException& error) {
  // A repeat made too soon gets advice on waiting; other failures show the error's own message.
  if (error.isCodeRecentlySent()) return "An invite went out a moment ago. Try again in a minute";
  return error.message();
}

std::string removeShareTitle(const DeviceShare& share) {
  return share.fromTransfer ? "Remove the previous owner?" : "Remove " + share.who() + "?";
}

std::string removeShareMessage(const DeviceShare& share, const std::string& phoneName) {
  // Taking away running access can close someone's screen, so it gets the stronger warning. Any
  // other status is worded as an invite that has not been taken up.
  if (share.status == ShareStatus::active) {
    return "They lose access to " + phoneName +
           " right away. If they are using it now, their screen closes. Nothing on the phone changes.";
  }
  return "The invite stops working. You can invite them again any time.";
}

std::string removedShareToast(const DeviceShare& share) {
  return share.fromTransfer ? "The previous owner no longer has access" : share.who() + " no longer has access";
}

}  // namespace zelvo::devices
