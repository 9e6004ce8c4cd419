// Thumbnails of news posts and guides in a real window over an app state of the service double: the service's
// picture over the drawn scene, fading in when it arrives, and the scene alone when there is no picture.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "core/learn/article_pictures.h"
#include "core/state/learn_store.h"
#include "core/theme/app_colors.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/motion.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/news_thumbnail/news_thumbnail.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;
using theme::AppPalette;
using Owned = std::vector<std::unique_ptr<ArticleThumbnail>>;

// Each test starts in the dark palette with news, incidents and help loaded to completion, so the
// bodies can read the store directly without waiting.
class Thumbnails : public test::AppWindowFixture {
 protected:
  Thumbnails() {
    applyPalette(AppPalette::dark());
    test::runTask(state->learn().loadNews());
    test::runTask(state->learn().loadIncidents(true));
    test::runTask(state->learn().loadKb());
  }
  // The palette and the motion override are set through free functions and would outlast the
  // fixture, so a test may change either and leave the reset to this.
  ~Thumbnails() override {
    overrideReducedMotion(std::nullopt);
    applyPalette(AppPalette::dark());
  }

  // An unknown slug throws with its name, so a change in the service double's records fails the
  // test readably.
  const models::NewsPost& post(const std::string& slug) {
    for (const auto& one : state->learn().news())
      if (one.slug == slug) return one;
    throw std::runtime_error("no post " + slug);
  }
  // A copy of a loaded post with one address for both themes, so the picture asked for does not
  // depend on the palette. For "wide.png" both fields become the service's origin plus
  // "/pictures/wide.png".
  models::NewsPost postWithPicture(const std::string& name) {
    models::NewsPost made = post("faster-phones");
    made.thumbnailLight = made.thumbnailDark = cloud.origin() + "/pictures/" + name;
    return made;
  }
  // Counts the picture requests the service double has received so far, whatever their name; tests
  // compare it to tell a fetch from a picture kept in memory.
  std::size_t pictureReads() { return cloud.requestsTo("GET", "/pictures/{name}").size(); }

  // The thumbnails in rows of five, as a page of the window; the pointers stay valid while the page shows.
  std::vector<ArticleThumbnail*> show(Owned owned) {
    std::vector<ArticleThumbnail*> shown;
    auto grid = std::make_unique<Gtk::Grid>();
    grid->set_row_spacing(16);
    grid->set_column_spacing(16);
    grid->set_border_width(16);
    for (auto& one : owned) {
      // The index is read before the push, so it counts from zero: the seventh thumbnail has index
      // 6 and goes to column 1, row 1.
      const int at = static_cast<int>(shown.size());
      // The plain pointer is kept before release() empties the owner; from the next line on the
      // grid owns the widget.
      shown.push_back(one.get());
      grid->attach(*Gtk::manage(one.release()), at % 5, at / 5);
    }
    grid->show_all();
    openPage(std::move(grid));
    return shown;
  }
  // The assertion returns from this helper only. After a timeout the test is marked failed, but
  // its body goes on.
  void waitForPicture(const ArticleThumbnail& thumbnail) {
    ASSERT_TRUE(test::runLoopUntil([&] { return thumbnail.showsPicture(); }));
  }
};

TEST_F(Thumbnails, ThePostsPictureFollowsTheThemeWhileItsSceneAndRoleStay) {
  Owned owned;
  owned.push_back(std::make_unique<NewsThumbnail>(post("faster-phones"), 264, 16.0 / 9));
  // The returned vector is a temporary, but the reference stays good because the page's grid owns
  // the thumbnail.
  ArticleThumbnail& thumbnail = *show(std::move(owned))[0];
  EXPECT_EQ(thumbnail.options().imageUrl, cloud.origin() + "/pictures/photo.jpg");
  EXPECT_EQ(thumbnail.options().scene, ArticleScene::release);
  EXPECT_EQ(thumbnail.options().tint.argb(), 0xFFD2B667u);
  EXPECT_EQ(thumbnail.get_allocated_width(), 264);
  // 264 divided by 16/9 is 148.5, which the box rounds up to 149.
  EXPECT_EQ(thumbnail.get_allocated_height(), 149);
  waitForPicture(thumbnail);
  // Decoded at the box's width in device pixels, not at the picture's own 400.
  EXPECT_EQ(thumbnail.decodedWidth(), 264 * thumbnail.get_scale_factor());

  applyPalette(AppPalette::light());
  // Read straight after the palette change, with no turn of the main loop here, so the options
  // must already have followed it.
  EXPECT_EQ(thumbnail.options().imageUrl, cloud.origin() + "/pictures/wide.png");
  EXPECT_EQ(thumbnail.options().scene, ArticleScene::release);
  EXPECT_EQ(thumbnail.options().tint.argb(), 0xFFD2B667u);  // gold stays gold
  EXPECT_FALSE(thumbnail.showsPicture()) << "a new address starts a new picture";
  waitForPicture(thumbnail);
}

TEST_F(Thumbnails, APostWithOneAddressAndAGuideWithoutAPictureShowTheirScenes) {
  const models::NewsPost& lightOnly = post("phone-groups");
  EXPECT_TRUE(!lightOnly.thumbnailLight && !lightOnly.thumbnailDark) << "the record keeps both or neither";
  // Picked by position: the second article of the first help category in the service double's
  // data.
  const models::KbArticle& openAPhone = (*state->learn().helpCategories())[0].articles[1];
  Owned owned;
  owned.push_back(std::make_unique<NewsThumbnail>(lightOnly, 160, 16.0 / 9));
  owned.push_back(std::make_unique<GuideThumbnail>(openAPhone, "wrench", 132, 16.0 / 9));
  const auto shown = show(std::move(owned));
  ArticleThumbnail& news = *shown[0];
  ArticleThumbnail& guide = *shown[1];
  EXPECT_FALSE(news.options().imageUrl);
  EXPECT_EQ(news.options().scene, ArticleScene::feature);
  EXPECT_EQ(news.options().tint.argb(), 0xFFD2B667u);
  EXPECT_EQ(guide.options().scene, ArticleScene::guide);
  EXPECT_EQ(guide.options().tint, AppPalette::dark().textMuted);
  applyPalette(AppPalette::light());
  EXPECT_FALSE(news.options().imageUrl);
  EXPECT_EQ(guide.options().scene, ArticleScene::guide);
  EXPECT_EQ(guide.options().tint, AppPalette::light().textMuted);  // the role takes the new palette's value
  // Lets queued work run before counting, so that a request either thumbnail had scheduled would
  // show up in the count.
  test::drainLoop();
  EXPECT_EQ(pictureReads(), 0u);
  EXPECT_FALSE(news.showsPicture());
}

TEST_F(Thumbnails, AFetchedPictureFadesInAndOneInMemoryShowsAtOnce) {
  // Puts animation time in the test's hands: the fade advances by the steps given below and not by
  // how long the picture took to load.
  test::SteppedFrames frames;
  Owned owned;
  owned.push_back(std::make_unique<NewsThumbnail>(postWithPicture("wide.png"), 200, 16.0 / 9));
  ArticleThumbnail& fetched = *show(std::move(owned))[0];
  waitForPicture(fetched);
  // showsPicture() is already true here while the opacity is still 0, so it tells that the picture
  // is there, not that it can be seen.
  EXPECT_DOUBLE_EQ(fetched.pictureOpacity(), 0);
  // The steps pin the fade's length: 0.5 after 100 ms and 1 after 200 ms. The zero step adds
  // nothing to that sum.
  frames.step(0ms);
  frames.step(100ms);
  EXPECT_NEAR(fetched.pictureOpacity(), 0.5, 0.01);
  frames.step(100ms);
  EXPECT_DOUBLE_EQ(fetched.pictureOpacity(), 1);

  // The same address again comes from memory: no request and no fade.
  const std::size_t reads = pictureReads();
  auto again = std::make_unique<NewsThumbnail>(postWithPicture("wide.png"), 200, 16.0 / 9);
  ArticleThumbnail& kept = *again;
  auto* grid = dynamic_cast<Gtk::Grid*>(fetched.get_parent());
  ASSERT_NE(grid, nullptr);
  // Joins the first thumbnail's grid, in the cell beside it, instead of opening another page, so
  // the first one stays in place.
  grid->attach(*Gtk::manage(again.release()), 1, 0);
  kept.show();
  // Waits for the widget to be mapped and not for its picture; the next check then fails if the
  // picture had to be loaded first.
  ASSERT_TRUE(test::runLoopUntil([&] { return kept.get_mapped(); }));
  EXPECT_TRUE(kept.showsPicture());
  EXPECT_DOUBLE_EQ(kept.pictureOpacity(), 1);
  EXPECT_EQ(pictureReads(), reads);
}

TEST_F(Thumbnails, UnderReducedMotionTheFadeIsSkipped) {
  // Set before the thumbnail exists, so the override already holds when the picture arrives. No
  // frames are stepped: full opacity must come with the picture itself.
  overrideReducedMotion(true);
  Owned owned;
  owned.push_back(std::make_unique<NewsThumbnail>(postWithPicture("photo.jpg"), 200, 16.0 / 9));
  ArticleThumbnail& fetched = *show(std::move(owned))[0];
  waitForPicture(fetched);
  EXPECT_DOUBLE_EQ(fetched.pictureOpacity(), 1);
}

TEST_F(Thumbnails, TwoThumbnailsOfOneAddressSendOneRequest) {
  Owned owned;
  // The two boxes differ in width and ratio on purpose: the request is shared by address, while
  // each box decodes at its own width, 160 and 120 at a scale factor of 1.
  owned.push_back(std::make_unique<NewsThumbnail>(postWithPicture("photo.jpg"), 160, 16.0 / 9));
  owned.push_back(std::make_unique<NewsThumbnail>(postWithPicture("photo.jpg"), 120, 4.0 / 3));
  const auto shown = show(std::move(owned));
  waitForPicture(*shown[0]);
  waitForPicture(*shown[1]);
  // Counted once both pictures are up, when a second request would already have been made.
  EXPECT_EQ(pictureReads(), 1u);
  EXPECT_EQ(shown[0]->decodedWidth(), 160 * shown[0]->get_scale_factor());
  EXPECT_EQ(shown[1]->decodedWidth(), 120 * shown[1]->get_scale_factor());
}

TEST_F(Thumbnails, FailedSlowAndNonPictureAnswersKeepTheScene) {
  Owned owned;
  // The order matters: the slow picture is last and is picked out by index 3 at the end.
  for (const char* name : {"broken.png", "not-a-picture.png", "missing.png", "slow.png"}) {
    owned.push_back(std::make_unique<NewsThumbnail>(postWithPicture(name), 160, 16.0 / 9));
  }
  const auto shown = show(std::move(owned));
  ASSERT_TRUE(test::runLoopUntil([&] { return pictureReads() == 4; }));
  // Four requests sent does not mean four answers received. This waits until the body that is no
  // picture has been taken into memory, so its thumbnail has had something to reject.
  ASSERT_TRUE(test::runLoopUntil([&] {
    return state->learn().pictures().inMemory(cloud.origin() + "/pictures/not-a-picture.png") != nullptr;
  }));
  // That a picture stays away cannot be waited for as a condition, so the loop gets a fixed while
  // in which a wrong one could appear.
  test::runLoopFor(50ms);
  for (ArticleThumbnail* one : shown) EXPECT_FALSE(one->showsPicture()) << *one->options().imageUrl;
  test::settle(window);
  const auto picture = screenshot("news_thumbnails_failed");
  // The drawn scene, not a broken-image mark, fills a failed box: its corner shows the scene's backdrop.
  const auto backdrop = SceneColors::of(AppPalette::dark()).backdrop(shown[0]->options().tint);
  // Samples a point 14 pixels in from the box's top left corner, translated to the window's
  // coordinates to match the screenshot. Each channel may be off by 2.
  int x = 0, y = 0;
  shown[0]->translate_coordinates(window, 14, 14, x, y);
  const test::Rgb got = test::pixelAt(picture, x, y);
  EXPECT_NEAR(got.r, std::lround(backdrop.red * 255), 2);
  EXPECT_NEAR(got.g, std::lround(backdrop.green * 255), 2);
  EXPECT_NEAR(got.b, std::lround(backdrop.blue * 255), 2);

  // The slow one arrives in the end.
  time.clock.advance(30s);
  waitForPicture(*shown[3]);
}

TEST_F(Thumbnails, ScreenshotsOfNewsAndGuidesWithAndWithoutPicturesInBothThemesAndOfTheFade) {
  test::SteppedFrames frames;
  // Dark has to come first: its pass fetches the pictures, and the light pass relies on finding
  // them in memory.
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    const bool dark = palette.brightness == theme::Brightness::dark;
    applyPalette(palette);
    Owned owned;
    for (const auto& one : state->learn().news()) owned.push_back(std::make_unique<NewsThumbnail>(one, 200, 16.0 / 9));
    for (const auto& one : state->learn().incidents()) {
      owned.push_back(std::make_unique<NewsThumbnail>(one, 200, 16.0 / 9));
    }
    for (const auto& category : *state->learn().helpCategories()) {
      for (const auto& guide : category.articles) {
        owned.push_back(std::make_unique<GuideThumbnail>(guide, category.icon, 132, 16.0 / 9));
      }
    }
    const auto shown = show(std::move(owned));
    std::vector<ArticleThumbnail*> pictured;
    for (ArticleThumbnail* one : shown) {
      // A thumbnail without an address never shows a picture, so waiting for it would only time
      // out.
      if (!one->options().imageUrl) continue;
      pictured.push_back(one);
      waitForPicture(*one);
    }
    // Guards the loops below, which would pass without checking anything if the list were empty.
    ASSERT_EQ(pictured.size(), 2u);
    if (dark) {
      // Fetched: half way through the fade the scene still shows through.
      frames.step(0ms);
      frames.step(100ms);
      for (ArticleThumbnail* one : pictured) EXPECT_NEAR(one->pictureOpacity(), 0.5, 0.01);
      // Settling does not finish the fade, since its time moves by the steps alone; the shot
      // catches it half way.
      test::settle(window);
      screenshot("news_thumbnails_fading_dark");
      frames.step(100ms);
    }
    // Done fading; in the light theme at once, as both its pictures came for the dark one and are in memory.
    for (ArticleThumbnail* one : pictured) EXPECT_DOUBLE_EQ(one->pictureOpacity(), 1);
    test::settle(window);
    screenshot(dark ? "news_thumbnails_dark" : "news_thumbnails_light");
    // Closes this theme's page before the palette changes, so the next pass opens its own in its
    // place.
    navigator.pop();
    test::drainLoop();
  }
  // Two requests over both themes: the light pass added none.
  EXPECT_EQ(pictureReads(), 2u);
}

}  // namespace
}  // namespace zelvo::ui
