/*
 * Finds phones, settings places, plans, guides and news by plain substring match on texts
 * lower-cased beforehand. The constructor fills the fixed places, and each setter rebuilds its own
 * section from nothing, so the sections can be loaded in any order. The field's text goes through
 * searchQuery to find, and viewFor then picks the page's view from the same query and its results.
 * Hits are copied out, so results already handed over outlast a later setter call.
 */
#include "core/search/universal_search.h"

#include <algorithm>

#include "core/models/billing_term.h"
#include "core/text/confirm_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/fmt.h"
#include "core/util/trim.h"

namespace zelvo::search {

namespace {

using enum IconPaint;

// searchPlaces() keeps the addresses of these two icons, so they have to live as long as its
// static list.
const IconSpec kSearchMoon{{iconPath(stroke, "M20.5 14.3A8.8 8.8 0 0 1 9.7 3.6a8.8 8.8 0 1 0 10.8 10.7Z")}, 24, 1.7};
const IconSpec kSearchThreeLines{
    {iconPath(stroke, "M4.5 7h15"), iconPath(stroke, "M4.5 12h15"), iconPath(stroke, "M4.5 17h15")}, 24, 1.8};

// The query is lower-cased the same way as every searched text.
bool anyTextHolds(const std::vector<std::string>& texts, const std::string& loweredQuery) {
  // The whole query must stand within one text. "dark light" finds Appearance through its
  // keywords, but "light dark" does not, and a phone's name and region typed together match
  // neither text.
  return std::ranges::any_of(texts, [&](const std::string& text) { return text.find(loweredQuery) != std::string::npos; });
}

// Works for any section whose entries have `texts` and `hit`. The limit counts hits, not entries
// looked at, and the first matches in source order win; there is no ranking. Without a limit every
// match is taken.
template <class Entries, class Hit>
void collectHits(const Entries& entries, const std::string& loweredQuery, std::optional<std::size_t> limit,
                 std::vector<Hit>& into) {
  for (const auto& entry : entries) {
    if (limit && into.size() >= *limit) return;
    if (anyTextHolds(entry.texts, loweredQuery)) into.push_back(entry.hit);
  }
}

std::vector<std::string> loweredTexts(std::initializer_list<std::string_view> texts) {
  std::vector<std::string> lowered;
  lowered.reserve(texts.size());
  for (std::string_view text : texts) {
    // An empty text can never hold a query that is not empty, so leaving it out changes no result.
    if (!text.empty()) lowered.push_back(trimmedLower(text));
  }
  return lowered;
}

}  // namespace

const std::vector<Place>& searchPlaces() {
  // Built once, on the first call. The index and its hits hold pointers into this vector, so its
  // elements must stay where they are; being const, it cannot grow and move them.
  static const std::vector<Place> places{
      {"Personal details", &icons::person, "profile name email photo", PlaceTarget::profile},
      {"Sign-in and security", &icons::key, "password passkey two-factor 2fa authenticator email codes",
       PlaceTarget::security},
      {"Where you're signed in", &icons::phone, "sessions devices log out", PlaceTarget::sessions},
      {"Sign in on a computer", &icons::scanFrame, "qr code scan desktop", PlaceTarget::signInScanner},
      {"Proxies", &icons::shield, "proxy socks http vpn ip", PlaceTarget::proxies},
      {"Appearance", &kSearchMoon, "theme dark light system screen fit", PlaceTarget::appearance},
      {"Controls", &icons::sliders, "haptics keep screen awake back button floating control latency",
       PlaceTarget::controls},
      {"Notifications", &icons::bell, "push email alerts", PlaceTarget::notifications},
      {"Privacy", &icons::eyeSlashed, "analytics crash reports data", PlaceTarget::privacy},
      {"Support", &icons::headset, "help ticket contact problem", PlaceTarget::support},
      {"Wallet", &icons::wallet, "balance money", PlaceTarget::walletTab},
      {"Load wallet", &icons::plusSign, "top up add money balance card google play", PlaceTarget::topUp},
      {"Subscriptions", &icons::clock, "renew renewal plan term", PlaceTarget::subscriptions},
      {"Activity", &kSearchThreeLines, "invoices receipts bills pdf history payments", PlaceTarget::activity},
      {"Store", &icons::tag, "buy new phone plans", PlaceTarget::storeTab},
      {"Delete account", &icons::trash, "close erase remove account", PlaceTarget::deleteAccount},
  };
  return places;
}

std::string searchQuery(std::string_view fieldText) { return std::string(trimWhitespace(fieldText)); }

std::string nothingMatchesLine(std::string_view query) { return "Nothing matches \"" + std::string(query) + "\"."; }

std::int64_t monthlyPlanCents(const models::Plan& plan) {
  const models::BillingTerm month = models::BillingTerm::month;
  if (const std::optional<models::TermOffer> offer = month.offerIn(plan)) return offer->priceCents;
  return month.priceCentsFor(plan);
}

// The places never change, so this is the one section without a setter.
SearchIndex::SearchIndex() {
  for (const Place& place : searchPlaces()) places_.push_back({&place, loweredTexts({place.label, place.keywords})});
}

void SearchIndex::setPhones(const std::vector<models::CloudPhone>& phones) {
  phones_.clear();
  phones_.reserve(phones.size());
  for (const models::CloudPhone& phone : phones) {
    // The code is searched but not shown, so a phone can turn up with no visible trace of the
    // query.
    phones_.push_back({{phone.id, phone.name, phone.plan.name + " · " + phone.region.name},
                       loweredTexts({phone.name, phone.code, phone.plan.name, phone.region.name})});
  }
}

void SearchIndex::setPlans(const std::vector<models::Plan>& plans, bool catalogueLoaded) {
  plans_.clear();
  // The clearing comes first, so a catalogue that is not loaded also drops the plans of an earlier
  // call.
  if (!catalogueLoaded) return;
  for (const models::Plan& plan : plans) {
    const std::string vcpu = std::to_string(plan.vcpu);
    const std::string ram = std::to_string(plan.ramGb);
    // The units are part of the searched texts, so "4 gb" finds a plan by its memory, and one with
    // 64 GB too, as "64 gb" holds it. Storage is shown but not searched. The joined strings are
    // temporaries that last until this statement ends, by which time loweredTexts has made its own
    // copies.
    plans_.push_back({{plan.id, plan.name + " plan", Fmt::priceCents(monthlyPlanCents(plan)) + "/mo",
                       vcpu + " vCPU · " + ram + " GB · " + std::to_string(plan.storageGb) + " GB storage"},
                      loweredTexts({plan.name, "plan", vcpu + " vcpu", ram + " gb"})});
  }
}

void SearchIndex::setGuides(const std::optional<std::vector<models::KbCategory>>& categories) {
  guides_.clear();
  if (!categories) return;
  for (const models::KbCategory& category : *categories) {
    for (const models::KbArticle& article : category.articles) {
      guides_.push_back({{article.slug, article.title, category.title},
                         loweredTexts({article.title, article.summary, category.title})});
    }
  }
}

void SearchIndex::setNews(const std::vector<models::NewsPost>& posts, const TimeZone& zone) {
  news_.clear();
  for (const models::NewsPost& post : posts) {
    std::optional<std::string> date;
    // The date is only shown, never searched; a post without one keeps an unset subtitle.
    if (post.publishedAt) date = Fmt::date(*post.publishedAt, zone);
    news_.push_back({{post.slug, post.title, std::move(date)}, loweredTexts({post.title, post.summary.value_or("")})});
  }
}

SearchResults SearchIndex::find(std::string_view query) const {
  SearchResults results;
  const std::string lowered = trimmedLower(query);
  // Every string holds the empty string, so without this return an empty query would list
  // everything.
  if (lowered.empty()) return results;
  collectHits(phones_, lowered, std::nullopt, results.phones);
  collectHits(places_, lowered, std::nullopt, results.places);
  collectHits(plans_, lowered, std::nullopt, results.plans);
  collectHits(guides_, lowered, kGuidesShown, results.guides);
  collectHits(news_, lowered, kNewsShown, results.news);
  return results;
}

SearchView SearchIndex::viewFor(std::string_view query, const SearchResults& results) {
  // The query is tested as given, so pass the trimmed one: blanks alone would count as a query
  // here and show nothingMatches instead of the hint.
  if (query.empty()) return SearchView::hint;
  return results.empty() ? SearchView::nothingMatches : SearchView::results;
}

}  // namespace zelvo::search
