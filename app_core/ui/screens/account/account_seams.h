#pragma once

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// Support conversations as the account screens show them; none until the support area keeps them.
int supportUnreadCount(const AppState& state);
// How many support conversations have an unread reply.
int supportConversationsWithUnread(const AppState& state);

}  // namespace zelvo::ui
