/*
 * Drives the app shell in a real window and checks how the window's width, the selected tab, the
 * pane's page stack, the column beside the sidebar and the web address follow one another. The
 * tests open the shell through the page table and then act by calls on it, by its sidebar's
 * callbacks or by synthetic clicks and keys. A width of 900 is the dividing line: from there on
 * the sidebar stands beside the pane, below it a strip opens the sidebar as an overlay. Layout,
 * reveals and page changes end in later turns of the loop, so checks on them wait first.
 */
#include "ui/screens/shell/app_shell.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "core/platform/web_address.h"
#include "core/shell/shell_tab.h"
#include "core/shell/shortcut_bus.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/desktop/window_frame.h"
#include "ui/runtime/pane_scope.h"
#include "ui/screens/device_stage/device_stage.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/screens/shell/out_of_stock_badge.h"
#include "ui/screens/shell/shell_overlay.h"
#include "ui/screens/shell/swap_column.h"
#include "ui/widgets/side_panel.h"
#include "ui/screens/sidebar/app_sidebar.h"
#include "ui/widgets/buttons.h"
#include "ui/screens/sidebar/sidebar_groups.h"
#include "ui/screens/sidebar/sidebar_pieces.h"

namespace zelvo::test {
namespace {

using ui::AppShell;
using ui::PageKey;

// The shell as the root view puts it after sign-in, in a real window over the service double.
class AppShellTest : public AppWindowFixture {
 protected:
  // Starts from a freshly filled table. A test that replaces a page or action does so afterwards
  // and before the shell is opened, so that its own entry is the one used.
  AppShellTest() {
    ui::Pages::clear();
    ui::definePages();
  }
  // The shell leaves the window first and the loop runs its teardown; only then is the page table
  // emptied.
  ~AppShellTest() override {
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::Pages::clear();
  }

  // Sizes the window before the shell enters it and returns once the layout fits that width. A
  // function that returns a reference cannot use a fatal assertion, hence the plain expectation on
  // `shell`.
  AppShell& openShell(int width, const std::string& tab = "phones") {
    resize(width, 900);
    openPage(ui::Pages::build(PageKey::shell, {.tab = tab}));
    auto* shell = AppShell::current();
    EXPECT_NE(shell, nullptr);
    // At 899 the sidebar must not be swappable and at 900 it must. Comparing with the width makes
    // the same wait serve both layouts.
    runLoopUntil([&] { return shell->canSwapSidebar() == (width >= 900) && shell->get_mapped(); });
    test::settle(window);
    return *shell;
  }

  // An empty string means that there is no address object at all, which differs from the root
  // address "/".
  std::string address() const { return WebAddress::current() ? WebAddress::current()->address : ""; }

  // Depth 1 is the tab's own page and 2 is a page over it. Depth alone can be right before the
  // page is visible, so the wait asks for both.
  void waitForPane(AppShell& shell, std::size_t depth) {
    runLoopUntil([&] {
      return shell.paneNavigator()->depth() == depth && shell.paneNavigator()->current()->isShown();
    });
    test::settle(window);
  }
};

TEST_F(AppShellTest, WideWindowShowsTheSidebarBesideThePaneThatPublishesItsScopes) {
  signInDemo();
  auto& shell = openShell(1360);
  ASSERT_NE(shell.sidebar(), nullptr);
  EXPECT_EQ(shell.sidebar()->get_allocated_width(), ui::AppSidebar::kFullWidth);
  EXPECT_EQ(shell.selectedTab(), 0);
  runLoopUntil([&] { return address() == "/devices"; });

  // The scopes are read from the tab's page, as a widget inside the pane would do, and compared by
  // address: the pane must see the shell's own objects and not copies.
  auto& phones = shell.tabPage(0);
  EXPECT_EQ(ui::DeviceListScope::read(phones), &shell.listView());
  EXPECT_EQ(ui::DeviceGroupScope::read(phones), &shell.group());
  auto* search = ui::DeviceSearchScope::read(phones);
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->inSidebar) << "the sidebar carries the search field and groups";
  EXPECT_NE(search->sidebarField, nullptr) << "the demo account has phones, so the field is there";
  EXPECT_TRUE(ui::DeviceStageScope::read(phones));
  // What is left of the window beside the full sidebar. The width is published by layout, so it is
  // waited for.
  runLoopUntil([&] { return ui::PaneScope::widthOf(phones).value_or(0) == 1360 - ui::AppSidebar::kFullWidth; });
  screenshot("shell_1360");

  // Typing in the sidebar's field is the pane's search text.
  shell.search().setText("work");
  // No wait is needed: the text arrives in the scope within the same call.
  EXPECT_EQ(search->text.value(), "work");
}

// After sign-in the shell enters a window that already has its size: its first frame has the wide layout and the
// sidebar's phones, instead of the pane alone with the sidebar arriving a frame later.
TEST_F(AppShellTest, TheFirstFrameInASizedWindowHasTheSidebarAndItsList) {
  signInDemo();
  // Without phones an empty list would be the right first frame, and the check on the rows would
  // prove nothing.
  ASSERT_FALSE(state->phones().devices().empty());
  resize(1360, 900);
  // Built by hand instead of by `openShell`, because the draw handler has to be connected before
  // the page enters the window.
  std::unique_ptr<Gtk::Widget> page = ui::Pages::build(PageKey::shell, {.tab = "phones"});
  auto* shell = dynamic_cast<AppShell*>(page.get());
  ASSERT_NE(shell, nullptr);
  struct FirstFrame {
    bool sidebar = false;
    bool listRows = false;  // the groups and phones of the account, not an empty list
  };
  std::optional<FirstFrame> first;
  // The last argument, false, runs this handler before the default one, so it sees the state the
  // frame is about to be drawn from. Returning false lets the drawing go on.
  shell->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        // Later frames must not overwrite the record, or a sidebar that arrived one frame late
        // would pass.
        if (!first) {
          first = FirstFrame{.sidebar = shell->sidebar() != nullptr,
                             .listRows = shell->sidebar() && shell->sidebar()->phoneList() &&
                                         !(shell->sidebar()->phoneList()->groupRows().empty() &&
                                           shell->sidebar()->phoneList()->phoneRows().empty())};
        }
        return false;
      },
      false);
  openPage(std::move(page));
  runLoopUntil([&] { return first.has_value(); });
  EXPECT_TRUE(first->sidebar);
  EXPECT_TRUE(first->listRows);
}

TEST_F(AppShellTest, NarrowWindowShowsThePaneAloneAndWalletBecomesTheTab) {
  signInDemo();
  auto& shell = openShell(860);
  EXPECT_EQ(shell.sidebar(), nullptr);
  EXPECT_FALSE(shell.canSwapSidebar());
  // Without a sidebar to stand beside, the wallet takes the pane as an ordinary tab. In a wide
  // window the same call leaves the selected tab alone.
  shell.select(shell::ShellTab::wallet);
  EXPECT_EQ(shell.selectedTab(), shell::ShellTab::wallet);
  runLoopUntil([&] { return address() == "/wallet"; });
  screenshot("shell_860_wallet");
}

// Where a widget lies in the window.
Gdk::Rectangle shellBoxIn(Gtk::Window& window, Gtk::Widget& widget) {
  // The widget's own origin is translated into the window's coordinates, the ones the synthetic
  // clicks use.
  int x = 0, y = 0;
  widget.translate_coordinates(window, 0, 0, x, y);
  return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

// Uses 899, the widest narrow window, and ends at 900, so both sides of the limit are covered by
// one pixel of change.
TEST_F(AppShellTest, ANarrowWindowReachesTheSidebarThroughItsStrip) {
  signInDemo();
  auto& shell = openShell(899);
  EXPECT_TRUE(shell.narrow());
  EXPECT_EQ(shell.sidebar(), nullptr);
  ASSERT_NE(shell.menuStrip(), nullptr);
  EXPECT_EQ(shell.menuStrip()->get_allocated_width(), ui::MenuStrip::kWidth);
  auto& button = shell.menuStrip()->button();
  EXPECT_EQ(button.get_accessible()->get_name(), "Show the sidebar");
  EXPECT_EQ(button.get_allocated_width(), 36);
  runLoopUntil([&] { return ui::PaneScope::widthOf(shell.tabPage(0)).value_or(0) == 899 - ui::MenuStrip::kWidth; });

  // A click on the strip's button: the sidebar over a scrim, holding the focus, and Escape closes it.
  window.present();
  test::settle(window);
  auto at = shellBoxIn(window, button);
  // Half of the 36 pixels checked above, which puts the click in the button's middle.
  clickAt(window, at.get_x() + 18, at.get_y() + 18);
  ASSERT_TRUE(runLoopUntil([&] { return shell.sidebarOpen(); }));
  ASSERT_NE(shell.overlaySidebar(), nullptr);
  EXPECT_FALSE(shell.overlaySidebar()->inputs().onFold) << "not foldable";
  EXPECT_FALSE(shell.overlaySidebar()->inputs().swappedTab);
  // The overlay has to hold the focus before the Escape below is pressed, since keys go to the
  // focused widget.
  ASSERT_TRUE(runLoopUntil([&] { return shell.sidebarOverlay()->sidebarFocus().has_focus(); }));
  test::settle(window);
  EXPECT_EQ(shell.overlaySidebar()->get_allocated_width(), ui::AppSidebar::kFullWidth);
  EXPECT_NE(shell.overlaySidebar()->identity(), nullptr) << "the account's menu is reachable";
  screenshot("shell_899_overlay");
  pressKey(window, GDK_KEY_Escape);
  ASSERT_TRUE(runLoopUntil([&] { return !shell.sidebarOpen(); }));

  // A tap on the scrim closes it; a choice in it closes it and goes there.
  shell.toggleSidebar();
  test::settle(window);
  // Far enough to the right to miss the overlay's sidebar and land on the scrim.
  clickAt(window, 700, 500);
  ASSERT_TRUE(runLoopUntil([&] { return !shell.sidebarOpen(); }));
  shell.toggleSidebar();
  // The callback is called directly, as a click on an entry would. The overlay is closed and the
  // tab changed by the time it returns, so neither is waited for.
  shell.overlaySidebar()->inputs().onSelect(shell::ShellTab::learn);
  EXPECT_FALSE(shell.sidebarOpen());
  EXPECT_EQ(shell.selectedTab(), shell::ShellTab::learn);

  // The title bar's sidebar action toggles the overlay here.
  runLoopUntil([&] { return ui::WindowFrame::actions.value().has_value(); });
  ui::WindowFrame::actions.value()->toggleSidebar();
  EXPECT_TRUE(shell.sidebarOpen());

  // Wide again: the overlay and the strip go, the sidebar stands beside the pane.
  resize(900, 900);
  // The resize reaches the shell through a later layout, and the new sidebar comes with it.
  ASSERT_TRUE(runLoopUntil([&] { return !shell.narrow() && shell.sidebar() != nullptr; }));
  EXPECT_FALSE(shell.sidebarOpen());
  EXPECT_EQ(shell.menuStrip(), nullptr);
}

// In a wide window the wallet covers the address without replacing what lies under it. The shell
// goes on tracking its own address meanwhile, and that is the one shown when the cover is lifted.
TEST_F(AppShellTest, WalletStandsBesideTheSidebarAndCoversTheAddress) {
  signInDemo();
  auto& shell = openShell(1100);
  ASSERT_TRUE(shell.canSwapSidebar());
  shell.select(shell::ShellTab::wallet);
  EXPECT_EQ(shell.selectedTab(), 0) << "the selected tab does not change";
  EXPECT_EQ(address(), "/wallet");
  test::settle(window);
  ASSERT_NE(shell.sidebar(), nullptr);
  EXPECT_TRUE(shell.sidebar()->inputs().collapsed) << "the sidebar folds to its rail";
  EXPECT_EQ(shell.sidebar()->inputs().swappedTab, shell::ShellTab::wallet);

  // The list's filter changing, or a phone page opening, leaves the cover.
  shell.openPhone("ph_work");
  // Depth 2 shows that the phone did open in the pane, although the address still names the
  // wallet.
  waitForPane(shell, 2);
  EXPECT_EQ(address(), "/wallet");
  screenshot("shell_1100_wallet_swapped");

  // Selecting the wallet while it is open closes it.
  shell.select(shell::ShellTab::wallet);
  // The phone was opened while the wallet covered the address, so the shell returns to where it is
  // now and not to "/devices", where it was when the wallet opened.
  EXPECT_EQ(address(), "/devices/ph_work") << "closing the wallet puts back the shell's own address";
}

// One column serves three contents, and `shown` names the one it holds or nothing. It changes at
// once, while the revealing takes time, so the two are checked separately.
TEST_F(AppShellTest, TheColumnBesideTheSidebarHoldsWalletNotificationsAndLearn) {
  signInDemo();
  auto& shell = openShell(1360);
  ui::SwapColumn* column = shell.swapColumn();
  ASSERT_NE(column, nullptr);
  EXPECT_FALSE(column->shown());

  shell.select(shell::ShellTab::wallet);
  ASSERT_EQ(column->shown(), shell::ShellTab::wallet);
  ASSERT_TRUE(runLoopUntil([&] { return column->get_child_revealed(); }));
  test::settle(window);
  EXPECT_EQ(column->get_allocated_width(), ui::SwapColumn::kWidth);
  // With the column open the sidebar is down to its rail.
  EXPECT_EQ(shell.sidebar()->get_allocated_width(), ui::AppSidebar::kRailWidth);
  screenshot("shell_1360_wallet_column");

  // Escape inside the wallet closes it, and the address is the shell's again.
  window.present();
  test::settle(window);
  // Moves the focus to something inside the wallet, so that Escape starts from there and not from
  // the pane.
  column->pages()->pages().current()->widget().child_focus(Gtk::DIR_TAB_FORWARD);
  pressKey(window, GDK_KEY_Escape);
  ASSERT_TRUE(runLoopUntil([&] { return !shell.navigation().swap.value(); }));
  EXPECT_FALSE(column->shown());
  EXPECT_EQ(address(), "/devices");

  // Notifications asked from the sidebar stand in the same place.
  ui::Pages::run(ui::ActionKey::openNotifications, {.from = shell.sidebar()});
  EXPECT_EQ(column->shown(), shell::kSwapNotifications);
  EXPECT_EQ(address(), "/devices") << "notifications take no address of their own";
  // Closed explicitly, so that what the column shows next comes from selecting Learn.
  shell.navigation().closeSwap();

  // Learn's categories stand there while Learn is selected; their close leads back to Phones.
  shell.select(shell::ShellTab::learn);
  EXPECT_EQ(column->shown(), shell::kSwapLearnCategories);
  shell.select(shell::ShellTab::phones);
  EXPECT_FALSE(column->shown());
  ASSERT_TRUE(runLoopUntil([&] { return !column->get_child_revealed(); }));
}

TEST_F(AppShellTest, TheColumnFadesAsItSlidesAndLearnsChoicePopsThePane) {
  std::function<void()> chosen;
  ui::Pages::define(PageKey::learnCategories, [&chosen](const ui::PageArgs& args) {
    chosen = args.onOpen;
    return std::make_unique<Gtk::Label>("categories");
  });
  signInDemo();
  auto& shell = openShell(1360);
  ui::SwapColumn* column = shell.swapColumn();
  ASSERT_NE(column, nullptr);
  EXPECT_LT(column->revealed(), 0.01) << "hidden: a column of at most a pixel";

  shell.select(shell::ShellTab::learn);
  ASSERT_EQ(column->shown(), shell::kSwapLearnCategories);
  // Gives the pane a second page, so that the pop caused by a chosen category can be seen as 2
  // going to 1.
  shell.paneNavigator()->push(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("an article")));
  waitForPane(shell, 2);
  // Any value above zero shows that the column has started to open; the next wait is for the end
  // of the slide.
  ASSERT_TRUE(runLoopUntil([&] { return column->revealed() > 0.0; }));
  ASSERT_TRUE(runLoopUntil([&] { return column->get_child_revealed(); }));
  test::settle(window);
  EXPECT_EQ(column->revealed(), 1.0);
  EXPECT_EQ(column->get_child()->get_opacity(), 1.0) << "the page fades in with the column";

  // A category chosen there shows in the Learn page at the pane's root.
  ASSERT_TRUE(chosen);
  chosen();
  waitForPane(shell, 1);
  // `waitForPane` does not report a timeout, so the depth is checked once more.
  EXPECT_EQ(shell.paneNavigator()->depth(), 1u);

  shell.select(shell::ShellTab::phones);
  ASSERT_TRUE(runLoopUntil([&] { return !column->get_child_revealed(); }));
  // Falling below the 1.0 seen earlier shows that the measure follows the column when it closes
  // too.
  EXPECT_LT(column->revealed(), 1.0);
}

TEST_F(AppShellTest, BothSidebarsOpenAPhonesMenuThroughThePageTable) {
  std::vector<std::pair<std::string, std::optional<std::pair<double, double>>>> asked;
  ui::Pages::define(ui::ActionKey::showDeviceMenu,
                    [&asked](const ui::PageArgs& args) { asked.emplace_back(args.phoneId, args.point); });
  signInDemo();
  auto& shell = openShell(1100);
  ASSERT_NE(shell.sidebar(), nullptr);
  // A copy, so it stays valid whatever the list does while the window is resized.
  const models::CloudPhone phone = state->phones().devices().front();
  ASSERT_TRUE(shell.sidebar()->inputs().onPhoneMenu);
  shell.sidebar()->inputs().onPhoneMenu(phone, 12, 34);

  resize(899, 900);
  // The overlay exists only in the narrow layout, so the shell has to have changed over before it
  // is toggled.
  ASSERT_TRUE(runLoopUntil([&] { return shell.narrow(); }));
  shell.toggleSidebar();
  ASSERT_NE(shell.overlaySidebar(), nullptr);
  ASSERT_TRUE(shell.overlaySidebar()->inputs().onPhoneMenu);
  shell.overlaySidebar()->inputs().onPhoneMenu(phone, 5, 6);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first, phone.id);
  EXPECT_EQ(asked[0].second, std::pair(12.0, 34.0));
  EXPECT_EQ(asked[1].second, std::pair(5.0, 6.0));
  EXPECT_TRUE(shell.sidebarOpen()) << "a phone's menu leaves the overlay open";
}

// A renew page as its own area builds it: it holds the checkout seat once it is shown.
std::unique_ptr<Gtk::Widget> shellSeatRenewPage(const ui::PageArgs& args) {
  auto page = std::make_unique<Gtk::Label>("renew " + args.phoneId);
  Gtk::Label* raw = page.get();
  // The seat is asked for when the page is mapped, since by then it stands inside the shell that
  // has to grant it. The id is copied because `args` is gone when the signal comes.
  raw->signal_map().connect([raw, id = args.phoneId] {
    AppShell::holdCheckoutSeat(*raw, AppShell::CheckoutKind::renew, id);
  });
  return page;
}

// The seat borrows the column from whatever holds it and gives it back. The wallet is opened first
// so that there is something to replace and, each time the seat is let go, something to return to.
TEST_F(AppShellTest, ARenewPageHoldsTheCheckoutSeatUntilItIsLeftOrCovered) {
  ui::Pages::define(PageKey::renew, shellSeatRenewPage);
  signInDemo();
  auto& shell = openShell(1360);
  ui::Navigator& pane = *shell.paneNavigator();
  shell.select(shell::ShellTab::wallet);
  ASSERT_EQ(address(), "/wallet");

  auto pushRenew = [&](const std::string& id) {
    pane.push(std::make_unique<ui::PageRoute>(ui::Pages::build(PageKey::renew, {.phoneId = id})));
    // A shown page is not enough: the seat is taken by the page's own handler, so the wait also
    // asks for the phone it is held for.
    runLoopUntil([&] { return pane.current()->isShown() && shell.seatPhone() == id; });
  };
  pushRenew("ph_work");
  EXPECT_TRUE(AppShell::checkoutPhonesBeside(pane.current()->widget()));
  EXPECT_EQ(shell.navigation().swap.value(), shell::kSwapCheckoutSeat) << "the phone list replaces the wallet";
  EXPECT_EQ(shell.swapColumn()->shown(), shell::kSwapCheckoutSeat);
  EXPECT_NE(address(), "/wallet");
  runLoopUntil([&] { return shell.swapColumn()->get_child_revealed(); });
  test::settle(window);
  EXPECT_EQ(shell.swapColumn()->get_allocated_width(), ui::SwapColumn::kSeatWidth);
  screenshot("shell_checkout_seat");

  // The list switches phones: the same one does nothing, another takes the page's place.
  ui::Route* first = pane.current();
  shell.switchCheckout("ph_work");
  EXPECT_EQ(pane.current(), first);
  shell.switchCheckout("ph_social");
  // The depth stays at 2 while the route changes: the new page replaces the old one, and going
  // back will not lead to the phone that was left.
  ASSERT_TRUE(runLoopUntil([&] { return shell.seatPhone() == "ph_social" && pane.depth() == 2 &&
                                        pane.current() != first && pane.current()->isShown(); }));
  EXPECT_EQ(shell.navigation().openPhoneId.value(), "ph_social");
  EXPECT_EQ(shell.navigation().swap.value(), shell::kSwapCheckoutSeat) << "switching keeps the seat";

  // Escape goes through the bus to the page; leaving gives the wallet and its address back.
  EXPECT_TRUE(shell::ShortcutBus::app().dispatch({.key = shell::keys::escape}));
  // The page is popped and the seat released, in one wait, since the checks after it need both.
  ASSERT_TRUE(runLoopUntil([&] { return pane.depth() == 1 && !shell.seatPhone(); }));
  EXPECT_EQ(shell.navigation().swap.value(), shell::ShellTab::wallet);
  EXPECT_EQ(address(), "/wallet");

  // Another page over the renew page lets the seat go, and Escape no longer reaches the renew page.
  pushRenew("ph_work");
  pane.push(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("over the renew page")));
  ASSERT_TRUE(runLoopUntil([&] { return !shell.seatPhone(); }));
  EXPECT_EQ(shell.navigation().swap.value(), shell::ShellTab::wallet);
  shell::ShortcutBus::app().dispatch({.key = shell::keys::escape});
  // Gives a pop that Escape might have started the chance to happen; without it the depth would be
  // right too early.
  drainLoop();
  // The tab's page, the renew page and the page over it: nothing was popped.
  EXPECT_EQ(pane.depth(), 3u);
}

TEST_F(AppShellTest, TheOutOfStockBadgeWrapsItsWord) {
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* badge = Gtk::make_managed<ui::OutOfStockBadge>();
  row->pack_start(*badge, Gtk::PACK_SHRINK);
  row->show_all();
  openPage(std::move(row));
  test::settle(window);
  EXPECT_EQ(badge->label().get_text(), "Out of stock");
  // A vertical box gives a child its full width unless the child declines it, so this also shows
  // that the badge does not stretch. It is 16 wider and 10 taller than its word.
  EXPECT_EQ(badge->get_allocated_width(), badge->label().get_allocated_width() + 16);
  EXPECT_EQ(badge->get_allocated_height(), badge->label().get_allocated_height() + 10);
}

// The page asks for the seat as it does in a wide window, but the narrow shell grants none: the
// page opens alone, and nothing is put in the column's place.
TEST_F(AppShellTest, ANarrowWindowHasNoCheckoutSeat) {
  ui::Pages::define(PageKey::renew, shellSeatRenewPage);
  signInDemo();
  auto& shell = openShell(899);
  ui::Navigator& pane = *shell.paneNavigator();
  pane.push(std::make_unique<ui::PageRoute>(ui::Pages::build(PageKey::renew, {.phoneId = "ph_work"})));
  runLoopUntil([&] { return pane.current()->isShown(); });
  EXPECT_FALSE(AppShell::checkoutPhonesBeside(pane.current()->widget()));
  EXPECT_FALSE(shell.seatPhone());
  EXPECT_FALSE(shell.navigation().swap.value());
}

TEST_F(AppShellTest, PhonesOpenIntoThePaneAndAltLeftGoesBack) {
  signInDemo();
  auto& shell = openShell(1360);
  shell.openDevice(state->phones().device("ph_work"));
  // Depth 1 is the phone list, so the opened phone brings it to 2. The second phone below leaves
  // it there.
  waitForPane(shell, 2);
  EXPECT_EQ(shell.navigation().openPhoneId.value(), "ph_work");
  EXPECT_EQ(address(), "/devices/ph_work");
  EXPECT_EQ(WebAddress::pageTitle().value(), "Work phone · Zelvo Cloud");

  // A second phone replaces the first one's stage.
  shell.openPhone("ph_social");
  waitForPane(shell, 2);
  EXPECT_EQ(address(), "/devices/ph_social");
  screenshot("shell_phone_in_pane");

  // Alt+Left closes the phone's page first and does not move in the history. By the default back action the
  // viewer shows its controls on the first press and lets go on the second. While the phone's picture holds the
  // focus the key is the phone's: a press on the bar above it gives the shell its keys.
  window.present();
  test::settle(window);
  auto* stage = test::findWidget<ui::DeviceStage>(shell.paneNavigator()->current()->widget());
  ASSERT_TRUE(stage && stage->bar());
  test::clickMiddleOf(window, const_cast<Gtk::Label&>(stage->bar()->name()));
  // No focused widget means that the phone's picture has let go of the keyboard, so Alt+Left will
  // reach the shell.
  ASSERT_TRUE(runLoopUntil([&] { return window.get_focus() == nullptr; }));
  // Alt is pressed and released as a key of its own around the arrow, as on a keyboard, and the
  // window settles before the depth is read.
  const auto altLeft = [&] {
    keyDown(window, GDK_KEY_Alt_L);
    pressKey(window, GDK_KEY_Left);
    keyUp(window, GDK_KEY_Alt_L);
    test::settle(window);
  };
  altLeft();
  // The first press only brings up the viewer's controls, so the page must still be there.
  EXPECT_EQ(shell.paneNavigator()->depth(), 2);
  altLeft();
  runLoopUntil([&] { return shell.paneNavigator()->depth() == 1; });
  runLoopUntil([&] { return !shell.navigation().openPhoneId.value(); });
  EXPECT_EQ(address(), "/devices");
  // Opening and leaving phones inside the tab records no history, so there is nothing here for
  // Alt+Left to travel back to.
  EXPECT_TRUE(shell.navigation().history().backStack().empty());
}

TEST_F(AppShellTest, KeysSelectTabsAndTravelTheHistory) {
  signInDemo();
  auto& shell = openShell(1100);
  window.present();
  test::settle(window);
  // Holds the modifier down around the key. Each chord is followed by a wait for its tab, so the
  // next one starts from a known place.
  auto chord = [&](guint modifier, guint key) {
    keyDown(window, modifier);
    pressKey(window, key);
    keyUp(window, modifier);
    drainLoop();
  };
  chord(GDK_KEY_Control_L, GDK_KEY_2);  // Store
  runLoopUntil([&] { return shell.selectedTab() == shell::ShellTab::store; });
  chord(GDK_KEY_Control_L, GDK_KEY_5);  // Learn
  runLoopUntil([&] { return shell.selectedTab() == shell::ShellTab::learn; });
  chord(GDK_KEY_Control_L, GDK_KEY_Tab);  // from Learn, next is Phones
  runLoopUntil([&] { return shell.selectedTab() == shell::ShellTab::phones; });
  // Three changes of tab, to Store, to Learn and back to Phones, leave three entries to go back
  // to.
  runLoopUntil([&] { return shell.navigation().history().backStack().size() == 3; });
  chord(GDK_KEY_Alt_L, GDK_KEY_Left);
  runLoopUntil([&] { return shell.selectedTab() == shell::ShellTab::learn; });
  chord(GDK_KEY_Alt_L, GDK_KEY_Right);
  runLoopUntil([&] { return shell.selectedTab() == shell::ShellTab::phones; });
  // Going back takes one entry off and going forward puts it back: 3, 2, 3. Had the two moves been
  // recorded as visits, the stack would have grown.
  EXPECT_EQ(shell.navigation().history().backStack().size(), 3u) << "travel is not recorded again";
  chord(GDK_KEY_Control_L, GDK_KEY_8);
  drainLoop();
  EXPECT_EQ(shell.selectedTab(), shell::ShellTab::phones) << "Ctrl+8 is not bound";
}

TEST_F(AppShellTest, TheSidebarFoldsThroughTheAccountsPreference) {
  signInDemo();
  auto& shell = openShell(1360);
  ASSERT_NE(shell.sidebar(), nullptr);
  ASSERT_NE(shell.sidebar()->foldButton(), nullptr);
  shell.sidebar()->inputs().onFold();
  // The fold is stored in the account's preferences, and the sidebar follows from there, so the
  // change is waited for.
  runLoopUntil([&] { return shell.sidebar()->inputs().collapsed; });
  EXPECT_TRUE(state->preferences().preferences().sidebarCollapsed());
  EXPECT_FALSE(ui::DeviceSearchScope::read(shell.tabPage(0))->inSidebar) << "the folded rail carries no groups";
  test::settle(window);
  screenshot("shell_1360_rail");
  shell.sidebar()->inputs().onFold();
  runLoopUntil([&] { return !shell.sidebar()->inputs().collapsed; });

  // With Learn selected the rail stands for its categories: folding leads back to Phones.
  shell.select(shell::ShellTab::learn);
  EXPECT_TRUE(shell.sidebar()->inputs().collapsed);
  EXPECT_EQ(shell.sidebar()->inputs().swappedTab, shell::ShellTab::learn);
  // While the rail stands for Learn, the same button selects Phones instead of writing the
  // preference. The sidebar unfolds because the preference was set back above.
  shell.sidebar()->inputs().onFold();
  EXPECT_EQ(shell.selectedTab(), shell::ShellTab::phones);
  EXPECT_FALSE(shell.sidebar()->inputs().collapsed);
}

TEST_F(AppShellTest, AKeptInvitationOpensOnceTheShellIsShown) {
  signInDemo();
  // Set before the shell is built, as an invitation kept from before sign-in would be.
  state->pendingInvite = "inv_42";
  // The invitation covers the shell as soon as it has drawn once.
  openPage(ui::Pages::build(PageKey::shell, {.tab = "phones"}));
  // Counted in the window's navigator and not in the pane's: the shell is the first page and the
  // invitation the second.
  runLoopUntil([&] { return navigator.depth() == 2; });
  // Cleared when it is opened, so the next shell does not open it again.
  EXPECT_FALSE(state->pendingInvite);
}

TEST_F(AppShellTest, TheShellReleasesWhatItHeldWhenItGoes) {
  signInDemo();
  auto& shell = openShell(1360);
  // The actions have to be there first; otherwise finding none at the end would not show that the
  // shell withdrew them.
  runLoopUntil([&] { return ui::WindowFrame::actions.value().has_value(); });
  (void)shell;
  navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
  // The shell may be destroyed in a later turn than the one that replaced it, and what it held is
  // released with it.
  runLoopUntil([] { return AppShell::current() == nullptr; });
  EXPECT_FALSE(ui::WindowFrame::actions.value().has_value());
  EXPECT_EQ(address(), "/");
  EXPECT_TRUE(shell::ShortcutBus::app().bindings().empty()) << "the shell's keys are withdrawn";
}

}  // namespace
}  // namespace zelvo::test
