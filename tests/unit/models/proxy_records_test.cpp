#include "core/models/proxy_records.h"

#include <gtest/gtest.h>

namespace zelvo::models {
namespace {

using nlohmann::json;

TEST(ProxyRecords, RememberedProxyKeepsEitherShapeAndNeverAPassword) {
  const RememberedProxy saved{"px_1", {}, {}, 0, {}, false, {"example.com", "10.0.0.1"}};
  const RememberedProxy own{std::nullopt, "socks5", "proxy.example", 1080, "alice", true, {"intra.example"}};

  EXPECT_EQ(saved.toJson().dump(), R"({"proxy_id":"px_1","bypass":["example.com","10.0.0.1"]})");
  EXPECT_EQ(own.toJson().dump(),
            R"({"scheme":"socks5","host":"proxy.example","port":1080,"username":"alice","has_password":true,)"
            R"("bypass":["intra.example"]})");
  for (const RememberedProxy& proxy : {saved, own}) {
    EXPECT_EQ(RememberedProxy::fromJson(json::parse(proxy.toJson().dump())), proxy);
  }

  // From the phone's proxy: a saved one drops its address, an own address keeps the password flag only.
  DeviceProxy usesSaved{"http", "h", 8080, "u", true, {"b"}, "px_9", "Office", true};
  EXPECT_EQ(RememberedProxy::of(usesSaved), (RememberedProxy{"px_9", {}, {}, 0, {}, false, {"b"}}));
  DeviceProxy ownAddress{"http", "h", 8080, "u", true, {}, std::nullopt, "", false};
  EXPECT_EQ(RememberedProxy::of(ownAddress), (RememberedProxy{std::nullopt, "http", "h", 8080, "u", true, {}}));
}

TEST(ProxyRecords, StoredValuesThatFitNoShapeAreNothingRemembered) {
  const struct {
    const char* stored;
    bool accepted;
  } cases[] = {
      {R"({"proxy_id":"px_1"})", true},
      {R"({"host":"h","port":1080})", true},
      {R"({"host":"h","port":"1080"})", false},
      {R"({"host":"h","port":1080.0})", false},
      {R"({"host":"","port":1080})", false},
      {R"({"proxy_id":"","port":1080})", false},
      {R"({"proxy_id":5,"host":"h","port":1})", true},  // a non-text id counts as none; the address stands
      {R"({"host":"h","port":1,"has_password":"yes"})", false},
      {R"({"proxy_id":"p","bypass":"x"})", false},
      {R"([1,2])", false},
      {R"("text")", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(RememberedProxy::fromJson(json::parse(c.stored)).has_value(), c.accepted);
  }
}

TEST(ProxyRecords, ViewsAndLabels) {
  api::ApiProxy proxy(json::parse(R"({"scheme":"socks5","host":"h","port":1080.0,"bypass":["a",7,null]})"));
  DeviceProxy device = DeviceProxy::from(proxy);
  EXPECT_EQ(device.label(), "socks5://h:1080");
  EXPECT_EQ(device.bypass, (std::vector<std::string>{"a", "7", "null"}));
  EXPECT_TRUE(device.enabled);
  EXPECT_FALSE(proxy.reportsEnabled());
  EXPECT_THROW(api::ApiProxy(json::parse(R"({"bypass":"a"})")).bypass(), api::JsonTypeError);

  SavedProxy unnamed = SavedProxy::from(api::ApiSavedProxy(json::parse(R"({"host":"h","port":3128})")));
  EXPECT_EQ(unnamed.label(), "h:3128");
  EXPECT_EQ(unnamed.source, "custom");
  EXPECT_EQ(SavedProxy{.name = "Office"}.label(), "Office");

  api::ApiProxyImport answer(json::parse(
      R"({"created":[{"id":"a"},3],"failed":[{"index":4.7},{"index":"2","message":"Duplicate"},"x"]})"));
  EXPECT_EQ(answer.created().size(), 1u);
  EXPECT_EQ(answer.failed(), (std::vector<api::ApiProxyImport::Failure>{{4, "Not accepted"}, {0, "Duplicate"}}));

  api::ApiProxyResult result(json::parse(R"({"proxy":{"host":"h"},"applied":null})"));
  EXPECT_TRUE(result.reportsApplied());
  EXPECT_FALSE(result.applied());
  EXPECT_EQ(result.proxy()->host(), "h");

  auto lines = api::ApiProxyDeviceApply::listOf(api::shareJson(
      json::parse(R"({"devices":[{"device_id":"d1","apply_error":"offline"},1,{"device_id":"d2"}]})")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].applyError(), "offline");
  EXPECT_EQ(lines[1].applyError(), std::nullopt);
}

}  // namespace
}  // namespace zelvo::models
