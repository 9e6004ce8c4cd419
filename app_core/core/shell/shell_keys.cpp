/*
 * Describes the shell's keys as plain data first, then turns that data into bindings for the
 * shortcut bus, with one callback receiving the commands.
 */
#include "core/shell/shell_keys.h"

#include <algorithm>

namespace zelvo::shell {

std::vector<ShellKeyBinding> shellKeyMap(std::span<const int> order) {
  std::vector<ShellKeyBinding> map;
  const int numbered = std::min<int>(static_cast<int>(order.size()), 7);
  for (int position = 0; position < numbered; ++position) {
    map.push_back({control(keys::digit(position + 1)), ShellCommand::selectTab, order[position]});
  }
  // Six tabs take Ctrl+1 to Ctrl+6 and leave Ctrl+7 for the notifications; with seven tabs no
  // digit is left for them.
  if (order.size() < 7) map.push_back({control(keys::digit(numbered + 1)), ShellCommand::notifications});
  map.push_back({control(keys::tab), ShellCommand::nextTab});
  map.push_back({control(keys::tab, true), ShellCommand::previousTab});
  map.push_back({activator({.key = keys::left, .alt = true}), ShellCommand::back});
  map.push_back({activator({.key = keys::right, .alt = true}), ShellCommand::forward});
  map.push_back({reserved(keys::letter('w')), ShellCommand::closePage});
  map.push_back({control(keys::comma), ShellCommand::settings});
  map.push_back({control(keys::slash), ShellCommand::shortcuts});
  map.push_back({activator({.key = keys::f1}), ShellCommand::shortcuts});
  return map;
}

BindingMap bindShellKeys(const std::vector<ShellKeyBinding>& map,
                         const std::function<void(ShellCommand, int tab)>& run) {
  BindingMap bound;
  for (const auto& binding : map) {
    // The callback, command and tab are captured by value, so the bindings may outlive both
    // arguments. The activator is shared rather than rebuilt, which keeps the identity the bus
    // compares.
    bound.emplace_back(binding.keys, [run, command = binding.command, tab = binding.tab] { run(command, tab); });
  }
  return bound;
}

}  // namespace zelvo::shell
