/*
 * Both unread counts are fixed at 0, whatever the state.
 */
#include "ui/screens/account/account_seams.h"

namespace zelvo::ui {

int supportUnreadCount(const AppState&) { return 0; }

int supportConversationsWithUnread(const AppState&) { return 0; }

}  // namespace zelvo::ui
