#include "core/shell/sidebar_counts.h"

namespace zelvo::shell {

int unreadCount(const AppState&) { return 0; }
int supportUnreadCount(const AppState&) { return 0; }

}  // namespace zelvo::shell
