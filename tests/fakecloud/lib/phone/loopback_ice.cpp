/*
 * Confines WebRTC test traffic to this machine, both by steering a webrtcbin's ICE agent and by
 * moving the whole process into a network namespace of its own. The private variant adds a veth
 * pair, an address and a default route there through hand-built rtnetlink messages, each sent on a
 * fresh socket and confirmed by the kernel's acknowledgement. Those steps depend on their order:
 * an interface must exist before it gets an address, and be up before a route can leave through
 * it. The candidate checks read only the text of the candidate line and touch no network state.
 */
#include "phone/loopback_ice.h"

#include <arpa/inet.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/webrtc/nice_agent.h"

namespace zelvo::fakecloud {
namespace {

// setUp copies at most IFNAMSIZ - 1 (15) characters, so a longer name would be cut there and match
// no interface.
constexpr const char* kPrivateInterface = "zelvo0";
constexpr const char* kPrivatePeer = "zelvo1";

// "candidate:<foundation> <component> <transport> <priority> <address> <port> typ …": the address, or "".
std::string candidateAddress(std::string_view candidate) {
  std::istringstream words{std::string(candidate)};
  std::vector<std::string> fields;
  for (std::string word; fields.size() < 5 && words >> word;) {
    fields.push_back(word);
  }
  return fields.size() == 5 ? fields[4] : "";
}

// The socket carries no traffic; interface ioctls just need some descriptor. The present flags are
// read first so that setting IFF_UP keeps the others.
bool setUp(const char* name) {
  const int probe = socket(AF_INET, SOCK_DGRAM, 0);
  if (probe < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
  bool up = ioctl(probe, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
  up = up && ioctl(probe, SIOCSIFFLAGS, &request) == 0;
  close(probe);
  return up;
}

// One rtnetlink request, built attribute by attribute (nested ones closed by `close`).
class NetlinkRequest {
 public:
  // The header goes in first with its length still zero; send() fills that in. NLM_F_ACK makes the
  // kernel reply on success too, and send() relies on that reply.
  NetlinkRequest(std::uint16_t type, std::uint16_t flags) {
    nlmsghdr header{};
    header.nlmsg_type = type;
    header.nlmsg_flags = static_cast<std::uint16_t>(flags | NLM_F_REQUEST | NLM_F_ACK);
    header.nlmsg_seq = 1;
    put(&header, sizeof header);
  }
  // Pads after every piece to netlink's 4-byte alignment, so the next header or attribute starts
  // where the kernel looks for it.
  void put(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    bytes_.resize(NLMSG_ALIGN(bytes_.size()));
  }
  // The length covers header and data but not the padding: "zelvo0" with its terminator is 7
  // bytes, so rta_len is 11 while the attribute takes up 12.
  void attribute(std::uint16_t type, const void* data, std::size_t size) {
    rtattr head{};
    head.rta_type = type;
    head.rta_len = static_cast<std::uint16_t>(RTA_LENGTH(size));
    const std::size_t at = bytes_.size();
    put(&head, sizeof head);
    bytes_.resize(at + RTA_LENGTH(0));
    put(data, size);
  }
  void attribute(std::uint16_t type, const char* text) { attribute(type, text, std::strlen(text) + 1); }
  // Starts a nested attribute and returns its offset, not a pointer, because later puts may
  // reallocate the buffer.
  std::size_t open(std::uint16_t type) {
    const std::size_t at = bytes_.size();
    rtattr head{};
    head.rta_type = type;
    put(&head, sizeof head);
    return at;
  }
  // The length runs to the present end of the buffer, so close a nested attribute before adding
  // anything that belongs outside it.
  void close(std::size_t at) {
    auto* head = reinterpret_cast<rtattr*>(bytes_.data() + at);
    head->rta_len = static_cast<std::uint16_t>(bytes_.size() - at);
  }

  // Sends it and waits for the kernel's acknowledgement; true when it took it.
  bool send() {
    reinterpret_cast<nlmsghdr*>(bytes_.data())->nlmsg_len = static_cast<std::uint32_t>(bytes_.size());
    const int link = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (link < 0) return false;
    bool taken = false;
    if (::send(link, bytes_.data(), bytes_.size(), 0) == static_cast<ssize_t>(bytes_.size())) {
      alignas(nlmsghdr) char answer[4096];
      // Blocks until the kernel answers. An acknowledgement is an NLMSG_ERROR message whose error
      // is 0; a refusal carries a negative errno.
      const ssize_t size = recv(link, answer, sizeof answer, 0);
      const auto* reply = reinterpret_cast<const nlmsghdr*>(answer);
      if (size >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))) && reply->nlmsg_type == NLMSG_ERROR) {
        taken = static_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error == 0;
      }
    }
    ::close(link);
    return taken;
  }

 private:
  std::vector<char> bytes_;
};

// Both ends are made by one request, and NLM_F_EXCL makes it fail if a name is already in use.
bool addVethPair(const char* name, const char* peer) {
  NetlinkRequest request(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL);
  const ifinfomsg link{};
  request.put(&link, sizeof link);
  request.attribute(IFLA_IFNAME, name);
  const auto info = request.open(IFLA_LINKINFO);
  request.attribute(IFLA_INFO_KIND, "veth");
  const auto data = request.open(IFLA_INFO_DATA);
  const auto other = request.open(VETH_INFO_PEER);
  // The peer is described like a link of its own, so its nested attribute begins with a second
  // ifinfomsg before the name.
  request.put(&link, sizeof link);
  request.attribute(IFLA_IFNAME, peer);
  request.close(other);
  request.close(data);
  request.close(info);
  return request.send();
}

bool addAddress(const char* name, const char* address, int prefix) {
  in_addr value{};
  const unsigned index = if_nametoindex(name);
  // Index 0 means there is no interface of that name.
  if (index == 0 || inet_pton(AF_INET, address, &value) != 1) return false;
  NetlinkRequest request(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL);
  ifaddrmsg entry{};
  entry.ifa_family = AF_INET;
  entry.ifa_prefixlen = static_cast<unsigned char>(prefix);
  entry.ifa_scope = RT_SCOPE_UNIVERSE;
  entry.ifa_index = index;
  request.put(&entry, sizeof entry);
  request.attribute(IFA_LOCAL, &value, sizeof value);
  request.attribute(IFA_ADDRESS, &value, sizeof value);
  return request.send();
}

// A default route into the pair: a browser without the page's camera permission gathers only on the address its
// default route leaves from. Nothing answers behind it (the peer end has no address and nothing forwards), so no
// packet leaves the namespace.
bool addDefaultRoute(const char* name) {
  const unsigned index = if_nametoindex(name);
  if (index == 0) return false;
  NetlinkRequest request(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL);
  // Without a destination attribute and with a zero prefix length the route matches every IPv4
  // address. No gateway is given, hence the link scope.
  rtmsg route{};
  route.rtm_family = AF_INET;
  route.rtm_table = RT_TABLE_MAIN;
  route.rtm_protocol = RTPROT_BOOT;
  route.rtm_scope = RT_SCOPE_LINK;
  route.rtm_type = RTN_UNICAST;
  request.put(&route, sizeof route);
  const std::uint32_t out = index;
  request.attribute(RTA_OIF, &out, sizeof out);
  return request.send();
}

// No IPv6 link-local addresses on the pair: the network holds the one IPv4 address alone. Where IPv6 is off
// altogether there is nothing to turn off.
void withoutIpv6(const char* name) {
  const std::string path = std::string("/proc/sys/net/ipv6/conf/") + name + "/disable_ipv6";
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs("1", file);
    std::fclose(file);
  }
}

bool inPrivateNetwork(const std::string& address) {
  in_addr value{};
  in_addr base{};
  if (inet_pton(AF_INET, address.c_str(), &value) != 1 || inet_pton(AF_INET, kPrivateAddress, &base) != 1) {
    return false;
  }
  const std::uint32_t mask = kPrivatePrefix == 0 ? 0 : ~std::uint32_t{0} << (32 - kPrivatePrefix);
  return (ntohl(value.s_addr) & mask) == (ntohl(base.s_addr) & mask);
}

}  // namespace

void keepIceOnLoopback(GstElement* webrtc) {
  api::askNoPortMapping(webrtc);
  GstObject* agent = nullptr;
  // The getter hands over a reference of its own, which is released at the end.
  g_object_get(webrtc, "ice-agent", &agent, nullptr);
  if (agent == nullptr) {
    return;
  }
  gboolean added = FALSE;
  g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
  g_object_set(agent, "ice-tcp", FALSE, nullptr);
  gst_object_unref(agent);
}

bool isLoopbackCandidate(std::string_view candidate) { return candidateAddress(candidate) == "127.0.0.1"; }

bool isCandidateIn(std::string_view candidate, CandidateNetwork network) {
  const std::string address = candidateAddress(candidate);
  switch (network) {
    case CandidateNetwork::loopback:
      return address == "::1" || address.rfind("127.", 0) == 0;
    case CandidateNetwork::privateNetwork:
      return inPrivateNetwork(address);
  }
  return false;
}

// A new namespace holds only lo, and that starts down.
bool isolateOnLoopback() { return unshare(CLONE_NEWNET) == 0 && setUp("lo"); }

bool isolateOnPrivateNetwork() {
  // A failure in a later step does not undo the unshare: the process stays in the new namespace
  // even when this returns false.
  if (!isolateOnLoopback() || !addVethPair(kPrivateInterface, kPrivatePeer)) return false;
  // Done while both ends are still down, since the kernel assigns a link-local address when an
  // interface comes up.
  withoutIpv6(kPrivateInterface);
  withoutIpv6(kPrivatePeer);
  // A veth end has carrier only while its peer is up too, so both are raised. The route comes last
  // because the kernel refuses one through an interface that is down.
  return addAddress(kPrivateInterface, kPrivateAddress, kPrivatePrefix) && setUp(kPrivateInterface) &&
         setUp(kPrivatePeer) && addDefaultRoute(kPrivateInterface);
}

}  // namespace zelvo::fakecloud
