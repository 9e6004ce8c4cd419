/*
 * Drives the sidebar as a full column and as a narrow rail, and checks what it shows for a loaded,
 * a loading and an empty account. Each sidebar test starts a session first, stages a ready update
 * where it needs one, and then puts one sidebar on the navigator through the fixture. Clicks go to
 * the window as synthetic input and come back through callbacks that write into the fixture's
 * counters, while colours are read from screenshots after the layout settles. The last test works
 * on a bare avatar without a page.
 */
#include "ui/screens/sidebar/app_sidebar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/desktop/app_version.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "support/fake_updater.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/sidebar/account_avatar.h"
#include "ui/screens/sidebar/sidebar_pieces.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/search_fields.h"
#include "ui/screens/sidebar/sidebar_pieces.h"

namespace zelvo::test {
namespace {

using ui::AppSidebar;

// The sidebar as the shell hands it in, alone at the window's left edge over the service double.
class AppSidebarTest : public AppWindowFixture {
 protected:
  // The page goes first because the sidebar's callbacks capture this fixture and it points at the
  // search controller, both of which are destroyed after this body. The dark palette is put back
  // because the palette loops end on the light one, which would otherwise carry over into later
  // tests.
  ~AppSidebarTest() override {
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::applyPalette(theme::AppPalette::dark());
  }

  // Each call builds a fresh set, so a test can change one field and move the set away. The search
  // controller is lent by pointer and stays the fixture's.
  AppSidebar::Inputs inputs() {
    return {.selectedTab = 1,
            .onFold = [this] { ++folds; },
            .onSelect = [this](int tab) { selected.push_back(tab); },
            .search = &search};
  }

  // Gtk::manage hands the sidebar to the box and the box goes to the navigator, so the returned
  // reference holds only while that page stays open.
  AppSidebar& open(AppSidebar::Inputs given) {
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto sidebar = std::make_unique<AppSidebar>(std::move(given));
    AppSidebar& made = *sidebar;
    page->pack_start(*Gtk::manage(sidebar.release()), Gtk::PACK_SHRINK);
    openPage(std::move(page));
    test::settle(window);
    return made;
  }

  // A ready update: the service offers a newer release, which is downloaded quietly.
  void readyUpdate() {
    state->releases().setUpdater(updater);
    // The architecture is derived from the running build's own version, so the offer names the
    // same one on whichever machine the test runs.
    nlohmann::json release = {{"min_version", "1.0.0"}, {"latest_version", "999.0.0"},
                              {"url", "https://dl.test/x.AppImage"}, {"sha256", "ab12"}, {"size", 2048},
                              {"arch", archFromVersion(runtimeVersion())}};
    cloud.script("GET", "/v1/app/release", fakecloud::Answer::json({{"release", release}}));
    runTask(state->releases().loadRelease());
    // Loading the release and downloading it are separate steps: the task covers the load, and the
    // version appears only once the download is done.
    runLoopUntil([&] { return state->releases().downloadedVersion().has_value(); });
    drainLoop();
  }

  // Where `widget`'s point (x, y) lies in the window.
  std::pair<int, int> inWindow(Gtk::Widget& widget, int x, int y) {
    // The translation needs both widgets realized under a common ancestor, so call this only after
    // the page is open and settled.
    int wx = 0, wy = 0;
    widget.translate_coordinates(window, x, y, wx, wy);
    return {wx, wy};
  }
  // Sums the differences of the three channels, with the theme's 0 to 1 values scaled to 255. The
  // result runs from 0 to 765; a pixel 20 off in each channel scores 60 and just fails a check for
  // less than 60.
  static double distance(Rgb a, theme::Color b) {
    return std::abs(a.r - b.red * 255) + std::abs(a.g - b.green * 255) + std::abs(a.b - b.blue * 255);
  }

  TextController search;
  int folds = 0;
  std::vector<int> selected;
  std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
};

TEST_F(AppSidebarTest, FullSidebarInBothPalettes) {
  signInDemo();
  readyUpdate();
  auto& sidebar = open(inputs());
  EXPECT_EQ(sidebar.get_allocated_width(), AppSidebar::kFullWidth);
  ASSERT_EQ(sidebar.rows().size(), 6u);
  EXPECT_NE(sidebar.foldButton(), nullptr);
  EXPECT_NE(sidebar.searchEntry(), nullptr) << "the account has phones";
  EXPECT_EQ(sidebar.listArea(), shell::SidebarListArea::phones);
  EXPECT_EQ(sidebar.identity()->shownText(), "Demo User");
  ASSERT_NE(sidebar.updateNotice()->restartButton(), nullptr);
  EXPECT_EQ(sidebar.updateNotice()->notice().readyLine(), "Version 999.0.0 needs a restart");
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(sidebar.rows()[i]->look().selected, i == 1) << "Store is the second row";
    EXPECT_EQ(sidebar.rows()[i]->look().count, 0) << "nothing unread until the counts land";
  }

  for (const auto* palette : {&theme::AppPalette::dark(), &theme::AppPalette::light()}) {
    ui::applyPalette(*palette);
    test::settle(window);
    auto picture = screenshot(palette == &theme::AppPalette::dark() ? "sidebar_full_dark" : "sidebar_full_light");
    // The selected row carries the soft accent; the row below it does not.
    auto& store = *sidebar.rows()[1];
    auto& wallet = *sidebar.rows()[2];
    // Both samples sit at the same offset within their rows, 24 from the right and 6 from the top,
    // so the selection's fill is what should set them apart.
    auto [sx, sy] = inWindow(store, store.get_allocated_width() - 24, 6);
    auto [wx, wy] = inWindow(wallet, wallet.get_allocated_width() - 24, 6);
    const Rgb selectedFill = pixelAt(picture, sx, sy);
    const Rgb plain = pixelAt(picture, wx, wy);
    EXPECT_NE(selectedFill, plain);
    // The fill is a soft accent rather than the full colour, so the check asks only that it lies
    // nearer to the accent than the plain row does.
    EXPECT_LT(distance(selectedFill, theme::AppColors::accent()), distance(plain, theme::AppColors::accent()));
  }

  // A tap on a row selects its tab; the fold button folds.
  auto [px, py] = inWindow(*sidebar.rows()[4], 40, 20);
  clickAt(window, px, py);
  runLoopUntil([&] { return !selected.empty(); });
  // Callbacks carry tab numbers, not row positions: the row at index 4 reports tab 5.
  EXPECT_EQ(selected, std::vector<int>{5}) << "the fifth row is Learn";
  auto [fx, fy] = inWindow(*sidebar.foldButton(), 14, 14);
  clickAt(window, fx, fy);
  runLoopUntil([&] { return folds == 1; });
}

TEST_F(AppSidebarTest, RailInBothPalettes) {
  signInDemo();
  readyUpdate();
  auto given = inputs();
  given.collapsed = true;
  // Tab 4 is the item at index 2, so the mark is looked up by tab number and takes precedence over
  // selectedTab, which is still 1.
  given.swappedTab = 4;
  auto& rail = open(std::move(given));
  EXPECT_EQ(rail.get_allocated_width(), AppSidebar::kRailWidth);
  ASSERT_EQ(rail.railItems().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rail.railItems()[i]->look().selected, i == 2) << "the swapped-in Wallet, not the selected Store";
  }
  EXPECT_FALSE(rail.railNotifications()->look().selected);
  ASSERT_TRUE(rail.railRestart()->get_visible()) << "an update waits";
  EXPECT_EQ(rail.railRestart()->look().title, "Restart to update to 999.0.0");
  EXPECT_TRUE(rail.railRestart()->dotShown());

  for (const auto* palette : {&theme::AppPalette::dark(), &theme::AppPalette::light()}) {
    ui::applyPalette(*palette);
    test::settle(window);
    auto picture = screenshot(palette == &theme::AppPalette::dark() ? "sidebar_rail_dark" : "sidebar_rail_light");
    // The restart item's dot: 7 across, 8 from the top and 9 from the right of the item.
    auto& item = *rail.railRestart();
    // In an item 44 wide the dot covers columns 28 to 34 and rows 8 to 14, so the sample at (32,
    // 11) falls inside it.
    auto [dx, dy] = inWindow(item, item.get_allocated_width() - 9 - 3, 8 + 3);
    EXPECT_LT(distance(pixelAt(picture, dx, dy), theme::AppColors::accent()), 60);
    auto [nx, ny] = inWindow(*rail.railNotifications(), rail.railNotifications()->get_allocated_width() - 12, 11);
    EXPECT_LT(distance(pixelAt(picture, nx, ny), theme::AppColors::accent()), 60) << "the demo's unread rows: a dot";
  }

  // The notifications swapped in mark only their item.
  auto swapped = inputs();
  swapped.collapsed = true;
  // Here -1 stands for the notifications, which are kept apart from railItems; selectedTab is
  // still 1, yet no tab item may be marked.
  swapped.swappedTab = -1;
  rail.setInputs(std::move(swapped));
  for (auto* item : rail.railItems()) EXPECT_FALSE(item->look().selected);
  EXPECT_TRUE(rail.railNotifications()->look().selected);

  // Without a fold action "Expand sidebar" does nothing.
  auto fixed = inputs();
  fixed.collapsed = true;
  fixed.onFold = nullptr;
  rail.setInputs(std::move(fixed));
  test::settle(window);
  auto [ex, ey] = inWindow(*rail.railExpand(), 22, 20);
  clickAt(window, ex, ey);
  // No callback is expected, so there is no condition to wait for; the loop is drained to let the
  // click be handled before the count is read.
  drainLoop();
  EXPECT_EQ(folds, 0);
}

TEST_F(AppSidebarTest, WithoutPhonesTheNoticeAndIdentityStayAtTheBottom) {
  signInDemo();
  readyUpdate();
  auto given = inputs();
  // The demo account does have phones, so their absence here comes from this input alone.
  given.showPhones = false;
  given.onFold = nullptr;
  auto& sidebar = open(std::move(given));
  EXPECT_EQ(sidebar.sectionHeader(), nullptr);
  EXPECT_EQ(sidebar.searchEntry(), nullptr);
  EXPECT_FALSE(sidebar.listArea());
  EXPECT_EQ(sidebar.foldButton(), nullptr) << "no fold button without a fold action";
  auto* identity = sidebar.identity();
  int x = 0, y = 0;
  identity->translate_coordinates(sidebar, 0, 0, x, y);
  // Flush with the bottom edge: in a sidebar 700 high, an identity 60 high must start at 640.
  EXPECT_EQ(y + identity->get_allocated_height(), sidebar.get_allocated_height());
  int noticeX = 0, noticeY = 0;
  sidebar.updateNotice()->translate_coordinates(sidebar, 0, 0, noticeX, noticeY);
  EXPECT_GT(noticeY, sidebar.get_allocated_height() / 2);
  screenshot("sidebar_no_phones");
}

TEST_F(AppSidebarTest, WhileTheAccountLoadsItShowsPlaceholders) {
  // Starting the session directly, without signInDemo, leaves the identity still loading when the
  // sidebar opens; the first check below confirms that.
  state->beginSession(std::string(fakecloud::kDemoAccountId));
  auto& sidebar = open(inputs());
  EXPECT_TRUE(state->account().identityLoading());
  EXPECT_TRUE(sidebar.identity()->placeholderShown());
  EXPECT_EQ(sidebar.identity()->avatar().look(), shell::AvatarLook::shimmer);
  EXPECT_EQ(sidebar.listArea(), shell::SidebarListArea::skeletons);
  EXPECT_EQ(sidebar.searchEntry(), nullptr) << "no phones, no search field";
  screenshot("sidebar_loading");
}

TEST_F(AppSidebarTest, ABlankNameShowsTheAddressAndNoPhonesShowTheStoreNote) {
  signIn("cara@x.test", "cara-password");
  auto& sidebar = open(inputs());
  EXPECT_EQ(sidebar.identity()->shownText(), "cara@x.test");
  EXPECT_FALSE(sidebar.identity()->placeholderShown());
  EXPECT_EQ(sidebar.identity()->avatar().look(), shell::AvatarLook::initials);
  // An account known to have no phones gets a note of its own, distinct from the skeletons shown
  // while loading.
  EXPECT_EQ(sidebar.listArea(), shell::SidebarListArea::noPhonesYet);
  EXPECT_EQ(sidebar.searchEntry(), nullptr);
}

TEST_F(AppSidebarTest, TheAvatarShowsAPictureOnceItDecodesAndKeepsItThroughABadOne) {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 300, 200);
  pixbuf->fill(0x2060c0ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  pixbuf->save_to_buffer(buffer, size, "png");
  // The bytes are copied out because save_to_buffer allocates with GLib, and that buffer has to be
  // released with g_free.
  std::vector<std::uint8_t> png(buffer, buffer + size);
  g_free(buffer);

  ui::AccountAvatar avatar({.initials = "DU", .size = 30, .loading = true});
  EXPECT_EQ(avatar.look(), shell::AvatarLook::shimmer);
  avatar.setOptions({.initials = "DU", .size = 30});
  EXPECT_EQ(avatar.look(), shell::AvatarLook::initials);
  // A picture that decodes wins over the loading flag, which without a picture gave the shimmer
  // above.
  avatar.setOptions({.initials = "DU", .picture = png, .size = 30, .loading = true});
  EXPECT_EQ(avatar.look(), shell::AvatarLook::picture);
  // Three bytes that are no image fail to decode. This step relies on the picture set just before
  // it, since a new avatar would have none to keep.
  avatar.setOptions({.initials = "DU", .picture = std::vector<std::uint8_t>{1, 2, 3}, .size = 30});
  EXPECT_EQ(avatar.look(), shell::AvatarLook::picture) << "the previous picture stays";
}

}  // namespace
}  // namespace zelvo::test
