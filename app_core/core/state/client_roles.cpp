#include "core/state/client_roles.h"

#include "core/api/cloud_phone_api.h"
#include "core/api/webrtc/webrtc_session.h"

namespace zelvo {

Task<api::ApiAppRelease> ClientRoles::appRelease(std::string arch) { co_return co_await api_.appRelease(std::move(arch)); }

Task<nlohmann::json> ClientRoles::preferences() { co_return co_await api_.preferences(); }

Task<nlohmann::json> ClientRoles::updatePreferences(nlohmann::json preferences) {
  co_return co_await api_.updatePreferences(std::move(preferences));
}

Task<std::vector<api::ApiPlan>> ClientRoles::plans() { co_return co_await api_.plans(); }

Task<std::vector<api::ApiRegion>> ClientRoles::regions() { co_return co_await api_.regions(); }

Task<std::vector<api::ApiOffer>> ClientRoles::offers() { co_return co_await api_.offers(); }

Task<std::vector<api::ApiNewsItem>> ClientRoles::news() { co_return co_await api_.news(); }

Task<std::vector<api::ApiNewsItem>> ClientRoles::liveIncidents() { co_return co_await api_.liveIncidents(); }

Task<std::vector<nlohmann::json>> ClientRoles::kbIndex() { co_return co_await api_.kbIndex(); }

Task<std::vector<api::ApiLegalDocument>> ClientRoles::legalDocuments() { co_return co_await api_.legalDocuments(); }

Task<nlohmann::json> ClientRoles::publicRead(std::string path) { co_return co_await api_.requestPublic(std::move(path)); }

void ClientRoles::seedIceServers() {
  if (const auto& servers = api_.iceServers()) api::WebRtcSession::seedIceServers(nlohmann::json(*servers));
}

}  // namespace zelvo
