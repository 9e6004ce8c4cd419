#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::api {

// A stream session's "ice_servers" (objects with "urls" or "url", "username", "credential") in the form webrtcbin
// takes: one STUN address ("stun://host:port") and TURN addresses with their credentials percent-encoded into the
// user part ("turn://user:pass@host:port?transport=udp", "turns://…"). Entries of other schemes, TURN without
// credentials and anything not an object are left out. The TURN addresses carry secrets: never log them.
struct IceServerUris {
  std::optional<std::string> stun;
  std::vector<std::string> turn;

  static IceServerUris from(const nlohmann::json& servers);
};

}  // namespace zelvo::api
