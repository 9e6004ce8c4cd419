#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/dto/notification_views.h"
#include "core/api/dto/support_views.h"
#include "core/models/learn_records.h"
#include "core/models/legal_document.h"
#include "core/state/session_scope.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"

namespace zelvo {

class ArticlePictures;

// What the learn area asks of the service; none of it needs a signed-in user.
class LearnService {
 public:
  virtual ~LearnService() = default;
  [[nodiscard]] virtual Task<std::vector<api::ApiNewsItem>> news() = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiNewsItem>> liveIncidents() = 0;
  // The help index's category objects.
  [[nodiscard]] virtual Task<std::vector<nlohmann::json>> kbIndex() = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiLegalDocument>> legalDocuments() = 0;
  // A public GET of `path` on the service (ids in it already encoded).
  [[nodiscard]] virtual Task<nlohmann::json> publicRead(std::string path) = 0;
  // A picture of a post or guide at its full address: https, or plain http to this machine, on every hop; no more
  // than the pictures' limit; our credentials only towards the API origin. None when nothing came.
  [[nodiscard]] virtual Task<std::optional<std::vector<std::uint8_t>>> articlePicture(std::string address) = 0;
};

// What changed in the learn area.
enum class LearnPart { incidents, news, help, picks };
struct LearnChanged {
  LearnPart part;
};

// What the service publishes to everybody: live incidents, the news feed, the help-centre index and the legal
// documents, with the Learn page's tab, topic and kind. None of it belongs to a session, so a session's end keeps it.
class LearnStore {
 public:
  static constexpr std::chrono::seconds kIncidentsEvery{60};

  LearnStore(SessionScope& scope, LearnService& service);
  ~LearnStore();
  LearnStore(const LearnStore&) = delete;
  LearnStore& operator=(const LearnStore&) = delete;

  EventStream<LearnChanged>& changes() { return changes_; }
  // The pictures of posts and guides, one fetch per address, kept in memory within a bound.
  ArticlePictures& pictures() { return *pictures_; }

  int learnTab() const { return learnTab_; }
  const std::optional<std::string>& learnTopic() const { return learnTopic_; }
  const std::optional<std::string>& learnKind() const { return learnKind_; }
  const std::vector<models::NewsPost>& news() const { return news_; }
  bool newsLoaded() const { return newsLoaded_; }
  bool newsFailed() const { return newsFailed_; }
  const std::vector<models::NewsPost>& incidents() const { return incidents_; }
  const std::optional<std::vector<models::KbCategory>>& helpCategories() const { return helpCategories_; }
  bool helpFailed() const { return helpFailed_; }

  // Unresolved incidents, at most once a minute unless `force`; a refusal changes nothing and still waits out
  // the minute from the attempt. Never fails with a service error.
  [[nodiscard]] Task<void> loadIncidents(bool force = false);
  // Never fails with a service error: `newsFailed` tells, and the old list stays.
  [[nodiscard]] Task<void> loadNews();
  // Never fails with a service error: `helpFailed` tells, and the old index stays.
  [[nodiscard]] Task<void> loadKb();
  void pickLearnTab(int index);
  void pickLearnTopic(std::string slug);
  void pickLearnKind(std::string kind);

  // One read shared by every caller and kept once it succeeded; when it fails, the built-in documents, and the next
  // call reads again.
  [[nodiscard]] Task<std::vector<models::LegalDocument>> legalDocuments();
  // The documents the app knows without asking: terms, refunds and privacy on the public site.
  static std::vector<models::LegalDocument> builtInLegal();
  // The documents of the service's answer, missing titles and addresses filled; the built-in ones when none
  // qualifies.
  static std::vector<models::LegalDocument> legalFrom(const std::vector<api::ApiLegalDocument>& documents);

  // A public article (a guide or a news post) as the service gives it; failures reach the caller.
  [[nodiscard]] Task<nlohmann::json> article(std::string path);

 private:
  struct LegalRead {
    std::vector<models::LegalDocument> documents;
    bool read = false;  // from the service
  };
  [[nodiscard]] Task<LegalRead> readLegal();
  void notify(LearnPart part);

  SessionScope& scope_;
  LearnService& service_;
  EventStream<LearnChanged> changes_;
  std::unique_ptr<ArticlePictures> pictures_;

  std::optional<Future<LegalRead>> legalLoad_;
  std::uint64_t legalRun_ = 0;
  int learnTab_ = 0;
  std::optional<std::string> learnTopic_;
  std::optional<std::string> learnKind_;
  std::vector<models::NewsPost> news_;
  bool newsLoaded_ = false;
  bool newsFailed_ = false;
  std::vector<models::NewsPost> incidents_;
  std::optional<MonotonicTime> incidentsReadAt_;
  std::optional<std::vector<models::KbCategory>> helpCategories_;
  bool helpFailed_ = false;
};

}  // namespace zelvo
