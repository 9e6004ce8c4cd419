/*
 * Maps tab indices to titles and address slugs, and works out which tab comes next when stepping
 * or leaving the store.
 */
#include "core/shell/shell_tab.h"

#include <algorithm>
#include <vector>

namespace zelvo::shell {
namespace {

// The order must follow the ShellTab constants, which index this array.
constexpr std::array<std::string_view, ShellTab::count> kTitles{"Phones", "Store",  "Support", "Account",
                                                                "Wallet", "Learn", "Proxies"};

}  // namespace

std::string_view ShellTab::title(int index) { return valid(index) ? kTitles[index] : std::string_view(); }

std::string ShellTab::slug(int index) {
  if (index == phones) return "devices";
  std::string text(title(index));
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    // Only A to Z change, whatever the locale, so slugs stay the same everywhere.
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

std::optional<int> ShellTab::ofSlug(std::string_view text) {
  for (int index = 0; index < count; ++index) {
    if (slug(index) == text) return index;
  }
  return std::nullopt;
}

int steppedTab(int selected, int delta) {
  std::vector<int> steps;
  for (int tab : kSidebarOrder) {
    // Support opens a dialog instead of a tab, so the steps are 0, 1, 4, 6, 5.
    if (tab != ShellTab::support) steps.push_back(tab);
  }
  const int size = static_cast<int>(steps.size());
  auto found = std::find(steps.begin(), steps.end(), selected);
  const int position = found == steps.end() ? -1 : static_cast<int>(found - steps.begin());
  // The added size keeps a negative remainder in range: from Phones, position 0, a delta of -1
  // gives 4, which is Learn.
  const int next = ((position + delta) % size + size) % size;
  return steps[next];
}

int tabAfterStore(std::optional<int> lastBackTab) {
  const int tab = lastBackTab.value_or(ShellTab::phones);
  // Support and Proxies do not fit and lead to Phones, while Wallet (4) is returned as it is.
  const bool fits = tab == ShellTab::phones || tab == ShellTab::wallet || tab == ShellTab::learn ||
                    tab == ShellTab::account;
  return tab == ShellTab::store || !fits ? ShellTab::phones : tab;
}

}  // namespace zelvo::shell
