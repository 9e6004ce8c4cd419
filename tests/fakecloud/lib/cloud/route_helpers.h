/*
 * Shared pieces for routes: a wrapper that lets only authorized requests reach a handler and
 * passes it the account id, and two common refusals.
 */
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "cloud/fake_cloud.h"

namespace zelvo::fakecloud {

using Handler = std::function<Answer(const Request&, const std::string& accountId)>;

// Wraps a route that needs a signed-in account.
inline Responder signedIn(FakeCloud& cloud, Handler handler) {
  return [&cloud, handler = std::move(handler)](const Request& request) {
    auto who = cloud.authorize(request);
    if (auto* refusal = std::get_if<Answer>(&who)) return *refusal;
    // Reached only after authorization, so refused requests do not touch a session. A missing user
    // agent is passed as "".
    cloud.accounts().touch(request.bearer().value_or(""), request.header("user-agent").value_or(""));
    return handler(request, std::get<std::string>(who));
  };
}

inline Answer noSuchPhone() { return Answer::error(404, "device_not_found", "This phone was not found."); }

inline Answer unreadableBody() { return Answer::error(400, "invalid_body", "The request could not be read."); }

}  // namespace zelvo::fakecloud
