// The page that follows a new phone while it is built: steps from realtime progress, the ready face, both failure
// pages, a phone that leaves the list for a while, the way back and the window sizes. Real window over the service
// double, whose realtime socket carries the events; virtual clock for the app state's look at the phone.
#include "ui/screens/provisioning/provisioning_screen.h"

#include <gtest/gtest.h>

#include "cloud/seed.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/provisioning/provisioning_pieces.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/subscription/subscription_screen.h"
#include "ui/widgets/device_artwork/device_artwork_view.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using provisioning::Face;
using provisioning::StepState;

constexpr const char* kNew = "ph_new";  // the demo account's phone being set up, at 40 %

void provWalk(Gtk::Widget& from, const std::function<void(Gtk::Widget&)>& visit) {
  visit(from);
  if (auto* container = dynamic_cast<Gtk::Container*>(&from)) {
    container->forall([&](Gtk::Widget& child) { provWalk(child, visit); });
  }
}

// A shown widget whose accessible name or label text is `text`.
Gtk::Widget* provFind(Gtk::Widget& from, const std::string& text) {
  Gtk::Widget* found = nullptr;
  provWalk(from, [&](Gtk::Widget& widget) {
    if (found || !widget.get_is_drawable()) return;
    auto* label = dynamic_cast<Gtk::Label*>(&widget);
    const std::string name = label ? std::string(label->get_text()) : std::string(widget.get_accessible()->get_name());
    if (name == text) found = &widget;
  });
  return found;
}

class ProvisioningScreenTest : public AppWindowFixture {
 protected:
  ProvisioningScreenTest() {
    ui::Pages::clear();
    ui::definePages();
    signInDemo();
    state->setRealtimeOptions({.url = cloud.realtimeUrl()});
    state->startRealtime();
    EXPECT_TRUE(runLoopUntil([&] { return state->realtimeConnected(); }));
  }
  ~ProvisioningScreenTest() override {
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    runLoopFor(400ms);
    time.clock.advance(11s);
    runLoopFor(200ms);
    ui::Pages::clear();
  }

  ui::ProvisioningScreen& open(const std::string& id) {
    // A page below it, as the phone list or the store would be: the root's first page is never popped.
    if (navigator.depth() == 0) openPage(std::make_unique<Gtk::Label>("below"));
    auto built = ui::Pages::build(ui::PageKey::provisioning, {.phoneId = id});
    auto* screen = dynamic_cast<ui::ProvisioningScreen*>(built.get());
    EXPECT_NE(screen, nullptr);
    openPage(std::move(built));
    test::settle(window);
    drainLoop();
    return *screen;
  }
  void push(nlohmann::json event) { cloud.realtime().push(std::move(event), std::string(fakecloud::kDemoAccountId)); }
  void progress(const std::string& id, int pct) {
    push({{"type", "device.progress"}, {"device_id", id}, {"step", "building"}, {"pct", pct}});
    ASSERT_TRUE(runLoopUntil([&] {
      const models::CloudPhone* phone = state->phones().deviceOrNull(id);
      return phone && phone->provisionProgress == pct / 100.0;
    }));
    drainLoop();
  }
  void failed(const std::string& id, bool removed, std::optional<std::string> name) {
    nlohmann::json payload{{"device_id", id}, {"removed", removed}};
    if (name) payload["device_name"] = *name;
    push({{"type", "notification"},
          {"notification_id", "n_fail_" + id},
          {"kind", "device.provision_failed"},
          {"payload", payload}});
    ASSERT_TRUE(runLoopUntil([&] { return state->phones().provisionFailures().contains(id); }));
    drainLoop();
  }
  // The service finishes the phone: its record says online, and the realtime event says so.
  void comesOnline(const std::string& id) {
    if (nlohmann::json* phone = cloud.phones().find(fakecloud::kDemoAccountId, id)) (*phone)["state"] = "online";
    push({{"type", "device.state"}, {"device_id", id}, {"state", "online"}});
    ASSERT_TRUE(runLoopUntil([&] {
      const models::CloudPhone* phone = state->phones().deviceOrNull(id);
      return phone && phone->status == models::DeviceStatus::online;
    }));
  }
  // One look of the app state's watch.
  void look() {
    time.clock.advance(400ms);
    drainLoop();
  }
  std::vector<StepState> steps(ui::ProvisioningScreen& screen) {
    std::vector<StepState> shown;
    provWalk(screen, [&](Gtk::Widget& widget) {
      if (auto* line = dynamic_cast<ui::StepLine*>(&widget); line && line->get_is_drawable())
        shown.push_back(line->state());
    });
    return shown;
  }
  void clickOn(Gtk::Widget& widget) {
    // A face that just changed may take a frame more to be laid out where it shows.
    ASSERT_TRUE(runLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }));
    int x = 0, y = 0;
    widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
    clickAt(window, x, y);
    drainLoop();
  }
  // Clicks the shown control named `text`.
  void press(ui::ProvisioningScreen& screen, const std::string& text) {
    Gtk::Widget* control = provFind(screen, text);
    ASSERT_NE(control, nullptr) << text;
    clickOn(*control);
  }
};

TEST_F(ProvisioningScreenTest, StepsFollowTheProgressPushedByTheService) {
  ui::ProvisioningScreen& screen = open(kNew);
  EXPECT_EQ(screen.face(), Face::building);
  EXPECT_NE(provFind(screen, "Preparing your\nphone"), nullptr);
  EXPECT_NE(provFind(screen, "Back to my phones"), nullptr);
  using enum StepState;
  struct Case {
    int pct;
    std::vector<StepState> shown;
  };
  // Full progress before the phone is online still shows the last step under way.
  for (const Case& c : {Case{-5, {current, pending, pending, pending}}, Case{0, {current, pending, pending, pending}},
                        Case{50, {done, done, current, pending}}, Case{74, {done, done, current, pending}},
                        Case{100, {done, done, done, current}}}) {
    SCOPED_TRACE(c.pct);
    progress(kNew, c.pct);
    EXPECT_EQ(steps(screen), c.shown);
    EXPECT_EQ(screen.face(), Face::building);
  }
  ASSERT_TRUE(provFind(screen, "Configuring network"));
  screenshot("provisioning_building");
}

TEST_F(ProvisioningScreenTest, ReadyComesOnceWhenThePhoneIsOnlineAndStays) {
  ui::ProvisioningScreen& screen = open(kNew);
  look();  // the watch starts after the first frame
  comesOnline(kNew);
  look();
  ASSERT_TRUE(runLoopUntil([&] { return screen.face() == Face::ready; }));
  runLoopFor(500ms);  // the cross-fades end
  EXPECT_TRUE(steps(screen).empty());
  EXPECT_NE(provFind(screen, "Your phone\nis ready."), nullptr);
  EXPECT_NE(provFind(screen, "New phone · " + state->phones().device(kNew).region.zone), nullptr);
  EXPECT_NE(provFind(screen, "Open phone"), nullptr);
  EXPECT_NE(provFind(screen, "Not now"), nullptr);
  EXPECT_EQ(provFind(screen, "Back to my phones"), nullptr);
  screenshot("provisioning_ready");

  // Later progress or state does not take the page back.
  progress(kNew, 30);
  EXPECT_EQ(screen.face(), Face::ready);
}

TEST_F(ProvisioningScreenTest, ReadyIsNotTakenByAPageThatWasLeft) {
  ui::ProvisioningScreen& screen = open(kNew);
  look();
  comesOnline(kNew);
  navigator.pop();  // the page fades out; it still exists while it does
  look();
  EXPECT_EQ(screen.face(), Face::building);
  EXPECT_EQ(state->phones().device(kNew).provisionProgress, 1);  // the watch itself ran to its end
}

TEST_F(ProvisioningScreenTest, AFailureRecordWinsOnEveryBuildWithTheNameItCarries) {
  ui::ProvisioningScreen& screen = open(kNew);
  failed(kNew, false, "Work phone");
  ASSERT_EQ(screen.face(), Face::failed);
  EXPECT_FALSE(screen.removed());
  EXPECT_NE(provFind(screen, "We couldn't bring\nWork phone back"), nullptr);
  EXPECT_NE(provFind(screen,
                     "Your data is safe: Work phone and everything on it are exactly as they were. Try again "
                     "from its subscription page when you're ready."),
            nullptr);
  EXPECT_NE(provFind(screen, "Retry renew"), nullptr);
  EXPECT_NE(provFind(screen, "Back to phones"), nullptr);
  screenshot("provisioning_failed_kept");

  progress(kNew, 80);
  comesOnline(kNew);
  look();
  EXPECT_EQ(screen.face(), Face::failed);

  press(screen, "Retry renew");
  ASSERT_TRUE(runLoopUntil([&] { return ui::AppShell::current() != nullptr; }));
  // The phone's subscription page goes over the new shell.
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2 && navigator.current()->isShown(); }, 5s));
  ui::SubscriptionScreen* subscription = nullptr;
  provWalk(navigator.current()->widget(), [&](Gtk::Widget& widget) {
    if (!subscription) subscription = dynamic_cast<ui::SubscriptionScreen*>(&widget);
  });
  ASSERT_NE(subscription, nullptr);
  EXPECT_EQ(subscription->phoneId(), kNew);
}

TEST_F(ProvisioningScreenTest, ARemovedPhoneWithoutANameShowsTheNameLastSeen) {
  ui::ProvisioningScreen& screen = open(kNew);
  failed(kNew, true, std::nullopt);
  ASSERT_EQ(screen.face(), Face::failed);
  EXPECT_TRUE(screen.removed());
  EXPECT_EQ(state->phones().deviceOrNull(kNew), nullptr);
  EXPECT_NE(provFind(screen, "We couldn't build\nyour phone"), nullptr);
  EXPECT_NE(provFind(screen, "Your payment has been refunded in full and New phone has been removed."), nullptr);
  EXPECT_NE(provFind(screen, "Back to phones"), nullptr);
  screenshot("provisioning_failed_removed");

  press(screen, "Try again");
  ASSERT_TRUE(runLoopUntil([&] { return ui::AppShell::current() != nullptr; }));
  EXPECT_EQ(ui::AppShell::current()->selectedTab(), shell::ShellTab::store);
}

TEST_F(ProvisioningScreenTest, APhoneThatLeavesTheListAndComesBackStillReachesReady) {
  ui::ProvisioningScreen& screen = open(kNew);
  look();
  cloud.clearRequests();
  state->phones().forget(kNew);  // a list answer without it, as a refresh in flight may give
  drainLoop();
  EXPECT_EQ(screen.face(), Face::building);
  ASSERT_TRUE(runLoopUntil([&] { return state->phones().deviceOrNull(kNew) != nullptr; }));
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/devices/{phone}").size(), 1u);
  drainLoop();
  EXPECT_EQ(screen.face(), Face::building);

  comesOnline(kNew);
  look();
  ASSERT_TRUE(runLoopUntil([&] { return screen.face() == Face::ready; }));
}

TEST_F(ProvisioningScreenTest, APhoneTheServiceNoLongerHasIsTakenAsRemoved) {
  ui::ProvisioningScreen& screen = open(kNew);
  cloud.phones().remove(kNew);
  state->phones().forget(kNew);
  drainLoop();
  ASSERT_TRUE(runLoopUntil([&] { return screen.face() == Face::failed; }));
  EXPECT_TRUE(screen.removed());
  EXPECT_NE(provFind(screen, "Your payment has been refunded in full and New phone has been removed."), nullptr);
}

TEST_F(ProvisioningScreenTest, BackGoesToThePhoneListAndTheSetUpRunsOn) {
  ui::ProvisioningScreen& screen = open(kNew);
  look();
  EXPECT_TRUE(navigator.maybePop());  // refused: it leads home instead
  ASSERT_TRUE(runLoopUntil([&] { return ui::AppShell::current() != nullptr; }));
  EXPECT_EQ(ui::AppShell::current()->selectedTab(), shell::ShellTab::phones);
  (void)screen;
  comesOnline(kNew);
  state->phones().editDevice(kNew, [](models::CloudPhone& phone) { phone.provisionProgress = 0.5; });
  look();
  EXPECT_EQ(state->phones().device(kNew).provisionProgress, 1);  // the watch outlived the page
}

TEST_F(ProvisioningScreenTest, OpenPhoneMarksItUsedAndPutsTheViewerOverThePhoneList) {
  ui::ProvisioningScreen& screen = open(kNew);
  look();
  comesOnline(kNew);
  look();
  ASSERT_TRUE(runLoopUntil([&] { return screen.face() == Face::ready; }));
  runLoopFor(500ms);
  const auto usedBefore = state->phones().device(kNew).lastUsed;
  press(screen, "Open phone");
  ASSERT_TRUE(runLoopUntil([&] { return ui::AppShell::current() != nullptr; }));
  EXPECT_NE(state->phones().device(kNew).lastUsed, usedBefore);
  EXPECT_EQ(navigator.depth(), 2u);  // the shell, and the viewer over it
}

TEST_F(ProvisioningScreenTest, TheWindowSizeChoosesScaleAndFrame) {
  resize(1360, 900);
  ui::ProvisioningScreen& screen = open(kNew);
  struct Case {
    int width, height;
    bool large, fills;
    int phoneWidth;
  };
  for (const Case& c : {Case{1360, 900, true, true, 132}, Case{700, 900, false, true, 96},
                        Case{1360, 700, true, false, 132}, Case{1360, 600, false, false, 96}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    resize(c.width, c.height);
    test::settle(window);
    drainLoop();
    EXPECT_EQ(screen.scale().large, c.large);
    EXPECT_EQ(screen.frame().fillsHeight, c.fills);
    int artworkWidth = 0;
    provWalk(screen, [&](Gtk::Widget& widget) {
      if (auto* view = dynamic_cast<ui::DeviceArtworkView*>(&widget); view && view->get_is_drawable()) {
        artworkWidth = view->get_allocated_width();
      }
    });
    EXPECT_EQ(artworkWidth, c.phoneWidth);
  }
}

}  // namespace
}  // namespace zelvo::test
