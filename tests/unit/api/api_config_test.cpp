/*
 * Checks how the service addresses are chosen from environment variables. Resolve receives a
 * lookup function in place of the real environment, so each case supplies its own variables and no
 * process-wide state is touched. The origin is settled first, and the realtime address either
 * comes from its own variable, follows an overridden origin or stays at the default.
 */
#include "core/api/api_config.h"

#include <gtest/gtest.h>

#include <map>

namespace zelvo::api {
namespace {

// One slash is removed, not the whole run of them, so two slashes leave one.
TEST(ApiConfig, StripDropsOneTrailingSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://a.example/", "https://a.example"},
      {"https://a.example//", "https://a.example/"},
      {"https://a.example", "https://a.example"},
      {"", ""},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(ApiConfig::_strip(url), expected) << url;
}

TEST(ApiConfig, EnvironmentOverrides) {
  // A lookup that returns null stands for an unset variable. These defaults are what the table
  // below expects when an override is refused, so their own form is checked first.
  const ApiConfig::Origins defaults = ApiConfig::resolve([](const char*) { return nullptr; });
  EXPECT_TRUE(defaults.apiOrigin.starts_with("https://"));
  EXPECT_TRUE(defaults.realtimeUrl.starts_with("wss://"));
  EXPECT_TRUE(defaults.realtimeUrl.ends_with("/v1"));

  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    std::string api;
    std::string realtime;
  } cases[] = {
      {"empty variables count as unset", {{"ZELVO_API_ORIGIN", ""}, {"ZELVO_REALTIME_URL", ""}},
       defaults.apiOrigin, defaults.realtimeUrl},
      {"both set", {{"ZELVO_API_ORIGIN", "http://127.0.0.1:8080/"}, {"ZELVO_REALTIME_URL", "ws://127.0.0.1:9/v1"}},
       "http://127.0.0.1:8080/", "ws://127.0.0.1:9/v1"},
      {"realtime follows an overridden origin", {{"ZELVO_API_ORIGIN", "http://localhost:8080/"}},
       "http://localhost:8080/", "ws://localhost:8080/v1"},
      {"secure origin anywhere", {{"ZELVO_API_ORIGIN", "https://staging.example"}}, "https://staging.example",
       "wss://staging.example/v1"},
      {"plain http only to loopback", {{"ZELVO_API_ORIGIN", "http://example.com"}}, defaults.apiOrigin,
       defaults.realtimeUrl},
      {"plain ws only to loopback", {{"ZELVO_REALTIME_URL", "ws://example.com/v1"}}, defaults.apiOrigin,
       defaults.realtimeUrl},
      {"not an address", {{"ZELVO_API_ORIGIN", "api.example"}}, defaults.apiOrigin, defaults.realtimeUrl},
      // Schemes are compared without regard to case: the local double's token never reaches the real service.
      {"secure origin in capitals", {{"ZELVO_API_ORIGIN", "HTTPS://staging.example"}}, "HTTPS://staging.example",
       "wss://staging.example/v1"},
      {"plain origin in capitals", {{"ZELVO_API_ORIGIN", "HTTP://127.0.0.1:8080"}}, "HTTP://127.0.0.1:8080",
       "ws://127.0.0.1:8080/v1"},
      {"a name that starts with 127. is not this machine", {{"ZELVO_API_ORIGIN", "http://127.evil.example:80"}},
       defaults.apiOrigin, defaults.realtimeUrl},
      {"nor is a plain realtime address there", {{"ZELVO_REALTIME_URL", "ws://127.0.0.1.evil.example/v1"}},
       defaults.apiOrigin, defaults.realtimeUrl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiConfig::Origins origins = ApiConfig::resolve([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      // The pointer refers to text held by the case's map, which outlives the call. An empty
      // variable is returned as an empty string, not null, so resolve itself has to treat it as
      // unset.
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(origins.apiOrigin, c.api);
    EXPECT_EQ(origins.realtimeUrl, c.realtime);
  }
}

}  // namespace
}  // namespace zelvo::api
