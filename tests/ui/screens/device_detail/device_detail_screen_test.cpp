/*
 * Opens the phone detail page in the app window against a fake cloud and checks its pieces, toasts
 * and requests. A test first edits the phone's record in the cloud and syncs it into the app
 * state, then opens the page, which is rebuilt and settled before anything is read from it. Taps
 * are made by calling a surface's tap handler directly, and actions that ask first are followed
 * through their confirmation sheet. The remaining tests run the lock, power-off and leave actions
 * as spawned tasks and wait for the toast, flag or navigation that ends them.
 */
#include "ui/screens/device_detail/device_detail_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "../auth/auth_ui_support.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/screens/device_detail/phone_actions.h"
#include "ui/screens/device_detail/phone_page_pieces.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using devices::ToolKey;

// Reads the toast through its accessible name. With no toast it gives an empty string, so a wait
// can compare the text without testing for null first.
std::string pageToastText() {
  Gtk::Widget* toast = Toast::current();
  return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
}

// An instant `offset` from `now` (the app's virtual clock) as the service writes it.
std::string pageIsoFromNow(Instant now, std::chrono::seconds offset) {
  // Floors to whole seconds, towards the earlier one even for negative times: 12:00:00.7 plus one
  // hour is written as 13:00:00Z. The date and the formatted text are both owned here and released
  // after the copy into the string.
  const auto at = std::chrono::floor<std::chrono::seconds>(now + offset);
  GDateTime* time = g_date_time_new_from_unix_utc(at.time_since_epoch().count());
  gchar* text = g_date_time_format(time, "%Y-%m-%dT%H:%M:%SZ");
  std::string out(text);
  g_free(text);
  g_date_time_unref(time);
  return out;
}

using namespace std::chrono_literals;

class PhonePageTest : public test::AppWindowFixture {
 protected:
  // The page registry is shared by the whole process, so it is emptied before the pages are
  // defined again for this test.
  void SetUp() override {
    Pages::clear();
    definePages();
    signInDemo();
  }
  // The toast and the palette are global too. Without this reset, a test that ended in the light
  // palette or with a toast showing would pass that on to the next one.
  void TearDown() override {
    Toast::dismiss();
    applyPalette(theme::AppPalette::dark());
  }

  // The phone's record as the service keeps it, changed and read again.
  void changePhone(const std::string& id, const std::function<void(nlohmann::json&)>& change) {
    // The edit alone changes only the cloud's copy. The sync brings it into the app state, so
    // tests call this before they open the page.
    nlohmann::json* json = cloud.phones().find(fakecloud::kDemoAccountId, id);
    ASSERT_NE(json, nullptr);
    change(*json);
    test::runTask(state->phones().syncDevice(id));
    test::drainLoop();
  }

  // The reference is taken before the page is handed over to the navigator. It is valid only while
  // the page stays open, so it must not be used after a pop.
  DeviceDetailScreen& open(const std::string& id) {
    auto page = std::make_unique<DeviceDetailScreen>(id);
    DeviceDetailScreen& screen = *page;
    openPage(std::move(page));
    settlePage(screen);
    return screen;
  }
  // Runs what is pending in the loop first, so that the rebuild sees the newest state, and then
  // lets the window lay out the result. Needed after each change of size or palette before the
  // page is read.
  void settlePage(DeviceDetailScreen& screen) {
    test::drainLoop();
    screen.rebuildNow();
    test::settle(window);
  }

  // Takes four screenshots, dark and light at two widths. It ends in the dark palette at 1360 by
  // 900, so checks that follow it in a test see the wide layout again.
  void shots(DeviceDetailScreen& screen, const std::string& name) {
    for (const auto& [width, tag] : {std::pair{1360, "wide"}, std::pair{700, "narrow"}}) {
      resize(width, 860);
      settlePage(screen);
      applyPalette(theme::AppPalette::dark());
      settlePage(screen);
      screenshot("phone_page_" + name + "_" + tag + "_dark");
      applyPalette(theme::AppPalette::light());
      settlePage(screen);
      screenshot("phone_page_" + name + "_" + tag + "_light");
    }
    applyPalette(theme::AppPalette::dark());
    resize(1360, 900);
    settlePage(screen);
  }
};

TEST_F(PhonePageTest, OnlinePhoneActsAndShowsItsTools) {
  // The extra hour keeps the remaining time above 13 full days, so the chip reads "13 days" even
  // after rounding down and a little time passing.
  changePhone("ph_work",
              [this](nlohmann::json& json) { json["renews_on"] = pageIsoFromNow(time.clock.now(), 24h * 13 + 1h); });
  DeviceDetailScreen& screen = open("ph_work");
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen.banner(), nullptr);
  ASSERT_NE(screen.picture(), nullptr);
  EXPECT_EQ(*screen.picture()->surface().options().semanticLabel, "Open Work phone");
  ASSERT_NE(screen.picture()->chip(), nullptr);
  EXPECT_FALSE(screen.picture()->chip()->urgent());
  EXPECT_EQ(screen.picture()->chipSurface(), nullptr) << "an own phone's chip passes taps through";
  EXPECT_TRUE(screen.bodyLayout().wide);
  EXPECT_TRUE(screen.factsInBar());
  EXPECT_TRUE(screen.backShowsLabel());
  EXPECT_NE(screen.toolRow(ToolKey::proxy), nullptr);
  EXPECT_NE(screen.toolRow(ToolKey::transfer), nullptr);
  shots(screen, "online");

  EXPECT_EQ(screen.picture()->chip()->text(), "Renews in 13 days");
  // At this width the body is no longer wide, which moves the facts out of the bar and shortens
  // the chip from "Renews in 13 days" to "13 days".
  resize(700, 860);
  settlePage(screen);
  EXPECT_FALSE(screen.bodyLayout().wide);
  EXPECT_FALSE(screen.factsInBar()) << "the facts stand beside the picture";
  EXPECT_TRUE(screen.backShowsLabel());
  EXPECT_EQ(screen.picture()->chip()->text(), "13 days") << "compact below 150";
}

TEST_F(PhonePageTest, ExpiredAndUnpaidPhonesExplainThemselves) {
  // Twenty days back from the virtual clock, which the chip must turn into "Expired 20 days ago"
  // whatever the real date is.
  changePhone("ph_expired",
              [this](nlohmann::json& json) { json["renews_on"] = pageIsoFromNow(time.clock.now(), -24h * 20); });
  DeviceDetailScreen& expired = open("ph_expired");
  ASSERT_NE(expired.banner(), nullptr);
  EXPECT_EQ(expired.banner()->text(), "Expired. The data on this phone has been removed. It can no longer be renewed. "
                                      "Get a new phone from the Store instead.");
  ASSERT_NE(expired.picture()->chip(), nullptr);
  EXPECT_TRUE(expired.picture()->chip()->urgent());
  EXPECT_EQ(expired.picture()->chip()->text(), "Expired 20 days ago");
  // Its pill cannot act: a tap on the drawn phone says why and opens no renew page it could not use.
  const std::size_t depth = navigator.depth();
  expired.picture()->surface().options().onTap();
  test::drainLoop();
  EXPECT_EQ(pageToastText(),
            "Last year has expired. The data on this phone has been removed. It can no longer be "
            "renewed. Get a new phone from the Store instead.");
  EXPECT_EQ(navigator.depth(), depth);
  // Clears the toast so that it does not appear in the screenshots.
  Toast::dismiss();
  shots(expired, "expired");
  navigator.pop();
  test::settle(window);

  DeviceDetailScreen& unpaid = open("ph_unpaid");
  ASSERT_NE(unpaid.banner(), nullptr);
  EXPECT_EQ(unpaid.banner()->text(),
            "Not paid. Your balance is below zero. Load your wallet and it starts again on its own.");
  // An unpaid phone differs from an expired one in that it can recover: its label offers to load
  // the wallet, and its files row is still there.
  EXPECT_EQ(unpaid.picture()->chip()->text(), "Not paid");
  EXPECT_EQ(*unpaid.picture()->surface().options().semanticLabel, "Load wallet, Unpaid");
  const SettingsRow* files = unpaid.toolRow(ToolKey::files);
  ASSERT_NE(files, nullptr);
  shots(unpaid, "unpaid");
}

TEST_F(PhonePageTest, SharedPhoneHasItsChipSheetAndFewerRows) {
  changePhone("ph_test", [this](nlohmann::json& json) {
    json["shared_from"] = {{"share_id", "sh_1"},
                           {"owner_email", "owner@x.test"},
                           {"expires_at", pageIsoFromNow(time.clock.now(), 24h * 5)}};
  });
  DeviceDetailScreen& screen = open("ph_test");
  // The chip of a shared phone has a surface of its own and can be tapped, unlike that of an own
  // phone, where this is null.
  ASSERT_NE(screen.picture()->chipSurface(), nullptr);
  // Only the beginning is compared, since the rest depends on the date the share ends.
  EXPECT_EQ(screen.picture()->chip()->text().rfind("Shared until ", 0), 0u) << screen.picture()->chip()->text();
  // These rows must be missing altogether for a phone shared by someone else, while files and
  // settings remain.
  for (ToolKey key : {ToolKey::proxy, ToolKey::upgrade, ToolKey::sharing, ToolKey::transfer}) {
    EXPECT_EQ(screen.toolRow(key), nullptr);
  }
  EXPECT_NE(screen.toolRow(ToolKey::files), nullptr);
  EXPECT_NE(screen.toolRow(ToolKey::settings), nullptr);
  shots(screen, "shared");

  screen.picture()->chipSurface()->options().onTap();
  // The sheet opens through the loop, and until then the current route is still the page. The cast
  // gives null for that, so it is tested before isShown is called.
  test::runLoopUntil([&] {
    auto* route = dynamic_cast<PopupRoute*>(navigator.current());
    return route && route->isShown();
  });
  ASSERT_NE(dynamic_cast<PopupRoute*>(navigator.current()), nullptr) << "the share's sheet opened";
  test::settle(window);
  screenshot("phone_page_shared_sheet");
}

TEST_F(PhonePageTest, UnusableRowOffersToStartFirst) {
  DeviceDetailScreen& screen = open("ph_test");
  SettingsRow* files = screen.toolRow(ToolKey::files);
  ASSERT_NE(files, nullptr);
  ASSERT_NE(files->surface(), nullptr);
  files->surface()->options().onTap();
  auto* sheet = test::waitForSheet<ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  // Forgets the requests made while opening the page, so the check below sees only what declining
  // the sheet caused.
  cloud.clearRequests();
  sheet->cancel();
  test::drainLoop();
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/devices/{phone}/start").empty()) << "a declined sheet sends nothing";
}

TEST_F(PhonePageTest, PowerOffAsksFirstAndRefusalsToast) {
  DeviceDetailScreen& screen = open("ph_work");
  // A copy of the record, so the action works on the phone as it was here even if the state is
  // synced meanwhile.
  const models::CloudPhone phone = state->phones().device("ph_work");
  cloud.clearRequests();
  spawn("test", "power off", confirmPowerOff(screen, *state, phone));
  auto* sheet = test::waitForSheet<ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->cancel();
  test::drainLoop();
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/devices/{phone}/stop").empty());

  // The refusal is put in place before the sheet is confirmed, because the stop request goes out
  // as soon as it is.
  cloud.script("POST", "/v1/devices/{phone}/stop", fakecloud::Answer::error(409, "busy", "The phone is busy."), 1);
  spawn("test", "power off", confirmPowerOff(screen, *state, phone));
  sheet = test::waitForSheet<ConfirmationSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->confirm();
  test::runLoopUntil([&] { return pageToastText() == "The phone is busy."; });
  // Exactly one request in total: the cancelled attempt sent none, and the refused one is not
  // repeated.
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/stop").size(), 1u);
}

TEST_F(PhonePageTest, LockAnswersEachGetTheirToast) {
  DeviceDetailScreen& screen = open("ph_work");
  const models::CloudPhone phone = state->phones().device("ph_work");
  // A case without an answer uses the fake cloud's own reply. A missing route (404) and an
  // unimplemented one (501) share one toast, while the 409 shows the message the service sent.
  const struct {
    const char* what;
    std::optional<fakecloud::Answer> answer;
    std::string toast;
  } cases[] = {
      {"locked", std::nullopt, "Work phone is locked"},
      {"no lock screen", fakecloud::Answer::json({{"locked", false}}),
       "Work phone has no lock screen to show. Set one in its Settings, under Security."},
      {"route missing", fakecloud::Answer::empty(404), "Locking is not available on this phone yet."},
      {"not implemented", fakecloud::Answer::error(501, "not_implemented", "Not here."),
       "Locking is not available on this phone yet."},
      {"refused", fakecloud::Answer::error(409, "busy", "Try again later."), "Try again later."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The wait below ends on any toast text, so one left from the previous case would end it at
    // once with the wrong words.
    Toast::dismiss();
    if (c.answer) cloud.script("POST", "/v1/devices/{phone}/lock", *c.answer, 1);
    spawn("test", "lock", lockPhone(screen, *state, phone));
    test::runLoopUntil([&] { return !pageToastText().empty(); });
    EXPECT_EQ(pageToastText(), c.toast);
  }
}

TEST_F(PhonePageTest, AnAnswerAfterThePageWentShowsNothing) {
  // Gives the pop further down a page to return to.
  navigator.push(std::make_unique<PageRoute>(std::make_unique<Gtk::Label>("first")));
  auto page = std::make_unique<DeviceDetailScreen>("ph_work");
  DeviceDetailScreen* screen = page.get();
  openPage(std::move(page));
  const models::CloudPhone phone = state->phones().device("ph_work");
  Toast::dismiss();
  // The delay runs on the virtual clock, so the answer cannot arrive until the test advances it,
  // which happens after the page has gone.
  cloud.script("POST", "/v1/devices/{phone}/lock", fakecloud::Answer::json({{"locked", true}}).withDelay(3s), 1);
  WidgetWatch watch(screen);
  bool done = false;
  // The lambda captures nothing and takes the task and the flag as parameters. Parameters live in
  // the coroutine's frame, while captures would live in the lambda object, which is destroyed at
  // the end of this statement.
  spawn("test", "lock", [](Task<void> lock, bool* finished) -> Task<void> {
    co_await std::move(lock);
    *finished = true;
  }(lockPhone(*screen, *state, phone), &done));
  navigator.pop();
  test::runLoopUntil([&] { return !watch.shown(); });
  // The request has to be waiting on its delay before the clock moves; otherwise the three seconds
  // would pass without releasing it.
  ASSERT_TRUE(untilHeld());
  time.clock.advance(3s);
  test::runLoopUntil([&] { return done; });
  test::drainLoop();
  EXPECT_EQ(Toast::current(), nullptr);
}

TEST_F(PhonePageTest, LeavingASharedPhoneClosesItsWindowOrPopsWithAToast) {
  // Marks the phone as shared and prepares the cloud's reply to leaving. Run once before each of
  // the two departures, as the first one uses up the reply.
  auto share = [&] {
    changePhone("ph_test", [](nlohmann::json& json) {
      json["shared_from"] = {{"share_id", "sh_1"}, {"owner_email", "owner@x.test"}};
    });
    cloud.script("DELETE", "/v1/shares/{share}", fakecloud::Answer::empty(204), 1);
  };
  // The widget passed in decides the outcome: inside a phone window's scope that window closes,
  // elsewhere the navigator goes back with a toast.
  auto leaveAndConfirm = [&](Gtk::Widget& context) {
    spawn("test", "leave", leaveSharedDevice(context, "ph_test"));
    auto* sheet = test::waitForSheet<ConfirmationSheet>(navigator);
    ASSERT_NE(sheet, nullptr);
    sheet->confirm();
  };

  // From the phone's own window: the window closes, no toast.
  share();
  navigator.push(std::make_unique<PageRoute>(std::make_unique<Gtk::Label>("first")));
  auto host = std::make_unique<Gtk::Box>();
  Gtk::Box* hostView = host.get();
  bool closed = false;
  // Ties the closing callback to the host box. The action is started from a label inside the box,
  // so the scope has to be found through the widget's parents.
  PhoneWindowScope scope(*hostView, "ph_test", [&] { closed = true; });
  auto* inside = Gtk::make_managed<Gtk::Label>("viewer");
  hostView->pack_start(*inside);
  openPage(std::move(host));
  leaveAndConfirm(*inside);
  test::runLoopUntil([&] { return closed; });
  EXPECT_EQ(Toast::current(), nullptr);
  EXPECT_EQ(state->phones().deviceOrNull("ph_test"), nullptr);

  // From the main window: back to the first page with the toast.
  navigator.pop();
  test::settle(window);
  // The first departure removed ph_test from the app state, so the list is loaded again before the
  // phone can be shared and opened a second time.
  test::runTask(state->phones().loadDevices());
  share();
  DeviceDetailScreen& screen = open("ph_test");
  leaveAndConfirm(screen);
  test::runLoopUntil([&] { return pageToastText() == "You left Test bench"; });
  EXPECT_TRUE(navigator.current()->isFirst());
}

TEST_F(PhonePageTest, GonePhoneLeavesOnceWithItsToast) {
  // Two pages lie below, so going back to the first can be told apart from popping a single page.
  navigator.push(std::make_unique<PageRoute>(std::make_unique<Gtk::Label>("first")));
  navigator.push(std::make_unique<PageRoute>(std::make_unique<Gtk::Label>("middle")));
  // A phone that left the list without being handed over or deleted: an empty page that stays.
  DeviceDetailScreen& unknown = open("ph_unknown");
  EXPECT_TRUE(unknown.empty());
  EXPECT_EQ(Toast::current(), nullptr);
  navigator.pop();
  test::settle(window);

  // The page goes by itself once it finds the id among the phones handed over, so the test keeps no reference.
  state->phones().handedOverDevices().insert("ph_gone");
  openPage(std::make_unique<DeviceDetailScreen>("ph_gone"));
  test::runLoopUntil([&] { return pageToastText() == "That phone now belongs to its new owner"; });
  // Leaving takes the id out of the set, and that is what makes a later call for the same phone do
  // nothing.
  EXPECT_TRUE(state->phones().handedOverDevices().empty());
  EXPECT_TRUE(navigator.current()->isFirst()) << "popped to the first page";

  Toast::dismiss();
  auto second = std::make_unique<Gtk::Label>("second");
  Gtk::Label* shown = second.get();
  // A page above the first, so that a second departure would be visible as a pop.
  navigator.push(std::make_unique<PageRoute>(std::move(second)));
  test::settle(window);
  leaveGonePhone(*shown, *state, "ph_gone");
  test::drainLoop();
  EXPECT_EQ(Toast::current(), nullptr) << "only the first call acts";
  EXPECT_FALSE(navigator.current()->isFirst());
}

}  // namespace
}  // namespace zelvo::ui
