// The subscriptions page over a signed-in app state of the service double: thousands of phones make rows only for
// those in view and one changed phone changes only its row; inside the settings dialog the heading has no back chip
// and a smaller title.
#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/dto/subscription_views.h"
#include "core/billing/subscriptions.h"
#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/settings_host.h"
#include "ui/screens/billing/subscription_list.h"
#include "ui/screens/wallet/wallet_pages.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/phone_title.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/swipe_row.h"

namespace zelvo::test {
namespace {

const std::string kOwner(fakecloud::kDemoAccountId);

class SubscriptionsScreenTest : public AppWindowFixture {
 protected:
  SubscriptionsScreenTest() {
    ui::Pages::clear();
    ui::defineWalletPages();
  }
  ~SubscriptionsScreenTest() override {
    ui::Pages::clear();
    ui::applyPalette(theme::AppPalette::dark());
  }

  ui::SubscriptionsScreen& open(bool embedded) {
    auto page = std::make_unique<ui::SubscriptionsScreen>();
    ui::SubscriptionsScreen& made = *page;
    if (embedded) {
      openPage(std::make_unique<ui::SettingsHost>(std::move(page)));
    } else {
      openPage(std::move(page));
    }
    drainLoop();
    ::zelvo::test::settle(window);
    return made;
  }
  // The page over the demo phones and 3000 more, all loaded.
  ui::SubscriptionsScreen& openOverThousands() {
    fakecloud::seedMorePhones(cloud.phones(), 3000);
    signInDemo();
    runTask(state->phones().loadDevicesWhole());
    return open(false);
  }
  static std::string nameOf(Gtk::Widget* row) {
    auto* swipe = dynamic_cast<ui::SwipeRow*>(row);
    auto* surface = swipe ? findWidget<ui::PressScale>(*swipe) : nullptr;
    return surface ? std::string(surface->get_accessible()->get_name()) : std::string();
  }
  static int titleWidth(ui::SubscriptionsScreen& page) {
    int width = 0;
    int height = 0;
    page.titleLabel()->get_layout()->get_pixel_size(width, height);
    return width;
  }
};

TEST_F(SubscriptionsScreenTest, ThousandsOfPhonesMakeRowsOnlyForThoseInViewAndOneChangeTouchesOneRow) {
  ui::SubscriptionsScreen& page = openOverThousands();
  ASSERT_NE(page.list(), nullptr);
  ui::SubscriptionList& list = *page.list();
  const std::vector<std::string> keys = list.rowKeys();
  ASSERT_EQ(keys.size(), ui::subscriptionsOf(*state).size());
  ASSERT_GT(keys.size(), 3000u);
  EXPECT_LT(list.rowsMade(), 50u);
  EXPECT_NE(list.row(keys.front()), nullptr);
  EXPECT_EQ(list.row(keys.back()), nullptr);

  // Scrolled to the end, the last rows exist and the first are gone.
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(list.get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
  ASSERT_NE(scroller, nullptr);
  auto adjustment = scroller->get_vadjustment();
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  ::zelvo::test::settle(window);
  EXPECT_LT(list.rowsMade(), 50u);
  EXPECT_EQ(list.row(keys.front()), nullptr);
  ASSERT_NE(list.row(keys.back()), nullptr);
  screenshot("subscriptions_many_phones_end");

  // A renewing phone in view stops renewing: its row says when it ends, the row of an unchanged neighbour is the
  // same widget, and the summary counts one renewing phone less.
  const std::vector<models::CloudPhone> subscriptions = ui::subscriptionsOf(*state);
  std::size_t at = subscriptions.size() - 2;
  while (!subscriptions[at].autoRenew || subscriptions[at + 1].autoRenew) --at;
  const std::string id = subscriptions[at].id;
  int x = 0;
  int top = 0;
  ASSERT_TRUE(list.translate_coordinates(*scroller->get_child(), 0, 0, x, top));
  // `top` stands where the list starts in the view now.
  adjustment->set_value(adjustment->get_value() + top + static_cast<double>(at) * (list.rowHeight() + 1) - 100);
  ::zelvo::test::settle(window);
  ASSERT_NE(list.row(keys[at]), nullptr);
  Gtk::Widget* neighbour = list.row(keys[at + 1]);
  ASSERT_NE(neighbour, nullptr);
  const std::string summaryBefore = page.summary();
  nlohmann::json* phone = cloud.phones().find(kOwner, id);
  ASSERT_NE(phone, nullptr);
  (*phone)["auto_renew"] = false;
  if (phone->contains("subscription")) (*phone)["subscription"]["auto_renew"] = false;
  runTask(state->phones().refreshDevices());
  drainLoop();
  ::zelvo::test::settle(window);
  ASSERT_EQ(list.rowKeys(), keys);
  const std::string name = nameOf(list.row(keys[at]));
  EXPECT_NE(name.find(", Ends"), std::string::npos) << name;
  EXPECT_EQ(list.row(keys[at + 1]), neighbour) << "a row whose phone did not change is kept";
  EXPECT_NE(page.summary(), summaryBefore);
  EXPECT_EQ(page.summary(), billing::subscriptionsSummary(ui::subscriptionsOf(*state)));
}

TEST_F(SubscriptionsScreenTest, RowsAreFilledAgainAsThePageScrollsAndANamedChangeRefillsItsOwnRow) {
  ui::SubscriptionsScreen& page = openOverThousands();
  ASSERT_NE(page.list(), nullptr);
  ui::SubscriptionList& list = *page.list();
  const std::vector<std::string> keys = list.rowKeys();
  ASSERT_GT(keys.size(), 3000u);
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(list.get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
  ASSERT_NE(scroller, nullptr);
  auto adjustment = scroller->get_vadjustment();
  const double end = adjustment->get_upper() - adjustment->get_page_size();
  // Every row in view shows the phone of its place, whatever it showed before; the widgets stay few.
  for (double at : {0.5, 0.5004, 1.0, 0.25, 0.0}) {
    adjustment->set_value(end * at);
    ::zelvo::test::settle(window);
    ASSERT_FALSE(list.bound().empty());
    for (const auto& [index, slot] : list.bound()) {
      const std::string& key = keys[static_cast<std::size_t>(index)];
      const models::CloudPhone* phone = state->phones().deviceOrNull(key.substr(std::string("subscription-").size()));
      ASSERT_NE(phone, nullptr);
      EXPECT_EQ(slot->widget().get_name(), key);
      EXPECT_EQ(nameOf(&slot->widget()).rfind(phone->name + ", ", 0), 0u) << nameOf(&slot->widget());
    }
    EXPECT_LT(list.slotsMade(), 60u) << "rows are filled again, not made";
  }

  // A notice naming one phone that stops renewing: its own row (the same widget) says when it ends, its neighbour
  // is left as it was, the summary counts one renewing phone less, and the row's swipe renews this phone.
  auto phoneOf = [&](std::size_t index) { return state->phones().deviceOrNull(keys[index].substr(13)); };
  std::size_t at = 0;
  while (at + 2 < keys.size() && (!phoneOf(at)->autoRenew || phoneOf(at)->status == models::DeviceStatus::expired)) ++at;
  const std::string id = keys[at].substr(13);
  int x = 0;
  int top = 0;
  ASSERT_TRUE(list.translate_coordinates(*scroller->get_child(), 0, 0, x, top));
  adjustment->set_value(adjustment->get_value() + top + static_cast<double>(at) * (list.rowHeight() + 1) - 100);
  ::zelvo::test::settle(window);
  Gtk::Widget* row = list.row(keys[at]);
  ASSERT_NE(row, nullptr);
  const std::string neighbour = nameOf(list.row(keys[at + 1]));
  const std::string summaryBefore = page.summary();
  state->phones().applySubscription(id, api::ApiSubscription(nlohmann::json{{"auto_renew", false}}));
  drainLoop();
  ::zelvo::test::settle(window);
  ASSERT_EQ(list.rowKeys(), keys);
  EXPECT_EQ(list.row(keys[at]), row);
  EXPECT_NE(nameOf(row).find(", Ends"), std::string::npos) << nameOf(row);
  EXPECT_EQ(nameOf(list.row(keys[at + 1])), neighbour);
  screenshot("subscriptions_row_filled_again");
  EXPECT_NE(page.summary(), summaryBefore);
  EXPECT_EQ(page.summary(), billing::subscriptionsSummary(ui::subscriptionsOf(*state)));
  std::vector<std::string> renewed;
  ui::Pages::define(ui::ActionKey::showRenewPage, [&](const ui::PageArgs& args) { renewed.push_back(args.phoneId); });
  auto* swipe = dynamic_cast<ui::SwipeRow*>(row);
  ASSERT_NE(swipe, nullptr);
  swipe->dragMoved(0.4 * swipe->get_allocated_width(), 0);
  swipe->dragEnded();
  EXPECT_EQ(renewed, std::vector<std::string>{id});
}

TEST_F(SubscriptionsScreenTest, AWindowThatGrowsFillsTheRowsItNowShows) {
  resize(1360, 500);
  ui::SubscriptionsScreen& page = openOverThousands();
  ASSERT_NE(page.list(), nullptr);
  ui::SubscriptionList& list = *page.list();
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(list.get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
  ASSERT_NE(scroller, nullptr);
  auto lastFilled = [&] { return list.bound().empty() ? -1 : list.bound().rbegin()->first; };
  const int before = lastFilled();

  // Taller, the view shows rows further down, though the list itself keeps its place and size.
  resize(1360, 1100);
  ::zelvo::test::settle(window);
  int x = 0;
  int top = 0;
  ASSERT_TRUE(list.translate_coordinates(*scroller, 0, 0, x, top));
  const int lastInView = (scroller->get_allocated_height() - top) / (list.rowHeight() + 1);
  EXPECT_GT(lastInView, before);
  EXPECT_GE(lastFilled(), lastInView);
}

TEST_F(SubscriptionsScreenTest, PhonesCheckedOnceTheCatalogueArrivesShowTheirRows) {
  // The catalogue does not come: no phone is checked, whatever the phones' own notices say.
  cloud.script("GET", "/v1/plans", fakecloud::Answer::error(503, "unavailable", "Try again shortly.", true));
  signInDemo();
  try {
    runTask(state->catalogue().loadCatalog());
  } catch (const std::exception&) {
  }
  drainLoop();
  ASSERT_TRUE(state->catalogue().catalogueAwaited());
  ui::SubscriptionsScreen& page = open(false);
  EXPECT_EQ(page.list(), nullptr);
  EXPECT_EQ(page.emptyLine(), std::optional<std::string>(billing::kSubscriptionsUnchecked));

  // It comes, telling only of itself: the phones are checked and listed.
  cloud.clearScripts();
  runTask(state->catalogue().loadCatalog());
  drainLoop();
  ::zelvo::test::settle(window);
  ASSERT_NE(page.list(), nullptr);
  EXPECT_FALSE(page.emptyLine());
  EXPECT_EQ(page.list()->rowKeys().size(), ui::subscriptionsOf(*state).size());
}

TEST_F(SubscriptionsScreenTest, InsideTheSettingsDialogNoBackChipAndASmallerTitle) {
  signInDemo();
  ui::SubscriptionsScreen& outside = open(false);
  ASSERT_NE(outside.heading(), nullptr);
  EXPECT_NE(outside.heading()->backChip(), nullptr);
  const int wide = titleWidth(outside);
  screenshot("subscriptions_dark");
  ASSERT_TRUE(ui::applyPalette(theme::AppPalette::light()));
  drainLoop();
  ::zelvo::test::settle(window);
  screenshot("subscriptions_light");
  navigator.maybePop();
  drainLoop();

  ui::SubscriptionsScreen& inside = open(true);
  ASSERT_NE(inside.heading(), nullptr);
  EXPECT_EQ(inside.heading()->backChip(), nullptr);
  EXPECT_LT(titleWidth(inside), wide);
  ASSERT_NE(inside.list(), nullptr);
  EXPECT_EQ(inside.list()->rowKeys().size(), ui::subscriptionsOf(*state).size());
  screenshot("subscriptions_in_dialog_light");
}

}  // namespace
}  // namespace zelvo::test
