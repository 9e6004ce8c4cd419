/*
 * Pins three rules for phone preview pictures: how fetches are queued, which phones are due for a
 * new picture, and which PNG sizes count as full pictures. The queue tests play the fetcher by
 * hand: ask adds work, start hands it out, and finish frees the slot that lets a later start
 * succeed. The staleness tests measure every age from one fixed instant, so the limits can be
 * tested to the second.
 */
#include "core/state/phone_pictures.h"

#include <gtest/gtest.h>

#include "core/api/dto/instant_text.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using models::CloudPhone;

const Instant kNow = *api::parseInstant("2026-05-01T12:00:00Z");

// Ends only because the queue refuses to start more than three at once. Nothing is finished here,
// so the returned ids stay in flight for the caller.
std::vector<std::string> startAll(PreviewQueue& queue) {
  std::vector<std::string> started;
  while (auto next = queue.start()) started.push_back(next->first);
  return started;
}

TEST(PreviewQueue, ThreeInFlightInTheOrderFirstAskedFor) {
  PreviewQueue queue;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(queue.ask("p" + std::to_string(i), {"e", std::nullopt}));
  EXPECT_EQ(startAll(queue), (std::vector<std::string>{"p0", "p1", "p2"}));
  // One finish frees one slot, so just p3 starts. p4 to p9 still wait.
  queue.finish("p0");
  EXPECT_EQ(startAll(queue), (std::vector<std::string>{"p3"}));
  EXPECT_FALSE(queue.idle());
}

TEST(PreviewQueue, AQueuedPhoneAskedAgainKeepsItsPlaceWithTheNewEtag) {
  PreviewQueue queue;
  for (const char* id : {"a", "b", "c", "d", "e"}) queue.ask(id, {"old", std::nullopt});
  startAll(queue);  // a, b, c in flight
  const Instant captured = kNow - 5s;
  // Asking again replaces both the etag and the capture time, yet d still comes out ahead of e.
  EXPECT_TRUE(queue.ask("d", {"new", captured}));
  queue.finish("a");
  auto next = queue.start();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->first, "d");
  EXPECT_EQ(next->second, (PreviewAsk{"new", captured}));
}

TEST(PreviewQueue, ThePictureBeingFetchedIsNotAskedForTwice) {
  PreviewQueue queue;
  queue.ask("a", {"e1", std::nullopt});
  ASSERT_TRUE(queue.start());
  EXPECT_FALSE(queue.ask("a", {"e1", std::nullopt}));
  // Another etag waits for the running fetch of the same phone to end.
  EXPECT_TRUE(queue.ask("a", {"e2", std::nullopt}));
  // Two slots are free, but a phone has one fetch at a time, so e2 waits for e1 to finish.
  EXPECT_FALSE(queue.start());
  queue.finish("a");
  auto next = queue.start();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->second.etag, "e2");
  queue.finish("a");
  EXPECT_TRUE(queue.idle());
}

CloudPhone phone(std::string id, std::optional<std::chrono::seconds> pictureAge) {
  CloudPhone record;
  record.id = std::move(id);
  record.status = models::DeviceStatus::online;
  if (pictureAge) record.pictureTakenAt = kNow - *pictureAge;
  return record;
}

TEST(StalePictures, TheHundredAndTwentySecondRule) {
  struct Case {
    const char* name;
    std::optional<std::chrono::seconds> pictureAge;
    std::optional<std::chrono::seconds> refreshedAgo;
    bool stale;
  };
  // The limit is inclusive: 119 s is fresh, 120 s is stale. A recent refresh keeps a phone out
  // even when its capture time is unknown.
  const Case cases[] = {
      {"captured 119 s ago", 119s, std::nullopt, false},
      {"captured 120 s ago", 120s, std::nullopt, true},
      {"no capture time", std::nullopt, std::nullopt, true},
      {"refreshed 119 s ago", std::nullopt, 119s, false},
      {"refreshed 120 s ago", 600s, 120s, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, Instant> refreshed;
    if (c.refreshedAgo) refreshed["p"] = kNow - *c.refreshedAgo;
    EXPECT_EQ(stalePictures({phone("p", c.pictureAge)}, refreshed, kNow).size(), c.stale ? 1u : 0u);
  }
}

TEST(StalePictures, OnlyServedOnlinePhonesOldestFirstFourAtATime) {
  std::vector<CloudPhone> phones;
  for (int i = 0; i < 6; ++i) phones.push_back(phone("p" + std::to_string(i), std::chrono::seconds(200 + i)));
  phones[5].pictureTakenAt.reset();  // counts as the oldest
  phones[4].status = models::DeviceStatus::offline;
  phones[3].fromSnapshot = true;
  phones[2].upgrading = true;
  phones.push_back(phone("p6", 900s));
  phones.push_back(phone("p7", 300s));
  // p2, p3 and p4 are ruled out. p0, at 200 s, is the youngest of the five left and falls to the
  // limit of four.
  EXPECT_EQ(stalePictures(phones, {}, kNow), (std::vector<std::string>{"p5", "p6", "p7", "p1"}));
}

std::vector<std::uint8_t> pngOfSize(std::uint32_t width, std::uint32_t height) {
  // The signature, then the header chunk's length and type. Width and height follow with the high
  // byte first, so 800 becomes 0, 0, 3, 32.
  std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return bytes;
}

TEST(FullPicture, ALongerSideAboveSixHundredPixels) {
  EXPECT_TRUE(servesAsFullPicture(pngOfSize(800, 400)));
  EXPECT_TRUE(servesAsFullPicture(pngOfSize(400, 601)));
  // Exactly 600 is still refused, while 400 by 601 passes on its height alone.
  EXPECT_FALSE(servesAsFullPicture(pngOfSize(600, 300)));
  EXPECT_FALSE(servesAsFullPicture({'n', 'o', 't'}));
}

}  // namespace
}  // namespace zelvo
