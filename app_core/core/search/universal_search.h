#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/learn_records.h"
#include "core/models/plan.h"
#include "core/theme/icons/icon_spec.h"
#include "core/util/local_time.h"

namespace zelvo::search {

inline constexpr std::string_view kSearchHint = "Phones, plans, guides, news, settings";
inline constexpr std::string_view kEmptyQueryLine = "Find a phone, a plan in the Store, a guide, a news post or a setting.";
inline constexpr std::size_t kGuidesShown = 8;
inline constexpr std::size_t kNewsShown = 6;

// Where a settings place leads. The screen turns each into a page, an action or a tab of the shell.
enum class PlaceTarget {
  profile,
  security,
  sessions,
  signInScanner,
  proxies,
  appearance,
  controls,
  notifications,
  privacy,
  support,
  walletTab,
  topUp,
  subscriptions,
  activity,
  storeTab,
  deleteAccount,
};

// One of the fixed settings places: what it is called, its icon and the words that find it besides its label.
struct Place {
  std::string_view label;
  const IconSpec* icon = nullptr;
  std::string_view keywords;
  PlaceTarget target;
};

// The sixteen places in their fixed order.
const std::vector<Place>& searchPlaces();

// The field's text as the query: without leading and trailing blanks.
std::string searchQuery(std::string_view fieldText);
// "Nothing matches "<query>"."
std::string nothingMatchesLine(std::string_view query);

struct PhoneHit {
  std::string id;
  std::string title;
  std::string subtitle;  // plan name · region name
  bool operator==(const PhoneHit&) const = default;
};

struct PlanHit {
  std::string id;
  std::string title;     // "<name> plan"
  std::string value;     // "$9.99/mo"
  std::string subtitle;  // "2 vCPU · 4 GB · 64 GB storage"
  bool operator==(const PlanHit&) const = default;
};

// A guide or a news post.
struct ArticleHit {
  std::string slug;
  std::string title;
  std::optional<std::string> subtitle;  // a guide's category; a post's short date when it has one
  bool operator==(const ArticleHit&) const = default;
};

struct SearchResults {
  std::vector<PhoneHit> phones;
  std::vector<const Place*> places;
  std::vector<PlanHit> plans;
  std::vector<ArticleHit> guides;
  std::vector<ArticleHit> news;

  bool empty() const { return phones.empty() && places.empty() && plans.empty() && guides.empty() && news.empty(); }
};

// What the page shows under its field.
enum class SearchView { hint, nothingMatches, results };

// The monthly price of a plan in whole cents: the month offer when the plan has one, else the month's list price.
std::int64_t monthlyPlanCents(const models::Plan& plan);

// The searched texts of everything that can be found, lower-cased once so that a keystroke only compares. Made
// again from the stores' values when they change; each part can be replaced alone.
class SearchIndex {
 public:
  SearchIndex();

  void setPhones(const std::vector<models::CloudPhone>& phones);
  // No plans count until the catalogue has loaded.
  void setPlans(const std::vector<models::Plan>& plans, bool catalogueLoaded);
  // Every article of every category, in their loaded order; none before the help index is loaded.
  void setGuides(const std::optional<std::vector<models::KbCategory>>& categories);
  // Dates are shown in `zone`.
  void setNews(const std::vector<models::NewsPost>& posts, const TimeZone& zone);

  // The hits for a trimmed query, each section in its source's order and within its limit; nothing for an empty
  // query.
  SearchResults find(std::string_view query) const;
  static SearchView viewFor(std::string_view query, const SearchResults& results);

 private:
  template <class Hit>
  struct Entry {
    Hit hit;
    std::vector<std::string> texts;  // lower-cased
  };

  std::vector<Entry<PhoneHit>> phones_;
  std::vector<Entry<const Place*>> places_;
  std::vector<Entry<PlanHit>> plans_;
  std::vector<Entry<ArticleHit>> guides_;
  std::vector<Entry<ArticleHit>> news_;
};

}  // namespace zelvo::search
