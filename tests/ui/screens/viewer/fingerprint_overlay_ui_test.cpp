// The viewer's fingerprint overlay in a real window: the sheet for an app's prompt, the unlock pill of the lock
// screen, and the hint that fingerprint unlock is off; then over a live viewer's picture, fed by the gateway.

#include <gtest/gtest.h>

#include "core/api/passkey_authenticator.h"
#include "core/state/app_state.h"
#include "core/viewer/fingerprint_prompts.h"
#include "support/phone_on_loopback.h"
#include "support/ui/accessible_find.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/viewer_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/screens/viewer/fingerprint_prompt_overlay.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Tests the fingerprint overlay in two settings. The first fixture puts a bare overlay on a page
// of its own and feeds its prompt model from a local event stream, so a test plays the gateway by
// emitting JSON; the second opens the whole viewer and lets the loopback gateway speak. In both, a
// test causes a change, runs the main loop until a condition holds, then reads accessible names,
// the model or pixels of a screenshot. Tests on the first fixture must call open() before anything
// else, since prompts and overlay are null until then.
class FingerprintOverlayInWindow : public test::AppWindowFixture {
 protected:
  void open() {
    signInDemo();
    // Runs on the test's clock, so the 2 s before the PIN words can be passed with advance()
    // rather than waited for.
    prompts = std::make_unique<viewer::FingerprintPrompts>(
        "ph_work", [] {}, *state, time.clock);
    // Tests emit straight after open(), so the model has to be listening by the time this method
    // returns.
    prompts->listenTo(events);
    auto ground = std::make_unique<Gtk::EventBox>();
    ground->override_background_color(Gdk::RGBA("rgb(10,11,14)"));
    // A bare pointer is enough here: Gtk::manage below hands the widget to its container, which
    // then deletes it. A test that deletes the overlay itself must take it out of the container
    // first.
    overlay = new FingerprintPromptOverlay(*prompts, [this] { ++settingsOpened; });
    overlay->set_margin_top(40);
    ground->add(*Gtk::manage(overlay));
    openPage(std::move(ground));
    overlay->show();
    test::settle(window);
  }
  // This body runs before the members are destroyed, so routes above the first, an open sheet
  // among them, are popped while the prompts they answer still exist. The short run of the loop
  // lets them finish leaving.
  ~FingerprintOverlayInWindow() override {
    navigator.popToFirst();
    test::runLoopFor(300ms);
  }
  // A widget just found may not be laid out yet; GTK reports a width of 1 until it is, hence the
  // wait. The click goes to the middle: a widget at (100, 40) sized 80 by 30 is clicked at (140,
  // 55). A failed ASSERT here leaves only this helper, not the test that called it.
  void clickOn(Gtk::Widget& widget) {
    ASSERT_TRUE(test::runLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }, 5s));
    int x = 0, y = 0;
    widget.translate_coordinates(window, 0, 0, x, y);
    test::clickAt(window, x + widget.get_allocated_width() / 2, y + widget.get_allocated_height() / 2);
  }
  // Knows the sheet by its "Not now" button and searches the whole window, because the sheet hangs
  // on the navigator and not inside the overlay.
  bool sheetOpen() { return test::findAccessible(window, "Not now") != nullptr; }

  // Declared before the prompts so that it is destroyed after them: the listener goes while its
  // stream is still there.
  EventStream<json> events;
  std::unique_ptr<viewer::FingerprintPrompts> prompts;
  FingerprintPromptOverlay* overlay = nullptr;
  int settingsOpened = 0;
};

TEST_F(FingerprintOverlayInWindow, AnAppsPromptOpensOneSheetPutAwayItIsNotOfferedAgain) {
  open();
  events.emit(json{{"prompt_id", "pr_1"}, {"reason", "app"}});
  // The same id twice counts as one prompt. Had the repeat opened a second sheet, a single "Not
  // now" would leave one behind and the check further down would find it.
  events.emit(json{{"prompt_id", "pr_1"}, {"reason", "app"}});
  ASSERT_TRUE(test::runLoopUntil([&] { return sheetOpen(); }, 5s));
  ASSERT_NE(test::findAccessible(window, "Confirm with your fingerprint, face or screen lock"), nullptr);
  test::settle(window);
  screenshot("fingerprint_sheet");
  clickOn(*test::findAccessible(window, "Not now"));
  ASSERT_TRUE(test::runLoopUntil([&] { return !overlay->presenting(); }, 5s));
  EXPECT_EQ(prompts->asideIds().count("pr_1"), 1u);
  // An absence cannot be waited for, so the loop runs for a fixed time in which a sheet offered
  // again would have appeared.
  test::runLoopFor(300ms);
  EXPECT_FALSE(sheetOpen()) << "not offered again";

  // A newer prompt gets its sheet; the phone stopping closes it by itself.
  events.emit(json{{"prompt_id", "pr_2"}, {"reason", "enroll"}});
  ASSERT_TRUE(test::runLoopUntil([&] { return sheetOpen(); }, 5s));
  // Closing is matched by id and needs no reason. The opening events carry no "open" field at all,
  // so a missing field counts as open.
  events.emit(json{{"prompt_id", "pr_2"}, {"open", false}});
  ASSERT_TRUE(test::runLoopUntil([&] { return !overlay->presenting(); }, 5s));
  EXPECT_EQ(prompts->asideIds().count("pr_2"), 0u) << "closed by the phone, not put away";
}

// The sheet lives on the navigator, above the viewer: a viewer that closes while it shows takes it down, since
// the prompts it answers go with the viewer.
TEST_F(FingerprintOverlayInWindow, TheSheetGoesWithTheViewerThatShowedIt) {
  open();
  events.emit(json{{"prompt_id", "pr_1"}, {"reason", "app"}});
  ASSERT_TRUE(test::runLoopUntil([&] { return sheetOpen(); }, 5s));
  // gtkmm does not delete a managed widget that is taken out of its container, so the test deletes
  // it by hand and std::exchange clears the fixture's pointer. The prompts are reset only
  // afterwards, since the overlay was built on them.
  overlay->get_parent()->remove(*overlay);
  delete std::exchange(overlay, nullptr);
  prompts.reset();
  EXPECT_TRUE(test::runLoopUntil([&] { return !sheetOpen(); }, 5s));
}

TEST_F(FingerprintOverlayInWindow, TheLockScreenShowsThePillAndAFailureSaysWhy) {
  open();
  events.emit(json{{"prompt_id", "pr_lock"}, {"reason", "lockscreen"}});
  test::settle(window);
  Gtk::Widget* pill = test::findAccessible(window, "Unlock with your fingerprint, face or screen lock");
  ASSERT_NE(pill, nullptr);
  EXPECT_FALSE(sheetOpen()) << "never a sheet for the lock screen";
  // The service no longer knows that prompt: it goes without a word.
  clickOn(*pill);
  // Both conditions are needed: the error is worth reading only once the attempt has ended as well
  // as the prompt.
  ASSERT_TRUE(test::runLoopUntil([&] { return !prompts->prompt() && !prompts->confirming(); }, 10s));
  EXPECT_FALSE(prompts->error());
  test::settle(window);
  EXPECT_EQ(test::findAccessible(window, "Unlock with your fingerprint, face or screen lock"), nullptr);

  // Locked from here with fingerprint unlock on: the pill wakes the phone; no prompt within 2 s brings the PIN words.
  test::runTask(state->viewerSupport().enrollFingerprint("ph_work"));
  ASSERT_TRUE(test::runTask(state->viewerSupport().setFingerprintUnlock("ph_work", true)));
  ASSERT_TRUE(test::runTask(state->phones().lock("ph_work")));
  // There is no gateway link in this fixture, so the test runs connected() itself. It comes after
  // enrolling, switching on and locking, so that the model meets the phone in that state.
  test::runTask(prompts->connected());
  test::settle(window);
  pill = test::findAccessible(window, "Unlock with your fingerprint, face or screen lock");
  ASSERT_NE(pill, nullptr);
  clickOn(*pill);
  // The order matters: the model must be waking, and its 2 s wait begun, before the clock jumps.
  // An advance made earlier would pass before there was a wait to end.
  ASSERT_TRUE(test::runLoopUntil([&] { return prompts->waking(); }, 10s));
  test::runLoopFor(100ms);
  time.clock.advance(2s);
  ASSERT_TRUE(test::runLoopUntil([&] { return prompts->pinHint(); }, 5s));
  test::settle(window);
  screenshot("fingerprint_pin_hint");
  EXPECT_EQ(test::findAccessible(window, "Unlock with your fingerprint, face or screen lock"), nullptr)
      << "the words stand in the pill's place";
}

TEST_F(FingerprintOverlayInWindow, TheOffHintLeadsToSettingsAndHidesForThisPhone) {
  open();
  // Nothing was enrolled or switched on in this test, which is the state that brings the hint.
  test::runTask(prompts->connected());
  test::settle(window);
  ASSERT_TRUE(prompts->showsOffHint());
  ASSERT_NE(test::findAccessible(window, "Hide this"), nullptr);
  screenshot("fingerprint_off_hint");
  clickOn(*test::findAccessible(window, "Settings"));
  EXPECT_EQ(settingsOpened, 1);
  clickOn(*test::findAccessible(window, "Hide this"));
  test::settle(window);
  EXPECT_TRUE(prompts->offHintPutAway());
  EXPECT_EQ(test::findAccessible(window, "Hide this"), nullptr);
}

// The hint is drawn once and that drawing laid again at every paint under it; what its own buttons show (hover,
// press, the keyboard's focus ring) and the palette still reach the screen at once.
TEST_F(FingerprintOverlayInWindow, TheKeptDrawingOfTheOffHintFollowsHoverPressFocusAndPalette) {
  // Restores the dark palette on each way out of the test, a failed ASSERT included, since that
  // returns early and still runs destructors. Without it the light palette could carry over into
  // later tests.
  struct DarkAgain {
    ~DarkAgain() { applyPalette(theme::AppPalette::dark()); }
  } darkAgain;
  open();
  test::runTask(prompts->connected());
  test::settle(window);
  Gtk::Widget* hide = test::findAccessible(window, "Hide this");
  ASSERT_NE(hide, nullptr);
  const Gdk::Rectangle box = test::boxIn(window, *hide);
  const int x = box.get_x() + box.get_width() / 2;
  const int y = box.get_y() + 3;  // on the button's ground, off its cross
  auto pixel = [&](const std::string& name) { return test::pixelAt(test::saveScreenshot(window, name), x, y); };
  // Reads four pixels just outside the button's left edge, 13 px below its top: for a button at x
  // = 600 these are 599, 598, 597 and 596. Comparing all four means the test need not know how far
  // out the ring is drawn.
  auto ring = [&](const std::string& name) {
    const auto picture = test::saveScreenshot(window, name);
    std::vector<test::Rgb> column;
    for (int left = 1; left <= 4; ++left) column.push_back(test::pixelAt(picture, box.get_x() - left, y + 10));
    return column;
  };
  const test::Rgb still = pixel("fingerprint_off_hint_still");
  const std::vector<test::Rgb> unfocused = ring("fingerprint_off_hint_unfocused");
  // Forces a paint with nothing changed, so the hint comes from its kept drawing and must match
  // the first picture.
  window.queue_draw();
  test::settle(window);
  EXPECT_EQ(pixel("fingerprint_off_hint_painted_again"), still) << "the kept drawing is the hint's own";

  test::movePointerTo(window, x, y);
  ASSERT_TRUE(test::runLoopUntil([&] { return pixel("fingerprint_off_hint_hovered") != still; }, 5s))
      << "the hover tint shows";
  const test::Rgb hovered = pixel("fingerprint_off_hint_hovered");
  test::buttonDownAt(window, x, y, 1);
  EXPECT_TRUE(test::runLoopUntil(
      [&] {
        // Differing from the hovered colour alone would also be true if the tint had merely gone,
        // so the pressed colour must differ from the resting one too.
        const test::Rgb now = pixel("fingerprint_off_hint_pressed");
        return now != hovered && now != still;
      },
      5s))
      << "the press tint shows";
  test::buttonUpAt(window, 5, 5, 1);  // let go off the button: no tap
  EXPECT_TRUE(test::runLoopUntil([&] { return pixel("fingerprint_off_hint_left") == still; }, 5s))
      << "and both go once the pointer left";
  EXPECT_FALSE(prompts->offHintPutAway());

  hide->grab_focus();
  // GTK draws the focus ring only while the window marks focus as visible, which grabbing the
  // focus does not ensure.
  window.set_focus_visible(true);
  EXPECT_TRUE(test::runLoopUntil([&] { return ring("fingerprint_off_hint_focused") != unfocused; }, 5s))
      << "the keyboard's focus ring shows";
  window.unset_focus();
  EXPECT_TRUE(test::runLoopUntil([&] { return ring("fingerprint_off_hint_unfocused") == unfocused; }, 5s));

  // The pointer returns first so that the hover tint is up when the palette changes; a stale
  // drawing would then go on showing the dark tint.
  test::movePointerTo(window, x, y);
  ASSERT_TRUE(test::runLoopUntil([&] { return pixel("fingerprint_off_hint_hovered") == hovered; }, 5s));
  ASSERT_TRUE(applyPalette(theme::AppPalette::light()));
  EXPECT_TRUE(test::runLoopUntil([&] { return pixel("fingerprint_off_hint_hovered_light") != hovered; }, 5s))
      << "the light palette's hover tint, not the kept dark one";
}

// ---- Over a live viewer

constexpr const char* kPill = "Unlock with your fingerprint, face or screen lock";

class FingerprintOverlayInViewer : public test::ViewerWindowFixture {
 protected:
  // Hides the base method of the same name to wait for more than the picture. It uses EXPECT
  // because gtest's ASSERT macros need a function returning void, so a failure is recorded and the
  // test carries on.
  ViewerScreen& openViewer() {
    ViewerScreen& viewer = ViewerWindowFixture::openViewer();
    EXPECT_TRUE(picturesDrawn(viewer, 2));
    // The prompts read the phone's fingerprint state once the gateway link opened.
    EXPECT_TRUE(test::runLoopUntil(
        [&] {
          // The session and its prompts may not exist yet. has_value() asks only whether the
          // phone's state has been read; either answer will do.
          viewer::FingerprintPrompts* prompts = viewer.session() ? viewer.session()->fingerprints() : nullptr;
          return prompts && prompts->ticketMayTouch().has_value();
        },
        10s));
    test::settle(window);
    return viewer;
  }
  Gdk::Rectangle boxOf(Gtk::Widget& widget) { return test::boxIn(window, widget); }
  // Settles the window before returning, so a caller may read the widget's box or click it at
  // once. The result can be null and callers check it first.
  Gtk::Widget* shown(Gtk::Widget& root, const std::string& name) {
    Gtk::Widget* found = nullptr;
    test::runLoopUntil(
        [&] {
          found = test::findAccessible(root, name);
          return found && found->get_mapped() && found->get_allocated_width() > 1;
        },
        10s);
    test::settle(window);
    return found;
  }
  void clickOn(Gtk::Widget& widget) { test::clickMiddleOf(window, widget); }
};

TEST_F(FingerprintOverlayInViewer, TheLockScreenPillStandsTopCentreOverThePictureAndSaysWhyThisComputerCannotConfirm) {
  signInDemo();
  test::runTask(state->viewerSupport().enrollFingerprint("ph_work"));
  ASSERT_TRUE(test::runTask(state->viewerSupport().setFingerprintUnlock("ph_work", true)));
  // This desktop's own authenticator: it has no passkeys.
  state->viewerSupport().setPasskeyAuthenticator(std::shared_ptr<const api::PasskeyAuthenticator>(
      std::shared_ptr<void>(), &api::UnavailablePasskeyAuthenticator::instance()));
  ViewerScreen& viewer = openViewer();
  ASSERT_NE(viewer.fingerprintOverlay(), nullptr);
  EXPECT_EQ(test::findAccessible(viewer, "Hide this"), nullptr) << "fingerprint unlock is on: no off hint";

  // The phone's lock screen asks (the service's first prompt), and the gateway tells the viewer.
  test::runTask(state->viewerSupport().wakeForFingerprint("ph_work"));
  // The id has to name the prompt the service has just made: one it does not know would vanish
  // without the message this test is after.
  phone.gateway.broadcast("biometric", {{"prompt_id", "pr_1"}, {"reason", "lockscreen"}, {"open", true}});
  Gtk::Widget* pill = shown(viewer, kPill);
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(test::findAccessible(window, "Not now"), nullptr) << "never a sheet for the lock screen";
  const Gdk::Rectangle area = boxOf(viewer.pictureArea());
  const Gdk::Rectangle at = boxOf(*pill);
  // Centring can land on half a pixel: a pill 301 wide at x = 249 has its middle at 399.5 over an
  // area whose middle is 400. Hence the division by 2.0 and the tolerance of 1.
  EXPECT_NEAR(at.get_x() + at.get_width() / 2.0, area.get_x() + area.get_width() / 2.0, 1.0)
      << "centred over the picture, clear of the panel";
  EXPECT_EQ(at.get_y() - boxOf(viewer).get_y(), 18);
  screenshot("viewer_fingerprint_pill");

  // The pill confirms at once, and this computer cannot; the words stand under the pill.
  clickOn(*pill);
  viewer::FingerprintPrompts& prompts = *viewer.session()->fingerprints();
  ASSERT_TRUE(test::runLoopUntil([&] { return prompts.error().has_value() && !prompts.confirming(); }, 10s));
  EXPECT_EQ(*prompts.error(), "This device can't confirm with a passkey.");
  EXPECT_TRUE(prompts.lockScreenAsking()) << "the phone still asks";
  ASSERT_NE(shown(viewer, "This device can't confirm with a passkey."), nullptr);
  screenshot("viewer_fingerprint_pill_message");
}

TEST_F(FingerprintOverlayInViewer, TheOffHintOverAnOwnPhoneOpensTheViewersSettingsSidePage) {
  signInDemo();
  ViewerScreen& viewer = openViewer();
  ASSERT_NE(shown(viewer, "Hide this"), nullptr) << "available but off on the user's own phone";
  screenshot("viewer_fingerprint_off_hint");
  ASSERT_FALSE(viewer.sides()->shown());
  // Searched from the overlay and not the viewer, so that another control with this name cannot be
  // picked instead.
  Gtk::Widget* settings = test::findAccessible(*viewer.fingerprintOverlay(), "Settings");
  ASSERT_NE(settings, nullptr);
  clickOn(*settings);
  EXPECT_TRUE(test::runLoopUntil([&] { return viewer.sides()->shown() == ViewerSide::settings; }, 5s));
}

// Each picture repaints the box it fills, and the hint lies in it: the pictures lay the hint's kept drawing again
// rather than drawing its parts, which its own hover still does.
TEST_F(FingerprintOverlayInViewer, PicturesUnderTheOffHintDoNotDrawItsPartsAgain) {
  signInDemo();
  ViewerScreen& viewer = openViewer();
  Gtk::Widget* hide = shown(viewer, "Hide this");
  ASSERT_NE(hide, nullptr);
  const Gdk::Rectangle at = boxOf(*hide);
  const Gdk::Rectangle area = boxOf(viewer.pictureArea());
  ASSERT_TRUE(at.intersects(area)) << "the hint lies over the picture";
  int partDraws = 0;
  // The handler is connected to run before the button's own drawing, and returning false lets that
  // drawing go on; true would stop it and leave the button unpainted.
  sigc::connection counting = hide->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        ++partDraws;
        return false;
      },
      false);
  // Counted from the present number, as pictures were already drawn while the viewer opened: from
  // 7, the wait ends at 27.
  const int frames = viewer.picture().framesDrawn();
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesDrawn() >= frames + 20; }, 30s));
  EXPECT_LE(partDraws, 1) << "drawn at most once more (a late rebuild), not with each of 20 pictures";
  const int before = partDraws;
  test::movePointerTo(window, at.get_x() + at.get_width() / 2, at.get_y() + 3);
  EXPECT_TRUE(test::runLoopUntil([&] { return partDraws > before; }, 5s)) << "its hover draws it again";
  // The handler writes to a local of this test, while the viewer lives on until the fixture is
  // torn down. Left connected, a later draw would write to a variable that no longer exists.
  counting.disconnect();
}

}  // namespace
}  // namespace zelvo::ui
