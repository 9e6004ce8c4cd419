#pragma once

namespace zelvo {
class AppState;
}

namespace zelvo::shell {

// The counts the sidebar shows: unread notifications and unread support conversations.
int unreadCount(const AppState& state);
int supportUnreadCount(const AppState& state);

}  // namespace zelvo::shell
