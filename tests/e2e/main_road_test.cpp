// The main road in the real program, seen and driven from outside: sign in, see the phones, open one, see it and
// touch it, close it, sign out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "support/e2e/desktop_session.h"

namespace zelvo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDemoEmail = "demo@zelvo.test";
constexpr const char* kDemoPassword = "demo-password";
// A running phone of the demo account, and one that is off.
constexpr const char* kRunningPhone = "Work phone";
constexpr const char* kStoppedPhone = "Test bench";
constexpr const char* kRunningPhoneId = "ph_work";
// The phone list draws its tiles on a canvas and lays their accessibles over it; the sidebar's rows of the same
// phones lie elsewhere.
constexpr const char* kListCanvas = "drawing area";

class MainRoad : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("ZELVO_BUILD_DIR")) GTEST_SKIP() << "no ZELVO_BUILD_DIR";
  }

  // A fresh start with the palette chosen as a user would have kept it.
  void start(const std::string& name, const std::string& theme) {
    session_ = std::make_unique<DesktopSession>(name);
    ASSERT_TRUE(session_->ready()) << session_->problem();
    session_->keepSetting("appearance_theme", theme);
    ASSERT_TRUE(session_->startApp());
  }

  // Fails the test with the step's name and a screenshot of the moment.
  bool fail(const std::string& step, const std::string& why) {
    const auto path = session_->saveScreenshot(session_->capture(), step + "-failed");
    ADD_FAILURE() << "step \"" << step << "\": " << why << "\nscreenshot: " << path << "\nwhat the program shows:\n"
                  << session_->describeTree();
    return false;
  }
  void shoot(const std::string& step) { session_->saveScreenshot(session_->capture(), step); }

  // Found, and standing still (a sheet or page may still be moving in), so a click lands where it is seen.
  std::optional<Found> await(const std::string& step, std::string_view role, std::string_view name,
                             std::chrono::milliseconds limit = kAppear) {
    std::optional<Found> found;
    std::optional<Found> before;
    const bool still = session_->waitUntil(
        [&] {
          before = found;
          found = session_->find(role, name);
          return found && before && found->box.x == before->box.x && found->box.y == before->box.y &&
                 found->box.width == before->box.width && found->box.height == before->box.height;
        },
        limit);
    if (!still) {
      (void)fail(step, "no " + std::string(role) + " \"" + std::string(name) + "\" appeared");
      return std::nullopt;
    }
    return found;
  }

  bool signIn() {
    auto email = await("entry", "text", "Email");
    if (!email) return false;
    shoot("entry");
    session_->click(email->box.centerX(), email->box.centerY());
    session_->typeText(kDemoEmail);
    auto password = await("sign-in", "password text", "Password");
    if (!password) return false;
    session_->click(password->box.centerX(), password->box.centerY());
    session_->typeText(kDemoPassword);
    auto button = await("sign-in", "push button", "Sign in");
    if (!button) return false;
    shoot("sign-in-filled");
    session_->click(button->box.centerX(), button->box.centerY());
    return true;
  }

  // The phone list shows the seeded phones, each with the word of its state. A phone-sized window shows only the
  // first ones: there the list is scrolled down to the stopped phone, and back up.
  bool seePhones() {
    if (!showsInList(kRunningPhone, "Running", 0) || !showsInList(kStoppedPhone, "Stopped", narrow_ ? 2 : 0)) {
      return false;
    }
    if (narrow_) {
      // Back by as much as it went down, where the running phone's tile shows whole again.
      session_->scroll(listPoint_->x, listPoint_->y, -scrolled_);
      scrolled_ = 0;
      if (!showsInList(kRunningPhone, "Running", 0)) return false;
    }
    shoot("phone-list");
    return true;
  }

  // Waits until `phone`'s tile in the list reads as `state` and stands still, scrolling the list by `notches` at
  // each look that does not find it. Only the list's own tiles count: the sidebar's rows carry the same names. The
  // list may be made again while it is read (a banner arriving above it): it is read afresh at each look.
  bool showsInList(const char* phone, const char* state, int notches) {
    std::string problem;
    std::optional<Rect> before;
    const bool shown = session_->waitUntil(
        [&] {
          const auto tiles = session_->findContainingOver(kListCanvas, "push button", phone);
          const auto tile = std::find_if(tiles.begin(), tiles.end(), [&](const Found& one) {
            return one.name.find(std::string(phone) + ", " + state) == 0;
          });
          if (tile == tiles.end()) {
            problem = tiles.empty() ? std::string("no \"") + phone + "\" in the list"
                                    : std::string(phone) + " is not shown as " + state;
            if (notches != 0 && tiles.empty() && listPoint_) {
              session_->scroll(listPoint_->x, listPoint_->y, notches);
              scrolled_ += notches;
            }
            before.reset();
            return false;
          }
          // The first tile seen stands whole at the list's top: its middle stays over the list.
          if (!listPoint_) listPoint_ = Rect{tile->box.centerX(), tile->box.centerY()};
          const bool still = before && before->x == tile->box.x && before->y == tile->box.y;
          before = tile->box;
          problem = std::string(phone) + " does not stand still in the list";
          return still;
        },
        kAppear);
    return shown || fail("phone-list", problem);
  }

  // Opens the running phone and waits for its live picture on screen: two different clock stamps read back from
  // the screen, each younger than the bound.
  std::optional<Rect> openPhone() {
    auto tiles = session_->findContaining("", kRunningPhone);
    if (tiles.empty()) return fail("open", "the phone is gone"), std::nullopt;
    session_->click(tiles.front().box.centerX(), tiles.front().box.centerY());
    return awaitPicture("picture", std::chrono::steady_clock::now());
  }

  // With `clickedAt`, prints the time from that click to the first picture read on screen (printed, not judged: it
  // moves with the machine, and the screen is read every 50 ms).
  std::optional<Rect> awaitPicture(const std::string& step,
                                   std::optional<std::chrono::steady_clock::time_point> clickedAt = std::nullopt) {
    std::optional<Rect> picture;
    std::optional<std::uint32_t> first;
    bool live = false;
    bool toured = false;
    session_->waitUntil(
        [&] {
          // The first phone opened after a sign-in shows the getting-started tour over it: skipped, as a user may.
          if (!session_->findContaining("", "Getting started, step").empty()) {
            toured = true;
            if (auto skip = session_->find("", "Skip")) session_->click(skip->box.centerX(), skip->box.centerY());
            return false;
          }
          auto area = session_->find("", "Phone screen");
          if (!area) return false;
          picture = containFit(area->box, 720, 1280);
          auto stamp = readStampOnScreen(session_->capture(), *picture);
          if (!stamp) return false;
          if (!first && clickedAt) {
            const auto took = std::chrono::steady_clock::now() - *clickedAt;
            std::printf("main road: click to the first picture on screen %lld ms%s\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                        toured ? " (the tour skipped first)" : "");
          }
          if (!first) first = stamp;
          live = *stamp != *first;
          return live;
        },
        kAppear);
    if (!live) return fail(step, first ? "the picture does not move" : "no phone picture on screen"), std::nullopt;
    shoot(step);
    return picture;
  }

  // Messages of `type` the phone received since `from`.
  std::vector<nlohmann::json> received(const std::string& type, std::size_t from = 0) {
    std::vector<nlohmann::json> found;
    auto all = session_->inputMessages();
    for (std::size_t i = from; i < all.size(); ++i) {
      const auto& message = all[i]["message"];
      if (message.is_object() && message.value("type", "") == type) found.push_back(message);
    }
    return found;
  }

  bool touch(const Rect& picture) {
    const std::size_t before = session_->inputMessages().size();
    const double fx = 0.5, fy = 0.6;
    session_->click(picture.x + static_cast<int>(picture.width * fx), picture.y + static_cast<int>(picture.height * fy));
    std::vector<nlohmann::json> downs;
    if (!session_->waitUntil([&] { return !(downs = received("touch_down", before)).empty() &&
                                          !received("touch_up", before).empty(); },
                             kNetwork)) {
      return fail("touch", "no touch reached the phone");
    }
    const double x = downs.front().value("x", -1.0), y = downs.front().value("y", -1.0);
    // A pixel of the screen is about 1/400 of the picture; allow two.
    if (std::abs(x - fx) > 0.01 || std::abs(y - fy) > 0.01) {
      return fail("touch", "the touch landed at " + std::to_string(x) + ", " + std::to_string(y));
    }
    return true;
  }

  bool type() {
    const std::size_t before = session_->inputMessages().size();
    session_->typeText("hello");
    std::string typed;
    if (!session_->waitUntil(
            [&] {
              typed.clear();
              for (const auto& message : received("text", before)) typed += message.value("text", "");
              return typed.find("hello") != std::string::npos;
            },
            kNetwork)) {
      return fail("text", "the phone got \"" + typed + "\"");
    }
    return true;
  }

  bool closeViewer() {
    auto close = await("close", "push button", "Close");
    if (!close) return false;
    session_->click(close->box.centerX(), close->box.centerY());
    if (!session_->waitUntil([&] { return !session_->find("", "Phone screen"); }, kAppear)) {
      return fail("close", "the viewer stays");
    }
    return seePhones();
  }

  bool signOut() {
    auto identity = await("sign-out", "push button", "Account and settings");
    if (!identity) return false;
    session_->click(identity->box.centerX(), identity->box.centerY());
    auto item = await("sign-out", "", "Log out");
    if (!item) return false;
    session_->click(item->box.centerX(), item->box.centerY());
    // The confirmation's own "Log out", once the menu has gone.
    auto confirm = await("sign-out", "push button", "Log out");
    if (!confirm) return false;
    shoot("sign-out-confirm");
    session_->click(confirm->box.centerX(), confirm->box.centerY());
    if (!await("signed-out", "text", "Email")) return false;
    shoot("signed-out");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(session_->dataFolder())) {
      // The lock file beside the token store holds nothing.
      const std::string name = entry.path().filename().string();
      if (name.find("token") != std::string::npos && entry.path().extension() != ".lock") {
        return fail("signed-out", "a token file is left: " + entry.path().string());
      }
    }
    return true;
  }

  std::unique_ptr<DesktopSession> session_;
  bool narrow_ = false;
  // A point over the list, to scroll it there, and by how many notches it was scrolled down.
  std::optional<Rect> listPoint_;
  int scrolled_ = 0;
};

TEST_F(MainRoad, SignInSeeOpenTouchTypeCloseSignOut) {
  start("road", "light");
  ASSERT_TRUE(signIn());
  ASSERT_TRUE(seePhones());
  auto picture = openPhone();
  ASSERT_TRUE(picture);
  ASSERT_TRUE(touch(*picture));
  ASSERT_TRUE(type());
  ASSERT_TRUE(closeViewer());
  ASSERT_TRUE(signOut());
}

// The same road in a phone-sized window in the dark palette: a first start there shows the welcome slides, and
// "I already have an account" leads to the sign-in page.
TEST_F(MainRoad, NarrowWindowInTheDarkPalette) {
  start("narrow", "dark");
  narrow_ = true;
  ASSERT_TRUE(session_->waitUntil([&] { return session_->placeAppWindow(0, 0, 420, 640); }, kAppear));
  auto haveAccount = await("welcome", "", "I already have an account");
  ASSERT_TRUE(haveAccount);
  shoot("welcome");
  session_->click(haveAccount->box.centerX(), haveAccount->box.centerY());
  ASSERT_TRUE(signIn());
  ASSERT_TRUE(seePhones());
  auto picture = openPhone();
  ASSERT_TRUE(picture);
  ASSERT_TRUE(touch(*picture));
  ASSERT_TRUE(type());
  ASSERT_TRUE(closeViewer());
  // The narrow window's strip shows the sidebar over the phones, with the account's menu in it.
  auto showSidebar = await("sidebar", "push button", "Show the sidebar");
  ASSERT_TRUE(showSidebar);
  session_->click(showSidebar->box.centerX(), showSidebar->box.centerY());
  ASSERT_TRUE(await("sidebar", "push button", "Account and settings"));
  shoot("sidebar-overlay");
  ASSERT_TRUE(signOut());
}

// A link opened while the program runs (a second launch with a "cloudphone:" link) opens in the running window:
// the phone shows live on the stage, and no second window appears.
TEST_F(MainRoad, ALinkFromASecondLaunchOpensInTheRunningWindow) {
  start("link", "dark");
  ASSERT_TRUE(signIn());
  ASSERT_TRUE(seePhones());
  ASSERT_TRUE(session_->launchAgain({std::string("cloudphone://open/device/") + kRunningPhoneId}, kStart))
      << "the second launch stays";
  auto picture = awaitPicture("linked-phone");
  ASSERT_TRUE(picture);
  ASSERT_TRUE(touch(*picture));
  ASSERT_TRUE(session_->appRunning());
}

// The double's gateway drops the stream once: the picture comes back by itself.
TEST_F(MainRoad, ThePictureComesBackAfterADrop) {
  start("drop", "dark");
  ASSERT_TRUE(signIn());
  ASSERT_TRUE(seePhones());
  auto picture = openPhone();
  ASSERT_TRUE(picture);
  // The picture on screen may never stop over a loopback drop (the double holds the phone for a resume, which comes
  // faster than a screen is read), so the drop is seen where it cannot be missed: the double's record of the open
  // steps, where the cut of the phone's connection must stand, and after it the program presenting its ticket again.
  std::string seen;
  const auto reconnected = [&] {
    bool dropped = false;
    for (const nlohmann::json& step : session_->openSteps()) {
      if (step.value("device", "") != kRunningPhoneId) continue;
      if (step.value("step", "") == "dropped") dropped = true;
      if (dropped && step.value("step", "") == "ticket") return true;
    }
    seen = dropped ? "the program never reconnected after the drop" : "the phone's connection was never dropped";
    return false;
  };
  session_->dropStreams();
  ASSERT_TRUE(session_->waitUntil(reconnected, kNetwork)) << seen;
  shoot("dropped");
  ASSERT_TRUE(awaitPicture("back"));
  ASSERT_TRUE(touch(*picture));
}

}  // namespace
}  // namespace zelvo::e2e
