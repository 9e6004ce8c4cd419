#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::shell {

// The seven tabs of the navigation shell, by index.
struct ShellTab {
  static constexpr int phones = 0;
  static constexpr int store = 1;
  static constexpr int support = 2;
  static constexpr int account = 3;
  static constexpr int wallet = 4;
  static constexpr int learn = 5;
  static constexpr int proxies = 6;
  static constexpr int count = 7;

  static bool valid(int index) { return index >= 0 && index < count; }
  static std::string_view title(int index);
  // "devices" for Phones, else the lower-cased title.
  static std::string slug(int index);
  // The first tab whose slug equals `text` exactly.
  static std::optional<int> ofSlug(std::string_view text);
  // Where a new shell starts: Support and Account open the settings dialog, so they start on Phones.
  static int initial(int tab) { return tab == support || tab == account || !valid(tab) ? phones : tab; }
};

// What stands beside the sidebar: a tab of 0 or more covers the page address, the negative ones leave it alone.
inline constexpr int kSwapNotifications = -1;
inline constexpr int kSwapCheckoutSeat = -2;
inline constexpr int kSwapLearnCategories = -3;

// The sidebar's tab rows, top to bottom (no Account); the numbered shortcuts follow it.
inline constexpr std::array<int, 6> kSidebarOrder{ShellTab::phones, ShellTab::store,   ShellTab::wallet,
                                                  ShellTab::proxies, ShellTab::learn, ShellTab::support};

// The tab `delta` (+1 or -1) steps away from `selected` in the sidebar order without Support, wrapping around.
int steppedTab(int selected, int delta);

// The tab the store's way back leads to: the last tab of the back history (Phones with none), unless that is the
// store itself or a tab that cannot stand in the pane.
int tabAfterStore(std::optional<int> lastBackTab);

}  // namespace zelvo::shell
