// Steps that other areas of the app state own and that realtime events, preferences and the local settings start.
// Each does nothing until its area is built; the area fills in its body here.
#include "core/state/app_state.h"

namespace zelvo {

// Wallet and payment methods: reload the balance and activity.
void AppState::loadWalletSoon() {}

// Sharing and ownership transfers.
void AppState::loadInvitationsSoon() {}
void AppState::loadOwnershipOffersSoon() {}
void AppState::dropOutgoingOffer(const std::string& /*phoneId*/) {}

// Support conversations: reload the tickets.
void AppState::loadSupportTicketsSoon() {}

// Notifications and push: the list, the rows an event makes moot, renewal reminders and the system tray.
void AppState::loadNotificationsSoon() {}
void AppState::settledBy(const std::string& /*kind*/, const nlohmann::json& /*payload*/) {}
void AppState::resolveRenewal(const std::string& /*phoneId*/) {}
void AppState::clearTray() {}
void AppState::clearWholeTray() {}

// Phone actions: the record of a failed set-up and the provisioning poll of a phone.

// Phone groups: keep the groups the preferences carry.
void AppState::rememberGroups() {}

// Viewer windows: tell each open one the new theme.
void AppState::broadcastTheme(const std::string& /*name*/) {}

// Streaming: the stored open-time statistics.
void AppState::loadOpenTimes() {}

}  // namespace zelvo
