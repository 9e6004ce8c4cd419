/*
 * Follows the pictures of phones through a signed-in state: downloaded after a list load, kept,
 * refreshed when stale, and dropped. The fake cloud scripts the list and the thumbnails before
 * loadDevices runs, because that load sets off the downloads. Delayed answers are held until the
 * virtual clock moves, which lets a test see how many requests are open together. Recorded
 * requests, etags and change notices then show how much work a step caused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/dto/instant_text.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "integration/state/signed_in_fixture.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using fakecloud::Request;
using nlohmann::json;
using test::runTask;

const std::string kAccount(fakecloud::kDemoAccountId);

// Builds the first 24 bytes of a PNG: signature, IHDR header, then width and height with the high
// byte first, so 800 becomes 00 00 03 20. There is no image data, so it serves for reading a size
// but not for decoding. The explicit length of 16 is needed because the literal contains zero
// bytes.
std::string pngOfSize(std::uint32_t width, std::uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  return bytes;
}

// The etag is sent as given, so callers include the quotes that HTTP puts around it.
Answer picture(const std::string& bytes, const std::string& etag) {
  Answer answer;
  answer.body = bytes;
  answer.contentType = "image/png";
  answer.etag = etag;
  return answer;
}

// A missing picture becomes an empty text, so a comparison fails instead of dereferencing null.
std::string text(const models::PictureBytes& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

class AppStatePictures : public test::SignedInAppState {
 protected:
  VirtualClock& clockNow = virtualTime();

  // Phones whose service thumbnail has the etag "<id>-1" unless told otherwise, captured `age` ago.
  json phoneWithThumbnail(const std::string& id, const std::string& etag, std::chrono::seconds age = 600s) {
    return {{"id", id},
            {"name", "Phone " + id},
            {"state", "online"},
            {"region", "eu-west"},
            {"plan", "pro"},
            {"subscription", {{"term", "month"}}},
            {"thumbnail",
             {{"etag", etag},
              {"width", 720},
              {"height", 1280},
              {"captured_at", api::formatInstant(stateClock().now() - age)}}}};
  }
  // Ids run from p0 upwards, and the null cursor makes this one page the whole list.
  void serveList(int count) {
    json phones = json::array();
    for (int i = 0; i < count; ++i) {
      const std::string id = "p" + std::to_string(i);
      phones.push_back(phoneWithThumbnail(id, id + "-1"));
    }
    cloud.script("GET", "/v1/devices", Answer::json({{"devices", phones}, {"next_cursor", nullptr}}));
  }
  // Small thumbnails: 800x400 for p0, 600x300 for p1, a small one for the others; counted while in flight.
  void serveThumbnails(std::chrono::milliseconds delay) {
    cloud.script("GET", "/v1/devices/{phone}/thumbnail", [this, delay](const Request& request) {
      const std::string id = request.params.at("phone");
      mostInFlight = std::max(mostInFlight, ++inFlight);
      const std::string bytes = id == "p0" ? pngOfSize(800, 400) : id == "p1" ? pngOfSize(600, 300) : pngOfSize(90, 160);
      return picture(bytes, "\"s-" + id + "\"").withDelay(delay);
    });
    // Called for other routes as well, hence the check on the path. The count goes up when a
    // request is answered by the script and comes down here, once its delay is over.
    cloud.setObserver([this](const Request& request, const Answer&) {
      if (request.path.ends_with("/thumbnail")) --inFlight;
    });
  }
  // The route pattern matches the thumbnails of all phones, so the actual path picks out one of
  // them.
  std::size_t thumbnailRequests(const std::string& id) {
    const auto all = cloud.requestsTo("GET", "/v1/devices/{phone}/thumbnail");
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Request& request) {
      return request.path == "/v1/devices/" + id + "/thumbnail";
    }));
  }
  // Also true while there are no phones, so it says something only after the list is loaded.
  bool everyPhoneHasAListPicture() const {
    return std::all_of(state->phones().devices().begin(), state->phones().devices().end(),
                       [](const models::CloudPhone& phone) { return phone.listPicture != nullptr; });
  }

  int inFlight = 0;
  int mostInFlight = 0;
};

TEST_F(AppStatePictures, ListPicturesThreeAtATimeAndALargeOneServesAsTheFullPicture) {
  serveList(8);
  // Each answer held until the three are in flight together.
  serveThumbnails(250ms);
  runTask(state->phones().loadDevices());
  // Eight phones in rounds of 3, 3 and 2. Each round must be held before the clock moves, since
  // the advance is what releases it.
  for (std::size_t inFlightTogether : {3, 3, 2}) {
    ASSERT_TRUE(untilHeld(inFlightTogether));
    clockNow.advance(250ms);
  }
  ASSERT_TRUE(test::runLoopUntil([&] { return everyPhoneHasAListPicture(); }));
  runTask(state->phones().previewsSettled(5s));

  EXPECT_EQ(mostInFlight, 3);
  const models::CloudPhone& large = state->phones().device("p0");
  EXPECT_EQ(text(large.listPicture), pngOfSize(800, 400));
  // This etag is the one from the phone list; the kept copy below carries the one sent with the
  // bytes.
  EXPECT_EQ(large.listPictureEtag, "p0-1");
  EXPECT_EQ(large.detailThumbnail, large.listPicture);
  EXPECT_EQ(large.detailThumbnailEtag, "p0-1");
  // At 600x300 the picture of p1 is too small to stand in for the full one, unlike the 800x400 of
  // p0.
  EXPECT_FALSE(state->phones().device("p1").detailThumbnail);
  // Kept for the next start with the etag the service sent the bytes with.
  std::optional<api::ListPicture> kept = state->phones().listPictures().read(kAccount, "p0");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->etag, "\"s-p0\"");
  EXPECT_EQ(kept->bytes, pngOfSize(800, 400));
}

TEST_F(AppStatePictures, AnAnswerWithoutAPictureForAPhoneWithoutOneTellsNobody) {
  serveList(4);
  // p0 has a picture; the service keeps none for the others.
  cloud.script("GET", "/v1/devices/{phone}/thumbnail", [](const Request& request) {
    const std::string id = request.params.at("phone");
    return id == "p0" ? picture(pngOfSize(90, 160), "\"s-p0\"") : Answer::empty(204);
  });
  // Counts notices by the phones they name. It listens before the load, so the zeros below cover
  // the load as well.
  std::map<std::string, int> told;
  ScopedConnection listen = state->phones().changes().listen([&](const PhonesChanged& notice) {
    for (const std::string& id : notice.ids) ++told[id];
  });
  runTask(state->phones().loadDevices());
  ASSERT_TRUE(test::runLoopUntil([&] { return state->phones().device("p0").listPicture != nullptr; }));
  runTask(state->phones().previewsSettled(5s));
  for (const std::string id : {"p1", "p2", "p3"}) {
    EXPECT_EQ(thumbnailRequests(id), 1u) << id;
    EXPECT_EQ(told[id], 0) << id;
    EXPECT_FALSE(state->phones().device(id).listPicture) << id;
  }
  EXPECT_EQ(told["p0"], 1);

  // A picture the service no longer keeps goes, and that is told.
  json gone = phoneWithThumbnail("p0", "p0-2");
  // The new etag differs from the p0-1 the picture was fetched for, which makes the store ask
  // again.
  state->phones().upsert(api::ApiDevice(gone), api::ApiSubscription(gone["subscription"]), false, true);
  cloud.script("GET", "/v1/devices/{phone}/thumbnail", Answer::empty(204));
  ASSERT_TRUE(test::runLoopUntil([&] { return state->phones().device("p0").listPicture == nullptr; }));
  runTask(state->phones().previewsSettled(5s));
  // One notice for the picture arriving and one for its removal.
  EXPECT_EQ(told["p0"], 2);
}

TEST_F(AppStatePictures, AQueuedPhoneAskedForAgainIsFetchedOnceForItsNewEtag) {
  serveList(5);
  serveThumbnails(250ms);  // held while the three are in flight together
  runTask(state->phones().loadDevices());
  ASSERT_TRUE(untilHeld(3));
  // p3 and p4 wait; p3's thumbnail changes meanwhile.
  json changed = phoneWithThumbnail("p3", "p3-2");
  // Changes p3 while it is still queued, so its one download has to be recorded under the newer
  // etag.
  state->phones().upsert(api::ApiDevice(changed), api::ApiSubscription(changed["subscription"]), false, true);
  clockNow.advance(250ms);
  // Just p3 and p4 are left; queueing p3 a second time would show up as an extra request.
  ASSERT_TRUE(untilHeld(2));
  clockNow.advance(250ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return everyPhoneHasAListPicture() && inFlight == 0; }));

  EXPECT_EQ(thumbnailRequests("p3"), 1u);
  EXPECT_EQ(state->phones().device("p3").listPictureEtag, "p3-2");
  EXPECT_EQ(mostInFlight, 3);
}

TEST_F(AppStatePictures, StalePicturesAreRefreshedFourAtATimeOnceEvery120Seconds) {
  serveList(6);
  cloud.script("POST", "/v1/devices/{phone}/thumbnail/refresh", [](const Request& request) {
    return Answer::json({{"thumbnail", {{"etag", "r-" + request.params.at("phone")}, {"width", 100}, {"height", 50}}}});
  });
  runTask(state->phones().loadDevices());
  auto refreshed = [&] {
    std::vector<std::string> ids;
    for (const Request& request : cloud.requestsTo("POST", "/v1/devices/{phone}/thumbnail/refresh")) {
      // Recorded requests carry their path only; the phone is its fourth segment.
      const std::string prefix = "/v1/devices/";
      // In "/v1/devices/p3/thumbnail/refresh" the prefix is 12 long and the next slash is at 14,
      // so two characters from 12 give "p3".
      ids.push_back(request.path.substr(prefix.size(), request.path.find('/', prefix.size()) - prefix.size()));
    }
    // Sorted so that rounds compare by which phones were asked, not by the order of the requests.
    std::sort(ids.begin(), ids.end());
    // Each call thus returns the requests made since the one before.
    cloud.clearRequests();
    return ids;
  };

  runTask(state->phones().refreshStalePreviews());
  const std::vector<std::string> first = refreshed();
  // All six thumbnails were captured 600 s ago and are stale, but one round asks for four.
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(state->phones().device(first[0]).thumbnailEtag, "r-" + first[0]);
  // 100 by 50 from the refresh answer: the aspect is width over height.
  EXPECT_DOUBLE_EQ(*state->phones().device(first[0]).aspect, 2.0);

  clockNow.advance(119s);
  runTask(state->phones().refreshStalePreviews());
  EXPECT_EQ(refreshed().size(), 2u);  // the two left over; the first four were asked 119 s ago

  // Now 120 s since the first round, so those four are due again, while the other two were asked 1
  // s ago.
  clockNow.advance(1s);
  runTask(state->phones().refreshStalePreviews());
  EXPECT_EQ(refreshed(), first);
}

TEST_F(AppStatePictures, ForgetPreviewsDropsEveryPictureAndTheNextMergeFetchesThemAgain) {
  serveList(2);
  serveThumbnails(0ms);
  runTask(state->phones().loadDevices());
  ASSERT_TRUE(test::runLoopUntil([&] { return everyPhoneHasAListPicture(); }));
  const api::Bytes screen = {1, 2, 3};
  state->phones().keepLastScreen("p0", screen, 0.5);
  ASSERT_TRUE(state->phones().device("p0").lastScreen);
  ASSERT_TRUE(state->phones().screens().read("p0"));

  int notified = 0;
  // Connected after the downloads, so it counts the forgetting alone: one notice for both phones.
  ScopedConnection listening = state->phones().changes().listen([&](auto&&) { ++notified; });
  state->phones().forgetPreviews();
  EXPECT_EQ(notified, 1);
  for (const models::CloudPhone& phone : state->phones().devices()) {
    SCOPED_TRACE(phone.id);
    EXPECT_FALSE(phone.listPicture);
    EXPECT_FALSE(phone.listPictureEtag);
    EXPECT_FALSE(phone.detailThumbnail);
    EXPECT_FALSE(phone.pictureTakenAt);
    EXPECT_FALSE(phone.lastScreen);
    EXPECT_FALSE(phone.lastScreenAt);
    EXPECT_FALSE(phone.lastScreenAspect);
    // What the list said about the thumbnail stays, and so does the aspect. The etag of the
    // downloaded picture is gone, and that gap is what makes the next load fetch again.
    EXPECT_EQ(phone.thumbnailEtag, phone.id + "-1");
    EXPECT_TRUE(phone.aspect);
  }
  // The stored copies must go too, not just those held by the phones.
  EXPECT_FALSE(state->phones().screens().read("p0"));
  EXPECT_FALSE(state->phones().listPictures().read(kAccount, "p0"));

  runTask(state->phones().loadDevices());
  ASSERT_TRUE(test::runLoopUntil([&] { return everyPhoneHasAListPicture(); }));
  // One download for each load, although the etag in the list is still p0-1.
  EXPECT_EQ(thumbnailRequests("p0"), 2u);
}

TEST_F(AppStatePictures, LastScreensAreKeptOnlyWithBytesAndAPositiveAspect) {
  serveList(1);
  runTask(state->phones().loadDevices());
  state->phones().keepLastScreen("p0", {}, 0.5);
  EXPECT_FALSE(state->phones().device("p0").lastScreen);

  state->phones().keepLastScreen("p0", {1, 2}, 0.5);
  // An aspect of 0 does not hold back the bytes: {3, 4} replaces {1, 2}, while the 0.5 of the call
  // before stays.
  state->phones().keepLastScreen("p0", {3, 4}, 0.0);
  EXPECT_EQ(text(state->phones().device("p0").lastScreen), "\x03\x04");
  EXPECT_EQ(state->phones().device("p0").lastScreenAspect, 0.5);
}

TEST_F(AppStatePictures, TheOpeningPictureIsTheFullPictureWhenNoScreenIsKept) {
  serveList(1);
  cloud.script("GET", "/v1/devices/{phone}/thumbnail", [](const Request& request) {
    // The list picture is asked for with size=small and the full one without a query, which is
    // also how the count at the end tells them apart.
    const bool small = request.queryValue("size") == "small";
    return picture(small ? pngOfSize(90, 160) : pngOfSize(720, 1280), small ? "\"s\"" : "\"f\"");
  });
  runTask(state->phones().loadDevices());
  Completer<void> connected;
  test::RunningTask opening(state->phones().ensureOpeningPicture("p0", connected.future()));
  // The future is left open, so moving the clock is what lets the wait for the stream run out and
  // the full picture be fetched.
  clockNow.advance(3s);  // the stream never connects
  ASSERT_TRUE(test::runLoopUntil([&] { return opening.done() && state->phones().device("p0").detailThumbnail; }));
  EXPECT_EQ(text(state->phones().device("p0").detailThumbnail), pngOfSize(720, 1280));
  EXPECT_EQ(state->phones().device("p0").detailThumbnailEtag, "p0-1");

  // Asked again for the same etag: no second download.
  state->phones().ensureFullPreview("p0");
  // Gives a second download the chance to show up before the requests are counted.
  test::drainLoop();
  const auto full = cloud.requestsTo("GET", "/v1/devices/{phone}/thumbnail");
  EXPECT_EQ(std::count_if(full.begin(), full.end(), [](const Request& r) { return r.query.empty(); }), 1);
}

}  // namespace
}  // namespace zelvo
