// The public texts: live incidents, news, the help-centre index and the legal documents.
#include "core/state/learn_store.h"

#include <exception>
#include <utility>

#include "core/api/api_exception.h"
#include "core/learn/article_pictures.h"
#include "core/platform/site.h"
#include "core/util/async/started.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

// Joins the two as they are, so `path` has to bring its own leading slash.
std::string siteAddress(std::string_view path) { return std::string(Site::kOrigin) + std::string(path); }

// A post without a slug is dropped from both lists. Resolved posts are dropped only for the
// incidents; the news keeps them. The service's order is kept.
std::vector<models::NewsPost> postsWithSlug(const std::vector<api::ApiNewsItem>& items, bool unresolvedOnly) {
  std::vector<models::NewsPost> posts;
  for (const api::ApiNewsItem& item : items) {
    models::NewsPost post = models::NewsPost::from(item);
    if (post.slug.empty() || (unresolvedOnly && post.state == "resolved")) continue;
    posts.push_back(std::move(post));
  }
  return posts;
}

}  // namespace

// The picture fetch captures the service by reference and not the store, so the service must
// outlive the pictures.
LearnStore::LearnStore(SessionScope& scope, LearnService& service)
    : scope_(scope),
      service_(service),
      pictures_(std::make_unique<ArticlePictures>(
          scope, [&service](std::string address) { return service.articlePicture(std::move(address)); })) {}

// Defined here because the header only declares ArticlePictures, and the unique_ptr needs the full
// type to delete it.
LearnStore::~LearnStore() = default;

void LearnStore::notify(LearnPart part) {
  if (!scope_.disposed()) changes_.emit(LearnChanged{part});
}

// ---- Incidents, news and help -------------------------------------------------------------------------------------

Task<void> LearnStore::loadIncidents(bool force) {
  if (scope_.disposed()) co_return;
  const MonotonicTime now = scope_.clock().monotonicNow();
  // With a read at 0 s, a call at 59 s returns at once and one at 60 s reads again.
  if (!force && incidentsReadAt_ && now - *incidentsReadAt_ < kIncidentsEvery) co_return;
  // Stamped before the await, so calls made while the read is under way are held back too.
  incidentsReadAt_ = now;
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiNewsItem> items;
  try {
    items = co_await service_.liveIncidents();
  } catch (const api::ApiException& error) {
    debugLog("learn", "incidents not read (" + error.code() + ")");
    co_return;
  }
  // `alive` is tested first, because `scope_` must not be touched once the watch has lapsed.
  if (!alive || scope_.disposed()) co_return;
  incidents_ = postsWithSlug(items, true);
  notify(LearnPart::incidents);
}

Task<void> LearnStore::loadNews() {
  const AliveWatch alive = scope_.watch();
  bool failed = false;
  std::vector<api::ApiNewsItem> items;
  try {
    items = co_await service_.news();
  } catch (const api::ApiException&) {
    failed = true;
  }
  // The failure is only noted in the catch, so this one check guards both outcomes before any
  // member is written.
  if (!alive || scope_.disposed()) co_return;
  if (failed) {
    newsFailed_ = true;
  } else {
    news_ = postsWithSlug(items, false);
    newsFailed_ = false;
  }
  // Set after a failure as well: it tells that an attempt has finished, and newsFailed_ tells how.
  newsLoaded_ = true;
  notify(LearnPart::news);
}

Task<void> LearnStore::loadKb() {
  const AliveWatch alive = scope_.watch();
  bool failed = false;
  std::vector<nlohmann::json> objects;
  try {
    objects = co_await service_.kbIndex();
  } catch (const api::ApiException&) {
    failed = true;
  }
  if (!alive || scope_.disposed()) co_return;
  if (failed) {
    helpFailed_ = true;
  } else {
    std::vector<models::KbCategory> categories;
    for (const nlohmann::json& object : objects) {
      std::optional<models::KbCategory> category = models::KbCategory::fromJson(object);
      // Objects that do not parse as a category, and categories without articles, are left out;
      // the rest of the index still counts.
      if (category && !category->articles.empty()) categories.push_back(std::move(*category));
    }
    // Replaced as a whole. The optional stays unset until a first read succeeds, so an empty index
    // differs from one never read.
    helpCategories_ = std::move(categories);
    helpFailed_ = false;
  }
  notify(LearnPart::help);
}

Task<nlohmann::json> LearnStore::article(std::string path) { co_return co_await service_.publicRead(std::move(path)); }

// ---- The Learn page's picks ---------------------------------------------------------------------------------------

void LearnStore::pickLearnTab(int index) {
  // Picking the tab already shown emits nothing, unlike the two picks below, which announce
  // themselves each time.
  if (index == learnTab_) return;
  learnTab_ = index;
  notify(LearnPart::picks);
}

void LearnStore::pickLearnTopic(std::string slug) {
  // A topic belongs to tab 0, so picking one also switches there. The kind picked earlier is kept.
  learnTab_ = 0;
  // An empty slug picks all guides.
  learnTopic_ = slug.empty() ? std::nullopt : std::optional<std::string>(std::move(slug));
  notify(LearnPart::picks);
}

void LearnStore::pickLearnKind(std::string kind) {
  // A kind belongs to tab 1; the topic picked earlier is kept.
  learnTab_ = 1;
  // An empty kind picks all news.
  learnKind_ = kind.empty() ? std::nullopt : std::optional<std::string>(std::move(kind));
  notify(LearnPart::picks);
}

// ---- Legal documents ----------------------------------------------------------------------------------------------

std::vector<models::LegalDocument> LearnStore::builtInLegal() {
  // legalFrom matches on these keys and falls back on the first entry, so the terms have to stay
  // first.
  return {{"terms", "Terms of Service", siteAddress("/terms")},
          {"refunds", "Refund Policy", siteAddress("/refunds")},
          {"privacy", "Privacy Policy", siteAddress("/privacy")}};
}

std::vector<models::LegalDocument> LearnStore::legalFrom(const std::vector<api::ApiLegalDocument>& documents) {
  const std::vector<models::LegalDocument> builtIn = builtInLegal();
  std::vector<models::LegalDocument> result;
  for (const api::ApiLegalDocument& document : documents) {
    models::LegalDocument entry = models::LegalDocument::from(document);
    // Without a key the document cannot be told apart from others, so it is skipped.
    if (entry.key.empty()) continue;
    // Without an address, the key "refunds" gets the refunds page, while a key not built in gets
    // the terms page.
    if (entry.url.empty()) {
      entry.url = builtIn.front().url;  // the terms, unless the key is one the app knows
      for (const models::LegalDocument& known : builtIn)
        if (known.key == entry.key) entry.url = known.url;
    }
    result.push_back(std::move(entry));
  }
  return result.empty() ? builtIn : result;
}

// Turns any standard exception into the built-in documents with `read` false, so callers sharing
// the load get a value and never that error.
Task<LearnStore::LegalRead> LearnStore::readLegal() {
  std::string failure;
  try {
    std::vector<api::ApiLegalDocument> documents = co_await service_.legalDocuments();
    co_return LegalRead{legalFrom(documents), true};
  } catch (const std::exception& error) {
    failure = error.what();
  }
  debugLog("learn", "legal documents not read (" + failure + ")");
  co_return LegalRead{builtInLegal(), false};
}

Task<std::vector<models::LegalDocument>> LearnStore::legalDocuments() {
  if (!legalLoad_) {
    ++legalRun_;
    legalLoad_ = scope_.start("learn", readLegal());
  }
  // Say two callers share run 1 and it fails. The first clears it, and a new call starts run 2
  // before the second resumes. The second then holds 1 against 2 and leaves the newer load in
  // place.
  const std::uint64_t run = legalRun_;
  const AliveWatch alive = scope_.watch();
  // A copy of its own, since another waiter may reset legalLoad_ before this one goes on.
  Future<LegalRead> load = *legalLoad_;
  LegalRead read = co_await load;
  // A failed read is not kept: the next caller asks again (unless a newer read already started).
  if (alive && !read.read && run == legalRun_) legalLoad_.reset();
  co_return std::move(read.documents);
}

}  // namespace zelvo
