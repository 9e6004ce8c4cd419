#include "core/devices/list_body.h"

#include <algorithm>

#include "core/api/path_segment.h"
#include "core/platform/site.h"
#include "core/util/fmt.h"
#include "core/util/trim.h"

namespace zelvo::devices {

using models::CloudPhone;

ListBody chooseBody(const BodyFacts& facts) {
  // The order is the rule. Loading or a failed first load matters only while there are no phones,
  // so phones already held stay on screen. Five phones with none visible fall through to
  // noResults, and so does an account with no phones and nothing pending.
  if (facts.loading && facts.phones == 0) return ListBody::skeletons;
  if (facts.firstLoadFailed && facts.phones == 0) return ListBody::loadFailed;
  if (facts.phones == 0 && facts.answersPending) return ListBody::waitingForAnswers;
  if (facts.visible > 0) return ListBody::phones;
  return ListBody::noResults;
}

bool addCellShown(std::size_t visible, bool ticking, bool searching, bool filtered) {
  return visible > 0 && !ticking && !searching && !filtered;
}

bool startOffered(bool ticking, const CloudPhone& phone, bool settled) {
  return !ticking && phone.status == models::DeviceStatus::offline && settled;
}

bool anyPhoneChanging(const std::vector<CloudPhone>& phones) {
  // A running operation counts even when the status itself is steady.
  return std::any_of(phones.begin(), phones.end(),
                     [](const CloudPhone& phone) { return phone.status.isTransitional() || phone.operation; });
}

StandInWords loadFailedWords() {
  return {"Couldn't load your phones", "Check the connection, then try again.", "Try again"};
}

StandInWords noResultsWords(bool hasPhones) {
  // One body serves two cases: phones that are all filtered away, and an account without any,
  // which gets the welcome text instead.
  if (hasPhones) return {"No phones match", "Try a different search or filter.", "Clear filters"};
  return {"Your cloud phone,\nready whenever you are.",
          "Run Android in the cloud and reach it from anywhere. Set one up in about a minute.",
          "Create your first phone"};
}

StandInWords waitingForAnswersWords() {
  return {"No phones of your own yet", "Answer what is waiting above, or set up one of your own with Add phone.", ""};
}

std::string phoneCountWords(std::size_t count) {
  if (count == 0) return "No phones yet";
  if (count == 1) return "1 phone";
  return std::to_string(count) + " phones";
}

std::optional<StorageAlert> storageAlertFor(const std::vector<CloudPhone>& phones) {
  // Only the first match in list order is reported, even if a later phone is fuller.
  auto first = std::find_if(phones.begin(), phones.end(), [](const CloudPhone& phone) { return phone.storageCaution(); });
  if (first == phones.end()) return std::nullopt;
  return StorageAlert{first->id, first->name + " is low on storage",
                      Fmt::storageSpaced(first->storageUsedGb, first->plan.storageGb) + " used; free up space"};
}

std::optional<IncidentWords> incidentWords(const std::vector<models::NewsPost>& posts, Instant now) {
  if (posts.empty()) return std::nullopt;
  const models::NewsPost& first = posts.front();
  IncidentWords words;
  words.title = first.title;
  std::string summary = first.summary ? std::string(trimWhitespace(*first.summary)) : std::string();
  // A summary of only whitespace is trimmed to nothing and counts as missing. The state then
  // supplies the text, and an absent or unknown state reads "Looking into it".
  if (summary.empty()) {
    const std::string state = first.state.value_or("");
    if (state == "identified") {
      summary = "Cause found, fix on the way";
    } else if (state == "monitoring") {
      summary = "Fixed, and watching it";
    } else if (state == "resolved") {
      summary = "Resolved";
    } else {
      summary = "Looking into it";
    }
  }
  words.message = summary;
  if (first.startedAt) words.message += " · Started " + Fmt::since(*first.startedAt, now);
  // The first post is already described, so only the others are counted: three posts add "2 more
  // issues", one post adds nothing.
  if (posts.size() == 2) words.message += " · 1 more issue";
  if (posts.size() > 2) words.message += " · " + std::to_string(posts.size() - 1) + " more issues";
  // The title comes from the first post, but the tone covers them all: one severe post further
  // down is enough to make the banner severe.
  words.severe = std::any_of(posts.begin(), posts.end(), [](const models::NewsPost& post) { return post.isSevere(); });
  // The slug comes from an unauthenticated answer: one encoded segment, so it cannot lead elsewhere on the site.
  words.address = posts.size() == 1 ? Site::newsPost(api::pathSegment(first.slug)) : std::string(Site::kOrigin) + "/news";
  return words;
}

}  // namespace zelvo::devices
