/*
 * Reads the sidebar's two unread counts straight from the app state, keeping no copy.
 */
#include "core/shell/sidebar_counts.h"

#include "core/state/app_state.h"

namespace zelvo::shell {

int unreadCount(const AppState& state) { return state.notifications().unreadCount(); }
int supportUnreadCount(const AppState& state) { return state.support().supportUnreadCount(); }

}  // namespace zelvo::shell
