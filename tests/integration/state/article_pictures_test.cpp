// Pictures of posts and guides through the real client against the service double: one request per address,
// refused addresses and oversized bodies, and nothing of ours sent to, nor taken from, another host.
#include <gtest/gtest.h>

#include "cloud/sample_pictures.h"
#include "core/learn/article_pictures.h"
#include "core/state/learn_store.h"
#include "core/state/releases_store.h"
#include "core/util/async/started.h"
#include "integration/state/app_state_fixture.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using test::runTask;

// Loads pictures through the learn store's loader and the app's client, and judges each load by
// what it returns and by what the service double recorded. A failed or refused load gives a null
// picture, so the tests pair that result with the request list to tell an address that was never
// asked from one that was asked and failed. Scripted answers are set up before the load they are
// meant for. Requests are cleared first wherever a count must cover only the loads that follow.
// The double is reached under two host names, its own origin and localhost, which lets one server
// play both the service and a stranger.
class ArticlePictureLoads : public test::AppStateFixture {
 protected:
  ArticlePictures& pictures() { return state->learn().pictures(); }
  std::string at(const std::string& path) const { return cloud.origin() + path; }
  // The double groups requests by route template, so the concrete path has to be compared to count
  // one picture; each match adds 1, each other picture 0.
  std::size_t reads(const char* name) {
    std::size_t count = 0;
    for (const auto& request : cloud.requestsTo("GET", "/pictures/{name}")) {
      count += request.path == std::string("/pictures/") + name;
    }
    return count;
  }
};

TEST_F(ArticlePictureLoads, TwoAsksForOneAddressSendOneRequestAndTheSecondLoadComesFromMemory) {
  const std::string address = at("/pictures/wide.png");
  EXPECT_EQ(pictures().inMemory(address), nullptr);
  // Both loads are started before either is waited for. Run one after the other, the second would
  // only exercise the copy in memory, not two asks sharing one request.
  Future<ArticlePictures::Picture> first = started("test", pictures().load(address));
  Future<ArticlePictures::Picture> second = started("test", pictures().load(address));
  const auto a = runTask(awaitFuture(first));
  const auto b = runTask(awaitFuture(second));
  ASSERT_TRUE(a);
  // Compares the pointers, so both callers must hold the same picture object and not two equal
  // copies.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->size(), fakecloud::pictures::kWidePng.size());
  EXPECT_EQ(reads("wide.png"), 1u);
  EXPECT_EQ(pictures().inMemory(address), a);
  EXPECT_EQ(runTask(pictures().load(address)), a);
  EXPECT_EQ(reads("wide.png"), 1u);
}

TEST_F(ArticlePictureLoads, FailuresGiveNoPictureAndAreAskedAgainNextTime) {
  for (const char* name : {"broken.png", "missing.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(runTask(pictures().load(at(std::string("/pictures/") + name))), nullptr);
  }
  EXPECT_EQ(runTask(pictures().load(at("/pictures/broken.png"))), nullptr);
  // One load in the loop and one after it make two requests: a failure is not kept as an answer
  // for the address.
  EXPECT_EQ(reads("broken.png"), 2u);
  // What is no picture still arrives as bytes: the decoder refuses it.
  EXPECT_NE(runTask(pictures().load(at("/pictures/not-a-picture.png"))), nullptr);
}

TEST_F(ArticlePictureLoads, RefusedAddressesSendNothing) {
  cloud.clearRequests();
  for (const std::string& address :
       {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/pictures/wide.png"),
        std::string("data:image/png;base64,AAAA"), std::string("http://pictures.example/wide.png"),
        std::string("javascript:alert(1)"), std::string("/pictures/wide.png"), std::string("")}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(ArticlePictures::mayLoad(address));
    EXPECT_EQ(runTask(pictures().load(address)), nullptr);
  }
  EXPECT_TRUE(cloud.requests().empty());
  // Plain http passes for localhost although it was refused for pictures.example above. The tests
  // below rely on that when they use the double under its localhost name.
  EXPECT_TRUE(ArticlePictures::mayLoad("https://cdn.example/wide.png"));
  EXPECT_TRUE(ArticlePictures::mayLoad("http://localhost:8080/wide.png"));
}

TEST_F(ArticlePictureLoads, ABodyOverTheLimitStopsAndGivesNoPicture) {
  Answer huge;
  // One byte over the limit is refused, while a body of exactly kMaxPictureBytes below is kept:
  // the bound is inclusive.
  huge.body = std::string(ArticlePictures::kMaxPictureBytes + 1, 'x');
  huge.contentType = "image/png";
  cloud.script("GET", "/pictures/{name}", huge, 1);
  EXPECT_EQ(runTask(pictures().load(at("/pictures/huge.png"))), nullptr);
  Answer fits;
  fits.body = std::string(ArticlePictures::kMaxPictureBytes, 'x');
  fits.contentType = "image/png";
  cloud.script("GET", "/pictures/{name}", fits, 1);
  const auto kept = runTask(pictures().load(at("/pictures/fits.png")));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->size(), ArticlePictures::kMaxPictureBytes);
}

TEST_F(ArticlePictureLoads, NoTokenGoesToAnotherHostNorAcrossARedirect) {
  signInDemo();
  cloud.clearRequests();
  // The same double under another name is another host: no bearer.
  const std::string elsewhere = "http://localhost:" + std::to_string(cloud.port()) + "/pictures/photo.jpg";
  // The picture has to arrive, otherwise a missing token could simply mean that the load failed.
  ASSERT_NE(runTask(pictures().load(elsewhere)), nullptr);
  const auto direct = cloud.requestsTo("GET", "/pictures/{name}");
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_FALSE(direct[0].bearer());
  EXPECT_FALSE(direct[0].header("cookie"));

  // A redirect from the service to a picture elsewhere carries nothing of ours either.
  Answer moved = Answer::empty(302);
  moved.headers.emplace_back("location", elsewhere);
  // The redirect is scripted for one request only, so the follow-up to the same double gets its
  // ordinary picture instead of another redirect.
  cloud.script("GET", "/pictures/{name}", moved, 1);
  cloud.clearRequests();
  ASSERT_NE(runTask(pictures().load(at("/pictures/moved.jpg"))), nullptr);
  const auto hops = cloud.requestsTo("GET", "/pictures/{name}");
  ASSERT_EQ(hops.size(), 2u);
  EXPECT_TRUE(hops[0].bearer()) << "the service's own address carries the token";
  EXPECT_FALSE(hops[1].bearer());

  // Nor may a redirect lead to plain http elsewhere.
  moved.headers = {{"location", "http://pictures.example/wide.png"}};
  cloud.script("GET", "/pictures/{name}", moved, 1);
  EXPECT_EQ(runTask(pictures().load(at("/pictures/bounced.png"))), nullptr);
}

TEST_F(ArticlePictureLoads, AnotherHostsRefusalIsNotReadAsTheServicesWord) {
  signInDemo();
  const std::string elsewhere = "http://localhost:" + std::to_string(cloud.port()) + "/pictures/wide.png";
  cloud.clearRequests();
  cloud.script("GET", "/pictures/{name}", Answer::error(401, "unauthorized", "Who are you?"), 1);
  EXPECT_EQ(runTask(pictures().load(elsewhere)), nullptr);
  // Only the first request is answered with 401. A retry would have fetched the real picture and
  // shown up here as a second request.
  EXPECT_EQ(cloud.requestsTo("GET", "/pictures/{name}").size(), 1u) << "no token renewed, the picture not asked again";

  const Answer tooOld = Answer::error(426, "app_update_required", "Update the app.");
  cloud.script("GET", "/pictures/{name}", tooOld, 1);
  EXPECT_EQ(runTask(pictures().load(elsewhere)), nullptr);
  // Has to be checked before the service's own 426 below, which is the answer that does set this
  // flag.
  EXPECT_FALSE(state->releases().updateRequired());
  // The service's own answer still counts.
  cloud.script("GET", "/pictures/{name}", tooOld, 1);
  EXPECT_EQ(runTask(pictures().load(at("/pictures/wide.png"))), nullptr);
  EXPECT_TRUE(state->releases().updateRequired());
}

}  // namespace
}  // namespace zelvo
