#include "phone/loopback_ice.h"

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

}  // namespace zelvo::fakecloud
