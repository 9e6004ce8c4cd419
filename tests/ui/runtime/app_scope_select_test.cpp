// Widgets under the app scope of a signed-in state watch single values: a live figure of one phone wakes the widget
// that shows that phone, and neither one that shows another phone nor one that shows the account.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/state/app_state.h"
#include "support/ui/app_window_fixture.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::test {
namespace {

using ui::AppScope;

// A label woken by one value of the state, counting its wakes.
class PhoneCpuLabel : public Gtk::Label {
 public:
  explicit PhoneCpuLabel(std::string id) {
    watch_.emplace(AppScope::select<PhonesChanged>(
        *this, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); },
        [id](AppState& state) {
          const models::CloudPhone* phone = state.phones().deviceOrNull(id);
          return phone ? std::optional<std::int64_t>(phone->cpuPercent) : std::nullopt;
        },
        [this] { ++woken; }, [id](const PhonesChanged& change) { return change.concerns(id); }));
  }
  int woken = 0;

 private:
  std::optional<AppScope::Selected<PhonesChanged, std::optional<std::int64_t>>> watch_;
};

class AccountNameLabel : public Gtk::Label {
 public:
  AccountNameLabel() {
    watch_.emplace(AppScope::select<AccountChanged>(
        *this, [](AppState& state) -> EventStream<AccountChanged>& { return state.account().changes(); },
        [](AppState& state) { return state.account().displayName(); }, [this] { ++woken; }));
    session_.emplace(ui::watchSession(
        *this, [](AppState& state) { return state.signedIn(); }, [this] { ++woken; }));
  }
  int woken = 0;

 private:
  std::optional<AppScope::Selected<AccountChanged, std::string>> watch_;
  std::optional<ui::SessionWatch<bool>> session_;
};

class AppScopeSelectTest : public AppWindowFixture {};

TEST_F(AppScopeSelectTest, AMetricsTickWakesOnlyTheWidgetOfItsPhone) {
  signInDemo();
  const auto& phones = state->phones().devices();
  ASSERT_GE(phones.size(), 2u);
  const std::string one = phones[0].id;
  const std::string other = phones[1].id;
  auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* oneLabel = Gtk::manage(new PhoneCpuLabel(one));
  auto* otherLabel = Gtk::manage(new PhoneCpuLabel(other));
  auto* accountLabel = Gtk::manage(new AccountNameLabel());
  page->pack_start(*oneLabel);
  page->pack_start(*otherLabel);
  page->pack_start(*accountLabel);
  openPage(std::move(page));
  drainLoop();
  oneLabel->woken = otherLabel->woken = accountLabel->woken = 0;

  state->handleRealtimeEvent(api::DeviceMetricsEvent{.deviceId = one, .cpu = 0.37});
  drainLoop();
  EXPECT_EQ(oneLabel->woken, 1);
  EXPECT_EQ(otherLabel->woken, 0);
  EXPECT_EQ(accountLabel->woken, 0);

  // The same figure again changes nothing shown.
  state->handleRealtimeEvent(api::DeviceMetricsEvent{.deviceId = one, .cpu = 0.37});
  drainLoop();
  EXPECT_EQ(oneLabel->woken, 1);

  // The account's own change wakes only the account's widget.
  runTask(state->account().updateProfileName("Renamed Demo"));
  EXPECT_EQ(accountLabel->woken, 1);
  EXPECT_EQ(oneLabel->woken, 1);
  EXPECT_EQ(otherLabel->woken, 0);
}

}  // namespace
}  // namespace zelvo::test
