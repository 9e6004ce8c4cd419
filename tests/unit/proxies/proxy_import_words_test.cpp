// The list import's words: the summary, the rejections listed, the lines written back and the not-accepted box.
#include <gtest/gtest.h>

#include "core/proxies/proxy_import_words.h"

namespace zelvo::proxies {
namespace {

std::optional<ImportSummary> summaryOf(const std::string& text) {
  return importSummary(text, models::parseProxyList(text));
}

TEST(ProxyImportWords, TheSummaryCountsEntriesAndRejectedLines) {
  const std::pair<std::string, std::optional<ImportSummary>> cases[] = {
      {"", std::nullopt},
      {"\n  \n\t\n", std::nullopt},
      {"# mine\n\n# more\n", ImportSummary{"0 proxies found"}},
      {"a.example.com:1080", ImportSummary{"1 proxy found"}},
      {"a.example.com:1080\nb.example.com:1080\nnonsense", ImportSummary{"2 proxies found · 1 line rejected", true}},
      {"x\ny:65536", ImportSummary{"0 proxies found · 2 lines rejected", true}},
  };
  for (const auto& [text, summary] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(summaryOf(text), summary);
  }
  EXPECT_EQ(saveProxiesLabel(0, false), "Save 0 proxies");
  EXPECT_EQ(saveProxiesLabel(1, false), "Save 1 proxy");
  EXPECT_EQ(saveProxiesLabel(7, true), "Saving…");
}

TEST(ProxyImportWords, OnlyTheFirstFiveRejectionsAreListedByLineNumber) {
  std::string text = "# header\n\nok.example.com:1080\n";
  for (int i = 1; i <= 7; ++i) text += i == 2 ? "bad.example.com:65536\n" : "bad" + std::to_string(i) + "\n";
  const models::ProxyList list = models::parseProxyList(text);
  EXPECT_EQ(summaryOf(text)->text, "1 proxy found · 7 lines rejected");
  const std::vector<std::string> lines = rejectionLines(list);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Line 4, no host and port: bad1");
  EXPECT_EQ(lines[1], "Line 5, port 65536 is not between 1 and 65535: bad.example.com:65536");
  EXPECT_EQ(lines[4], "Line 8, no host and port: bad5");
}

TEST(ProxyImportWords, EntriesAreWrittenBackInTheAddressForm) {
  using models::ProxyParts;
  const std::pair<ProxyParts, const char*> cases[] = {
      {{std::nullopt, "h.example.com", 1080, "ann", "s3cret"}, "ann:s3cret@h.example.com:1080"},
      {{"socks5", "h.example.com", 1080, "a n@x", "p:w/d"}, "socks5://a%20n%40x:p%3Aw%2Fd@h.example.com:1080"},
      {{"http", "h.example.com", 8080, std::nullopt, "lonely"}, "http://h.example.com:8080"},
      {{std::nullopt, "[2001:db8::1]", 3128, "ann", ""}, "ann@[2001:db8::1]:3128"},
  };
  for (const auto& [entry, line] : cases) {
    EXPECT_EQ(lineFor(entry), line);
    // What is written back reads as the same entry again.
    if (entry.username) {
      auto again = models::parseProxyLine(line);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->username, entry.username);
    }
  }
}

TEST(ProxyImportWords, RefusedEntriesStayAsLinesAndAreListedEightAtMost) {
  std::vector<models::ProxyParts> sent;
  for (int i = 0; i < 14; ++i) sent.push_back({std::nullopt, "h" + std::to_string(i) + ".example.com", 1000 + i});
  models::ProxyImportResult result;
  for (int i = 0; i < 12; ++i) result.failed.emplace_back(i, "Blocked");
  result.failed.emplace_back(99, "Out of range");  // names no entry sent: skipped, still counted
  result.saved.resize(1);
  const ImportLeftOver left = importLeftOver(sent, result);
  ASSERT_EQ(left.lines.size(), 12u);
  EXPECT_EQ(left.lines[3], "h3.example.com:1003");
  EXPECT_EQ(left.notAccepted[3], "h3.example.com:1003: Blocked");
  const std::string box = notAcceptedText(left.notAccepted);
  EXPECT_EQ(box.substr(0, box.find('\n')), "Not accepted, left in the box to fix:");
  EXPECT_NE(box.find("h7.example.com:1007: Blocked"), std::string::npos);
  EXPECT_EQ(box.find("h8.example.com"), std::string::npos);
  EXPECT_TRUE(box.ends_with("\n…and 4 more")) << box;
  EXPECT_EQ(importToast(result), (viewer::ProxyToast{"1 saved, 13 not accepted", true}));
  EXPECT_EQ(importToast({.saved = std::vector<models::SavedProxy>(3)}), viewer::ProxyToast{"3 proxies saved"});
  EXPECT_EQ(importToast({.saved = std::vector<models::SavedProxy>(1)}), viewer::ProxyToast{"1 proxy saved"});
}

}  // namespace
}  // namespace zelvo::proxies
