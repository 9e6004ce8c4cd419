// The article page in a real window over the service double: loading, failed and loaded states, the website
// button, links to other articles, closing during a slow load and theme switches without a second request.
#include "ui/screens/support/article_screen.h"

#include <gtest/gtest.h>

#include <chrono>

#include "cloud/fake_cloud.h"
#include "core/state/app_state.h"
#include "support/recording_opener.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/article_body/article_body_view.h"
#include "ui/widgets/news_thumbnail/article_thumbnail.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using ui::ArticleScreen;

// The palette is set through a free function, not a member of the fixture, so a theme chosen by
// one test could outlast it. Both constructor and destructor therefore apply dark: a test may end
// in light, as the guide test does, and the next still starts from the same look.
class ArticlePageTest : public AppWindowFixture {
 protected:
  ArticlePageTest() { ui::applyPalette(theme::AppPalette::dark()); }
  ~ArticlePageTest() override { ui::applyPalette(theme::AppPalette::dark()); }

  // The reference is taken before the pointer is moved into openPage, which receives ownership.
  // Use it only while the page is on the navigator; after a pop it must not be touched.
  ArticleScreen& open(ArticleKind kind, const std::string& slug) {
    auto page = std::make_unique<ArticleScreen>(kind, slug);
    ArticleScreen& made = *page;
    openPage(std::move(page));
    return made;
  }
  // Waits only for the end of loading, so a failed page satisfies it too and callers check the
  // state themselves. The ASSERT leaves this helper alone, not the test that called it.
  void waitLoaded(ArticleScreen& page) {
    ASSERT_TRUE(runLoopUntil([&] { return page.state() != ArticleScreen::State::loading; }));
  }
  // The braces are route patterns, so a read of any slug counts, and guides and news are added
  // together.
  std::size_t articleReads() {
    return cloud.requestsTo("GET", "/v1/kb/{article}").size() + cloud.requestsTo("GET", "/v1/news/{post}").size();
  }
};

TEST_F(ArticlePageTest, AGuideShowsItsTitleMetaAndBodyWithoutSignInInBothThemes) {
  ArticleScreen& page = open(ArticleKind::guide, "first-phone");
  waitLoaded(page);
  ASSERT_EQ(page.state(), ArticleScreen::State::loaded);
  EXPECT_EQ(page.article()->title, "Rent your first phone");
  // rfind with position 0 is a prefix test, which leaves the date after "Updated " open.
  EXPECT_EQ(page.article()->meta.rfind("Getting started · Updated ", 0), 0u) << page.article()->meta;
  EXPECT_EQ(page.headerPicture(), nullptr);
  ASSERT_NE(page.bodyView(), nullptr);
  const auto reads = cloud.requestsTo("GET", "/v1/kb/{article}");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].path, "/v1/kb/first-phone");
  // Header names ignore case in HTTP, hence the caseless comparison; it gives 0 on a match, so no
  // name may yield 0.
  for (const auto& [name, value] : reads[0].headers) EXPECT_NE(g_ascii_strcasecmp(name.c_str(), "authorization"), 0);
  ASSERT_TRUE(runLoopUntil([&] { return page.bodyView()->picturesShown() == 1; }));
  zelvo::test::settle(window);
  screenshot("article_guide_dark");

  // The theme's other screenshot, without reading the article again.
  ui::applyPalette(theme::AppPalette::light());
  // The count stood at 1 after the dark picture. Waiting for 2 keeps the light screenshot from
  // being taken before the switch has brought its picture.
  ASSERT_TRUE(runLoopUntil([&] { return page.bodyView()->picturesShown() == 2; }));
  zelvo::test::settle(window);
  screenshot("article_guide_light");
  EXPECT_EQ(articleReads(), 1u);
}

TEST_F(ArticlePageTest, ANewsPostShowsItsHeaderPictureAndKindLine) {
  for (const auto& palette : {theme::AppPalette::dark(), theme::AppPalette::light()}) {
    ui::applyPalette(palette);
    ArticleScreen& page = open(ArticleKind::news, "faster-phones");
    waitLoaded(page);
    ASSERT_EQ(page.state(), ArticleScreen::State::loaded);
    EXPECT_EQ(page.article()->title, "Faster phones");
    EXPECT_EQ(page.article()->meta.rfind("Release · ", 0), 0u) << page.article()->meta;
    auto* header = dynamic_cast<ui::ArticleThumbnail*>(page.headerPicture());
    ASSERT_NE(header, nullptr);
    // The header picture arrives separately from the article, so the loaded state alone is too
    // early for the width check and the screenshot.
    ASSERT_TRUE(runLoopUntil([&] { return header->showsPicture(); }));
    EXPECT_LE(header->get_allocated_width(), 640);
    zelvo::test::settle(window);
    screenshot(palette.brightness == theme::Brightness::dark ? "article_news_dark" : "article_news_light");
    navigator.pop();
    drainLoop();
  }
}

TEST_F(ArticlePageTest, EveryFailureEndsInTheFailedStateWithTheWayToTheWebsite) {
  // The page is never given this object: it catches what is handed to the desktop while it is in
  // scope.
  RecordingOpener desktop;
  const struct {
    ArticleKind kind;
    const char* slug;
  } cases[] = {{ArticleKind::guide, "no-such-guide"}, {ArticleKind::guide, "bad-member"},
               {ArticleKind::news, "bad-member"}, {ArticleKind::news, "no-such-post"}};
  for (const auto& one : cases) {
    SCOPED_TRACE(one.slug);
    ArticleScreen& page = open(one.kind, one.slug);
    waitLoaded(page);
    EXPECT_EQ(page.state(), ArticleScreen::State::failed);
    ASSERT_NE(page.websiteButton(), nullptr);
    zelvo::test::settle(window);
    if (one.kind == ArticleKind::news && std::string(one.slug) == "bad-member") screenshot("article_failed");
    // Emptied for each case, so that a size of 1 can only come from this click.
    desktop.targets.clear();
    clickMiddleOf(window, *page.websiteButton());
    ASSERT_TRUE(runLoopUntil([&] { return desktop.targets.size() == 1; }));
    EXPECT_EQ(desktop.targets[0], page.webUrl());
    navigator.pop();
    drainLoop();
  }
  // A post answer without "post" is an article with nothing in it.
  ArticleScreen& bare = open(ArticleKind::news, "no-post");
  waitLoaded(bare);
  ASSERT_EQ(bare.state(), ArticleScreen::State::loaded);
  // With no post to read from, the meta line falls back to the bare kind and the header's slug is
  // the one the page was opened with.
  EXPECT_EQ(bare.article()->meta, "News");
  EXPECT_EQ(bare.article()->header->slug, "no-post");
}

TEST_F(ArticlePageTest, BodyLinksOpenArticlesAboveMailAndTheBrowserAndNothingElse) {
  RecordingOpener desktop;
  ArticleScreen& page = open(ArticleKind::guide, "first-phone");
  waitLoaded(page);
  ASSERT_EQ(navigator.depth(), 1u);
  // A mail link keeps its subject but loses "attach", a bare path is completed with the site's own
  // host, and schemes other than web and mail go nowhere.
  const struct {
    const char* address;
    const char* opened;  // null: nothing handed to the desktop
  } cases[] = {
      {"mailto:help@zelvo.cloud?subject=Regions", "mailto:help@zelvo.cloud?subject=Regions"},
      {"mailto:help@zelvo.cloud?subject=Regions&attach=/etc/passwd", "mailto:help@zelvo.cloud?subject=Regions"},
      {"/pricing", "https://zelvo.cloud/pricing"},
      {"https://example.com/about", "https://example.com/about"},
      {"javascript:alert(1)", nullptr},
      {"file:///etc/passwd", nullptr},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.address);
    desktop.targets.clear();
    ArticleScreen::tap(page, one.address);
    // Gives a wrongly accepted address time to reach the opener; without it the check for an empty
    // list could pass too early.
    drainLoop();
    if (one.opened) {
      ASSERT_TRUE(runLoopUntil([&] { return desktop.targets.size() == 1; }));
      EXPECT_EQ(desktop.targets[0], one.opened);
    } else {
      EXPECT_TRUE(desktop.targets.empty());
    }
    EXPECT_EQ(navigator.depth(), 1u);
  }

  // The body's own link to another guide, tapped where it is drawn.
  ui::ArticleBodyView& body = *page.bodyView();
  std::optional<std::pair<int, int>> at;
  // Scans in steps of 3 pixels until a point lies on the link, then moves 2 further in, off the
  // edge. A link starting at x = 100 is first hit at 102 and tapped at 104.
  for (int y = 0; y < body.get_allocated_height() && !at; y += 3)
    for (int x = 0; x < body.get_allocated_width() && !at; x += 3)
      if (body.document().linkAt(x, y) == "https://zelvo.cloud/kb/open-a-phone") at = std::pair{x + 2, y + 2};
  ASSERT_TRUE(at);
  body.tapAt(at->first, at->second);
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2; }));
  auto* second = findWidget<ArticleScreen>(navigator.current()->widget());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->slug(), "open-a-phone");
  waitLoaded(*second);
  navigator.pop();
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1; }));
  // Compares addresses: going back must show the same page object, not a newly built one.
  EXPECT_EQ(findWidget<ArticleScreen>(navigator.current()->widget()), &page);
}

TEST_F(ArticlePageTest, ClosingDuringASlowLoadDropsItAndReopeningLoadsAgain) {
  // The title differs from the real guide's, so a late answer reaching the reopened page would
  // show. The count of 1 leaves the second read to the normal route.
  Answer slow = Answer::json({{"title", "Slow"}});
  slow.delay = 10s;
  cloud.script("GET", "/v1/kb/{article}", slow, 1);
  open(ArticleKind::guide, "first-phone");
  // The request must be out before the pop, or the page would close without a load under way.
  ASSERT_TRUE(runLoopUntil([&] { return articleReads() == 1; }));
  navigator.pop();
  drainLoop();
  // Passes the 10 s delay with the page already closed, so the late answer has no page to arrive
  // at.
  time.clock.advance(11s);
  drainLoop();
  EXPECT_EQ(navigator.depth(), 0u);
  ArticleScreen& again = open(ArticleKind::guide, "first-phone");
  waitLoaded(again);
  EXPECT_EQ(again.article()->title, "Rent your first phone");
  EXPECT_EQ(articleReads(), 2u);
}

}  // namespace
}  // namespace zelvo::test
