#include "ui/app/pages.h"

#include "core/shell/shell_tab.h"
#include "ui/screens/shell/app_shell.h"

namespace zelvo::ui {

// Each area adds its pages and actions here as it lands; what is missing stays a titled placeholder.
void definePages() {
  Pages::define(PageKey::shell, [](const PageArgs& args) {
    return std::make_unique<AppShell>(shell::ShellTab::ofSlug(args.tab).value_or(shell::ShellTab::phones));
  });
  Pages::define(ActionKey::goHome, [](const PageArgs& args) {
    if (args.from) AppShell::home(*args.from, shell::ShellTab::ofSlug(args.tab).value_or(shell::ShellTab::phones));
  });
  Pages::define(ActionKey::deviceTap, [](const PageArgs& args) {
    AppShell* shell = args.from ? AppShell::of(*args.from) : nullptr;
    if (!shell) shell = AppShell::current();
    if (shell) shell->openDevice(args.phoneId);
  });
}

}  // namespace zelvo::ui
