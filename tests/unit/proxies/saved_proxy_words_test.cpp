// The saved proxies page's words: which body shows, who uses a proxy, the rows, the toasts after a change and the
// question before a delete.
#include <gtest/gtest.h>

#include <map>

#include "core/proxies/saved_proxy_words.h"

namespace zelvo::proxies {
namespace {

TEST(SavedProxyWords, TheBodyFollowsAvailabilityListAndLoadError) {
  struct Case {
    std::optional<bool> kept;
    bool empty;
    bool failed;
    ProxiesBody body;
  };
  const Case cases[] = {
      {false, true, true, ProxiesBody::notOffered},   {false, false, false, ProxiesBody::notOffered},
      {std::nullopt, true, false, ProxiesBody::spinner}, {std::nullopt, true, true, ProxiesBody::errorAlone},
      {std::nullopt, false, true, ProxiesBody::list},  {true, true, false, ProxiesBody::empty},
      {true, true, true, ProxiesBody::error},          {true, false, true, ProxiesBody::list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kept.value_or(-1) << c.empty << c.failed);
    EXPECT_EQ(proxiesBody(c.kept, c.empty, c.failed), c.body);
  }
  EXPECT_FALSE(showsButtons(ProxiesBody::errorAlone));
  EXPECT_FALSE(showsButtons(ProxiesBody::spinner));
  EXPECT_TRUE(showsButtons(ProxiesBody::error));
}

TEST(SavedProxyWords, UsedByNamesListedPhonesAndCountsMany) {
  const std::map<std::string, std::string> listed{{"a", "Work phone"}, {"b", "Social media"}};
  const PhoneNameOf nameOf = [&listed](const std::string& id) -> std::optional<std::string> {
    auto it = listed.find(id);
    return it == listed.end() ? std::nullopt : std::optional(it->second);
  };
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "Not in use"},
      {{"a"}, "Used by Work phone"},
      {{"gone"}, "Used by a phone"},
      {{"a", "gone"}, "Used by Work phone and a phone"},
      {{"b", "a"}, "Used by Social media and Work phone"},
      {{"a", "b", "gone"}, "Used by 3 phones"},
  };
  for (const auto& [ids, line] : cases) EXPECT_EQ(usedByLine(ids, nameOf), line);
}

TEST(SavedProxyWords, ARowShowsTheAddressOnlyUnderAName) {
  models::SavedProxy bare{.id = "p", .scheme = "http", .host = "10.0.0.1", .port = 3128};
  EXPECT_EQ(bare.label(), "10.0.0.1:3128");
  EXPECT_EQ(savedProxyDetail(bare, "Not in use"), "http · Not in use");
  models::SavedProxy named = bare;
  named.name = "Office";
  EXPECT_EQ(savedProxyDetail(named, "Used by 2 phones"), "http://10.0.0.1:3128 · Used by 2 phones");
  named.source = "purchased";
  EXPECT_TRUE(isPurchased(named));
  EXPECT_FALSE(isPurchased(bare));
}

TEST(SavedProxyWords, TheChangeToastFollowsThePhonesAnswers) {
  using Apply = models::ProxyDeviceApply;
  const std::pair<std::vector<Apply>, viewer::ProxyToast> cases[] = {
      {{}, {"Proxy saved"}},
      {{Apply{}}, {"Saved, and the phone using it follows"}},
      {{Apply{}, Apply{}, Apply{}}, {"Saved, and the 3 phones using it follow"}},
      {{Apply{}, Apply{"busy"}, Apply{"offline"}}, {"Saved, but 2 of the phones using it rejected the change", true}},
      {{Apply{"busy"}}, {"Saved, but 1 of the phones using it rejected the change", true}},
  };
  for (const auto& [phones, toast] : cases) EXPECT_EQ(savedProxyChangedToast(phones), toast);
}

TEST(SavedProxyWords, TheDeleteQuestionSaysWhatHappensToThePhones) {
  models::SavedProxy proxy{.id = "p", .name = "Office", .scheme = "socks5", .host = "h", .port = 1};
  DeleteQuestion none = deleteQuestion(proxy, "Not in use");
  EXPECT_EQ(none.title, "Delete Office?");
  EXPECT_EQ(none.message, "It is removed from your saved proxies.");
  proxy.deviceIds = {"a"};
  EXPECT_EQ(deleteQuestion(proxy, "Used by Work phone").message,
            "Used by Work phone. That phone goes back to a direct connection.");
  proxy.deviceIds = {"a", "b"};
  EXPECT_EQ(deleteQuestion(proxy, "Used by Work phone and a phone").message,
            "Used by Work phone and a phone. Those phones go back to a direct connection.");
}

}  // namespace
}  // namespace zelvo::proxies
