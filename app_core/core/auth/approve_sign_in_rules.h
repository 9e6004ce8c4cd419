#pragma once

#include <optional>
#include <string>

#include "core/util/time.h"

namespace zelvo::api {
class ApiException;
class ApiDeviceLoginRequest;
}  // namespace zelvo::api

namespace zelvo::auth {

// The sentence shown for a refused read or answer of another computer's sign-in request.
std::string explainSignInRequest(const api::ApiException& error);
// Why a request that is no longer pending cannot be answered; none while it is pending.
std::optional<std::string> settledRequestProblem(const api::ApiDeviceLoginRequest& request);

// The asking computer as the approval page names it.
std::string requestClientTitle(const api::ApiDeviceLoginRequest& request);
// "Linux · 1.4.0", empty parts left out; empty when both are.
std::string requestPlatformLine(const api::ApiDeviceLoginRequest& request);
// "Lisbon, Portugal · 127.0.0.1", empty parts left out; empty when both are.
std::string requestPlaceLine(const api::ApiDeviceLoginRequest& request);
// "Asked 3 min ago"; none when the request time is unknown.
std::optional<std::string> requestAskedLine(const api::ApiDeviceLoginRequest& request, Instant now);

}  // namespace zelvo::auth
