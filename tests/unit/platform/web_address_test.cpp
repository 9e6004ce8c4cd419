#include "core/platform/web_address.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zelvo {
namespace {

class WebAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WebAddress::setFrameDeferral({});
    WebAddress::reset();
    titleConnection_ = WebAddress::pageTitle().addListener([this] { titles_.push_back(WebAddress::pageTitle().value()); });
    shellConnection_ = WebAddress::onUncovered([this] { ++shellReapplied_; });
  }
  void TearDown() override {
    WebAddress::setFrameDeferral({});
    WebAddress::reset();
  }

  std::string address() const { return WebAddress::current() ? WebAddress::current()->address : "<none>"; }

  std::vector<std::string> titles_;
  int shellReapplied_ = 0;
  ScopedConnection titleConnection_;
  ScopedConnection shellConnection_;
};

TEST_F(WebAddressTest, CoversNestOverTheShellPage) {
  WebAddress::frame("/devices", "Phones");
  EXPECT_EQ(address(), "/devices");
  WebAddress::cover("/devices/7", "Pixel");
  WebAddress::frame("/store", "Store");
  EXPECT_EQ(address(), "/devices/7") << "the shell's page waits under a cover";
  WebAddress::cover("/settings/security", "Security");
  WebAddress::swap("/settings/privacy", "Privacy");
  EXPECT_EQ(address(), "/settings/privacy");
  EXPECT_EQ(WebAddress::coverCount(), 2U);
  WebAddress::uncover();
  EXPECT_EQ(address(), "/devices/7");
  EXPECT_EQ(shellReapplied_, 0);
  WebAddress::uncover();
  EXPECT_EQ(shellReapplied_, 1);
  WebAddress::uncover();
  EXPECT_EQ(shellReapplied_, 2) << "with an empty stack the shell re-applies its page";
  EXPECT_EQ(titles_, (std::vector<std::string>{"Phones · Zelvo Cloud", "Pixel · Zelvo Cloud",
                                               "Security · Zelvo Cloud", "Privacy · Zelvo Cloud",
                                               "Pixel · Zelvo Cloud"}));
}

TEST_F(WebAddressTest, SwapWithoutCoverDoesNothingAndResetClearsAll) {
  WebAddress::frame("/devices", "Phones");
  WebAddress::swap("/x", "X");
  EXPECT_EQ(address(), "/devices");
  WebAddress::cover("/devices/7", "");
  EXPECT_EQ(WebAddress::current()->fullTitle, "Zelvo Cloud");
  WebAddress::reset();
  EXPECT_EQ(WebAddress::coverCount(), 0U);
  EXPECT_EQ(*WebAddress::current(), (WebAddress::Page{"/", "Zelvo Cloud"}));
}

TEST_F(WebAddressTest, DuringAFrameSeveralUpdatesPublishOnceAfterIt) {
  std::vector<std::function<void()>> afterFrame;
  bool building = true;
  WebAddress::setFrameDeferral([&](std::function<void()> callback) {
    if (!building) return false;
    afterFrame.push_back(std::move(callback));
    return true;
  });
  WebAddress::cover("/a", "A");
  WebAddress::cover("/b", "B");
  WebAddress::swap("/c", "C");
  EXPECT_TRUE(titles_.empty());
  ASSERT_EQ(afterFrame.size(), 1U);
  building = false;
  afterFrame.front()();
  EXPECT_EQ(titles_, std::vector<std::string>{"C · Zelvo Cloud"});
  WebAddress::uncover();
  EXPECT_EQ(titles_.back(), "A · Zelvo Cloud") << "outside a frame it publishes at once";
}

// Every rule that decides where plain http or our credentials may go, against one API origin.
TEST(WebAddressRules, WhereCredentialsAndPlainHttpMayGo) {
  const std::optional<WebAddress> remoteApi = WebAddress::parse("https://api.zelvo.example");
  const std::optional<WebAddress> localApi = WebAddress::parse("http://127.0.0.1:8080");
  ASSERT_TRUE(remoteApi && localApi);
  struct Case {
    const char* address;
    bool parses;
    bool namedLoopback;  // the gateway rule: exactly three hosts
    bool thisMachine;
    bool secureOrThisMachine;
    bool credentialsForRemote;
    bool credentialsForLocal;
  };
  const Case cases[] = {
      {"https://api.zelvo.example/v1/me", true, false, false, true, true, false},
      {"HTTPS://API.Zelvo.Example:443/v1", true, false, false, true, true, false},
      {"https://api.zelvo.example:8443/v1", true, false, false, true, false, false},
      {"http://api.zelvo.example/v1", true, false, false, false, false, false},
      {"https://api.zelvo.example.evil.example/", true, false, false, true, false, false},
      {"wss://api.zelvo.example/v1", true, false, false, true, false, false},
      {"http://127.0.0.1:8080/v1/me", true, true, true, true, false, true},
      {"HTTP://127.0.0.1:8080/v1/me", true, true, true, true, false, true},
      {"http://127.0.0.1:8081/v1/me", true, true, true, true, false, false},
      {"http://localhost:8080/", true, true, true, true, false, false},
      {"ws://LOCALHOST:1/", true, true, true, true, false, false},
      {"http://[::1]:9/", true, true, true, true, false, false},
      {"http://127.9.8.7/", true, false, true, true, false, false},
      {"http://127.evil.example/", true, false, false, false, false, false},
      {"http://127.0.0.1.evil.example/", true, false, false, false, false, false},
      {"http://127.0.0.1@evil.example/", true, false, false, false, false, false},
      {"http://127.0.0.256/", true, false, false, false, false, false},
      {"http://127.1/", true, false, false, false, false, false},
      {"http://0.0.0.0/", true, false, false, false, false, false},
      {"http://mylocalhost/", true, false, false, false, false, false},
      {"ftp://127.0.0.1/", true, true, true, false, false, false},
      {"https:///no-host", false, false, false, false, false, false},
      {"api.zelvo.example", false, false, false, false, false, false},
      {"https://api.zelvo.example/a b", false, false, false, false, false, false},
      {"https://api.zelvo.example/\r\n", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const std::optional<WebAddress> address = WebAddress::parse(c.address);
    ASSERT_EQ(address.has_value(), c.parses);
    if (!address) continue;
    EXPECT_EQ(address->isNamedLoopback(), c.namedLoopback);
    EXPECT_EQ(address->isThisMachine(), c.thisMachine);
    EXPECT_EQ(address->isSecureOrThisMachine(), c.secureOrThisMachine);
    EXPECT_EQ(address->mayCarryCredentialsOf(*remoteApi), c.credentialsForRemote);
    EXPECT_EQ(address->mayCarryCredentialsOf(*localApi), c.credentialsForLocal);
  }
}

TEST(WebAddressRules, PartsAndWritingBack) {
  const std::optional<WebAddress> address = WebAddress::parse("WSS://Gw.Example:9443/v1/connect?t=%2F#f");
  ASSERT_TRUE(address);
  EXPECT_EQ(address->scheme(), "wss");
  EXPECT_EQ(address->host(), "gw.example");
  EXPECT_EQ(address->port(), 9443);
  EXPECT_EQ(address->path(), "/v1/connect");
  EXPECT_EQ(address->hostAndPort(), "gw.example:9443");
  EXPECT_EQ(address->text(), "wss://Gw.Example:9443/v1/connect?t=%2F#f");
  EXPECT_EQ(address->withHost("api.example").text(), "wss://api.example:9443/v1/connect?t=%2F#f");
  EXPECT_EQ(address->withScheme("https").withPath("/ping").text(), "https://Gw.Example:9443/ping");
  EXPECT_EQ(WebAddress::parse("https://a.example")->hostAndPort(), "a.example:443");
  EXPECT_EQ(WebAddress::parse("ws://[::1]/x")->withHost("::1").text(), "ws://[::1]/x");

  // Redirect targets: relative to the address that answered, and whether they stay with its origin.
  const std::optional<WebAddress> api = WebAddress::parse("https://api.example/v1/a/b");
  EXPECT_EQ(api->resolve("c")->text(), "https://api.example/v1/a/c");
  EXPECT_EQ(api->resolve("/v2/x?y=1")->text(), "https://api.example/v2/x?y=1");
  EXPECT_TRUE(api->resolve("//api.example:443/z")->isSameOrigin(*api));
  EXPECT_FALSE(api->resolve("//elsewhere.example/z")->isSameOrigin(*api));
  EXPECT_FALSE(api->resolve("http://api.example/z")->isSameOrigin(*api));
}

}  // namespace
}  // namespace zelvo
