// A phone's settings page over the service double in a real window: the page per ownership and service feature,
// the proxy row, the in-place name, and the phones it does not open for.
#include "ui/screens/device_settings/device_settings_screen.h"

#include <gtest/gtest.h>

#include "../auth/auth_ui_support.h"
#include "cloud/seed.h"
#include "core/devices/phone_sheets.h"
#include "core/theme/app_colors.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/accessible_find.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "phone_tool_window.h"
#include "ui/screens/device_settings/danger_zone.h"
#include "ui/screens/device_settings/restart_switch_row.h"
#include "ui/screens/device_settings/settings_proxy_row.h"
#include "ui/screens/fingerprint_unlock/fingerprint_settings_section.h"
#include "ui/screens/proxies/device_proxy_screen.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/inline_edit_row.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using Json = nlohmann::json;
using ui::DeviceSettingsScreen;

// Drives a phone's settings page and checks which rows it has for an own phone, a shared one and a
// service lacking a feature, then renaming, the proxy row, deleting and closing. Most tests start
// with openPanel(), which keeps the future of showDeviceSettings() so a test can tell when the
// panel has closed. Changes come either through the double's record and a sync or straight through
// the app state, and the open page has to follow both. They arrive through the main loop, so
// checks wait for a condition first. settingsShown() takes null as not shown, so a lookup can be
// passed straight in.
bool settingsShown(Gtk::Widget* widget) { return widget && widget->get_mapped(); }

class PhoneSettingsTest : public PhoneToolWindow {
 protected:
  // Opens the panel as the phone menu does and waits for the page's first reads (proxy, fingerprint, profiles).
  DeviceSettingsScreen& openPanel(const std::string& id) {
    // A second call replaces the earlier future, so `closed` speaks for the panel opened last.
    closed.emplace(ui::showDeviceSettings(*page, id));
    DeviceSettingsScreen* screen = nullptr;
    runLoopUntil([&] {
      screen = findWidget<DeviceSettingsScreen>(window);
      return screen && screen->get_mapped() && navigator.current()->isShown();
    });
    // A phone shared with the user has no proxy row, so a missing row counts as read. The profiles
    // are waited for in either case, because they decide which kind of model row the page has.
    runLoopUntil([&] {
      const bool proxyRead = !screen->proxyRow() || screen->proxyRow()->loaded();
      return proxyRead && state->phones().profilesLoaded();
    });
    test::settle(window);
    return *screen;
  }
  // Empty until openPanel() is called, pending while the panel is open and ready once it has
  // closed.
  std::optional<Future<void>> closed;
};

TEST_F(PhoneSettingsTest, AnOwnPhoneShowsEveryGroupInASidePanelThatItsHeaderCloses) {
  DeviceSettingsScreen& screen = openPanel("ph_work");
  const std::string code = state->phones().device("ph_work").code;
  EXPECT_TRUE(drawsText(screen, "Phone settings"));
  EXPECT_TRUE(drawsText(screen, "Work phone · " + code));
  for (const char* section : {"General", "Behaviour and access", "Reset and delete"}) {
    EXPECT_TRUE(drawsText(screen, section)) << section;
  }
  ASSERT_NE(screen.nameRow(), nullptr);
  EXPECT_EQ(screen.nameRow()->shownValue(), "Work phone");
  // The service offers handset profiles: the model is one, chosen in the profile sheet.
  EXPECT_EQ(screen.modelEditRow(), nullptr);
  // The accessible name joins label and value, as in "Model, Pixel 8", so one lookup checks both.
  EXPECT_TRUE(settingsShown(findAccessible(screen, "Model, Pixel 8")));
  EXPECT_TRUE(drawsText(screen, "Android version"));
  EXPECT_TRUE(drawsText(screen, "Region"));
  ASSERT_NE(screen.restartRow(), nullptr);
  EXPECT_TRUE(settingsShown(screen.restartRow()));
  EXPECT_TRUE(settingsShown(findAccessible(screen, "Proxy, Off")));
  EXPECT_EQ(screen.leaveRow(), nullptr);
  ASSERT_NE(screen.dangerGroup(), nullptr);
  EXPECT_EQ(screen.dangerGroup()->rows().size(), 3U);
  // openPanel() has no condition for the fingerprint read, so this row gets a wait of its own.
  ASSERT_TRUE(runLoopUntil([&] { return settingsShown(findAccessible(screen, "Fingerprint unlock, Off")); }));
  EXPECT_TRUE(settingsShown(findAccessible(screen, "Report a problem")));
  shots("phone_settings_own");

  // In a panel the header closes it; nothing goes back.
  ASSERT_NE(screen.closeButton(), nullptr);
  EXPECT_EQ(findWidget<ui::BackChip>(screen), nullptr);
  // Pending before the click and ready after it, which shows that closing the panel is what
  // completes the future.
  EXPECT_FALSE(closed->isReady());
  clickMiddleOf(window, *screen.closeButton());
  ASSERT_TRUE(runLoopUntil([&] { return findWidget<DeviceSettingsScreen>(window) == nullptr; }));
  EXPECT_TRUE(runLoopUntil([&] { return closed->isReady(); }));
}

// As a page of its own (not in a panel) it goes back instead.
TEST_F(PhoneSettingsTest, OutsideAPanelThePageGoesBack) {
  // Built directly and not through showDeviceSettings(), so no panel stands around it and `closed`
  // stays empty.
  openPage(std::make_unique<DeviceSettingsScreen>("ph_work"));
  DeviceSettingsScreen* screen = nullptr;
  ASSERT_TRUE(runLoopUntil([&] {
    screen = findWidget<DeviceSettingsScreen>(window);
    // The name row is part of the condition because the page can be mapped while it has no phone's
    // rows.
    return screen && screen->get_mapped() && screen->nameRow();
  }));
  test::settle(window);
  EXPECT_EQ(screen->closeButton(), nullptr);
  ui::BackChip* back = findWidget<ui::BackChip>(*screen);
  ASSERT_NE(back, nullptr);
  clickMiddleOf(window, *back);
  EXPECT_TRUE(runLoopUntil([&] { return findWidget<DeviceSettingsScreen>(window) == nullptr; }));
  // Only the first page is left on the stack.
  EXPECT_EQ(navigator.depth(), 1U);
}

TEST_F(PhoneSettingsTest, APhoneSharedWithTheUserOffersLeavingInsteadOfTheOwnersTools) {
  changePhone("ph_test", [](Json& json) {
    json["shared_from"] = {{"share_id", "sh_1"}, {"owner_email", "owner@x.test"}};
  });
  DeviceSettingsScreen& screen = openPanel("ph_test");
  // The owner's tools are not built at all for a shared phone, so the getters give null and not a
  // hidden row.
  EXPECT_EQ(screen.restartRow(), nullptr);
  EXPECT_EQ(screen.proxyRow(), nullptr);
  EXPECT_EQ(screen.dangerGroup(), nullptr);
  EXPECT_FALSE(drawsText(screen, "Reset and delete"));
  EXPECT_EQ(screen.fingerprintSection(), nullptr) << "the owner does not let this user confirm fingerprints";
  ASSERT_NE(screen.leaveRow(), nullptr);
  EXPECT_TRUE(settingsShown(screen.leaveRow()));
  EXPECT_EQ(screen.leaveRow()->labelColor(), theme::AppColors::error());
  EXPECT_TRUE(settingsShown(findAccessible(screen, "Report a problem")));
  shots("phone_settings_shared");

  // The owner allows it: the section takes its place, the rest stays.
  changePhone("ph_test", [](Json& json) { json["shared_from"]["allow_biometric"] = true; });
  // The section is created while the page is open, so the wait is for the getter to stop giving
  // null.
  ASSERT_TRUE(runLoopUntil([&] { return screen.fingerprintSection() != nullptr; }));
  EXPECT_NE(screen.leaveRow(), nullptr);
}

TEST_F(PhoneSettingsTest, RowsFollowWhatTheServiceOffers) {
  // Profiles offered but none there: the model is typed in place, "Default" standing for an empty one.
  cloud.script("GET", "/v1/device-profiles", Answer::json({{"profiles", Json::array()}}));
  // An empty model still counts as a model, so the row stays and shows "Default". Further down the
  // field is erased from the record, and then the row goes.
  changePhone("ph_work", [](Json& json) { json["model"] = ""; });
  DeviceSettingsScreen& screen = openPanel("ph_work");
  ASSERT_NE(screen.modelEditRow(), nullptr);
  EXPECT_EQ(screen.modelSheetRow(), nullptr);
  EXPECT_EQ(screen.modelEditRow()->shownValue(), "Default");
  ASSERT_TRUE(settingsShown(screen.restartRow()));

  // No restart schedules: the group holds the proxy row alone.
  cloud.script("DELETE", "/v1/devices/{phone}/restart-schedule", Answer::empty(404), 1);
  cloud.script("PUT", "/v1/devices/{phone}/restart-schedule", Answer::empty(404), 1);
  // The call is for ph_games_1, yet the row goes from the page of ph_work: a 404 here is taken to
  // mean that the service lacks schedules, not that one phone does.
  EXPECT_THROW(runTask(state->phones().setRestartSchedule("ph_games_1", std::nullopt)), api::ApiException);
  // This row is hidden and not removed, so the pointer can still be used; the model row below
  // becomes null instead.
  ASSERT_TRUE(runLoopUntil([&] { return !screen.restartRow()->get_visible(); }));
  EXPECT_TRUE(settingsShown(screen.proxyRow()));

  // A phone answer without a model: the service does not carry it, and the row goes.
  changePhone("ph_work", [](Json& json) { json.erase("model"); });
  ASSERT_TRUE(runLoopUntil([&] { return screen.modelEditRow() == nullptr; }));
  EXPECT_EQ(screen.modelSheetRow(), nullptr);
  EXPECT_TRUE(settingsShown(screen.nameRow()));
}

TEST_F(PhoneSettingsTest, TheProxyRowReadsTheProxyAgainWhenItsPageCloses) {
  DeviceSettingsScreen& screen = openPanel("ph_work");
  ASSERT_TRUE(screen.proxyRow()->loaded());
  EXPECT_EQ(screen.proxyRow()->value(), "Off");
  // Counted before the proxy page opens, as the base for the comparison after it closes.
  const std::size_t reads = cloud.requestsTo("GET", "/v1/devices/{phone}/proxy").size();
  clickMiddleOf(window, screen.proxyRow()->row());
  ui::DeviceProxyScreen* proxyPage = nullptr;
  ASSERT_TRUE(runLoopUntil([&] {
    proxyPage = findWidget<ui::DeviceProxyScreen>(window);
    return proxyPage && proxyPage->get_mapped() && !proxyPage->loading();
  }));
  // What the proxy page would save.
  runTask(state->proxies().saveProxy("ph_work", {}, api::ProxyFields{.scheme = "socks5", .host = "proxy.example.net", .port = 1080}));
  // The navigator nearest to the proxy page is the one popped, so that page goes and the settings
  // under it stay.
  ui::Navigator* panel = ui::Navigator::of(*proxyPage);
  ASSERT_NE(panel, nullptr);
  panel->pop();
  ASSERT_TRUE(runLoopUntil([&] { return screen.proxyRow()->value() == std::optional<std::string>("proxy.example.net"); }));
  // Allows one read for the proxy page itself, so a further one must come from the row. With 1
  // read before, there have to be at least 3 now.
  EXPECT_GT(cloud.requestsTo("GET", "/v1/devices/{phone}/proxy").size(), reads + 1);
  EXPECT_TRUE(settingsShown(findAccessible(screen, "Proxy, proxy.example.net")));

  // A refused read leaves the last value.
  cloud.script("GET", "/v1/devices/{phone}/proxy", Answer::error(500, "internal", "Try later."), 1);
  // The read is started by hand so that it meets the scripted 500. A task that throws would fail
  // the test here, so the row has to keep the refusal to itself.
  runTask(screen.proxyRow()->load());
  EXPECT_EQ(screen.proxyRow()->value(), "proxy.example.net");
}

TEST_F(PhoneSettingsTest, TheNameIsSavedInPlaceAndARefusalStaysUnderTheField) {
  DeviceSettingsScreen& screen = openPanel("ph_work");
  ui::InlineEditRow& name = *screen.nameRow();
  name.start();
  name.text().setText("Desk phone");
  name.commit();
  // A save that went through ends both states, whereas the refused one below ends saving but
  // leaves the row editing.
  ASSERT_TRUE(runLoopUntil([&] { return !name.saving() && !name.editing(); }));
  EXPECT_EQ(state->phones().device("ph_work").name, "Desk phone");
  // Asked of the screen again and not read through `name`, since the page may have built its rows
  // anew for the changed phone.
  ASSERT_TRUE(runLoopUntil([&] { return screen.nameRow()->shownValue() == "Desk phone"; }));
  EXPECT_TRUE(drawsText(screen, "Desk phone · " + state->phones().device("ph_work").code));

  cloud.script("PATCH", "/v1/devices/{phone}", Answer::error(422, "invalid_name", "Bad name."), 1);
  screen.nameRow()->start();
  screen.nameRow()->text().setText("Rejected");
  screen.nameRow()->commit();
  ASSERT_TRUE(runLoopUntil([&] { return !screen.nameRow()->saving(); }));
  EXPECT_TRUE(screen.nameRow()->editing());
  // The app's own sentence for the code invalid_name is shown, not the service's "Bad name.".
  EXPECT_EQ(screen.nameRow()->error(), "That name won't work: 1 to 64 characters.");
  EXPECT_EQ(state->phones().device("ph_work").name, "Desk phone");
}

TEST_F(PhoneSettingsTest, AnUnsettledPhoneOpensNothingAndAGonePhoneEmptiesThePageWithAWord) {
  // Marks the record as a stored one that the service has not confirmed yet, which is enough to
  // hold the phone back.
  ASSERT_TRUE(state->phones().editDevice("ph_work", [](models::CloudPhone& phone) { phone.fromSnapshot = true; }));
  Future<void> nothing = ui::showDeviceSettings(*page, "ph_work");
  // With no panel opened there is nothing to wait for, so the future is ready at once.
  EXPECT_TRUE(nothing.isReady());
  drainLoop();
  EXPECT_EQ(findWidget<DeviceSettingsScreen>(window), nullptr);
  EXPECT_FALSE(shownToastText().empty()) << "the hold says why";
  ui::Toast::dismiss();
  // Reading the phone again replaces the stored record, so the page can open for it below.
  runTask(state->phones().syncDevice("ph_work"));

  DeviceSettingsScreen& screen = openPanel("ph_work");
  // The id is marked as gone before the phone is dropped, so the mark is already there whenever
  // the page reacts to the loss.
  state->phones().goneDevices().insert("ph_work");
  state->phones().forget("ph_work");
  // The page itself stays open here; it only lets go of its phone, and its rows and header go with
  // it.
  ASSERT_TRUE(runLoopUntil([&] { return !screen.shown().has_value(); }));
  EXPECT_EQ(screen.nameRow(), nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "That phone is being deleted"; }));
  EXPECT_FALSE(drawsText(screen, "Phone settings"));
}

// Deleted from its own reset-and-delete group, the phone's settings close with the group's word.
TEST_F(PhoneSettingsTest, DeletingThePhoneFromItsSettingsClosesThem) {
  DeviceSettingsScreen& screen = openPanel("ph_social");
  RunningTask<void> running(screen.dangerGroup()->run(devices::DangerStep::remove));
  ui::ConfirmationSheet* sheet = nullptr;
  ASSERT_TRUE(runLoopUntil([&] {
    sheet = findWidget<ui::ConfirmationSheet>(window);
    return sheet && sheet->get_mapped();
  }));
  // Deleting asks for the phone's name, so the text has to be set before confirming.
  sheet->typedController()->setText("Social media");
  sheet->confirm();
  ASSERT_TRUE(runLoopUntil([&] { return running.done(); }));
  running.result();
  EXPECT_EQ(state->phones().deviceOrNull("ph_social"), nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return findWidget<DeviceSettingsScreen>(window) == nullptr; }));
  drainLoop();
  // The phone also leaves the list here, but the user must read that it was deleted, not the
  // "being deleted" toast of a phone that vanished by itself.
  EXPECT_EQ(shownToastText(), "Social media deleted");
  EXPECT_TRUE(closed->isReady());
}

}  // namespace
}  // namespace zelvo::test
