#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::api {

// Where the service is. The API origin and the realtime address are build settings; the environment variables
// ZELVO_API_ORIGIN and ZELVO_REALTIME_URL override them (for the local double and tests), read once at first use.
class ApiConfig {
 public:
  ApiConfig() = delete;

  // The configured base address of the HTTP API (the API origin), one trailing "/" dropped. A client may be given
  // another one; what it reaches is its own (ApiCore::baseUrl).
  static std::string baseUrl();
  // The configured realtime endpoint (path "/v1"), one trailing "/" dropped.
  static std::string realtimeUrl();

  static std::string _strip(std::string_view url);

  struct Origins {
    std::string apiOrigin;
    std::string realtimeUrl;
  };
  using Lookup = std::function<const char*(const char* name)>;
  // The origins from the build defaults and an environment lookup. An empty variable counts as unset; a realtime
  // address left unset while the API origin is overridden follows that origin (wss for https, ws for http) so
  // that a local double's token never travels to the real service. Plain http and ws are taken for loopback only.
  static Origins resolve(const Lookup& lookup);

  // The realtime endpoint that belongs to an API origin: wss for https, ws for http, path "/v1"; the built-in one
  // when the origin is not an http(s) address.
  static std::string realtimeOf(const std::string& apiOrigin);
  // Whether `url` reaches this machine (see WebAddress::isThisMachine).
  static bool onThisMachine(const std::string& url);

  // Whether `url` is a `secure` address, or a `plain` one to this machine (a loopback host).
  static bool secureOrLoopback(const std::string& url, std::string_view secure, std::string_view plain);

  // One address override from the environment: none when unset or empty, and none (with a log line) unless it is
  // a `secure` address, or a `plain` one to this machine.
  static std::optional<std::string> overrideFrom(const Lookup& lookup, const char* name, std::string_view secure,
                                                 std::string_view plain);
};

}  // namespace zelvo::api
