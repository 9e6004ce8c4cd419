/*
 * Checks how incident posts and region records become short status texts: a summary with an
 * incident flag, a region's label and the word for its state.
 */
#include "core/support/system_status_facts.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(SystemStatusFacts, TheSummaryNamesTheFirstUnresolvedIncidentElseSaysAllIsNormal) {
  EXPECT_EQ(systemStatusSummaryOf({}).text, "All systems normal");
  EXPECT_FALSE(systemStatusSummaryOf({}).incident);
  // The resolved post is skipped although it comes first. Of the two left, list order decides, and
  // the title is trimmed.
  const std::vector<models::NewsPost> incidents = {
      {.title = "Old outage", .state = "resolved"},
      {.title = " Slow starts in Europe ", .state = "investigating"},
      {.title = "Later one", .state = "identified"},
  };
  const StatusSummary summary = systemStatusSummaryOf(incidents);
  EXPECT_TRUE(summary.incident);
  EXPECT_EQ(summary.text, "Slow starts in Europe");
  // A post without a state counts as unresolved.
  EXPECT_EQ(systemStatusSummaryOf({{.title = "  "}}).text, "Service incident") << "an untitled incident still shows";
}

TEST(SystemStatusFacts, RegionsAreNamedByTheirNameElseByTheirCode) {
  // A blank name counts as missing. The code is then shown with a capital first letter and the
  // rest in lower case, so "EU" becomes "Eu". With both empty the text is empty, but fromCode is
  // still true.
  const struct {
    std::string code;
    std::string name;
    std::string shown;
    bool fromCode;
  } cases[] = {
      {"eu-west", "Europe West", "Europe West", false},
      {"sg", "   ", "Sg", true},
      {"EU", "", "Eu", true},
      {"", "", "", true},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.code + "/" + one.name);
    const RegionStatusName name = regionStatusName({.code = one.code, .name = one.name});
    EXPECT_EQ(name.text, one.shown);
    EXPECT_EQ(name.fromCode, one.fromCode);
  }
  EXPECT_EQ(regionStatusWord(true), "Normal");
  EXPECT_EQ(regionStatusWord(false), "No servers yet");
  EXPECT_TRUE(helpCentreAddress().ends_with("/kb"));
  EXPECT_TRUE(helpCentreAddress().starts_with("https://"));
}

}  // namespace
}  // namespace zelvo
