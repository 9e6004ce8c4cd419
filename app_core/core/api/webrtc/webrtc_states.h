#pragma once

#include <string_view>

namespace zelvo::api {

// The peer connection's states as webrtcbin reports them; the log uses the library's names.
enum class PeerConnectionState { fresh, connecting, connected, disconnected, failed, closed };
enum class IceConnectionState { fresh, checking, connected, completed, failed, disconnected, closed };

std::string_view stateName(PeerConnectionState state);
std::string_view stateName(IceConnectionState state);

}  // namespace zelvo::api
