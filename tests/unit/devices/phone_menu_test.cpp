/*
 * Checks what a phone's context menu and its ring of buttons contain for each state of the phone,
 * and where the menu opens. The functions under test return entries as plain data; pmRead and
 * pmRing flatten these into short strings, so that a single list comparison covers labels, order
 * and availability. Phones come from pmPhone and are then adjusted for sharing, trial, maintenance
 * or payment. The same instant, kPmNow, is used to build their dates and passed to the menu
 * functions, which keeps expiry and maintenance windows repeatable.
 */
#include "core/devices/phone_menu.h"

#include <gtest/gtest.h>

#include "core/devices/list_layout.h"

namespace zelvo::devices {
namespace {

using models::CloudPhone;
using models::DeviceStatus;
using namespace std::chrono_literals;

// 09:00 on 1 March 2026. Both the phones' dates and the menu calls use it, so an active window
// here is active on any day the tests run.
const Instant kPmNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 9h;

// The user's own phone, not on trial, with 20 days left; renews and daysLeft agree with each
// other. The status is set as given even where it does not fit those dates, as with an expired
// phone whose renewal still lies ahead.
CloudPhone pmPhone(DeviceStatus status) {
  CloudPhone phone{.id = "p1", .name = "Lab phone", .status = status};
  phone.renews = kPmNow + 24h * 20;
  phone.daysLeft = 20;
  return phone;
}

// "Label" for an enabled entry, "Label (reason)" for a disabled one, "*" before a quick one.
std::vector<std::string> pmRead(const std::vector<PhoneMenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) {
    // The marker goes in front of the label, so a change of an entry's quick flag fails the
    // comparison just as a changed label would.
    std::string text = (entry.quick ? "*" : "") + entry.label;
    // A disabled entry without a reason reads as "(?)" and so fails as an ordinary mismatch. The
    // opposite mistake, an enabled entry that carries a reason, does not show in this text; a
    // separate test below looks for it.
    if (!entry.enabled) text += " (" + entry.reason.value_or("?") + ")";
    out.push_back(text);
  }
  return out;
}

// One row of the menu table. The expected list is complete and in order, so an entry that should
// be absent is tested simply by not being listed.
struct PmCase {
  const char* name;
  // A function and not a value, so a row can make several changes to its phone in place. It is
  // called once, when the row is run.
  std::function<CloudPhone()> phone;
  PhoneMenuFacts facts;
  std::vector<std::string> expected;
};

TEST(PhoneMenuEntries, PerStateAsTheMenuOpens) {
  // The facts with nothing held back: locking and sharing are both on offer. Rows that use it vary
  // only the phone; the two locking rows keep an online phone and vary the facts.
  const PhoneMenuFacts all{.lockOffered = true, .lockUnavailable = false, .sharingAvailable = true};
  // The first five entries act on the running phone and carry the reason when it cannot be used.
  // The later ones concern its name, payment or ownership and stay enabled in each state listed. A
  // stopped phone is the special case among the unusable ones: opening it remains possible, while
  // Files, Restart, Power off and Lock wait for a start.
  const std::vector<PmCase> cases{
      {"stopped own phone",
       [] { return pmPhone(DeviceStatus::offline); },
       all,
       {"*Open phone", "Files (Start the phone first)", "*Restart (Start the phone first)",
        "*Power off (Start the phone first)", "Lock (Start the phone first)", "*Rename", "*Phone settings", "Renew",
        "Sharing", "Transfer ownership", "Report a problem", "Reset and delete"}},
      {"reconnecting without an operation",
       [] { return pmPhone(DeviceStatus::reconnecting); },
       all,
       {"*Open phone (Back after maintenance)", "Files (Back after maintenance)", "*Restart (Back after maintenance)",
        "*Power off (Back after maintenance)", "Lock (Back after maintenance)", "*Rename", "*Phone settings", "Renew",
        "Sharing", "Transfer ownership", "Report a problem", "Reset and delete"}},
      {"online in an active maintenance window",
       [] {
         // The status remains online, so the window blocks only Open phone. In the reconnecting
         // row above, where the status itself is not a running one, all five of the first entries
         // are blocked.
         CloudPhone phone = pmPhone(DeviceStatus::online);
         phone.maintenance = models::MaintenanceWindow{.startsAt = kPmNow - 1h, .endsAt = kPmNow + 1h};
         return phone;
       },
       all,
       {"*Open phone (Back after maintenance)", "Files", "*Restart", "*Power off", "Lock", "*Rename", "*Phone settings",
        "Renew", "Sharing", "Transfer ownership", "Report a problem", "Reset and delete"}},
      {"expired own phone with its data kept",
       [] {
         CloudPhone phone = pmPhone(DeviceStatus::expired);
         // The data is kept for 5 more days. Renew is enabled, and the blocked entries point to it
         // as the way back.
         phone.retainedUntil = kPmNow + 24h * 5;
         return phone;
       },
       all,
       {"*Open phone (Renew the phone to use it)", "Files (Renew the phone to use it)",
        "*Restart (Renew the phone to use it)", "*Power off (Renew the phone to use it)",
        "Lock (Renew the phone to use it)", "*Rename", "*Phone settings", "Renew", "Sharing", "Transfer ownership",
        "Report a problem", "Reset and delete"}},
      {"shared with the user, renewal not offered",
       [] {
         CloudPhone phone = pmPhone(DeviceStatus::online);
         // Being shared removes Rename, Sharing and Transfer ownership, and the last entry becomes
         // leaving the phone in place of deleting it. Renew is missing too, because canRenew is
         // not set.
         phone.sharedFrom = models::SharedFrom{.id = "s1", .owner = "o@example.com"};
         return phone;
       },
       all,
       {"*Open phone", "Files", "*Restart", "*Power off", "Lock", "*Phone settings", "Report a problem",
        "Leave this phone"}},
      {"shared with the user, renewal offered",
       [] {
         CloudPhone phone = pmPhone(DeviceStatus::online);
         phone.sharedFrom = models::SharedFrom{.id = "s1", .owner = "o@example.com"};
         // The only change from the previous row. Renew returns to its usual place after Phone
         // settings, and the other owner's entries stay away.
         phone.canRenew = true;
         return phone;
       },
       all,
       {"*Open phone", "Files", "*Restart", "*Power off", "Lock", "*Phone settings", "Renew", "Report a problem",
        "Leave this phone"}},
      {"own phone on a free trial",
       [] {
         CloudPhone phone = pmPhone(DeviceStatus::online);
         // A trial costs the phone exactly one entry, Transfer ownership; renewing and sharing are
         // still there.
         phone.trial = true;
         return phone;
       },
       all,
       {"*Open phone", "Files", "*Restart", "*Power off", "Lock", "*Rename", "*Phone settings", "Renew", "Sharing",
        "Report a problem", "Reset and delete"}},
      {"locking refused for every phone, sharing not available",
       [] { return pmPhone(DeviceStatus::online); },
       {.lockOffered = false, .lockUnavailable = false, .sharingAvailable = false},
       {"*Open phone", "Files", "*Restart", "*Power off", "*Rename", "*Phone settings", "Renew", "Transfer ownership",
        "Report a problem", "Reset and delete"}},
      {"locking refused for this phone",
       [] { return pmPhone(DeviceStatus::online); },
       {.lockOffered = true, .lockUnavailable = true, .sharingAvailable = true},
       {"*Open phone", "Files", "*Restart", "*Power off", "*Rename", "*Phone settings", "Renew", "Sharing",
        "Transfer ownership", "Report a problem", "Reset and delete"}},
      {"starting",
       [] { return pmPhone(DeviceStatus::starting); },
       all,
       {"*Open phone (Available when starting finishes)", "Files (Available when starting finishes)",
        "*Restart (Available when starting finishes)", "*Power off (Available when starting finishes)",
        "Lock (Available when starting finishes)", "*Rename", "*Phone settings", "Renew", "Sharing",
        "Transfer ownership", "Report a problem", "Reset and delete"}},
      // Its condition calls it stopped, yet nothing can be done until the stop is through.
      {"stopping",
       [] { return pmPhone(DeviceStatus::stopping); },
       all,
       {"*Open phone (Available when stopping finishes)", "Files (Available when stopping finishes)",
        "*Restart (Available when stopping finishes)", "*Power off (Available when stopping finishes)",
        "Lock (Available when stopping finishes)", "*Rename", "*Phone settings", "Renew", "Sharing",
        "Transfer ownership", "Report a problem", "Reset and delete"}},
      // No viewer can run a suspended phone: Open phone says why instead of opening one.
      {"suspended",
       [] { return pmPhone(DeviceStatus::suspended); },
       all,
       {"*Open phone (The phone is on hold)", "Files (The phone is on hold)", "*Restart (The phone is on hold)",
        "*Power off (The phone is on hold)", "Lock (The phone is on hold)", "*Rename", "*Phone settings", "Renew",
        "Sharing", "Transfer ownership", "Report a problem", "Reset and delete"}},
      {"unpaid",
       [] {
         CloudPhone phone = pmPhone(DeviceStatus::suspended);
         // The status is the same as in the row above. The suspension reason changes only the
         // words, from being on hold to waiting for payment, and not which entries are blocked.
         phone.suspensionReason = models::SuspensionReason::walletOwing;
         return phone;
       },
       all,
       {"*Open phone (Available once the phone is paid for)", "Files (Available once the phone is paid for)",
        "*Restart (Available once the phone is paid for)", "*Power off (Available once the phone is paid for)",
        "Lock (Available once the phone is paid for)", "*Rename", "*Phone settings", "Renew", "Sharing",
        "Transfer ownership", "Report a problem", "Reset and delete"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The phone is built first and then read at kPmNow, the same instant its window and retention
    // dates were counted from.
    EXPECT_EQ(pmRead(phoneMenuEntries(c.phone(), c.facts, kPmNow)), c.expected);
  }
}

// Covers what the flattened text above leaves out: the destructive flag, the step behind the last
// entry, and reasons attached to entries that need none.
TEST(PhoneMenuEntries, OnlyTheLeavingOrDeletingEntryIsDestructiveAndDisabledOnesAloneCarryAReason) {
  for (const bool shared : {false, true}) {
    CloudPhone phone = pmPhone(DeviceStatus::online);
    if (shared) phone.sharedFrom = models::SharedFrom{.id = "s1"};
    // Default facts are enough, because the checks concern the last entry and the general rule for
    // the others, not a particular list.
    const auto entries = phoneMenuEntries(phone, {}, kPmNow);
    // Calling back() on an empty list is undefined behaviour, so the test has to stop here if
    // there are no entries.
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries.back().destructive);
    EXPECT_EQ(entries.back().step, shared ? PhoneMenuStep::leave : PhoneMenuStep::resetAndDelete);
    // Written as i + 1 < size to leave out the last entry, which was checked above, without
    // subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
      EXPECT_FALSE(entries[i].destructive) << entries[i].label;
      EXPECT_FALSE(entries[i].reason.has_value()) << entries[i].label;
    }
  }
}

TEST(PhoneMenuEntries, TitleCarriesTheConditionWordWithItsPercent) {
  CloudPhone phone = pmPhone(DeviceStatus::provisioning);
  // A fraction from 0 to 1, shown as a whole percent: 0.42 becomes 42%. The title puts it straight
  // after the condition, and an online phone's title has no percent.
  phone.provisionProgress = 0.42;
  EXPECT_EQ(phoneMenuTitle(phone, kPmNow), "Lab phone · Setting up 42%");
  EXPECT_EQ(phoneMenuTitle(pmPhone(DeviceStatus::online), kPmNow), "Lab phone · Running");
}

// "Label" for an active ring button, "Label-" for an inactive one.
std::vector<std::string> pmRing(const std::vector<PhoneRingEntry>& entries) {
  std::vector<std::string> out;
  // The mark follows the label here, where the menu's mark for quick entries comes first. Ring
  // buttons have no reason to print.
  for (const auto& entry : entries) out.push_back(entry.label + (entry.active ? "" : "-"));
  return out;
}

TEST(PhoneRingEntries, PerStatus) {
  struct RingCase {
    DeviceStatus status;
    std::vector<std::string> expected;
  };
  // The seven places keep their order whatever the status, so a button that cannot be used is
  // marked inactive and not removed. The second place changes its label between Power off and
  // Start. Starting, provisioning and reconnecting keep an inactive Power off, while stopping,
  // expired and maintenance show an inactive Start. Restart and Files are active only when online.
  const std::vector<RingCase> cases{
      {DeviceStatus::online, {"Settings", "Power off", "Restart", "Files", "Rename", "Report a problem", "More"}},
      {DeviceStatus::offline, {"Settings", "Start", "Restart-", "Files-", "Rename", "Report a problem", "More"}},
      {DeviceStatus::suspended, {"Settings", "Start", "Restart-", "Files-", "Rename", "Report a problem", "More"}},
      {DeviceStatus::stopping, {"Settings", "Start-", "Restart-", "Files-", "Rename", "Report a problem", "More"}},
      {DeviceStatus::expired, {"Settings", "Start-", "Restart-", "Files-", "Rename", "Report a problem", "More"}},
      {DeviceStatus::maintenance, {"Settings", "Start-", "Restart-", "Files-", "Rename", "Report a problem", "More"}},
      {DeviceStatus::starting, {"Settings", "Power off-", "Restart-", "Files-", "Rename", "Report a problem", "More"}},
      {DeviceStatus::provisioning,
       {"Settings", "Power off-", "Restart-", "Files-", "Rename", "Report a problem", "More"}},
      {DeviceStatus::reconnecting,
       {"Settings", "Power off-", "Restart-", "Files-", "Rename", "Report a problem", "More"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status.name()));
    const CloudPhone phone = pmPhone(c.status);
    // The second argument says that the phone's state is settled; with false there would be no
    // ring at all, as the next test shows.
    EXPECT_EQ(pmRing(phoneRingEntries(&phone, true)), c.expected);
  }
}

TEST(PhoneRingEntries, SharedUnsettledAndUnknownPhones) {
  CloudPhone shared = pmPhone(DeviceStatus::online);
  shared.sharedFrom = models::SharedFrom{.id = "s1"};
  // Sharing takes away Rename and nothing else. The extra parentheses around the vector keep the
  // macro from splitting its braces at the commas.
  EXPECT_EQ(pmRing(phoneRingEntries(&shared, true)),
            (std::vector<std::string>{"Settings", "Power off", "Restart", "Files", "Report a problem", "More"}));
  const CloudPhone online = pmPhone(DeviceStatus::online);
  // An unsettled phone gets no ring even though it is online, which differs from a settled one
  // whose buttons are merely inactive.
  EXPECT_TRUE(phoneRingEntries(&online, false).empty());
  // Copied from the online phone that is otherwise good for a ring, so fromSnapshot alone must
  // empty it, even with the settled flag true.
  CloudPhone stored = online;
  stored.fromSnapshot = true;
  EXPECT_TRUE(phoneRingEntries(&stored, true).empty());
  EXPECT_TRUE(phoneRingEntries(nullptr, true).empty());
}

TEST(PhoneMenuPlace, ClearOfATilesNameLines) {
  // The numbers are left, top, width and height: 200 + 300 gives the bottom edge. The name lines
  // take up the last 44 of that height, and a menu asked for there moves to 2 below the edge with
  // its horizontal position unchanged.
  const CellRect tile{100, 200, 160, 300};  // bottom edge at 500
  // Its bottom edge is at 256, so the pointer at 250 used below is only 6 above it. On a tile that
  // distance would move the menu.
  const CellRect row{20, 200, 900, 56};
  EXPECT_EQ(clearOfLabels(&tile, 150, 300), (MenuAt{150, 300}));  // on the picture: at the pointer
  EXPECT_EQ(clearOfLabels(&tile, 150, 455), (MenuAt{150, 455}));  // 45 above the edge: still the picture
  EXPECT_EQ(clearOfLabels(&tile, 150, 456), (MenuAt{150, 502}));  // 44 above it: the name lines
  EXPECT_EQ(clearOfLabels(&tile, 150, 470), (MenuAt{150, 502}));  // on the name lines: under the tile
  EXPECT_EQ(clearOfLabels(&row, 300, 250), (MenuAt{300, 250}));   // a row keeps the pointer
  EXPECT_EQ(clearOfLabels(nullptr, 30, 40), (MenuAt{30, 40}));    // not laid out
  // 250 - 300 would be -50, off the left side, so the result is held at 8; 900 - 300 needs no such
  // limit.
  EXPECT_EQ(menuLeftOf(250), 8);
  EXPECT_EQ(menuLeftOf(900), 600);
}

}  // namespace
}  // namespace zelvo::devices
