// What a news post's or a guide's thumbnail shows (scene, tint, picture address) and the loader of their pictures:
// one fetch per address, only over https or to this machine, kept in memory within a bound.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/learn/article_pictures.h"
#include "core/learn/thumbnail_rules.h"
#include "core/state/session_scope.h"
#include "core/theme/app_palette.h"
#include "core/util/async/started.h"
#include "support/main_loop.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using theme::AppPalette;

// ---- thumbnails: which scene, which tint, which picture

models::NewsPost newsPost(std::string kind, std::string title, std::optional<std::string> state = std::nullopt,
                          std::string slug = "a-post") {
  models::NewsPost made;
  made.kind = std::move(kind);
  made.title = std::move(title);
  made.state = std::move(state);
  // The default slug a-post holds no word that picks a scene, so posts that leave it out are
  // decided by title and kind.
  made.slug = std::move(slug);
  return made;
}

// The slug is searched along with the title: "Heads up" matches nothing, so the wallet scene of
// the last row comes from wallet-changes. A kind without a scene of its own falls back, as digest
// does to feature.
TEST(NewsThumbnailRules, IncidentsKeepTheirSceneOthersAreChosenByWordsThenKind) {
  const struct {
    models::NewsPost post;
    ArticleScene scene;
  } cases[] = {
      {newsPost("issue", "Wallet top-ups failing"), ArticleScene::issue},  // the kind comes first for incidents
      {newsPost("issue", "Slow starts", "resolved"), ArticleScene::issue},
      {newsPost("release", "New regions in Asia"), ArticleScene::region},  // words before the kind
      {newsPost("release", "Version 2", std::nullopt, "v2-notes"), ArticleScene::release},
      {newsPost("notice", "Holiday hours"), ArticleScene::notice},
      {newsPost("feature", "Phone groups"), ArticleScene::feature},
      {newsPost("digest", "Monthly digest"), ArticleScene::feature},
      // The slug counts too, after a blank.
      {newsPost("notice", "Heads up", std::nullopt, "wallet-changes"), ArticleScene::wallet},
  };
  for (const auto& c : cases) EXPECT_EQ(newsSceneFor(c.post), c.scene) << c.post.title;
}

// The state matters for incidents alone: a resolved notice stays muted, while a resolved issue
// turns online. An issue with no state is treated as badly as one under investigation, so a
// missing state never looks like good news.
TEST(NewsThumbnailRules, TintsByKindAndIncidentState) {
  const struct {
    models::NewsPost post;
    SceneTint tint;
  } cases[] = {
      {newsPost("release", "x"), SceneTint::gold},
      {newsPost("feature", "x"), SceneTint::gold},
      {newsPost("issue", "x", "resolved"), SceneTint::online},
      {newsPost("issue", "x", "monitoring"), SceneTint::warning},
      {newsPost("issue", "x", "investigating"), SceneTint::error},
      {newsPost("issue", "x"), SceneTint::error},
      {newsPost("notice", "x", "resolved"), SceneTint::textMuted},
      {newsPost("", "x"), SceneTint::textMuted},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(newsColorFor(c.post), c.tint) << c.post.kind << " " << c.post.state.value_or("-");
  }
}

// Scene and tint are decided separately. "Your wallet" in the people category gets the wallet
// scene from its words but keeps the online tint of people, since guideColorFor sees just the
// icon. An empty or unknown icon gives the plain guide scene in gold, whereas wrench gives the
// same scene muted.
TEST(GuideThumbnailRules, WordsBeforeTheCategoryAndItsFallbacks) {
  const auto guide = [](std::string title, std::string slug) {
    models::KbArticle article;
    article.title = std::move(title);
    article.slug = std::move(slug);
    return article;
  };
  const struct {
    models::KbArticle article;
    const char* icon;
    ArticleScene scene;
    SceneTint tint;
  } cases[] = {
      {guide("Your wallet", "wallet"), "people", ArticleScene::wallet, SceneTint::online},
      {guide("Hello", "hello"), "flag", ArticleScene::firstPhone, SceneTint::gold},
      {guide("Hello", "hello"), "phone", ArticleScene::control, SceneTint::online},
      {guide("Hello", "hello"), "people", ArticleScene::share, SceneTint::online},
      {guide("Hello", "hello"), "billing", ArticleScene::wallet, SceneTint::warning},
      {guide("Hello", "hello"), "account", ArticleScene::account, SceneTint::warning},
      {guide("Open a phone", "open-a-phone"), "wrench", ArticleScene::guide, SceneTint::textMuted},
      {guide("Hello", "hello"), "", ArticleScene::guide, SceneTint::gold},
      {guide("Hello", "hello"), "rocket", ArticleScene::guide, SceneTint::gold},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.article.title + " / " + c.icon);
    EXPECT_EQ(guideSceneFor(c.article, c.icon), c.scene);
    EXPECT_EQ(guideColorFor(c.icon), c.tint);
  }
}

TEST(ThumbnailRules, APictureNeedsBothAddressesAndRoleTintsFollowThePalette) {
  const std::optional<std::string> light = "https://x.test/l.png";
  const std::optional<std::string> dark = "https://x.test/d.png";
  EXPECT_EQ(themedThumbnail(light, dark, true), dark);
  EXPECT_EQ(themedThumbnail(light, dark, false), light);
  // One address alone is not enough even when it is the one the theme needs, so a post never has a
  // picture in one theme and a drawn scene in the other.
  EXPECT_EQ(themedThumbnail(light, std::nullopt, false), std::nullopt);
  EXPECT_EQ(themedThumbnail(light, std::nullopt, true), std::nullopt);
  EXPECT_EQ(themedThumbnail(std::nullopt, dark, true), std::nullopt);

  const AppPalette darkPalette = AppPalette::dark();
  const AppPalette lightPalette = AppPalette::light();
  // Gold is the same fixed colour in both palettes, hence the literal; the other tints must follow
  // the palette they are given.
  EXPECT_EQ(sceneTintColor(SceneTint::gold, darkPalette).argb(), 0xFFD2B667u);
  EXPECT_EQ(sceneTintColor(SceneTint::gold, lightPalette).argb(), 0xFFD2B667u);
  EXPECT_EQ(sceneTintColor(SceneTint::online, lightPalette), lightPalette.online);
  EXPECT_EQ(sceneTintColor(SceneTint::warning, darkPalette), darkPalette.warning);
  EXPECT_EQ(sceneTintColor(SceneTint::error, lightPalette), lightPalette.error);
  EXPECT_EQ(sceneTintColor(SceneTint::textMuted, darkPalette), darkPalette.textMuted);
}

// ---- the pictures' loader, over a fetch of the test's own

class PictureLoader : public ::testing::Test {
 protected:
  using Bytes = ArticlePictures::Bytes;

  // Stands in for the network. The address is taken by value so that it lives in the coroutine's
  // frame while the gate holds it suspended. The ending of the address picks the outcome: an
  // exception, no answer, or bytes.
  Task<std::optional<Bytes>> fetch(std::string address) {
    // Recorded before the gate, so a fetch that is still waiting is counted too.
    asked.push_back(address);
    if (gate) co_await gate->future();
    if (address.ends_with("/broken")) throw std::runtime_error("refused");
    if (address.ends_with("/empty")) co_return std::nullopt;
    // Three ordinary pictures of 100 bytes fill the 300-byte bound exactly, while a big one of 400
    // can never fit.
    co_return Bytes(address.ends_with("/big") ? 400 : 100, 7);
  }

  // The order of these members matters: scope uses the clock of time, and pictures uses scope, so
  // each must be built before and destroyed after the one that relies on it. The fetch lambda also
  // reaches asked and gate through this.
  test::VirtualTime time;
  SessionScope scope{time.clock};
  std::vector<std::string> asked;
  std::optional<Completer<>> gate;
  ArticlePictures pictures{scope, [this](std::string address) { return fetch(std::move(address)); }, 300};
};

TEST_F(PictureLoader, TwoAsksForOneAddressShareOneFetchAndTheNextComesFromMemory) {
  // Holds the first fetch open, so that the second ask arrives while it is still running.
  gate.emplace();
  Future<ArticlePictures::Picture> first = started("test", pictures.load("https://x.test/a"));
  Future<ArticlePictures::Picture> second = started("test", pictures.load("https://x.test/a"));
  // Lets both loads run as far as they can before the fetches are counted.
  test::drainLoop();
  EXPECT_EQ(asked.size(), 1u);
  gate->complete();
  const auto a = test::runTask(awaitFuture(first));
  ASSERT_NE(a, nullptr);
  // Both callers get the very same picture, not two equal copies: the pointers are compared.
  EXPECT_EQ(test::runTask(awaitFuture(second)), a);
  EXPECT_EQ(pictures.inMemory("https://x.test/a"), a);
  // A new fetch could now run freely, so the unchanged count below shows that memory answered.
  gate.reset();
  EXPECT_EQ(test::runTask(pictures.load("https://x.test/a")), a);
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(PictureLoader, RefusedAddressesFetchNothingAndFailuresAreAskedAgain) {
  // Plain http is refused for another host, and a relative path or an empty text has no scheme to
  // accept. load() must apply the same rule as mayLoad() and return null without calling the
  // fetch.
  for (const char* address : {"file:///etc/passwd", "ftp://x.test/a", "data:image/png;base64,AAAA",
                              "http://pictures.example/a.png", "javascript:alert(1)", "/pictures/a.png", ""}) {
    EXPECT_FALSE(ArticlePictures::mayLoad(address)) << address;
    EXPECT_EQ(test::runTask(pictures.load(address)), nullptr) << address;
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(ArticlePictures::mayLoad("https://cdn.example/a.png"));
  EXPECT_TRUE(ArticlePictures::mayLoad("http://localhost:8080/a.png"));
  EXPECT_TRUE(ArticlePictures::mayLoad("http://127.0.0.1:8080/a.png"));

  // An exception and a missing answer both reach the caller as null. The failure isn't remembered:
  // broken is fetched twice and empty once, which makes three.
  EXPECT_EQ(test::runTask(pictures.load("https://x.test/broken")), nullptr);
  EXPECT_EQ(test::runTask(pictures.load("https://x.test/empty")), nullptr);
  EXPECT_EQ(test::runTask(pictures.load("https://x.test/broken")), nullptr);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(pictures.memoryUsed(), 0u);
}

TEST_F(PictureLoader, MemoryStaysUnderItsBoundDroppingTheLeastRecentlyUsed) {
  for (const char* address : {"https://x.test/a", "https://x.test/b", "https://x.test/c"}) {
    ASSERT_NE(test::runTask(pictures.load(address)), nullptr);
  }
  EXPECT_EQ(pictures.memoryUsed(), 300u);
  ASSERT_NE(pictures.inMemory("https://x.test/a"), nullptr);  // now the most recent
  // The bound is already full, so d needs a victim. Loaded in the order a, b, c, the oldest would
  // be a, but looking it up with inMemory() refreshed it, so b goes.
  ASSERT_NE(test::runTask(pictures.load("https://x.test/d")), nullptr);
  EXPECT_EQ(pictures.memoryUsed(), 300u);
  EXPECT_EQ(pictures.inMemory("https://x.test/b"), nullptr);
  EXPECT_NE(pictures.inMemory("https://x.test/a"), nullptr);
  // One larger than the whole bound is handed over but not kept.
  EXPECT_NE(test::runTask(pictures.load("https://x.test/big")), nullptr);
  EXPECT_EQ(pictures.inMemory("https://x.test/big"), nullptr);
  EXPECT_LE(pictures.memoryUsed(), 300u);
  // One fetch each for a, b, c, d and big; the inMemory() lookups never start one.
  EXPECT_EQ(asked.size(), 5u);
}

}  // namespace
}  // namespace zelvo
