/*
 * Turns query pairs into a device list view and back into an address, and checks that nothing
 * usable is lost on the way. Input passes through fromQuery, which trims or drops values, and
 * comes out through toQuery and address in one fixed key order. Views made by copyWith must match
 * views made from a query in equality and in hash.
 */
#include "core/state/device_list_view.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <unordered_set>

namespace zelvo {
namespace {

using models::DeviceFilter;
using models::RenewFilter;
using models::ShareFilter;
using Changes = DeviceListView::Changes;

TEST(DeviceListView, DefaultViewIsTheBareAddress) {
  DeviceListView view;
  EXPECT_EQ(view.address(), "/devices");
  EXPECT_TRUE(view.toQuery().empty());
  EXPECT_EQ(view.toString(), "DeviceListView(/devices)");
}

// A value that fails its check disappears from the address; the other keys are unaffected and
// nothing is thrown.
TEST(DeviceListView, FromQueryDropsWhatItCannotUse) {
  // These sit on either side of the length limit: 64 characters pass, and 65 drop the whole group
  // instead of cutting it.
  const std::string id64(64, 'a');
  const std::string id65(65, 'a');
  struct Case {
    const char* what;
    std::map<std::string, std::string> query;
    std::string address;
  };
  const Case cases[] = {
      {"search trimmed", {{"q", "  pixel  "}}, "/devices?q=pixel"},
      {"blank search", {{"q", "   "}}, "/devices"},
      {"status exact", {{"status", "running"}}, "/devices?status=running"},
      {"status is case-sensitive", {{"status", "Running"}}, "/devices"},
      {"unknown sort", {{"sort", "size"}}, "/devices"},
      {"explicit recent kept", {{"sort", "recent"}}, "/devices?sort=recent"},
      {"group of 64", {{"group", id64}}, "/devices?group=" + id64},
      {"group of 65", {{"group", id65}}, "/devices"},
      {"group with a dot", {{"group", "a.b"}}, "/devices"},
      {"region with a blank", {{"region", "E U"}}, "/devices"},
      {"empty region", {{"region", ""}}, "/devices"},
      {"key order is fixed",
       {{"group", "g-1"}, {"sort", "name"}, {"renew", "off"}, {"shared", "sharedByMe"}, {"region", "EU"},
        {"status", "expired"}, {"q", "a b&c"}},
       "/devices?q=a+b%26c&status=expired&region=EU&shared=sharedByMe&renew=off&sort=name&group=g-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DeviceListView::fromQuery(c.query).address(), c.address);
  }
}

TEST(DeviceListView, LongSearchIsTrimmedThenCutToOneHundredCodePoints) {
  std::string text = "   ";
  // Trimming has to come before cutting: if the three blanks counted towards the 100, only 97
  // letters would be left.
  for (int i = 0; i < 150; ++i) text += "é";  // two bytes each
  DeviceListView view = DeviceListView::fromQuery({{"q", text}});
  EXPECT_EQ(g_utf8_strlen(view.query().c_str(), -1), 100);
  EXPECT_EQ(view.query().rfind("é", 0), 0u);
}

TEST(DeviceListView, RoundTripsThroughItsQuery) {
  // The leading true marks a field as changed, which lets copyWith tell "set to nothing" from
  // "leave alone".
  DeviceListView view = DeviceListView().copyWith(Changes{
      .query = "pixel 8",
      .status = {true, DeviceFilter::maintenance},
      .region = {true, "SG"},
      .share = {true, ShareFilter::sharedWithMe},
      .renew = {true, RenewFilter::on},
      .sort = {true, DeviceSort::expiring},
      .group = {true, "work_phones"},
  });
  DeviceListView::Query pairs = view.toQuery();
  EXPECT_EQ(DeviceListView::fromQuery({pairs.begin(), pairs.end()}), view);
}

TEST(DeviceListView, EqualityHashAndCopyWith) {
  DeviceListView a = DeviceListView().copyWith({.query = "pixel", .sort = {true, DeviceSort::name}});
  DeviceListView b = DeviceListView::fromQuery({{"q", "pixel"}, {"sort", "name"}});
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<DeviceListView>{}(a), std::hash<DeviceListView>{}(b));
  EXPECT_EQ(a.address(), "/devices?q=pixel&sort=name");

  EXPECT_EQ(a.copyWith({}), a);
  DeviceListView grouped = a.copyWith({.group = {true, "g1"}});
  // Clearing the group takes an explicit change to nullopt, because a field left out keeps its
  // value; the search is cleared with an empty text.
  EXPECT_EQ(grouped.copyWith({.group = DeviceListView::Change<std::string>::to(std::nullopt)}), a);
  EXPECT_EQ(grouped.copyWith({.query = ""}).query(), "");

  // b equals a, so three insertions leave two entries.
  std::unordered_set<DeviceListView> set{a, b, grouped};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace zelvo
