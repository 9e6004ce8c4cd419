// A phone's reset-and-delete page over the service double in a real window.
#include <gtest/gtest.h>

#include "../account/drawn_screenshot.h"
#include "../auth/auth_ui_support.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/screens/device_settings/danger_zone.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/side_panel.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using devices::DangerStep;
using fakecloud::Answer;
using Json = nlohmann::json;

// Drives a phone's reset-and-delete screen and checks its rows, the questions it asks, the
// requests it sends and the toasts it ends on. The fixture signs in and opens the screen over a
// plain label page, and its helpers turn the main loop until a widget or a task is where a test
// needs it. A flow that asks a question stays pending on its sheet, so a test keeps the flow
// running, finds the sheet, answers it and only then reads the outcome. A phone is changed by
// editing the service double's record and syncing it into the app state, which the open screen
// follows.
constexpr const char* kPhone = "ph_work";

class DangerZoneTest : public AppWindowFixture {
 protected:
  DangerZoneTest() {
    signInDemo();
    auto base = std::make_unique<Gtk::Label>("phone list");
    // Taken before the move, because openPage() takes the label over. Tests later compare with
    // this pointer to tell that the first page itself is showing again.
    page = base.get();
    openPage(std::move(base));
  }
  // Runs before the base fixture is torn down, so no toast is left up by then.
  ~DangerZoneTest() override { ui::Toast::dismiss(); }

  // The edit alone stays in the double; the sync is what brings it into the app state. A failed
  // ASSERT leaves only this helper, so the calling test still runs on.
  void changePhone(const std::string& id, const std::function<void(Json&)>& change) {
    Json* json = cloud.phones().find(fakecloud::kDemoAccountId, id);
    ASSERT_NE(json, nullptr);
    change(*json);
    runTask(state->phones().syncDevice(id));
    drainLoop();
  }
  // Waits for the screen to be mapped and its route to be shown, since a widget can be found in
  // the tree before either is true.
  ui::DangerZoneScreen& openPanel(const std::string& id) {
    ui::showDangerZone(*page, id);
    ui::DangerZoneScreen* screen = nullptr;
    runLoopUntil([&] {
      screen = findWidget<ui::DangerZoneScreen>(window);
      return screen && screen->get_mapped() && navigator.current()->isShown();
    });
    drainLoop();
    return *screen;
  }
  // Looks the sheet up again on every turn, as the flow may not have put it up yet. The result is
  // null if none was found, which callers check.
  ui::ConfirmationSheet* shownSheet() {
    ui::ConfirmationSheet* sheet = nullptr;
    runLoopUntil([&] {
      sheet = findWidget<ui::ConfirmationSheet>(window);
      return sheet && sheet->get_mapped();
    });
    drainLoop();
    return sheet;
  }
  // A sheet can outlast the flow that asked through it. Waiting here keeps shownSheet() from
  // picking up the old sheet for the next question.
  void untilNoSheet() {
    runLoopUntil([&] { return findWidget<ui::ConfirmationSheet>(window) == nullptr; });
    drainLoop();
  }
  // Runs `flow`, answering its question by typing `typed` (when given) and confirming, or by cancelling.
  void answer(Task<void> flow, std::optional<std::string> typed, bool confirm = true) {
    // The flow cannot end until its sheet is answered, so it is held as a running task while the
    // loop turns.
    RunningTask<void> running(std::move(flow));
    ui::ConfirmationSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    // Passing a text also checks that this sheet has a field to type in; a plain question is
    // answered with nullopt.
    if (typed) {
      ASSERT_NE(sheet->typedController(), nullptr);
      sheet->typedController()->setText(*typed);
    }
    if (confirm) {
      sheet->confirm();
    } else {
      sheet->cancel();
    }
    runLoopUntil([&] { return running.done(); });
    running.result();
    drainLoop();
  }
  // Counts labels whose whole text matches, so two rows giving the same reason can be told from
  // one.
  static int countIf(Gtk::Widget& root, const std::string& text) {
    int count = 0;
    for (Gtk::Label* label : drawnLabels(root)) count += label->get_text() == text ? 1 : 0;
    return count;
  }
  // For flows expected to ask nothing: no sheet is answered here, so a flow that did ask would not
  // get done.
  void finish(Task<void> task) {
    RunningTask<void> running(std::move(task));
    runLoopUntil([&] { return running.done(); });
    running.result();
    drainLoop();
  }
  // Both counts run from the start of the test and include requests the service refused.
  std::size_t resets() { return cloud.requestsTo("POST", "/v1/devices/{phone}/reset").size(); }
  std::size_t deletes() { return cloud.requestsTo("DELETE", "/v1/devices/{phone}").size(); }

  Gtk::Widget* page = nullptr;
};

TEST_F(DangerZoneTest, AnOwnAndASharedPhoneShowTheirRows) {
  ui::DangerZoneScreen& own = openPanel(kPhone);
  ASSERT_NE(own.group(), nullptr);
  EXPECT_TRUE(drawsText(own, "Reset and delete"));
  EXPECT_TRUE(drawsText(own, "Work phone · " + state->phones().deviceOrNull(kPhone)->code));
  EXPECT_TRUE(drawsText(own, "Clears app data. Apps and files stay."));
  EXPECT_TRUE(drawsText(own, "Deleted phones cannot be recovered. If you only need to free up space, open Files first."));
  for (const auto& row : own.group()->rows()) EXPECT_TRUE(row.enabled) << row.title;
  drawnScreenshot(window, "danger_zone_own");
  // The first panel has to be gone before the next opens, or openPanel() could find this one
  // again.
  ui::SidePanel::close(own);
  runLoopUntil([&] { return findWidget<ui::DangerZoneScreen>(window) == nullptr; });

  changePhone("ph_test", [](Json& json) {
    json["shared_from"] = {{"share_id", "sh_1"}, {"owner_email", "owner@x.test"}};
  });
  ui::DangerZoneScreen& shared = openPanel("ph_test");
  // Two of the three rows give the owner-only reason, and the third stays usable.
  EXPECT_EQ(countIf(shared, "Only the owner can reset this phone."), 2);
  EXPECT_TRUE(shared.group()->rows().at(2).enabled);
  drawnScreenshot(window, "danger_zone_shared");
  // A disabled row does nothing.
  finish(shared.group()->run(DangerStep::reset));
  EXPECT_EQ(findWidget<ui::ConfirmationSheet>(window), nullptr);

  // The rows follow the phone's status.
  changePhone("ph_test", [](Json& json) {
    json.erase("shared_from");
    json["state"] = "provisioning";
  });
  // Read from the screen already open, without opening it again. The third row, enabled a moment
  // ago, is now held back by the setup.
  EXPECT_TRUE(drawsText(shared, "Available once setup finishes."));
  EXPECT_FALSE(shared.group()->rows().at(2).enabled);
}

TEST_F(DangerZoneTest, ResetsAskFirstAndToastTheModeTheServiceReports) {
  ui::DangerZoneScreen& screen = openPanel(kPhone);
  ui::DangerGroup& group = *screen.group();

  // Closing the question sends nothing.
  answer(group.run(DangerStep::reset), std::nullopt, false);
  EXPECT_EQ(resets(), 0U);

  answer(group.run(DangerStep::reset), std::nullopt);
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/reset").back().json()["mode"], "soft");
  EXPECT_EQ(shownToastText(), "Reset started on Work phone");
  untilNoSheet();

  // The factory reset waits for the name, in any letter case and with blanks around it.
  changePhone(kPhone, [](Json& json) { json["state"] = "online"; });
  {
    // Not done through answer(), because canConfirm() has to be read between one typed text and
    // the next.
    RunningTask<void> running(group.run(DangerStep::factoryReset));
    ui::ConfirmationSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->canConfirm());
    sheet->typedController()->setText("Work");
    EXPECT_FALSE(sheet->canConfirm());
    sheet->typedController()->setText("  wORK PHONE ");
    EXPECT_TRUE(sheet->canConfirm());
    // The request asks for "factory" but the service answers "soft", and the toast is the soft
    // one: its words follow the answer, not the question.
    cloud.script("POST", "/v1/devices/{phone}/reset", Answer::json({{"ok", true}, {"mode", "soft"}}), 1);
    sheet->confirm();
    runLoopUntil([&] { return running.done(); });
    running.result();
    drainLoop();
  }
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/reset").back().json()["mode"], "factory");
  EXPECT_EQ(shownToastText(), "Reset started on Work phone");
  untilNoSheet();

  // Refusals: one already running is named, any other says the service's message.
  changePhone(kPhone, [](Json& json) { json["state"] = "online"; });
  // Both refusals are a 409, so the error code picks the words: operation_in_progress gets the
  // app's own sentence, device_busy shows the message sent.
  cloud.script("POST", "/v1/devices/{phone}/reset",
               Answer::error(409, "operation_in_progress", "Something is running."), 1);
  answer(group.run(DangerStep::reset), std::nullopt);
  EXPECT_EQ(shownToastText(), "A reset or restart is already running on this phone");
  untilNoSheet();
  cloud.script("POST", "/v1/devices/{phone}/reset", Answer::error(409, "device_busy", "The phone is busy."), 1);
  answer(group.run(DangerStep::reset), std::nullopt);
  EXPECT_EQ(shownToastText(), "The phone is busy.");
}

TEST_F(DangerZoneTest, DeletingFromThePanelClosesItAndFromAPageGoesBackToTheFirst) {
  ui::DangerZoneScreen& screen = openPanel(kPhone);
  // Still being set up: the service says so in a sheet of its own.
  cloud.script("DELETE", "/v1/devices/{phone}", Answer::error(409, "provisioning_in_progress", "Setting up."), 1);
  {
    RunningTask<void> running(screen.group()->run(DangerStep::remove));
    ui::ConfirmationSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->canConfirm());
    sheet->typedController()->setText("work phone");
    sheet->confirm();
    // The question just confirmed is a sheet too, so the wait also looks for the text that only
    // the refusal carries.
    runLoopUntil([&] {
      ui::ConfirmationSheet* said = findWidget<ui::ConfirmationSheet>(window);
      return said && said->get_mapped() && drawsText(*said, "Setup is still running");
    });
    // The flow is still waiting on this second sheet and ends once it is answered.
    findWidget<ui::ConfirmationSheet>(window)->confirm();
    runLoopUntil([&] { return running.done(); });
  }
  untilNoSheet();
  ASSERT_NE(state->phones().deviceOrNull(kPhone), nullptr);

  answer(screen.group()->run(DangerStep::remove), std::string("Work phone"));
  // One request was refused and one accepted.
  EXPECT_EQ(deletes(), 2U);
  EXPECT_EQ(state->phones().deviceOrNull(kPhone), nullptr);
  EXPECT_EQ(shownToastText(), "Work phone deleted");
  runLoopUntil([&] { return findWidget<ui::DangerZoneScreen>(window) == nullptr; });
  EXPECT_EQ(findWidget<Gtk::Label>(navigator.current()->widget()), page);

  // From a page pushed over others: its navigator goes back to its first page.
  const models::CloudPhone social = *state->phones().deviceOrNull("ph_social");
  auto pushed = std::make_unique<Gtk::Label>("subscriptions");
  Gtk::Label& list = *pushed;
  openPage(std::move(pushed));
  answer(ui::deletePhone(list, *state, social), std::string("social media"));
  EXPECT_EQ(shownToastText(), "Social media deleted");
  // The pushed page is a label as well, so only the pointer tells that the first page is back.
  runLoopUntil([&] { return navigator.current() && findWidget<Gtk::Label>(navigator.current()->widget()) == page; });
}

}  // namespace
}  // namespace zelvo::test
