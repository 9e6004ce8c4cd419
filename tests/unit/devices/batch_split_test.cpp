/*
 * Checks which phones of a selection can take a batch action and how the rest are explained. A
 * per-phone rule gives a short reason or nothing, the split applies it to the selected ids, and
 * the button label, the note and the longer explanation are derived from the two resulting groups.
 * The facts passed in supply what a phone's own fields do not say: whether its state is settled
 * and whether its term is being changed. Helpers for counting, chunking and dividing share
 * requests are checked at the end.
 */
#include "core/devices/batch_split.h"

#include <gtest/gtest.h>

namespace zelvo::devices {
namespace {

using models::CloudPhone;
using models::DeviceStatus;

CloudPhone bsPhone(std::string id, std::string name, DeviceStatus status) {
  return CloudPhone{.id = std::move(id), .name = std::move(name), .status = status};
}

// Treats each phone as settled, and just the id "term" as changing its term, so other cases depend
// on the phone's fields alone.
const BatchFacts kBsSettled{.settled = [](const CloudPhone&) { return true; },
                            .changingTerm = [](const std::string& id) { return id == "term"; }};

TEST(BatchWhyNot, PerActionAndStatus) {
  struct Case {
    const char* name;
    CloudPhone phone;
    // renew, powerOn, restart, powerOff, transfer, share; "" when the phone can take it
    std::vector<std::string> reasons;
  };
  // Sharing blocks renew, transfer and share, which belong to the owner, but leaves the power
  // actions open.
  CloudPhone shared = bsPhone("s", "S", DeviceStatus::online);
  shared.sharedFrom = models::SharedFrom{.id = "x"};
  CloudPhone trial = bsPhone("t", "T", DeviceStatus::offline);
  trial.trial = true;
  CloudPhone unpaid = bsPhone("u", "U", DeviceStatus::suspended);
  // The suspension reason decides whether the phone may be started: an unpaid one may not, while
  // one suspended without a reason may.
  unpaid.suspensionReason = models::SuspensionReason::walletOwing;
  const std::vector<Case> cases{
      {"online", bsPhone("a", "A", DeviceStatus::online), {"", "already on", "", "", "", ""}},
      {"offline", bsPhone("a", "A", DeviceStatus::offline), {"", "", "not running", "not running", "", ""}},
      {"provisioning",
       bsPhone("a", "A", DeviceStatus::provisioning),
       {"still setting up", "still setting up", "still setting up", "still setting up", "still setting up",
        "still setting up"}},
      {"reconnecting", bsPhone("a", "A", DeviceStatus::reconnecting), {"", "already on", "busy", "busy", "", ""}},
      {"stopping", bsPhone("a", "A", DeviceStatus::stopping), {"", "busy", "busy", "busy", "", ""}},
      {"expired", bsPhone("a", "A", DeviceStatus::expired), {"", "expired", "not running", "not running", "", ""}},
      {"maintenance",
       bsPhone("a", "A", DeviceStatus::maintenance),
       {"", "in maintenance", "not running", "not running", "", ""}},
      {"suspended without a reason", bsPhone("a", "A", DeviceStatus::suspended),
       {"", "", "not running", "not running", "", ""}},
      {"suspended unpaid", unpaid, {"", "not paid", "not running", "not running", "", ""}},
      {"shared with the user", shared, {"shared with you", "already on", "", "", "shared with you", "shared with you"}},
      {"free trial", trial, {"", "", "not running", "not running", "on a free trial", ""}},
      {"changing term", bsPhone("term", "A", DeviceStatus::online), {"changing term", "already on", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    // The reasons are collected in the order of kBatchActions, so the columns in the table must
    // follow that order. A missing reason becomes an empty string for the comparison.
    for (BatchAction action : kBatchActions) got.push_back(batchWhyNot(c.phone, action, kBsSettled).value_or(""));
    EXPECT_EQ(got, c.reasons);
  }
  // An unsettled phone refuses each action with the same reason, ahead of those drawn from its
  // status: restarting an offline phone would otherwise say "not running".
  const BatchFacts unsettled{.settled = [](const CloudPhone&) { return false; }};
  for (BatchAction action : kBatchActions) {
    EXPECT_EQ(batchWhyNot(bsPhone("a", "A", DeviceStatus::offline), action, unsettled), "still being checked");
  }
  // A phone is selectable when some action is open to it. One being provisioned has none, while
  // the shared one can still be restarted or powered off.
  EXPECT_FALSE(isBatchSelectable(bsPhone("a", "A", DeviceStatus::offline), unsettled));
  EXPECT_FALSE(isBatchSelectable(bsPhone("a", "A", DeviceStatus::provisioning), kBsSettled));
  EXPECT_TRUE(isBatchSelectable(shared, kBsSettled));
}

TEST(BatchSplitTexts, LabelsNotesAndReasons) {
  const std::vector<CloudPhone> phones{bsPhone("1", "Lab", DeviceStatus::online), bsPhone("2", "Work", DeviceStatus::online),
                                       bsPhone("3", "Tester", DeviceStatus::offline),
                                       bsPhone("4", "Four", DeviceStatus::offline),
                                       bsPhone("5", "Five", DeviceStatus::offline)};
  // Ids not in the list vanish: neither included nor left out.
  const BatchSplit start = batchSplit(phones, BatchAction::powerOn, {"1", "gone", "2", "3", "4", "5"}, kBsSettled);
  EXPECT_EQ(start.ids(), (std::vector<std::string>{"3", "4", "5"}));
  // Six ids were passed, but "gone" is not counted, so the label says 5.
  EXPECT_EQ(start.label("Start"), "Start 3 of 5 phones");
  EXPECT_EQ(start.note(), "Left out: 2 already on.");
  // Up to two phones left out are each explained by name.
  EXPECT_EQ(start.why(), "Lab is already on. Work is already on.");

  const BatchSplit restart = batchSplit(phones, BatchAction::restart, {"3", "1", "4", "5"}, kBsSettled);
  EXPECT_EQ(restart.label("Restart"), "Restart 1 of 4 phones");
  EXPECT_EQ(restart.note(), "Left out: 3 not running.");
  EXPECT_EQ(restart.why(), restart.note());  // past two phones the note stands for them

  const BatchSplit all = batchSplit(phones, BatchAction::restart, {"1", "2"}, kBsSettled);
  // With nobody left out, the label drops the "of" part and both texts are absent.
  EXPECT_EQ(all.label("Restart"), "Restart 2 phones");
  EXPECT_EQ(all.note(), std::nullopt);
  EXPECT_EQ(all.why(), std::nullopt);
  EXPECT_EQ(batchSplit(phones, BatchAction::powerOn, {"3"}, kBsSettled).label("Start"), "Start 1 phone");
  const BatchSplit none = batchSplit(phones, BatchAction::powerOn, {"gone"}, kBsSettled);
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.label("Start"), "Start 0 phones");

  std::vector<CloudPhone> mixed = phones;
  mixed[4].sharedFrom = models::SharedFrom{.id = "x"};
  mixed[3].status = DeviceStatus::provisioning;
  // The reason for "5" precedes that for "4", as in the ids passed, although "4" comes first in
  // the list.
  EXPECT_EQ(batchSplit(mixed, BatchAction::share, {"5", "4", "1"}, kBsSettled).note(),
            "Left out: 1 shared with you, 1 still setting up.");
}

TEST(BatchHelpers, PhonesLabelChunksAndShareCalls) {
  EXPECT_EQ(phonesLabel(0), "0 phones");
  EXPECT_EQ(phonesLabel(1), "1 phone");
  EXPECT_EQ(phonesLabel(3), "3 phones");
  // The first number is how many are hidden, the second how many are selected. None hidden gives
  // no sentence, and a lone selected phone is "It" rather than "1 of them".
  EXPECT_EQ(hiddenSentence(0, 3), std::nullopt);
  EXPECT_EQ(hiddenSentence(1, 1), "It is hidden by the search or filters.");
  EXPECT_EQ(hiddenSentence(1, 3), "1 of them is hidden by the search or filters.");
  EXPECT_EQ(hiddenSentence(3, 3), "3 of them are hidden by the search or filters.");
  EXPECT_TRUE(chunked(std::vector<int>{}, 50).empty());
  EXPECT_EQ(chunked(std::vector<int>{1, 2, 3, 4, 5}, 2), (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5}}));

  auto named = [](const char* prefix, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
  };
  // Reduces each call to its number of phones and of people, so the limits can be compared without
  // listing ids.
  auto shape = [](const std::vector<ShareCall>& calls) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& call : calls) out.emplace_back(call.phoneIds.size(), call.people.size());
    return out;
  };
  using Shape = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(shape(shareCalls(named("p", 3), named("u", 7))), (Shape{{3, 5}, {3, 2}}));
  // No expected call exceeds 50 phones, 5 people or 50 pairs of phone and person. Here 50 phones
  // with both people would make 100 pairs, so each person gets separate calls of 50, 50 and 20;
  // ten phones with five people make exactly 50 and fit in one.
  EXPECT_EQ(shape(shareCalls(named("p", 120), named("u", 2))), (Shape{{50, 1}, {50, 1}, {20, 1}, {50, 1}, {50, 1}, {20, 1}}));
  EXPECT_EQ(shape(shareCalls(named("p", 10), named("u", 5))), (Shape{{10, 5}}));
  EXPECT_EQ(shape(shareCalls(named("p", 1), named("u", 12))), (Shape{{1, 5}, {1, 5}, {1, 2}}));
  EXPECT_EQ(shape(shareCalls(named("p", 60), named("u", 1))), (Shape{{50, 1}, {10, 1}}));
  EXPECT_TRUE(shareCalls({}, named("u", 2)).empty());
  EXPECT_TRUE(shareCalls(named("p", 2), {}).empty());
  // Persons first, then phones within them.
  const auto calls = shareCalls(named("p", 120), named("u", 2));
  // The first three calls cover all 120 phones for "u1", so the fourth starts again at "p1" for
  // "u2".
  EXPECT_EQ(calls[3].people, std::vector<std::string>{"u2"});
  EXPECT_EQ(calls[3].phoneIds.front(), "p1");
}

}  // namespace
}  // namespace zelvo::devices
