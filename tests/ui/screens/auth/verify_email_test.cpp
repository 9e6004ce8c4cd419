// The verified-e-mail gate over a signed-in app state of the service double: a step the service turns away with
// "email_not_verified" has a code sent, shows "Confirm your email" and runs once more; the banner follows the state.
#include "ui/screens/auth/verify_email.h"

#include <gtest/gtest.h>

#include "auth_ui_support.h"
#include "core/api/cloud_phone_api.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using namespace std::chrono_literals;

constexpr const char* kGatedPath = "/v1/account/preferences";
constexpr const char* kResendPath = "/v1/account/verify-email/resend";

class VerifyEmailTest : public AppWindowFixture {
 protected:
  VerifyEmailTest() {
    signInDemo();
    // Not yet confirmed on the service, which the app learns only from a refusal.
    cloud.accounts().find(fakecloud::kDemoAccountId)->extra["email_verified"] = false;
    host = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    view = host.get();
    openPage(std::move(host));
  }

  // The paying step: one service call that the service may turn away.
  std::function<Task<nlohmann::json>()> step() {
    return [this]() -> Task<nlohmann::json> {
      ++runs;
      return state->api().preferences();
    };
  }
  void refuseNext(int times = 1) {
    cloud.script("GET", kGatedPath, Answer::error(403, "email_not_verified", "Confirm your e-mail first."), times);
  }
  Task<std::optional<nlohmann::json>> gate(AliveWatch watch) {
    return ui::requireVerifiedEmail<nlohmann::json>(*view, watch, step(), "buy");
  }
  std::size_t resends() { return cloud.requestsTo("POST", kResendPath).size(); }

  std::unique_ptr<Gtk::Box> host;
  Gtk::Box* view = nullptr;
  AliveGuard viewLife;
  int runs = 0;
};

TEST_F(VerifyEmailTest, AConfirmedCodeRunsTheStepOnceMore) {
  ui::VerifyEmailBanner banner("buy");
  EXPECT_FALSE(banner.showing());

  refuseNext();
  RunningTask running(gate(viewLife.watch()));
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(state->account().emailVerified());
  EXPECT_EQ(resends(), 1u);
  EXPECT_EQ(runs, 1);
  screenshot("verify_email_sheet");
  sheet->code().setText("123456");
  runLoopUntil([&] { return running.done(); });
  EXPECT_TRUE(running.result().has_value());
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(state->account().emailVerified());
  const auto confirmations = cloud.requestsTo("POST", "/v1/auth/verify-email");
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].json()["email"].get<std::string>(), std::string(fakecloud::kDemoEmail));
  EXPECT_EQ(cloud.accounts().findByEmail(fakecloud::kDemoEmail)->toJson()["email_verified"], true)
      << "the service keeps the confirmation";
}

TEST_F(VerifyEmailTest, TheGateLeavesSuccessAloneAndGivesNoneWhenTheViewWentOrThePersonBackedOut) {
  // Success: nothing else happens.
  RunningTask plain(gate(viewLife.watch()));
  runLoopUntil([&] { return plain.done(); });
  EXPECT_TRUE(plain.result());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(resends(), 0u);

  // The view has gone by the time the refusal arrives: no code is asked for.
  refuseNext();
  std::optional<RunningTask<std::optional<nlohmann::json>>> gone;
  {
    AliveGuard shortLife;
    gone.emplace(gate(shortLife.watch()));
  }
  runLoopUntil([&] { return gone->done(); });
  EXPECT_FALSE(gone->result());
  EXPECT_EQ(resends(), 0u);

  // Dismissing the sheet gives none and the step is not run again.
  runs = 0;
  refuseNext();
  RunningTask dismissed(gate(viewLife.watch()));
  ASSERT_NE(waitForSheet<ui::TwoFactorCodeSheet>(navigator), nullptr);
  navigator.maybePop();
  runLoopUntil([&] { return dismissed.done(); });
  EXPECT_FALSE(dismissed.result());
  EXPECT_EQ(runs, 1);
}

TEST_F(VerifyEmailTest, ASecondRefusalReachesTheCallerAndTheStepNeverRunsAThirdTime) {
  refuseNext(2);
  RunningTask running(gate(viewLife.watch()));
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->code().setText("123456");
  runLoopUntil([&] { return running.done(); });
  EXPECT_THROW(running.result(), api::ApiException);
  EXPECT_EQ(runs, 2);
}

TEST_F(VerifyEmailTest, AlreadyVerifiedRerunsWithoutASheetAndARefusedResendToasts) {
  refuseNext();
  cloud.script("POST", kResendPath, Answer::error(409, "already_verified", "Already confirmed."), 1);
  RunningTask running(gate(viewLife.watch()));
  runLoopUntil([&] { return running.done(); });
  EXPECT_TRUE(running.result());
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(state->account().emailVerified());

  // "code_recently_sent" still opens the sheet.
  runs = 0;
  refuseNext();
  cloud.script("POST", kResendPath, Answer::error(429, "code_recently_sent", "Just sent."), 1);
  RunningTask recently(gate(viewLife.watch()));
  ASSERT_NE(waitForSheet<ui::TwoFactorCodeSheet>(navigator), nullptr);
  navigator.maybePop();
  runLoopUntil([&] { return recently.done(); });
  EXPECT_FALSE(recently.result());

  // Another refusal of the resend: a toast, no sheet, none.
  refuseNext();
  cloud.script("POST", kResendPath, Answer::error(503, "mail_down", "Mail is down."), 1);
  RunningTask refused(gate(viewLife.watch()));
  runLoopUntil([&] { return refused.done(); });
  EXPECT_FALSE(refused.result());
  EXPECT_NE(ui::Toast::current(), nullptr);
  EXPECT_EQ(topSheetOf<ui::TwoFactorCodeSheet>(navigator), nullptr);
}

TEST_F(VerifyEmailTest, TheBannerShowsWhileTheAddressIsUnconfirmedAndGoesByItself) {
  auto banner = std::make_unique<ui::VerifyEmailBanner>("add money");
  ui::VerifyEmailBanner* shown = banner.get();
  view->pack_start(*banner, false, false);
  EXPECT_FALSE(shown->showing());

  refuseNext();
  EXPECT_THROW(runTask(state->api().preferences()), api::ApiException);
  runLoopUntil([&] { return shown->showing(); });
  ::zelvo::test::settle(window);
  screenshot("verify_email_banner");

  shown->verify();
  EXPECT_TRUE(shown->busy());
  auto* sheet = waitForSheet<ui::TwoFactorCodeSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  sheet->code().setText("123456");
  runLoopUntil([&] { return !shown->showing() && !shown->busy(); });
  view->remove(*banner);
}

}  // namespace
}  // namespace zelvo::test
