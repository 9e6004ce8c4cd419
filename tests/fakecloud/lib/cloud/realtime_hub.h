#pragma once

#include "core/util/gptr.h"

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::fakecloud {

class AccountStore;

enum class RealtimeAuth { tokenInAddress, firstMessage };

// The realtime WebSocket at "/v1". A client authenticates with "?token=" in the address (percent-decoded) or with
// the first message {"type":"auth","token":…}, which is acknowledged with {"type":"auth.ok"}. Refusals close the
// socket the way the service does: 4401 "authentication failed" for an unknown token, 1001 "token expired" for an
// expired one, 4401 "first message required" when the address form is switched off.
class RealtimeHub {
 public:
  explicit RealtimeHub(const AccountStore& accounts);
  ~RealtimeHub();
  RealtimeHub(const RealtimeHub&) = delete;
  RealtimeHub& operator=(const RealtimeHub&) = delete;

  void attach(SoupServer* server);
  // The HTTP status that upgrades are refused with, when a test scripted one.
  std::optional<int> refusedStatus() const { return refuseStatus_; }

  // Scripting.
  void setRefuseStatus(std::optional<int> status) { refuseStatus_ = status; }
  void setTokenInAddressAccepted(bool accepted) { tokenInAddressAccepted_ = accepted; }
  // When off, a socket without a token in its address is closed with 4401 and a reason naming neither form.
  void setFirstMessageAccepted(bool accepted) { firstMessageAccepted_ = accepted; }
  void setAuthTimeout(std::chrono::milliseconds timeout) { authTimeout_ = timeout; }

  // Sends an event to every authenticated socket (of one account when given). A missing "seq" is filled with the
  // next number of the hub's own sequence, a missing "at" with now; the seq used is returned.
  int64_t push(nlohmann::json event, const std::optional<std::string>& accountId = std::nullopt);
  // Sends a text frame as it is (malformed events, text that is not JSON) to every authenticated socket.
  void pushRaw(const std::string& text, const std::optional<std::string>& accountId = std::nullopt);
  void closeAll(int code, const std::string& reason);
  void closeAccount(std::string_view accountId, int code, const std::string& reason);

  size_t authenticatedCount() const;
  size_t openCount() const;
  // How each socket so far authenticated, in order.
  const std::vector<RealtimeAuth>& authentications() const { return authentications_; }
  // Text frames that clients sent after authenticating.
  const std::vector<std::string>& received() const { return received_; }

 private:
  struct Connection;
  static void onWebsocket(SoupServer*, SoupServerMessage*, const char* path, SoupWebsocketConnection* socket,
                          gpointer self);
  static void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer connection);
  static void onClosed(SoupWebsocketConnection*, gpointer connection);
  static gboolean onAuthTimeout(gpointer connection);

  void accept(GPtr<SoupWebsocketConnection> socket, const std::string& path);
  void authenticate(Connection& connection, const std::string& token, RealtimeAuth how);
  void handleText(Connection& connection, std::string text);
  void prune();

  const AccountStore& accounts_;
  std::list<std::unique_ptr<Connection>> connections_;
  std::vector<RealtimeAuth> authentications_;
  std::vector<std::string> received_;
  std::optional<int> refuseStatus_;
  bool tokenInAddressAccepted_ = true;
  bool firstMessageAccepted_ = true;
  std::chrono::milliseconds authTimeout_{10000};
  int64_t seq_ = 0;
};

}  // namespace zelvo::fakecloud
