/*
 * Checks how a list of shares becomes the sharing page: which shares are shown and in what order,
 * which options each one offers, and the wording around them. The small builder makes a share from
 * an id, a status and an age, and ages count back from one fixed moment, so results don't depend
 * on the running clock. Whether fingerprint permissions are offered is decided by one function and
 * handed to the option list as a flag, so the two are tested apart.
 */
#include "core/devices/sharing_page.h"

#include <gtest/gtest.h>

#include "core/api/api_exception.h"

namespace zelvo::devices {
namespace {

using models::DeviceShare;
using models::ShareStatus;

const Instant kPageNow = Instant(std::chrono::seconds(1'750'000'000));

// Without `hoursAgo` the creation time is left unset, which is how the undated shares in the
// ordering test are made.
DeviceShare pageShare(std::string id, ShareStatus status, std::optional<int> hoursAgo, bool allow = false) {
  DeviceShare share{.id = std::move(id), .email = "sam@zelvo.test", .status = status, .allowBiometric = allow};
  if (hoursAgo) share.createdAt = kPageNow - std::chrono::hours(*hoursAgo);
  return share;
}

// Reduces shares to their ids, keeping the order, so a failed comparison prints a readable list.
std::vector<std::string> pageIdsOf(const std::vector<DeviceShare>& shares) {
  std::vector<std::string> ids;
  for (const DeviceShare& share : shares) ids.push_back(share.id);
  return ids;
}

TEST(SharingPage, OnlyPendingAndActiveSharesActiveFirstThenNewestUndatedLast) {
  // The input is shuffled so the expected order can't come from it. Ten shares go in and the
  // revoked, declined, expired and left ones drop out. The active ones follow by age, 10 hours, 90
  // hours, undated, and then the pending ones, 2 hours, 50 hours, undated.
  const std::vector<DeviceShare> read{
      pageShare("old-pending", ShareStatus::pending, 50),  pageShare("revoked", ShareStatus::revoked, 1),
      pageShare("undated-active", ShareStatus::active, {}), pageShare("new-pending", ShareStatus::pending, 2),
      pageShare("declined", ShareStatus::declined, 1),      pageShare("old-active", ShareStatus::active, 90),
      pageShare("expired", ShareStatus::expired, 1),        pageShare("left", ShareStatus::left, 1),
      pageShare("undated-pending", ShareStatus::pending, {}), pageShare("new-active", ShareStatus::active, 10),
  };
  EXPECT_EQ(pageIdsOf(shownShares(read)), (std::vector<std::string>{"new-active", "old-active", "undated-active",
                                                                "new-pending", "old-pending", "undated-pending"}));
}

// An offer needs facts that were read, an available feature and an active share, plus either
// unlock switched on or a permission already given. The last part lets an owner take a permission
// back after unlock was switched off.
TEST(SharingPage, WhenFingerprintPermissionsAreOffered) {
  struct Row {
    const char* name;
    std::optional<FingerprintFacts> facts;
    ShareStatus status;
    bool allowed;
    bool offered;
  };
  // In each row that expects no offer just one of these conditions fails, so a broken check shows
  // up under its own row name.
  const Row rows[] = {
      {"state not read", std::nullopt, ShareStatus::active, true, false},
      {"feature unavailable", FingerprintFacts{.available = false, .enabled = true}, ShareStatus::active, true, false},
      {"unlock on", FingerprintFacts{.available = true, .enabled = true}, ShareStatus::active, false, true},
      {"unlock off, not allowed", FingerprintFacts{.available = true}, ShareStatus::active, false, false},
      {"unlock off, allowed: can be taken back", FingerprintFacts{.available = true}, ShareStatus::active, true, true},
      {"pending share", FingerprintFacts{.available = true, .enabled = true}, ShareStatus::pending, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(offersFingerprint(row.facts, pageShare("s", row.status, 1, row.allowed)), row.offered);
  }
}

TEST(SharingPage, OptionRowsByStatusAndPermission) {
  // Compares titles in order only. The fingerprint flag is passed by hand, so these cases hold
  // whatever offersFingerprint decides.
  auto titles = [](const DeviceShare& share, bool fingerprint) {
    std::vector<std::string> found;
    for (const ShareOption& option : shareOptions(share, fingerprint)) found.push_back(option.title);
    return found;
  };
  EXPECT_EQ(titles(pageShare("s", ShareStatus::pending, 1), false),
            (std::vector<std::string>{"Change how long", "Send the link yourself", "Email the invite again",
                                      "Cancel invite"}));
  EXPECT_EQ(titles(pageShare("s", ShareStatus::active, 1), false),
            (std::vector<std::string>{"Change how long", "Remove access"}));
  // With the flag set, the fingerprint row takes index 1, where "Remove access" stood without it.
  const std::vector<ShareOption> allowing = shareOptions(pageShare("s", ShareStatus::active, 1), true);
  EXPECT_EQ(allowing[1], (ShareOption{ShareAction::fingerprint, "Let them confirm fingerprints",
                                      "With their own fingerprint, face or screen lock"}));
  // The action is the same in both directions; only the share's allowBiometric picks the words for
  // allowing or stopping.
  const std::vector<ShareOption> stopping = shareOptions(pageShare("s", ShareStatus::active, 1, true), true);
  EXPECT_EQ(stopping[1],
            (ShareOption{ShareAction::fingerprint, "Stop them confirming fingerprints", "You see each time they do"}));
}

TEST(SharingPage, Sentences) {
  // This one share is changed halfway through the test, so the checks before and after that point
  // must keep their order.
  DeviceShare kept = pageShare("s", ShareStatus::active, 1, true);
  // The row subtitle adds the fingerprint note, while the line above the options leaves it out.
  EXPECT_EQ(shareRowSubtitle(kept, kPageNow), "Has access · No end date · Can confirm fingerprints");
  EXPECT_EQ(shareOptionsLine(kept, kPageNow), "Has access · No end date");
  EXPECT_EQ(removeShareTitle(kept), "Remove sam@zelvo.test?");
  EXPECT_EQ(removeShareMessage(kept, "Lab"),
            "They lose access to Lab right away. If they are using it now, their screen closes. Nothing on the phone "
            "changes.");
  EXPECT_EQ(removedShareToast(kept), "sam@zelvo.test no longer has access");
  // A share left over from a transfer is named by role instead of email, with a capital only at
  // the start of a sentence. Being pending swaps the removal message for one about the invite,
  // which no longer mentions "Lab".
  kept.fromTransfer = true;
  kept.status = ShareStatus::pending;
  EXPECT_EQ(removeShareTitle(kept), "Remove the previous owner?");
  EXPECT_EQ(removeShareMessage(kept, "Lab"), "The invite stops working. You can invite them again any time.");
  EXPECT_EQ(removedShareToast(kept), "The previous owner no longer has access");
  EXPECT_EQ(fingerprintGuest(kept), "the previous owner");
  EXPECT_TRUE(allowFingerprintMessage(kept).starts_with("Allow the previous owner to confirm"));

  EXPECT_EQ(shareLengthToast(ShareDuration::presets().back()), "Shared with no end date");
  EXPECT_EQ(shareLengthToast(ShareDuration::oneWeek()), "Shared for 1 week from now");
  EXPECT_EQ(shareLengthToast(ShareDuration::presets().front()), "Shared for 1 hour from now");
  // The toast is built from the label, lower-cased as a whole, so "PM" becomes "pm". The value of
  // fixedEnd has no part in the text.
  const ShareDuration fixed{.label = "Until Tomorrow, 3:05 PM", .fixedEnd = kPageNow};
  EXPECT_EQ(shareLengthToast(fixed), "Shared until tomorrow, 3:05 pm");

  // The flag selects the proof that is named: a password for true, a code for false.
  EXPECT_EQ(reauthReason(true),
            "Their confirmation will count as yours, so this is only done after you show your password again.");
  EXPECT_TRUE(reauthReason(false).ends_with("show your code again."));
  EXPECT_EQ(fingerprintToast(true, "Lab"), "They can confirm fingerprints on Lab now");
  EXPECT_EQ(fingerprintToast(false, "Lab"), "They can no longer confirm fingerprints on Lab");
  // Known codes replace the service's "No." with a sentence of their own.
  EXPECT_EQ(fingerprintRefusedText(api::ApiException("share_not_accepted", "No.", false, 409)),
            "This share is not running, so they cannot confirm on it.");
  EXPECT_EQ(fingerprintRefusedText(api::ApiException("biometric_off", "No.", false, 409)),
            "Fingerprint unlock is off for this phone.");
  EXPECT_EQ(resendRefusedText(api::ApiException("code_recently_sent", "Slow down.", false, 429)),
            "An invite went out a moment ago. Try again in a minute");
  // A code the resend rules don't know falls back to the service's message.
  EXPECT_EQ(resendRefusedText(api::ApiException("other", "Slow down.", false, 500)), "Slow down.");
}

}  // namespace
}  // namespace zelvo::devices
