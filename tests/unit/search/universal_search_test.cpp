/*
 * Checks the universal search: one query is matched against phones, app places, plans, guides and
 * news, and each section comes back as its own list. A fixture loads a small data set through the
 * index's setters, then the tests call find and compare titles, row texts and list limits. Blank
 * input is handled a step earlier: searchQuery trims the text, and viewFor picks the view from the
 * query together with its results. The later tests replace loaded data to show that the next find
 * follows it, and run the place table against an index with nothing loaded.
 */
#include "core/search/universal_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/util/fmt.h"

namespace zelvo::search {
namespace {

// Plan comes before region, and both are plain strings, so swapped arguments would still compile
// and only show up as a wrong subtitle such as "Frankfurt · Pro".
models::CloudPhone searchPhone(std::string id, std::string name, std::string code, std::string plan, std::string region) {
  models::CloudPhone phone;
  phone.id = std::move(id);
  phone.name = std::move(name);
  phone.code = std::move(code);
  phone.plan.name = std::move(plan);
  phone.region.name = std::move(region);
  return phone;
}

// Storage is fixed at 64, which is where "64 GB storage" in the subtitle check comes from. The
// plan gets no terms here, so it has no month offer until a caller adds one.
models::Plan searchPlan(std::string id, std::string name, std::int64_t vcpu, std::int64_t ram, double monthly) {
  models::Plan plan;
  plan.id = std::move(id);
  plan.name = std::move(name);
  plan.vcpu = vcpu;
  plan.ramGb = ram;
  plan.storageGb = 64;
  plan.monthlyPrice = monthly;
  return plan;
}

std::vector<std::string> titlesOf(const auto& hits) {
  std::vector<std::string> titles;
  for (const auto& hit : hits) titles.push_back(hit.title);
  return titles;
}

// Places come back as pointers, unlike the other sections, and carry a label instead of a title,
// so titlesOf can't serve them.
std::vector<std::string> placeLabels(const SearchResults& results) {
  std::vector<std::string> labels;
  for (const Place* place : results.places) labels.emplace_back(place->label);
  return labels;
}

// GoogleTest builds a new fixture for each test, so a test may replace the phones, plans or guides
// without affecting the next one.
class SearchIndexTest : public ::testing::Test {
 protected:
  SearchIndexTest() {
    // The two phones share "ZX" in their codes but nothing else the tests search for, so "zx" can
    // find a phone after the other has gone, while "1016", "game" and "frankfurt" single out the
    // first.
    index.setPhones({searchPhone("p1", "Game farm", "ZX-1016", "Pro", "Frankfurt"),
                     searchPhone("p2", "Shop bot", "ZX-2001", "Lite", "Virginia")});
    models::Plan pro = searchPlan("pro", "Pro", 4, 16, 19.99);
    // The offer of 1750 cents differs from the list price of 1999, so the "$17.50/mo" check can
    // tell which of the two was shown.
    pro.terms.push_back({.id = "month", .days = 30, .priceCents = 1750, .listPriceCents = 1999});
    // RAM of 6 and 16 is deliberate test data: "6 gb" is also part of "16 GB", so that query must
    // return both plans.
    plans = {searchPlan("lite", "Lite", 2, 6, 9.99), pro};
    index.setPlans(plans, true);
    std::vector<models::KbCategory> categories(2);
    categories[0].title = "Getting started";
    categories[1].title = "Billing";
    // Both categories grow in the same loop, but each keeps its own articles. The loaded order is
    // therefore start-0 to start-5, then bill-0 to bill-5, and a limit of eight cuts after bill-1.
    for (int i = 0; i < 6; ++i) {
      categories[0].articles.push_back({.slug = "start-" + std::to_string(i), .title = "Setup step " + std::to_string(i)});
      categories[1].articles.push_back({.slug = "bill-" + std::to_string(i), .title = "Paying " + std::to_string(i),
                                        .summary = "A setup of payments"});
    }
    index.setGuides(categories);
    std::vector<models::NewsPost> posts;
    for (int i = 0; i < 7; ++i) {
      models::NewsPost post;
      post.slug = "post-" + std::to_string(i);
      post.title = "Release " + std::to_string(i);
      // Post 0 stays without a date to cover the missing subtitle. Post 1 lies 24 * 32 hours after
      // 1 January 1970, which is 2 February.
      if (i > 0) post.publishedAt = Instant(std::chrono::hours(24 * (31 + i)));  // Feb 1970, in UTC
      posts.push_back(post);
    }
    posts[2].summary = "New Frankfurt servers";
    // The zone is passed in, so the expected day does not depend on the machine that runs the
    // test.
    index.setNews(posts, TimeZone::utc());
  }

  std::vector<models::Plan> plans;
  SearchIndex index;
};

TEST_F(SearchIndexTest, EachQueryFindsWhatItsSectionsSearchWithinTheirLimits) {
  // An empty list is an expectation too: that section must return nothing for the query.
  struct Case {
    std::string query;
    std::vector<std::string> phones, places, plans, guides, news;
  };
  const std::vector<Case> cases{
      // Case does not matter; "plan" is searched in every plan and two places hold it.
      {"PLAN", {}, {"Subscriptions", "Store"}, {"Lite plan", "Pro plan"}, {}, {}},
      {"la", {}, {"Controls", "Wallet", "Load wallet", "Subscriptions", "Store"}, {"Lite plan", "Pro plan"}, {}, {}},
      // A phone by its code, a number inside a larger one; the RAM and vCPU words.
      {"1016", {"Game farm"}, {}, {}, {}, {}},
      {"6 gb", {}, {}, {"Lite plan", "Pro plan"}, {}, {}},
      {"4 vcpu", {}, {}, {"Pro plan"}, {}, {}},
      // A region reaches phones and a post's summary.
      {"frankfurt", {"Game farm"}, {}, {}, {}, {"Release 2"}},
      // Twelve guides hold "setup" (title or summary): the first eight in their loaded order.
      {"setup", {}, {}, {}, {"Setup step 0", "Setup step 1", "Setup step 2", "Setup step 3", "Setup step 4",
                             "Setup step 5", "Paying 0", "Paying 1"}, {}},
      // A category's title finds its guides.
      {"billing", {}, {}, {}, {"Paying 0", "Paying 1", "Paying 2", "Paying 3", "Paying 4", "Paying 5"}, {}},
      // Seven posts match, six are shown.
      {"release", {}, {}, {}, {}, {"Release 0", "Release 1", "Release 2", "Release 3", "Release 4", "Release 5"}},
      {"zzz", {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const SearchResults results = index.find(c.query);
    EXPECT_EQ(titlesOf(results.phones), c.phones);
    EXPECT_EQ(placeLabels(results), c.places);
    EXPECT_EQ(titlesOf(results.plans), c.plans);
    EXPECT_EQ(titlesOf(results.guides), c.guides);
    EXPECT_EQ(titlesOf(results.news), c.news);
  }
}

// Hint and nothingMatches both go with empty results, so viewFor needs the query to tell them
// apart. Trimming leaves the inner blank and the capitals alone, and the line quotes the text in
// that form.
TEST_F(SearchIndexTest, BlanksAreNoQueryAndANothingMatchesLineQuotesTheTrimmedQuery) {
  EXPECT_EQ(searchQuery("   \t "), "");
  EXPECT_EQ(SearchIndex::viewFor(searchQuery("  "), index.find(searchQuery("  "))), SearchView::hint);
  EXPECT_TRUE(index.find("").empty());
  const std::string query = searchQuery("  Nope Nope ");
  EXPECT_EQ(query, "Nope Nope");
  EXPECT_EQ(SearchIndex::viewFor(query, index.find(query)), SearchView::nothingMatches);
  EXPECT_EQ(nothingMatchesLine(query), "Nothing matches \"Nope Nope\".");
  EXPECT_EQ(SearchIndex::viewFor("game", index.find("game")), SearchView::results);
}

TEST_F(SearchIndexTest, RowsCarryTheirSubtitlesPricesAndDates) {
  const SearchResults phones = index.find("game");
  ASSERT_EQ(phones.phones.size(), 1u);
  EXPECT_EQ(phones.phones[0], (PhoneHit{"p1", "Game farm", "Pro · Frankfurt"}));

  const SearchResults plansFound = index.find("plan");
  // ASSERT leaves the test when the size is wrong, so the indexing below does not read past the
  // end of the list.
  ASSERT_EQ(plansFound.plans.size(), 2u);
  // Without a month offer: the month's list price; with one: the offer.
  EXPECT_EQ(plansFound.plans[0].value,
            Fmt::priceCents(models::BillingTerm(models::BillingTerm::month).priceCentsFor(plans[0])) + "/mo");
  EXPECT_EQ(plansFound.plans[1].value, "$17.50/mo");
  EXPECT_EQ(plansFound.plans[1].subtitle, "4 vCPU · 16 GB · 64 GB storage");

  const SearchResults guides = index.find("paying 3");
  ASSERT_EQ(guides.guides.size(), 1u);
  EXPECT_EQ(guides.guides[0], (ArticleHit{"bill-3", "Paying 3", "Billing"}));

  const SearchResults news = index.find("release");
  EXPECT_EQ(news.news[0].subtitle, std::nullopt);  // no publication date
  EXPECT_EQ(news.news[1].subtitle, "Feb 2");
  EXPECT_EQ(news.news[1].slug, "post-1");
}

TEST_F(SearchIndexTest, StorePlansCountOnlyOnceTheCatalogueHasLoadedAndPhonesFollowTheList) {
  // The same plans are passed again with the loaded flag off. The plan rows vanish, while the two
  // places stay because they come from the fixed table.
  index.setPlans(plans, false);
  EXPECT_TRUE(index.find("plan").plans.empty());
  EXPECT_EQ(placeLabels(index.find("plan")), (std::vector<std::string>{"Subscriptions", "Store"}));

  // A phone that left the list leaves the hits.
  index.setPhones({searchPhone("p2", "Shop bot", "ZX-2001", "Lite", "Virginia")});
  EXPECT_TRUE(index.find("game").phones.empty());
  // Before the replacement "zx" fitted both codes; one hit now shows that setPhones replaces the
  // list and does not add to it.
  EXPECT_EQ(titlesOf(index.find("zx").phones), (std::vector<std::string>{"Shop bot"}));

  // No help index loaded: no guides.
  index.setGuides(std::nullopt);
  EXPECT_TRUE(index.find("setup").guides.empty());
}

TEST(SearchPlaces, SixteenPlacesInTheirOrderEachFoundByItsKeywords) {
  const std::vector<Place>& places = searchPlaces();
  ASSERT_EQ(places.size(), 16u);
  EXPECT_EQ(places.front().label, "Personal details");
  EXPECT_EQ(places.back().label, "Delete account");
  // No setter is called on this index, so the hits below depend on the place table alone.
  SearchIndex index;
  // Several places hold "email"; they come in the table's order.
  EXPECT_EQ(placeLabels(index.find("Email")),
            (std::vector<std::string>{"Personal details", "Sign-in and security", "Notifications"}));
  EXPECT_EQ(placeLabels(index.find("money")), (std::vector<std::string>{"Wallet", "Load wallet"}));
  EXPECT_EQ(placeLabels(index.find("2FA")), (std::vector<std::string>{"Sign-in and security"}));
  for (const Place& place : places) EXPECT_NE(place.icon, nullptr) << place.label;
}

}  // namespace
}  // namespace zelvo::search
