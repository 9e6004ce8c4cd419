// A phone's proxy page rules: the bypass list sent, the status card, and what fills the form.
#include <gtest/gtest.h>

#include "core/proxies/device_proxy_form.h"

namespace zelvo::proxies {
namespace {

using models::DeviceProxy;
using models::RememberedProxy;
using Strings = std::vector<std::string>;

TEST(DeviceProxyForm, TheBypassTextIsSplitAtCommasWithBlanksAndEmptyPiecesDropped) {
  EXPECT_EQ(bypassList(" , 198.51.100.0/24 ,, "), Strings{"198.51.100.0/24"});
  EXPECT_EQ(bypassList(""), Strings{});
  EXPECT_EQ(bypassList("203.0.113.7,198.51.100.0/24"), (Strings{"203.0.113.7", "198.51.100.0/24"}));
  EXPECT_EQ(bypassText({"203.0.113.7", "198.51.100.0/24"}), "203.0.113.7, 198.51.100.0/24");
}

TEST(DeviceProxyForm, TheStatusCardNamesWhatThePhoneUses) {
  DeviceProxy own{.scheme = "socks5", .host = "proxy.example.com", .port = 1080};
  DeviceProxy signedIn = own;
  signedIn.hasPassword = true;
  DeviceProxy saved = own;
  saved.proxyId = "px_1";
  saved.name = "Office";
  DeviceProxy unnamed = saved;
  unnamed.name.clear();
  DeviceProxy off = signedIn;
  off.enabled = false;
  struct Case {
    const char* what;
    std::optional<DeviceProxy> proxy;
    ProxyStatusLine line;
  };
  const Case cases[] = {
      {"none", std::nullopt, {"Direct connection", std::nullopt, false}},
      {"own", own, {"socks5://proxy.example.com:1080", std::nullopt, true}},
      {"signed in", signedIn, {"socks5://proxy.example.com:1080", "Signed in", true}},
      {"saved", saved, {"Office", "Saved proxy", true}},
      {"saved without a name", unnamed, {"socks5://proxy.example.com:1080", "Saved proxy", true}},
      {"off", off, {"socks5://proxy.example.com:1080", "Off", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(proxyStatusLine(c.proxy), c.line);
  }
}

TEST(DeviceProxyForm, TheFormFillsFromThePhonesOwnProxyElseFromARememberedAddress) {
  const DeviceProxy own{.scheme = "https", .host = "own.example.com", .port = 0, .username = "ann",
                        .hasPassword = true, .bypass = {"203.0.113.7"}};
  DeviceProxy saved{.scheme = "http", .host = "saved.example.com", .port = 3128, .bypass = {"198.51.100.0/24"}};
  saved.proxyId = "px_1";
  const RememberedProxy remembered{std::nullopt, "http", "old.example.com", 8080, "bo", true, {"203.0.113.9"}};
  RememberedProxy reference = remembered;
  reference.proxyId = "px_1";

  // An own proxy: every field, with a scheme other than the two read as "socks5" and a port of 0 left empty.
  auto fill = deviceProxyFill(own, remembered);
  ASSERT_TRUE(fill);
  EXPECT_EQ(*fill, (DeviceProxyFill{true, "socks5", "own.example.com", "", "ann", "203.0.113.7", true, false}));
  // A saved proxy: only its bypass.
  fill = deviceProxyFill(saved, remembered);
  ASSERT_TRUE(fill);
  EXPECT_EQ(*fill, (DeviceProxyFill{.server = false, .bypass = "198.51.100.0/24"}));
  // No proxy: a remembered address, asking for its password again.
  fill = deviceProxyFill(std::nullopt, remembered);
  ASSERT_TRUE(fill);
  EXPECT_EQ(*fill, (DeviceProxyFill{true, "http", "old.example.com", "8080", "bo", "203.0.113.9", false, true}));
  // A remembered saved-proxy reference, or nothing remembered, fills nothing.
  EXPECT_EQ(deviceProxyFill(std::nullopt, reference), std::nullopt);
  EXPECT_EQ(deviceProxyFill(std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace zelvo::proxies
