#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "core/api/local_store.h"
#include "core/api/socket_prewarm.h"
#include "core/api/video_codec_choice.h"
#include "core/util/clock.h"

namespace zelvo::api {

// The ICE servers sessions start with before their stream session exists.
class IceServerMemory {
 public:
  // Ignored for none, an empty list, or once a session was given servers by `update`.
  void seed(const nlohmann::json& servers);
  // A session's servers: the default from now on, and seeding ends.
  void update(const nlohmann::json& servers);
  // Null when none is known.
  const nlohmann::json& seeded() const { return seeded_; }

 private:
  nlohmann::json seeded_;
  bool updated_ = false;
};

// What the gateway links learnt about the gateways.
struct GatewayMemory {
  // The gateway address of each phone's last stream session, by phone id.
  std::map<std::string, std::string> lastGatewayFor;
  // Gateways (by gatewayKey) that do not take a ticket as a message.
  std::set<std::string, std::less<>> noPreconnect;
  // Gateways (by gatewayKey) that answered a socket ahead with "busy", until when.
  std::map<std::string, Instant, std::less<>> busyUntil;
  // Runs once for each gateway key newly recorded as refusing.
  std::function<void(const std::string&)> onPreconnectRefused;
};

// What the phone streams of one service client learn and share: the video codec decision, the ICE servers, what is
// known of the gateways, and the connections warmed ahead of its sockets. The client makes one; every link and
// media session opened for it uses that one, so two clients in one process never see each other's. Main thread only.
class StreamingMemory {
 public:
  // The codec decision is kept in `store`; everything runs on `clock` (not owned).
  StreamingMemory(LocalStore store, Clock& clock)
      : codecChoice(CodecChoiceStore::in(std::move(store)), clock), sockets(clock), clock_(clock) {}
  StreamingMemory(const StreamingMemory&) = delete;
  StreamingMemory& operator=(const StreamingMemory&) = delete;

  Clock& clock() const { return clock_; }

  VideoCodecChoice codecChoice;
  IceServerMemory iceServers;
  GatewayMemory gateways;
  SocketWarmups sockets;

 private:
  Clock& clock_;
};

}  // namespace zelvo::api
