// Opening a phone: holds, the stage in the shell's pane, a viewer over the whole window with its page-address
// cover, and returning to a viewer already open. Real window, navigator and viewer over the service double.
#include "ui/screens/device_stage/open_phone.h"

#include <gtest/gtest.h>

#include "core/models/phone_notes.h"
#include "core/platform/web_address.h"
#include "core/state/app_state.h"
#include "support/phone_on_loopback.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/device_stage/device_stage.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// Opens phones from different places and checks where each one lands: held with a toast, over the
// whole window, on the shell's stage, back at a viewer already open, or handed to a callback. The
// future from openPhone() tells these apart: it stays pending only while a viewer opened over the
// window is up, and is ready at once otherwise. The number of address covers agrees with it,
// rising by one for each such viewer and falling when the viewer ends, however it ends. Tests
// therefore note the count first and compare with it later.
template <class T>
T* openFindBelow(Gtk::Widget& root) {
  // The root itself can be the match; otherwise the search goes depth first and the first hit
  // wins.
  if (auto* found = dynamic_cast<T*>(&root)) return found;
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return nullptr;
  T* found = nullptr;
  // forall() also visits a container's internal children. It cannot be stopped early, so the check
  // on `found` skips the rest after a hit.
  container->forall([&](Gtk::Widget& child) {
    if (!found) found = openFindBelow<T>(child);
  });
  return found;
}

class OpenPhoneTest : public AppWindowFixture {
 protected:
  OpenPhoneTest() {
    // The page registry is static and outlives a test, so it is emptied before the pages are
    // defined and again at teardown.
    ui::Pages::clear();
    ui::definePages();
  }
  ~OpenPhoneTest() override {
    // Takes every open viewer away while the loopback phone and the service double still exist.
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    runLoopFor(400ms);
    // Moves the test clock alone, so the eleven seconds cost no waiting; the loop run after it
    // lets work that fell due finish.
    time.clock.advance(11s);
    runLoopFor(200ms);
    ui::Pages::clear();
  }

  // A first page of the root navigator to open phones from.
  Gtk::Widget& home() {
    auto page = std::make_unique<Gtk::Label>("home");
    Gtk::Widget& placed = *page;
    openPage(std::move(page));
    return placed;
  }
  // Pushes a plain page over what stands, and waits until it is in.
  Gtk::Widget& pushPlain(ui::Navigator& on, const std::string& text) {
    auto page = std::make_unique<Gtk::Label>(text);
    Gtk::Widget& placed = *page;
    on.push(std::make_unique<ui::PageRoute>(std::move(page)));
    runLoopUntil([&] { return on.current() && on.current()->isShown(); });
    return placed;
  }
  // The viewer enters its route in the app state under the phone's id. Waiting for the entry makes
  // sure there is an open viewer to return to before the phone is opened again.
  void awaitViewerRoute(const std::string& id) {
    ASSERT_TRUE(runLoopUntil([&] { return state->viewerSupport().viewerRoutes.contains(id); }, 10s));
  }
  // Empty when no page address is in force.
  std::string address() const { return WebAddress::current() ? WebAddress::current()->address : ""; }
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    // The toast's words are read from its accessible name.
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
  ui::AppShell& openShell() {
    resize(1360, 900);
    // Built through the page registry, which is why the constructor has to define the pages first.
    openPage(ui::Pages::build(ui::PageKey::shell, {.tab = "phones"}));
    auto* shell = ui::AppShell::current();
    EXPECT_NE(shell, nullptr);
    runLoopUntil([&] { return shell->canSwapSidebar() && shell->get_mapped(); });
    test::settle(window);
    return *shell;
  }
  // Waits until every phone of the demo account is in the list.
  void awaitPhone(const std::string& id) {
    ASSERT_TRUE(runLoopUntil([&] { return state->phones().deviceOrNull(id) != nullptr; }, 10s)) << id;
  }

  PhoneOnLoopback phone{cloud, client->streaming()};
};

TEST_F(OpenPhoneTest, APhoneBeingSetUpOrInMaintenanceIsHeldWithItsToast) {
  signInDemo();
  Gtk::Widget& from = home();
  for (const char* id : {"ph_new", "ph_maint"}) awaitPhone(id);
  // The count is kept for the whole program, so it is compared with this base and not with zero.
  const std::size_t covers = WebAddress::coverCount();
  struct Case {
    const char* id;
    std::string toast;
  };
  const Case cases[] = {
      {"ph_new", "Your phone is still being set up. It opens when it's ready."},
      {"ph_maint", models::maintenanceNote(*state->phones().deviceOrNull("ph_maint"), time.clock.now())},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.id);
    auto done = ui::openPhone(from, one.id);
    EXPECT_TRUE(done.isReady()) << "a hold completes at once";
    EXPECT_EQ(toastText(), one.toast);
    drainLoop();
    EXPECT_EQ(navigator.depth(), 1u) << "nothing opens";
    EXPECT_EQ(WebAddress::coverCount(), covers);
    // Taken down so that the next case cannot match this one's toast.
    ui::Toast::dismiss();
    drainLoop();
  }
  // The expected note came from maintenanceNote() itself, so comparing with it could not show a
  // wrong wording. This pins the start of the sentence.
  EXPECT_NE(cases[1].toast.find("Server room is in maintenance. Expected to be up by"), std::string::npos);
}

TEST_F(OpenPhoneTest, OverTheWholeWindowTheViewerCoversTheAddressOnceAndIsReturnedTo) {
  signInDemo();
  Gtk::Widget& from = home();
  const std::size_t covers = WebAddress::coverCount();
  auto closed = ui::openPhone(from, "ph_work");
  EXPECT_FALSE(closed.isReady()) << "pending while the viewer is open";
  EXPECT_EQ(navigator.depth(), 2u);
  EXPECT_EQ(WebAddress::coverCount(), covers + 1);
  EXPECT_EQ(address(), "/devices/ph_work");
  EXPECT_EQ(WebAddress::current()->fullTitle, "Work phone · Zelvo Cloud");
  awaitViewerRoute("ph_work");
  // Kept to show later that the same route comes back, not a new one for the same phone.
  ui::Route* viewerRoute = navigator.current();
  ASSERT_NE(openFindBelow<ui::ViewerScreen>(viewerRoute->widget()), nullptr);
  screenshot("open_phone_over_window");

  // A page over the viewer: opening the phone again from it goes back to that viewer, and makes no second cover.
  Gtk::Widget& over = pushPlain(navigator, "over the viewer");
  EXPECT_EQ(navigator.depth(), 3u);
  auto again = ui::openPhone(over, "ph_work");
  EXPECT_TRUE(again.isReady());
  // The future is ready before the page above has finished leaving, so the depth is waited for.
  runLoopUntil([&] { return navigator.depth() == 2; });
  EXPECT_EQ(navigator.current(), viewerRoute);
  EXPECT_EQ(WebAddress::coverCount(), covers + 1);

  navigator.pop();
  ASSERT_TRUE(runLoopUntil([&] { return closed.isReady(); }));
  EXPECT_EQ(WebAddress::coverCount(), covers) << "the cover goes with the viewer";
  runLoopUntil([&] { return !state->viewerSupport().viewerRoutes.contains("ph_work"); });
}

TEST_F(OpenPhoneTest, AnUnknownPhoneIsCoveredAsPhoneWithItsIdAsOneSegmentAndAnyEndUncovers) {
  signInDemo();
  Gtk::Widget& from = home();
  const std::size_t covers = WebAddress::coverCount();
  auto closed = ui::openPhone(from, "gone/../x y");
  // Each slash becomes %2F and the blank %20 while the dots stay, so "gone/../x y" cannot act as a
  // path of several parts.
  EXPECT_EQ(address(), "/devices/gone%2F..%2Fx%20y");
  // There is no record to take a name from, so the title falls back to "Phone".
  EXPECT_EQ(WebAddress::current()->fullTitle, "Phone · Zelvo Cloud");
  runLoopUntil([&] { return navigator.current()->isShown(); });
  // The route taken away as a failure would: the cover still goes.
  navigator.remove(*navigator.current());
  ASSERT_TRUE(runLoopUntil([&] { return closed.isReady(); }));
  EXPECT_EQ(WebAddress::coverCount(), covers);

  // Two viewers nest their covers; the whole stack replaced gives both back.
  auto first = ui::openPhone(from, "ph_work");
  runLoopUntil([&] { return navigator.current()->isShown(); });
  // Opened from within the first viewer but for another phone, so it goes on top and does not
  // return to the one below. The newest cover gives the address.
  auto second = ui::openPhone(navigator.current()->widget(), "ph_social");
  EXPECT_EQ(WebAddress::coverCount(), covers + 2);
  EXPECT_EQ(address(), "/devices/ph_social");
  navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
  ASSERT_TRUE(runLoopUntil([&] { return first.isReady() && second.isReady(); }));
  EXPECT_EQ(WebAddress::coverCount(), covers);
}

TEST_F(OpenPhoneTest, WithReplacingTheCallingPageIsGoneOnceTheViewerCloses) {
  signInDemo();
  home();
  Gtk::Widget& phonePage = pushPlain(navigator, "the phone's page");
  ui::Route* pageRoute = navigator.current();
  // Copied now, because the route is gone once the viewer has taken its place and could not be
  // asked for its id.
  const auto pageId = *pageRoute->id();
  auto closed = ui::openPhone(phonePage, "ph_work", pageRoute);
  // The depth stays at 2, the first page and the viewer; without the route to replace it would be
  // 3.
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2 && navigator.current()->isShown(); }));
  EXPECT_FALSE(navigator.stack().contains(pageId)) << "the viewer took the page's place";
  navigator.pop();
  ASSERT_TRUE(runLoopUntil([&] { return closed.isReady(); }));
  runLoopUntil([&] { return navigator.depth() == 1; });
  EXPECT_TRUE(navigator.current()->isFirst()) << "closing the viewer does not return to the phone's page";
}

TEST_F(OpenPhoneTest, InAPhonesOwnWindowThatPhoneGoesBackToTheWindowsViewer) {
  signInDemo();
  home();  // the window's viewer, first on its stack
  auto host = std::make_unique<Gtk::EventBox>();
  // Marks everything under `host` as belonging to the window of ph_work. It is made before the
  // host moves into the navigator and ends with the test body, before teardown takes the host
  // away.
  ui::PhoneWindowScope scope(*host, "ph_work", [] {});
  auto* inside = Gtk::make_managed<Gtk::Label>("a page of the window");
  host->add(*inside);
  navigator.push(std::make_unique<ui::PageRoute>(std::move(host)));
  runLoopUntil([&] { return navigator.current()->isShown(); });
  const std::size_t covers = WebAddress::coverCount();

  // The id matches the window's own phone, so openPhone() goes back to the first page and opens no
  // second viewer.
  EXPECT_TRUE(ui::openPhone(*inside, "ph_work").isReady());
  runLoopUntil([&] { return navigator.depth() == 1; });
  EXPECT_EQ(navigator.depth(), 1u);
  EXPECT_EQ(WebAddress::coverCount(), covers);
}

TEST_F(OpenPhoneTest, InAPhonesOwnWindowAnotherPhoneOpensOverIt) {
  signInDemo();
  home();
  auto host = std::make_unique<Gtk::EventBox>();
  ui::PhoneWindowScope scope(*host, "ph_work", [] {});
  auto* inside = Gtk::make_managed<Gtk::Label>("a page of the window");
  host->add(*inside);
  navigator.push(std::make_unique<ui::PageRoute>(std::move(host)));
  runLoopUntil([&] { return navigator.current()->isShown(); });
  auto closed = ui::openPhone(*inside, "ph_social");
  EXPECT_FALSE(closed.isReady());
  // The first page, the window's page and the new viewer: another phone's id does not match the
  // scope.
  EXPECT_EQ(navigator.depth(), 3u);
  EXPECT_EQ(address(), "/devices/ph_social");
  navigator.pop();
  ASSERT_TRUE(runLoopUntil([&] { return closed.isReady(); }));
}

TEST_F(OpenPhoneTest, InsideAStageTheCallbackTakesTheIdAndNothingIsCovered) {
  signInDemo();
  std::vector<std::string> staged;
  auto host = std::make_unique<Gtk::EventBox>();
  // The callback holds `staged` by reference, so the vector is declared first and outlives the
  // scope.
  ui::DeviceStageScope scope(*host, [&](const std::string& id) { staged.push_back(id); });
  auto* inside = Gtk::make_managed<Gtk::Label>("inside the pane");
  host->add(*inside);
  openPage(std::move(host));
  const std::size_t covers = WebAddress::coverCount();
  auto done = ui::openPhone(*inside, "ph_work");
  EXPECT_TRUE(done.isReady());
  EXPECT_EQ(staged, std::vector<std::string>{"ph_work"});
  EXPECT_EQ(WebAddress::coverCount(), covers);
  EXPECT_EQ(navigator.depth(), 1u);

  // The holds still come first.
  awaitPhone("ph_new");
  (void)ui::openPhone(*inside, "ph_new");
  // The phone still being set up was held back before the callback was reached, so only the first
  // id is in the list.
  EXPECT_EQ(staged.size(), 1u);
}

TEST_F(OpenPhoneTest, InsideThePaneThePhoneOpensOnTheStageAndFromOutsideItIsShownThereAgain) {
  signInDemo();
  ui::AppShell& shell = openShell();
  const std::size_t covers = WebAddress::coverCount();
  // The tab page stands inside the shell, so the phone goes to the shell's pane and not over the
  // window.
  auto done = ui::openPhone(shell.tabPage(0), "ph_work");
  EXPECT_TRUE(done.isReady());
  ui::Navigator& pane = *shell.paneNavigator();
  // The pane has a navigator of its own: its first page with the stage on top, while the window's
  // stack stays at 1.
  ASSERT_TRUE(runLoopUntil([&] { return pane.depth() == 2 && pane.current()->isShown(); }));
  EXPECT_EQ(navigator.depth(), 1u) << "nothing over the whole window";
  EXPECT_EQ(WebAddress::coverCount(), covers);
  EXPECT_EQ(address(), "/devices/ph_work") << "the shell's own address";
  EXPECT_EQ(shell.stagedPhone(), "ph_work");
  auto* stage = openFindBelow<ui::DeviceStage>(pane.current()->widget());
  ASSERT_NE(stage, nullptr);
  ASSERT_NE(stage->viewer(), nullptr);
  EXPECT_TRUE(ui::StagePageScope::present(*stage->viewer()));
  awaitViewerRoute("ph_work");
  ui::Route* stageRoute = pane.current();

  // A page over the whole window (as settings or another viewer would be): opening the same phone from there shows
  // the stage again instead of a second viewer, and never takes the shell away.
  Gtk::Widget& over = pushPlain(navigator, "over the shell");
  auto fromOutside = ui::openPhone(over, "ph_work");
  EXPECT_TRUE(fromOutside.isReady());
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1; }));
  // The page above the shell was popped, and the shell's own route is on top again.
  EXPECT_EQ(navigator.current(), ui::Navigator::routeOf(shell));
  EXPECT_EQ(pane.current(), stageRoute);
  EXPECT_EQ(WebAddress::coverCount(), covers);

  // Another phone from outside is not on the stage: it opens over the whole window.
  Gtk::Widget& over2 = pushPlain(navigator, "over the shell again");
  auto other = ui::openPhone(over2, "ph_social");
  EXPECT_FALSE(other.isReady());
  // The shell, the plain page and the viewer.
  EXPECT_EQ(navigator.depth(), 3u);
  EXPECT_EQ(address(), "/devices/ph_social");
  screenshot("open_phone_stage_then_window");
  // Takes the viewer and the plain page away in one step, which also has to complete the viewer's
  // future.
  navigator.popToFirst();
  ASSERT_TRUE(runLoopUntil([&] { return other.isReady(); }));
  EXPECT_EQ(WebAddress::coverCount(), covers);
  // With the cover gone the shell's address counts again, and it still names the phone on the
  // stage.
  EXPECT_EQ(address(), "/devices/ph_work");
}

}  // namespace
}  // namespace zelvo::test
