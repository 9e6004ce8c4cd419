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

}  // namespace
}  // namespace zelvo
