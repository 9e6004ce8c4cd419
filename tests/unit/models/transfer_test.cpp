/*
 * Covers handing a phone to another owner: what is carried along, how the remaining time is worded
 * and how the two parties are shown. TransferCarry can limit a share back to the old owner by days
 * or by an end instant, and its tests check that rule in writing, reading and copying.
 * OwnershipTransfer contains such a carry, and its time-dependent methods take the current moment
 * as an argument, so fixed instants make the results repeatable.
 */
#include "core/models/transfer.h"

#include <gtest/gtest.h>

#include "core/api/dto/instant_text.h"

namespace zelvo::models {
namespace {

using nlohmann::json;
using std::chrono::hours;
using std::chrono::minutes;

const Instant kTransferNow = *api::parseInstant("2026-12-14T12:00:00Z");

TEST(TransferCarry, JsonWithAndWithoutShareBack) {
  const Instant until = *api::parseInstant("2026-03-01T17:30:00Z");
  struct Case {
    const char* what;
    TransferCarry carry;
    const char* json;
  };
  // A new carry takes the restart schedule and the settings along and nothing else. A share-back
  // limit is written only while sharing back is on. If both limits are set, the end instant wins
  // and the days are left out, and with neither the share back has no end.
  const Case cases[] = {
      {"a new transfer", TransferCarry{},
       R"({"proxy":false,"shares":false,"share_back":false,"restart_schedule":true,"settings":true})"},
      {"share back off with days", TransferCarry{.proxy = true, .shareBackDays = 7},
       R"({"proxy":true,"shares":false,"share_back":false,"restart_schedule":true,"settings":true})"},
      {"share back with days", TransferCarry{.shareBack = true, .shareBackDays = 7},
       R"({"proxy":false,"shares":false,"share_back":true,"restart_schedule":true,"settings":true,)"
       R"("share_back_expires_in_days":7})"},
      {"share back with both limits", TransferCarry{.shareBack = true, .shareBackDays = 7, .shareBackUntil = until},
       R"({"proxy":false,"shares":false,"share_back":true,"restart_schedule":true,"settings":true,)"
       R"("share_back_until":"2026-03-01T17:30:00.000Z"})"},
      {"share back without end", TransferCarry{.shares = true, .shareBack = true, .settings = false},
       R"({"proxy":false,"shares":true,"share_back":true,"restart_schedule":true,"settings":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.carry.toJson().dump(), c.json);
  }

  // Reading does not use the defaults of a new carry: a missing flag is false, and so is the text
  // "true". The instant has an offset, 18:30+01:00 being 17:30 UTC, and 3.9 days lose their
  // fraction. Both limits are kept here, although toJson would write only the instant.
  const std::optional<TransferCarry> read = TransferCarry::fromJson(json::parse(
      R"({"proxy": "true", "shares": true, "share_back": true, "share_back_until": "2026-03-01T18:30:00+01:00",
          "share_back_expires_in_days": 3.9})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (TransferCarry{.proxy = false, .shares = true, .shareBack = true, .restartSchedule = false,
                                  .settings = false, .shareBackDays = 3, .shareBackUntil = until}));
  // Something other than an object gives no carry at all, while an unreadable instant costs only
  // that limit.
  EXPECT_EQ(TransferCarry::fromJson(json::array()), std::nullopt);
  EXPECT_EQ(TransferCarry::fromJson(json::parse(R"({"share_back_until": "soon"})"))->shareBackUntil, std::nullopt);
  EXPECT_EQ(TransferCarry::fromJson(TransferCarry{.shareBack = true, .shareBackDays = 7}.toJson()),
            (TransferCarry{.shareBack = true, .shareBackDays = 7}));
}

TEST(TransferCarry, CopyWithKeepsOneLimitAtMost) {
  const Instant until = kTransferNow + hours(48);
  const TransferCarry withDays{.shareBack = true, .shareBackDays = 7};
  struct Case {
    const char* what;
    TransferCarry::Changes changes;
    std::optional<std::int64_t> days;
    std::optional<Instant> until;
  };
  // Giving one limit clears the other, which is why giving both at once leaves none. noEndDate
  // overrides a limit passed with it, and a change that names no limit keeps the original 7 days.
  const Case cases[] = {
      {"nothing given keeps the limit", {.proxy = true}, 7, std::nullopt},
      {"an end instant replaces the days", {.shareBackUntil = until}, std::nullopt, until},
      {"new days", {.shareBackDays = 3}, 3, std::nullopt},
      {"both at once clear both", {.shareBackDays = 3, .shareBackUntil = until}, std::nullopt, std::nullopt},
      {"no end date wins over new days", {.shareBackDays = 3, .noEndDate = true}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TransferCarry next = withDays.copyWith(c.changes);
    EXPECT_EQ(next.shareBackDays, c.days);
    EXPECT_EQ(next.shareBackUntil, c.until);
    EXPECT_TRUE(next.shareBack);
  }
  // The change lands in the copy; the carry it was made from stays as it was.
  EXPECT_TRUE(withDays.copyWith({.proxy = true}).proxy);
  EXPECT_FALSE(withDays.proxy);
}

TEST(OwnershipTransfer, CountdownWords) {
  struct Case {
    std::optional<std::chrono::microseconds> left;
    const char* words;
    std::optional<std::int64_t> days;
  };
  // Days go to the nearest whole number, halves up: 35 hours are 1.46 days and give 1, 36 are
  // exactly 1.5 and give 2. Under 24 hours the words switch to "Expires today" although daysLeft
  // still says 1. At zero or below both report the end.
  const Case cases[] = {
      {hours(23) + minutes(59), "Expires today", 1},
      {hours(24), "1 day left", 1},
      {hours(35), "1 day left", 1},
      {hours(36), "2 days left", 2},
      {hours(60), "3 days left", 3},
      {hours(0), "Expired", 0},
      {-hours(5), "Expired", 0},
      {std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    OwnershipTransfer transfer;
    // The row without a time leaves expiresAt unset, which must give empty words and no day count.
    if (c.left) transfer.expiresAt = kTransferNow + *c.left;
    EXPECT_EQ(transfer.countdown(kTransferNow), c.words);
    EXPECT_EQ(transfer.daysLeft(kTransferNow), c.days);
    // The moment of expiry itself already counts as expired, and a transfer with no expiry does
    // not.
    EXPECT_EQ(transfer.isExpired(kTransferNow), c.left && *c.left <= hours(0));
  }
}

TEST(OwnershipTransfer, FromTheServicesView) {
  // The sender's account number arrives as text with mixed separators and is regrouped in fours.
  // The status uses the one-l spelling, the device name is missing and falls back, and the empty
  // plan is left out of the summary instead of leaving a stray separator.
  const OwnershipTransfer transfer = OwnershipTransfer::from(api::ApiTransfer(json::parse(R"({
      "id": "t1", "device_id": "d1", "from_account_number": "1234-5678 9015", "to_email": "b@example.com",
      "status": "canceled", "region": "EU", "android_version": "Android 15", "plan": "",
      "carry": {"proxy": true}})")));
  EXPECT_EQ(transfer.deviceName, "Cloud Phone");
  EXPECT_EQ(transfer.status, OwnershipStatus::cancelled);
  EXPECT_EQ(transfer.fromWho(), "Account 1234 5678 9015");
  EXPECT_EQ(transfer.toWho(), "b@example.com");
  EXPECT_EQ(transfer.summary(), "Android 15 · EU");
  ASSERT_TRUE(transfer.carry);
  EXPECT_TRUE(transfer.carry->proxy);
  // As when a carry is read on its own, a flag the JSON leaves out is false.
  EXPECT_FALSE(transfer.carry->settings);

  OwnershipTransfer both = transfer;
  // Once the recipient has an account number, it is shown in place of the email. With the sender's
  // number removed, there is no sender text at all.
  both.toAccountNumber = 123456789015;
  both.fromAccountNumber.reset();
  EXPECT_EQ(both.toWho(), "1234 5678 9015");
  EXPECT_EQ(both.fromWho(), std::nullopt);
}

TEST(OwnershipStatus, ReadsWireNames) {
  // Both spellings of cancelled are read, but only the one with two l's is written back, as the
  // last check shows. Capitals, empty text and unknown words leave the transfer pending.
  const std::pair<const char*, OwnershipStatus> cases[] = {
      {"accepted", OwnershipStatus::accepted}, {"declined", OwnershipStatus::declined},
      {"expired", OwnershipStatus::expired},   {"cancelled", OwnershipStatus::cancelled},
      {"canceled", OwnershipStatus::cancelled}, {"Accepted", OwnershipStatus::pending},
      {"", OwnershipStatus::pending},          {"lost", OwnershipStatus::pending},
  };
  for (const auto& [wire, status] : cases) {
    SCOPED_TRACE(wire);
    EXPECT_EQ(parseOwnershipStatus(wire), status);
  }
  EXPECT_EQ(label(OwnershipStatus::pending), "Waiting");
  EXPECT_EQ(label(OwnershipStatus::accepted), "Handed over");
  EXPECT_EQ(wireName(OwnershipStatus::cancelled), "cancelled");
}

}  // namespace
}  // namespace zelvo::models
