#pragma once

#include <span>
#include <vector>

#include "core/shell/shortcut_bus.h"

namespace zelvo::shell {

// What a key of the shell's key map does.
enum class ShellCommand { selectTab, notifications, nextTab, previousTab, back, forward, closePage, settings, shortcuts };

struct ShellKeyBinding {
  ActivatorRef keys;
  ShellCommand command;
  int tab = -1;  // for selectTab
};

// The shell's key map: Ctrl and the digits select the tabs in the sidebar's order, the next digit opens the
// notifications; Ctrl+Tab steps, Alt+Left and Alt+Right travel, Ctrl+W closes the pane's page, Ctrl+Comma the
// settings, Ctrl+Slash and F1 the shortcuts.
std::vector<ShellKeyBinding> shellKeyMap(std::span<const int> order);

// The map on the bus, each command run by `run`.
BindingMap bindShellKeys(const std::vector<ShellKeyBinding>& map,
                         const std::function<void(ShellCommand, int tab)>& run);

}  // namespace zelvo::shell
