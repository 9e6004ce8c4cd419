// The main window's root view in a real window: splash, entry, the hooks and the palette, over the local service
// double on virtual time.
#include "ui/app/cloud_phone_app.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/local_store.h"
#include "core/entry/splash_road.h"
#include "core/platform/desktop_color_scheme.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/util/async/completer.h"
#include "support/memory_store.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/app/root_layout.h"
#include "ui/runtime/route.h"
#include "ui/screens/entry/entry_screen.h"
#include "ui/screens/entry/splash_screen.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// A restore that answers when the test says (the splash, and these roles with it, may be gone by then).
class HeldRestoreRoles final : public SplashRoles {
 public:
  explicit HeldRestoreRoles(Future<bool> restored) : restored_(std::move(restored)) {}
  bool signedIn() const override { return false; }
  bool suspended() const override { return false; }
  Task<bool> tryRestore() override { return waitFor(restored_); }
  CancellationToken restoreLife() const override { return {}; }
  Task<std::optional<api::PendingPrompt>> readPrompt() override { co_return std::nullopt; }
  Task<void> clearPrompt() override { co_return; }
  Task<bool> onboardingSeen() override { co_return true; }

 private:
  // Static, with the future taken by value: the coroutine's frame holds its own copy and never
  // reads the roles, so it can finish after they are destroyed.
  static Task<bool> waitFor(Future<bool> restored) { co_return co_await restored; }
  Future<bool> restored_;
};

Rgb rgbOf(theme::Color color) {
  return {static_cast<int>(color.red * 255 + 0.5), static_cast<int>(color.green * 255 + 0.5),
          static_cast<int>(color.blue * 255 + 0.5)};
}

// Within a few steps per channel: the glow reaches the corners faintly.
bool nearColour(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
}

// A test gets its own service double, store and client, but no app until it calls `open`, so
// tokens or page definitions can be put in place first. The page table and the palette belong to
// the whole process: the table is cleared at both ends, and the palette goes back to dark at the
// end.
class CloudPhoneAppTest : public testing::Test {
 protected:
  CloudPhoneAppTest() {
    // As the program does before its first text: the screenshots show the app's own type.
    ui::registerBundledFonts();
    ui::installPaletteStyles();
    api::CloudPhoneApi::Options options;
    options.baseUrl = cloud.origin();
    options.localStore = memoryLocalStore(local);
    options.clock = &time.clock;
    client = std::make_unique<api::CloudPhoneApi>(std::move(options));
    runTask(client->loadIdentity());
    ui::Pages::clear();
    // Has to run before the shell is defined below, so that the label is the definition that
    // stands.
    ui::definePages();
    // The shell names its tab, so the tests see where they landed.
    ui::Pages::define(ui::PageKey::shell, [](const ui::PageArgs& args) {
      auto label = std::make_unique<Gtk::Label>("shell:" + args.tab);
      label->set_name("shell-page");
      return label;
    });
    window.set_default_size(1360, 900);
  }
  ~CloudPhoneAppTest() override {
    // The app was given references to the client, the desktop scheme and the links, so it goes
    // first. The loop then runs for a moment while the client still exists, and only after that is
    // the client released.
    window.hide();
    // Taken out of the window before it is deleted; a test that never opened the app has nothing
    // to take out.
    if (app) window.remove();
    app.reset();
    runLoopFor(50ms);
    client.reset();
    ui::Pages::clear();
    ui::applyPalette(theme::AppPalette::dark());
  }

  // Can be called again within a test, once the last app has been removed from the window and
  // reset.
  void open(models::ThemeChoice theme = models::ThemeChoice::dark) {
    app = std::make_unique<ui::CloudPhoneApp>(*client, theme, desktop,
                                              ui::CloudPhoneApp::Options{.underTest = true, .links = &links});
    window.add(*app);
    showAndWaitForDraw(window);
  }
  ui::Navigator& navigator() { return app->layout().navigator(); }
  Gtk::Widget* currentPage() {
    ui::Route* route = navigator().current();
    return route ? &route->widget() : nullptr;
  }
  template <class T>
  T* waitForPage() {
    // Looked up anew on each turn, as the current page may change while the loop runs. Depth 1
    // keeps a page of the same type higher in the stack from ending the wait, such as a label
    // pushed over the splash. Null when the wait runs out on a page of another type.
    T* found = nullptr;
    runLoopUntil([&] {
      found = dynamic_cast<T*>(currentPage());
      return found && navigator().current()->isShown() && navigator().depth() == 1;
    });
    drainLoop();
    return found;
  }
  // Until the splash has started its way out (after its first frame).
  ui::SplashScreen* waitForSplashRoad() {
    auto* splash = dynamic_cast<ui::SplashScreen*>(currentPage());
    // An expectation, because a fatal assertion can't be used in a function that returns a value.
    // The callers assert on the null they get.
    EXPECT_TRUE(splash);
    if (splash) runLoopUntil([&] { return splash->road() != nullptr; });
    return splash;
  }
  void resize(int width, int height) {
    window.resize(width, height);
    // The window reports its new size before its child is laid out in it, and the entry picks its
    // layout by width, so the app's own width is awaited too.
    runLoopUntil([&] {
      int w = 0, h = 0;
      window.get_size(w, h);
      return w == width && h == height && app->get_allocated_width() == width;
    });
    drainLoop();
  }
  void settleDrawing() {
    // Real time: the virtual clock stands still here, so a test can settle between two advances
    // without spending any of the splash's minimum.
    runLoopFor(400ms);  // entrance and fades on the frame clock
    Gdk::Display::get_default()->sync();
    drainLoop();
  }

  VirtualTime time;
  fakecloud::FakeCloud cloud;
  std::shared_ptr<MemoryStoreState> local = std::make_shared<MemoryStoreState>();
  std::unique_ptr<api::CloudPhoneApi> client;
  FixedColorScheme desktop;
  MethodChannels channels;
  // Built from `channels` and the clock, so both have to be declared above it.
  api::AppLinks links{channels, time.clock};
  Gtk::Window window;
  std::unique_ptr<ui::CloudPhoneApp> app;
};

TEST_F(CloudPhoneAppTest, SignedOutTheSplashLeadsToTheEntryAtItsMinimum) {
  open();
  ui::SplashScreen* splash = waitForSplashRoad();
  ASSERT_TRUE(splash);
  // The advances count from the start of the splash's road and add up: 599 + 1 = 600 ms shows the
  // spinner, 974 more make 1574, 1 more stops it at 1575, 24 more make 1599, and the last one
  // reaches the 1600 ms minimum.
  time.clock.advance(599ms);
  EXPECT_FALSE(splash->spinnerShown());
  time.clock.advance(1ms);
  EXPECT_TRUE(splash->spinnerShown());
  settleDrawing();
  auto shot = saveScreenshot(window, "splash_dark");
  // The page's ground in the corner, something drawn in the middle (the mark and the title).
  EXPECT_TRUE(nearColour(pixelAt(shot, 4, 4), rgbOf(theme::AppPalette::dark().bg)));
  EXPECT_NE(pixelAt(shot, 680, 390), pixelAt(shot, 4, 4));

  // The spinner stops just before the minimum, so the display is idle when the entry's first frame is asked for.
  time.clock.advance(974ms);
  EXPECT_TRUE(splash->spinnerTurning());
  time.clock.advance(1ms);
  EXPECT_FALSE(splash->spinnerTurning());
  time.clock.advance(24ms);
  EXPECT_EQ(currentPage(), splash) << "not before 1.6 s";
  // Made and laid out beside the splash in the root navigator while the minimum runs out, never shown there.
  ui::EntryScreen* madeAhead = nullptr;
  // The page made ahead has no route yet, so the navigator can't be asked for it; it is looked for
  // among the widgets of the navigator's layer.
  if (auto* layer = dynamic_cast<Gtk::Container*>(navigator().get_child())) {
    for (Gtk::Widget* child : layer->get_children()) {
      if (auto* made = dynamic_cast<ui::EntryScreen*>(child)) madeAhead = made;
    }
  }
  ASSERT_TRUE(madeAhead);
  // The window is 1360 wide and the halves begin at 1080, so having this layout already shows that
  // the page was measured at its real width before being mapped.
  EXPECT_EQ(madeAhead->layout(), EntryLayout::split);
  EXPECT_FALSE(madeAhead->get_mapped());
  EXPECT_EQ(ui::Navigator::routeOf(*madeAhead), nullptr) << "no route holds it before the minimum";
  time.clock.advance(1ms);
  auto* entry = waitForPage<ui::EntryScreen>();
  ASSERT_TRUE(entry);
  // The very same object, not a second entry built when the minimum ran out.
  EXPECT_EQ(entry, madeAhead);
  runLoopUntil([&] { return entry->layout().has_value(); });
  EXPECT_EQ(entry->layout(), EntryLayout::split);
  // Its own route's back request goes to the halves.
  entry->onLeaveApp = [] {};
  entry->showSignUp();
  runLoopUntil([&] { return entry->innerNavigator()->canPop(); });
  // True means that the request was handled, not that the route went: the entry pops its inner
  // sign-up page and stays the current page itself.
  EXPECT_TRUE(navigator().maybePop()) << "the entry guards its route";
  runLoopUntil([&] { return !entry->innerNavigator()->canPop(); });
  EXPECT_EQ(currentPage(), entry);
  settleDrawing();
  auto split = saveScreenshot(window, "entry_split_1360");
  // The line between the halves, in the track colour, and the right half's surface.
  const theme::Color track = theme::AppColors::track();
  const theme::Color ground = theme::AppColors::bg();
  // The track colour is translucent, so the expected pixel is that colour laid over the ground by
  // its alpha: at an alpha of 0.25, a channel of 1 over 0 gives 0.25.
  auto mix = [&](double line, double under) { return line * track.alpha + under * (1 - track.alpha); };
  const Rgb line = rgbOf({mix(track.red, ground.red), mix(track.green, ground.green), mix(track.blue, ground.blue), 1});
  // Half of 1360 is 680, the column of the line. Column 681 already belongs to the right half, and
  // 679 still to the left one.
  EXPECT_TRUE(nearColour(pixelAt(split, 680, 450), line));
  EXPECT_TRUE(nearColour(pixelAt(split, 681, 450), rgbOf(theme::AppColors::surface1())));
  EXPECT_EQ(pixelAt(split, 1350, 890), rgbOf(theme::AppColors::surface1())) << "the page fills the window";
  EXPECT_EQ(pixelAt(split, 679, 890), rgbOf(theme::AppColors::bg()));

  // Below the 1080 the halves need, so the same entry changes to its narrow layout, here the
  // welcome page.
  resize(900, 900);
  runLoopUntil([&] { return entry->layout() == EntryLayout::welcome; });
  settleDrawing();
  saveScreenshot(window, "entry_narrow");
}

TEST_F(CloudPhoneAppTest, SplashInTheLightPaletteAndThePaletteFollowsTheDesktop) {
  open(models::ThemeChoice::light);
  ASSERT_TRUE(waitForSplashRoad());
  time.clock.advance(600ms);
  settleDrawing();
  auto shot = saveScreenshot(window, "splash_light");
  EXPECT_TRUE(nearColour(pixelAt(shot, 4, 4), rgbOf(theme::AppPalette::light().bg)));

  // "system" follows the desktop, live.
  app->state().preferences().setTheme(models::ThemeChoice::system);
  EXPECT_TRUE(theme::AppColors::isDark()) << "no preference: dark";
  // Checked with no turn of the loop in between: the palette has to change within the call itself.
  desktop.set(DesktopScheme::light);
  EXPECT_FALSE(theme::AppColors::isDark());
  desktop.set(DesktopScheme::dark);
  EXPECT_TRUE(theme::AppColors::isDark());
  // The desktop still says dark at this point, so a light palette shows that an explicit choice
  // wins over it.
  app->state().preferences().setTheme(models::ThemeChoice::light);
  EXPECT_FALSE(theme::AppColors::isDark());
}

TEST_F(CloudPhoneAppTest, AStoredSessionGoesToThePhonesWithoutTheMinimum) {
  // The tokens have to be in the store before the app opens, as the splash starts looking for a
  // session from there.
  auto issued = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId));
  runTask(
      client->tokenStore().write({issued.accessToken, issued.refreshToken, std::string(fakecloud::kDemoAccountId)}));
  const MonotonicTime start = time.clock.monotonicNow();
  open();
  auto* shell = waitForPage<Gtk::Label>();
  ASSERT_TRUE(shell);
  EXPECT_EQ(shell->get_text(), "shell:phones");
  EXPECT_TRUE(app->state().signedIn());
  // Nothing in this test advances the virtual clock, so a splash that waited for its minimum would
  // never have reached the shell.
  EXPECT_EQ(time.clock.monotonicNow(), start) << "no 1.6 s minimum when signed in";
}

TEST_F(CloudPhoneAppTest, ALateRestoreTakesTheEntryToTheShell) {
  Completer<bool> restore;
  auto owned = std::make_unique<HeldRestoreRoles>(restore.future());
  // Has to be defined before `open`, which builds the splash. The roles are moved out of `owned`,
  // so this definition can build one splash only.
  ui::Pages::define(ui::PageKey::splash, [this, &owned](const ui::PageArgs&) {
    return std::make_unique<ui::SplashScreen>(time.clock, std::move(owned));
  });
  open();
  ASSERT_TRUE(waitForSplashRoad());
  // The restore is still unanswered here, so the entry comes from the splash giving up on it, not
  // from a refusal.
  time.clock.advance(4s);
  ASSERT_TRUE(waitForPage<ui::EntryScreen>()) << "past the restore's limit: signed out";
  // Answered only after the splash has been left: the late success must still replace the entry
  // with the shell.
  restore.complete(true);
  auto* shell = waitForPage<Gtk::Label>();
  ASSERT_TRUE(shell);
  EXPECT_EQ(shell->get_text(), "shell:phones");
}

TEST_F(CloudPhoneAppTest, ASplashTakenAwayDuringItsMinimumGoesNoFurther) {
  open();
  ASSERT_TRUE(waitForSplashRoad());
  // Inside the 1.6 s minimum, so the splash is replaced while its road is still waiting.
  time.clock.advance(1s);
  navigator().replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("elsewhere")));
  // Now 3 s in all, well past the minimum. The loop then gets time to run, so that a road that had
  // carried on would show by replacing the label.
  time.clock.advance(2s);
  runLoopFor(100ms);
  auto* page = dynamic_cast<Gtk::Label*>(currentPage());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_text(), "elsewhere");
  EXPECT_EQ(navigator().depth(), 1u);
}

TEST_F(CloudPhoneAppTest, TheEntryChoosesByWidthAndBacksOutOfTheHalves) {
  for (bool seen : {false, true}) {
    SCOPED_TRACE(seen);
    open();
    navigator().replaceAll(
        std::make_unique<ui::PageRoute>(ui::Pages::build(ui::PageKey::entry, {.onboardingSeen = seen})));
    auto* entry = waitForPage<ui::EntryScreen>();
    ASSERT_TRUE(entry);
    // One pixel under the limit, where the onboarding flag decides between sign-in and welcome; at
    // 1080 the halves show whatever the flag says.
    resize(1079, 800);
    runLoopUntil([&] { return entry->layout() == (seen ? EntryLayout::signIn : EntryLayout::welcome); });
    resize(1080, 800);
    runLoopUntil([&] { return entry->layout() == EntryLayout::split; });
    // The next `open` puts a new app in the same window, so the old one is taken out and destroyed
    // first.
    window.remove();
    app.reset();
  }

  open();
  // Back in the halves: the registration page first, then (nothing under the entry) leaving the app.
  navigator().replaceAll(std::make_unique<ui::PageRoute>(ui::Pages::build(ui::PageKey::entry)));
  auto* entry = waitForPage<ui::EntryScreen>();
  ASSERT_TRUE(entry);
  // There is no inner navigator until the entry has been laid out as halves, and `showSignUp`
  // below is checked through it.
  runLoopUntil([&] { return entry->innerNavigator() != nullptr; });
  int left = 0;
  entry->onLeaveApp = [&left] { ++left; };
  entry->showSignUp();
  // The push counts at once, while the pop below is waited for, as the page leaves the stack
  // later.
  EXPECT_EQ(entry->innerNavigator()->depth(), 2u);
  EXPECT_TRUE(navigator().maybePop()) << "the entry refuses the pop and goes back itself";
  runLoopUntil([&] { return entry->innerNavigator()->depth() == 1; });
  EXPECT_EQ(navigator().depth(), 1u);
  // The inner navigator is at its first page and the root holds the entry alone, so there is
  // nowhere left to go and the hook is called, once.
  entry->back();
  EXPECT_EQ(left, 1);

  // With a page under the entry, back goes to it.
  navigator().replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("under")));
  navigator().push(std::make_unique<ui::PageRoute>(ui::Pages::build(ui::PageKey::entry)));
  // Back is asked for only after the entry has fully come in over the label.
  runLoopUntil([&] { return navigator().depth() == 2 && navigator().current()->isShown(); });
  auto* over = dynamic_cast<ui::EntryScreen*>(currentPage());
  ASSERT_TRUE(over);
  runLoopUntil([&] { return over->innerNavigator() != nullptr; });
  over->back();
  runLoopUntil([&] { return navigator().depth() == 1; });
}

TEST_F(CloudPhoneAppTest, TheHomeAndEntryActionsResetTheRootNavigator) {
  open();
  // Two deep to begin with, so reaching a shown page at depth 1 proves that the action cleared the
  // stack. This label can't pass for the shell's while it sits at depth 2.
  navigator().push(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("second")));
  ui::Pages::run(ui::ActionKey::goHome, {.from = currentPage()});
  auto* shell = waitForPage<Gtk::Label>();
  ASSERT_TRUE(shell);
  // Not the slug the splash uses: a restored session lands on "phones", this action on "devices".
  EXPECT_EQ(shell->get_text(), "shell:devices") << "the Phones tab by its own slug";
  ui::Pages::run(ui::ActionKey::goToEntry, {.from = currentPage()});
  auto* entry = waitForPage<ui::EntryScreen>();
  ASSERT_TRUE(entry);
  runLoopUntil([&] { return entry->layout().has_value(); });
  EXPECT_EQ(entry->layout(), EntryLayout::split);
}

TEST_F(CloudPhoneAppTest, AnImmersivePageReplacesAnOlderRouteOnceItIsIn) {
  open();
  navigator().replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("shell")));
  navigator().push(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("viewer one")));
  runLoopUntil([&] { return navigator().current()->isShown(); });
  ui::Route* first = navigator().current();
  ui::pushImmersive(*currentPage(), std::make_unique<Gtk::Label>("viewer two"), first);
  // Shell, viewer one and viewer two make 3; when the new page is in, viewer one is dropped from
  // beneath it, which leaves 2.
  EXPECT_EQ(navigator().depth(), 3u) << "the older viewer stays until the new one is in";
  runLoopUntil([&] { return navigator().depth() == 2 && navigator().current()->isShown(); });
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(currentPage())->get_text(), "viewer two");

  // The older route already gone: nothing more happens once the new page is in.
  ui::Route* second = navigator().current();
  ui::pushImmersive(*currentPage(), std::make_unique<Gtk::Label>("viewer three"), second);
  // Removed before viewer three is in, so the replacement finds its older route already gone. The
  // shell and viewer three remain, a depth of 2; taking away one route more would leave 1.
  navigator().remove(*second);
  runLoopUntil([&] { return navigator().current()->isShown(); });
  // Extra time after the page is in, so that a removal coming late would still be caught by the
  // depth below.
  runLoopFor(50ms);
  EXPECT_EQ(navigator().depth(), 2u);
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(currentPage())->get_text(), "viewer three");
}

}  // namespace
}  // namespace zelvo::test
