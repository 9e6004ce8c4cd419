#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cloud/accounts.h"
#include "cloud/billing_book.h"
#include "cloud/google_provider.h"
#include "cloud/http_types.h"
#include "cloud/notification_book.h"
#include "cloud/phone_files.h"
#include "cloud/phones.h"
#include "cloud/proxy_rules.h"
#include "cloud/realtime_hub.h"
#include "cloud/stream_sessions.h"
#include "cloud/support_desk.h"
#include "core/util/clock.h"
#include "core/util/gptr.h"

namespace zelvo::fakecloud {

using Responder = std::function<Answer(const Request&)>;

// The local double of the service: the HTTP API under "/v1" and the realtime socket on one SoupServer at an
// ephemeral 127.0.0.1 port, on the default main context. Tests script answers per route, read the recorded
// requests and push realtime events; other parts of the double (the stream gateway) attach their handlers to
// `server()`.
class FakeCloud {
 public:
  struct Options {
    bool seedDemo = true;  // the demo account and its phones
    uint16_t port = 0;     // 0 picks a free port
  };
  FakeCloud();
  explicit FakeCloud(Options options);
  ~FakeCloud();
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  uint16_t port() const { return port_; }
  std::string origin() const;         // http://127.0.0.1:PORT, the API origin
  std::string realtimeUrl() const;    // ws://127.0.0.1:PORT/v1
  std::string websocketBase() const;  // ws://127.0.0.1:PORT
  SoupServer* server() const { return server_.get(); }

  // The default behaviour, by verb and path template ("/v1/devices/{phone}": a braced name matches one segment,
  // handed to the responder percent-decoded in `Request::params`).
  void route(std::string method, std::string pathTemplate, Responder responder);

  // Scripts take precedence over routes; the newest matching script answers. A script with `times` > 0 is used
  // that many times and then forgotten; 0 keeps it until `clearScripts`.
  void script(std::string method, std::string pathTemplate, Answer answer, int times = 0);
  void script(std::string method, std::string pathTemplate, Responder responder, int times = 0);
  void clearScripts();
  // The clock scripted delays run on, the real one unless a test hands its own: on a virtual clock a delayed answer
  // goes when the test moves the clock past its delay. Answers already held keep the clock they were held on.
  void setClock(Clock& clock) { clock_ = &clock; }
  // Answers waiting out their scripted delay (their requests have come).
  std::size_t heldAnswers() const;
  // Sends every answer waiting out its delay now, as at the end of a test whose clock nobody moves on any more.
  void releaseHeld();
  // What the routes answer to `request`, scripts aside: a script can pass the real answer on late.
  Answer routedAnswer(const Request& request);

  // Every request received (the newest 1000), in order of arrival.
  const std::deque<Request>& requests() const { return requests_; }
  std::vector<Request> requestsTo(std::string_view method, std::string_view pathTemplate) const;
  void clearRequests() { requests_.clear(); }
  // Called for every answered request; the program prints a line with it.
  void setObserver(std::function<void(const Request&, const Answer&)> observer) { observer_ = std::move(observer); }

  AccountStore& accounts() { return accounts_; }
  PhoneStore& phones() { return phones_; }
  PhoneFiles& files() { return files_; }
  StreamSessions& streams() { return streams_; }
  RealtimeHub& realtime() { return realtime_; }
  GoogleProvider& google() { return google_; }
  BillingBook& billing() { return billing_; }
  ProxyRules& proxyRules() { return proxyRules_; }
  NotificationBook& notifications() { return notifications_; }
  SupportDesk& support() { return support_; }

  // Stream tickets, for the gateway.
  std::string issueTicket(std::string deviceId) { return streams_.issueTicket(std::move(deviceId)); }
  std::optional<std::string> deviceForTicket(std::string_view ticket) const {
    return streams_.deviceForTicket(ticket);
  }
  // The "gateway_url" of new stream sessions; this server's websocket base unless set.
  void setGatewayUrl(std::string url) { gatewayUrl_ = std::move(url); }
  std::string gatewayUrl() const { return gatewayUrl_.empty() ? websocketBase() : gatewayUrl_; }

  // The account signed in by the request's bearer token, or the 401 answer to give.
  std::variant<std::string, Answer> authorize(const Request& request) const;

 private:
  struct Rule {
    std::string method;
    std::string pathTemplate;
    Responder responder;
    int timesLeft = 0;
  };
  struct Pending;
  static void onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self);
  void release(Pending* pending);

  void handle(SoupServerMessage* message);
  Answer answerFor(Request& request);
  void deliver(SoupServerMessage* message, const Request& request, Answer answer);
  void finish(SoupServerMessage* message, const Request& request, const Answer& answer);
  static void streamGenerated(SoupServerMessage* message, const Answer& answer);

  Options options_;
  AccountStore accounts_;
  PhoneStore phones_;
  PhoneFiles files_;
  StreamSessions streams_;
  RealtimeHub realtime_{accounts_};
  GoogleProvider google_;
  BillingBook billing_;
  ProxyRules proxyRules_;
  NotificationBook notifications_{realtime_};
  SupportDesk support_{notifications_};
  GPtr<SoupServer> server_;
  uint16_t port_ = 0;
  SystemClock systemClock_;
  Clock* clock_ = &systemClock_;
  std::vector<Rule> routes_;
  std::vector<Rule> scripts_;
  std::deque<Request> requests_;
  std::list<std::unique_ptr<Pending>> pending_;
  std::function<void(const Request&, const Answer&)> observer_;
  std::string gatewayUrl_;
};

// Whether a path matches a template; the decoded values of its braced segments go to `params` when given.
bool matchPath(std::string_view pathTemplate, std::string_view path, std::map<std::string, std::string>* params);

}  // namespace zelvo::fakecloud
