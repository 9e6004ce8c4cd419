#include "core/models/proxy_address.h"

#include <gtest/gtest.h>

namespace zelvo::models {
namespace {

std::string shown(const std::optional<ProxyParts>& parts) {
  if (!parts) return "none";
  auto or_ = [](const std::optional<std::string>& text) { return text ? "'" + *text + "'" : std::string("-"); };
  return or_(parts->scheme) + " " + parts->host + " " + (parts->port ? std::to_string(*parts->port) : "-") + " " +
         or_(parts->username) + " " + or_(parts->password);
}

struct ReadCase {
  const char* text;
  const char* expected;  // scheme host port user password, "-" for none
};

TEST(ProxyAddress, ParseProxyInput) {
  const ReadCase cases[] = {
      {"socks5://alice:s3cret@proxy.example:1080", "'socks5' proxy.example 1080 'alice' 's3cret'"},
      {"  SOCKS5://proxy.example:1080/path?q=1#frag  ", "'socks5' proxy.example 1080 - -"},
      {"http://proxy.example:8080?x=1", "'http' proxy.example 8080 - -"},
      {"user%40mail:p%3Ass%20w@host:3128", "- host 3128 'user@mail' 'p:ss w'"},
      {"@host:3128", "- host 3128 - -"},
      {"bob@host:3128", "- host 3128 'bob' -"},
      {"bob:@host:3128", "- host 3128 'bob' ''"},
      {":pw@host:3128", "- host 3128 '' 'pw'"},
      {"a@b@host:1", "- host 1 'a@b' -"},  // the last "@" ends the user information
      {"host:port", "- host:port - - -"},
      {"host: 1080 ", "- host 1080 - -"},
      {"[2001:db8::1]:1080", "- [2001:db8::1] 1080 - -"},
      {"[2001:db8::1]", "- [2001:db8::1] - - -"},
      {"[2001:db8::1]:x", "- [2001:db8::1] - - -"},
      {"[2001:db8::1:1080", "- [2001:db8::1:1080 - - -"},
      {"://host:1080", "- : - - -"},  // a "://" at the very start is no scheme; the path cut leaves ":"
      {"   ", "none"},
      {"socks5://:1080", "none"},
      {"user@:1080", "none"},
      // a bad escape is unreadable, never a failure thrown at the caller
      {"us%zzer:pw@host:1080", "none"},
      {"user:pw%@host:1080", "none"},
      {"user:%00@host:1080", "none"},
      {"user:%ff%fe@host:1080", "none"},  // not UTF-8 once decoded
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(parseProxyInput(c.text)), c.expected);
  }
}

TEST(ProxyAddress, ParseProxyLine) {
  const ReadCase cases[] = {
      {"host:1080:user:pass", "- host 1080 'user' 'pass'"},
      {" host : 1080 :us er: pa%20ss ", "- host 1080 'us er' ' pa%20ss'"},  // the four-part form is taken as written
      {"user:pass@host:1080", "- host 1080 'user' 'pass'"},
      {"socks5://host:1080", "'socks5' host 1080 - -"},
      {"host:1080", "- host 1080 - -"},
      {"host", "none"},  // no port
      {"host:1080:user", "none"},
      {":1080:user:pass", "none"},
      {"host:x:user:pass", "none"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(parseProxyLine(c.text)), c.expected);
  }
}

TEST(ProxyAddress, ParseProxyListReadsAMixedPasteWithTheReasonOfEveryFailure) {
  const std::string paste =
      "# my proxies\r\n"                       // 1: comment
      "host-a.example:1080:alice:pa ss\r\n"    // 2: four parts, a blank inside the password
      "\r\n"                                   // 3: blank
      "   \n"                                  // 4: blank
      "host-b.example:70000\n"                 // 5: port out of range
      "host-c.example\n"                       // 6: no port
      "socks5://bob:p%40ss@host-d.example:1081/some/path?x#y\r\n"  // 7: address form
      "[2001:db8::7]:8080\n"                   // 8: IPv6 in brackets
      "host-e.example:0\n"                     // 9: port 0
      "a:b:c\n"                                // 10: three parts
      "http://us%zz:pw@host-f.example:1082\n"  // 11: bad escape
      "  # indented comment\n"                 // 12
      "host-g.example:3128";                   // 13: no final line end

  ProxyList list = parseProxyList(paste);

  const std::vector<ProxyParts> expectedParts = {
      {std::nullopt, "host-a.example", 1080, "alice", "pa ss"},
      {"socks5", "host-d.example", 1081, "bob", "p@ss"},
      {std::nullopt, "[2001:db8::7]", 8080, std::nullopt, std::nullopt},
      {std::nullopt, "host-g.example", 3128, std::nullopt, std::nullopt},
  };
  EXPECT_EQ(list.parts, expectedParts);

  const std::vector<ProxyListFailure> expectedFailures = {
      {5, "host-b.example:70000", "port 70000 is not between 1 and 65535"},
      {6, "host-c.example", "no host and port"},
      {9, "host-e.example:0", "port 0 is not between 1 and 65535"},
      {10, "a:b:c", "no host and port"},
      {11, "http://us%zz:pw@host-f.example:1082", "bad percent escape in the user name or password"},
  };
  EXPECT_EQ(list.failures, expectedFailures);
}

TEST(ProxyAddress, LineEndsDoNotChangeTheReading) {
  const std::string unix = "h1:1\n\nh2:2\nbad\n";
  const std::string windows = "h1:1\r\n\r\nh2:2\r\nbad\r\n";
  ProxyList a = parseProxyList(unix);
  ProxyList b = parseProxyList(windows);
  EXPECT_EQ(a.parts, b.parts);
  EXPECT_EQ(a.failures, b.failures);
  ASSERT_EQ(a.failures.size(), 1u);
  EXPECT_EQ(a.failures[0].line, 4u);
  EXPECT_TRUE(parseProxyList("").parts.empty());
}

TEST(ProxyAddress, ProxyAddressProblem) {
  const std::optional<ProxyAddressProblem> noProblem;
  const ProxyAddressProblem host{ProxyAddressField::host, "Enter the proxy host."};
  const ProxyAddressProblem port{ProxyAddressField::port, "Enter the proxy port, between 1 and 65535."};
  struct Case {
    const char* host;
    std::optional<std::int64_t> port;
    std::optional<ProxyAddressProblem> expected;
  } cases[] = {
      {"proxy.example", 1080, noProblem},  {"proxy.example", 1, noProblem},     {"proxy.example", 65535, noProblem},
      {"proxy.example", 0, port},          {"proxy.example", 65536, port},      {"proxy.example", -1, port},
      {"proxy.example", std::nullopt, port}, {" \t", 1080, host},
      {"", std::nullopt, host},  // the host is named first even when the port is wrong too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + ":" + (c.port ? std::to_string(*c.port) : "none"));
    EXPECT_EQ(proxyAddressProblem(c.host, c.port), c.expected);
  }
}

}  // namespace
}  // namespace zelvo::models
