#pragma once

#include <memory>
#include <string>

#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {

// A real shell over the service double, with every area's pages in the table; on `Window`, the window fixture it
// stands in (the viewer's, for a phone on loopback).
template <class Window = AppWindowFixture>
class ShellFixtureOn : public Window {
 protected:
  ShellFixtureOn() {
    ui::Pages::clear();
    ui::definePages();
  }
  ~ShellFixtureOn() override {
    this->navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::Pages::clear();
  }

  ui::AppShell& openShell() {
    this->resize(1360, 900);
    this->openPage(ui::Pages::build(ui::PageKey::shell, {.tab = "phones"}));
    auto* shell = ui::AppShell::current();
    EXPECT_NE(shell, nullptr);
    runLoopUntil([&] { return shell->canSwapSidebar() && shell->get_mapped(); });
    test::settle(this->window);
    return *shell;
  }
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
};

using ShellFixture = ShellFixtureOn<>;

}  // namespace zelvo::test
