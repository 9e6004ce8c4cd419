#pragma once

namespace zelvo {
class AppState;
}

namespace zelvo::shell {

// The counts the sidebar shows. Their areas (notifications, support) fill these in when they land; until then
// nothing is unread.
int unreadCount(const AppState& state);
int supportUnreadCount(const AppState& state);

}  // namespace zelvo::shell
