#pragma once

#include <memory>
#include <string>

#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {

// A real shell over the service double, with every area's pages in the table.
class ShellFixture : public AppWindowFixture {
 protected:
  ShellFixture() {
    ui::Pages::clear();
    ui::definePages();
  }
  ~ShellFixture() override {
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::Pages::clear();
  }

  ui::AppShell& openShell() {
    resize(1360, 900);
    openPage(ui::Pages::build(ui::PageKey::shell, {.tab = "phones"}));
    auto* shell = ui::AppShell::current();
    EXPECT_NE(shell, nullptr);
    runLoopUntil([&] { return shell->canSwapSidebar() && shell->get_mapped(); });
    test::settle(window);
    return *shell;
  }
  std::string toastText() const {
    Gtk::Widget* toast = ui::Toast::current();
    return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
  }
};

}  // namespace zelvo::test
