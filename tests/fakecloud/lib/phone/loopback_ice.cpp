#include "phone/loopback_ice.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace zelvo::fakecloud {

void keepIceOnLoopback(GstElement* webrtc) {
  GstObject* agent = nullptr;
  g_object_get(webrtc, "ice-agent", &agent, nullptr);
  if (agent == nullptr) {
    return;
  }
  gboolean added = FALSE;
  g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
  g_object_set(agent, "ice-tcp", FALSE, nullptr);
  gst_object_unref(agent);
}

bool isLoopbackCandidate(std::string_view candidate) {
  // "candidate:<foundation> <component> <transport> <priority> <address> <port> typ …"
  std::istringstream words{std::string(candidate)};
  std::vector<std::string> fields;
  for (std::string word; fields.size() < 5 && words >> word;) {
    fields.push_back(word);
  }
  return fields.size() == 5 && fields[4] == "127.0.0.1";
}

bool isolateOnLoopback() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  const int probe = socket(AF_INET, SOCK_DGRAM, 0);
  if (probe < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(probe, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
  up = up && ioctl(probe, SIOCSIFFLAGS, &request) == 0;
  close(probe);
  return up;
}

}  // namespace zelvo::fakecloud
