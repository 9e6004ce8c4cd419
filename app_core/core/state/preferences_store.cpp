// Preferences kept on the service (load, refresh and the chain of saves), the settings this computer keeps, and the
// theme and developer switches.
#include "core/state/preferences_store.h"

#include "core/api/api_exception.h"
#include "core/api/local_store.h"
#include "core/state/phone_merge.h"
#include "core/state/phone_setting_keys.h"
#include "core/state/viewer_setting_keys.h"
#include "core/util/async/spawn.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"
#include "core/viewer_window/viewer_host.h"

namespace zelvo {

using models::Preferences;

namespace {

constexpr auto kPreferencesFresh = std::chrono::seconds(60);

constexpr std::string_view kThemeKey = "appearance_theme";
constexpr std::string_view kDeveloperKey = "developer_unlocked";
constexpr std::string_view kGroupsKey = "device_groups_cache";

// Runs `work`, logging instead of passing on its failure.
Task<void> logFailure(Task<void> work, std::string area) {
  std::string failure;
  try {
    co_await std::move(work);
  } catch (const std::exception& error) {
    // The load ends normally after a failure, so whoever waits on ensurePreferences learns of it
    // only from preferencesLoaded().
    failure = error.what();
  }
  if (!failure.empty()) debugLog(area, "not read (" + failure + ")");
}

// Takes a save's outcome to its caller while the chain itself never fails.
Task<void> reportTo(Task<void> save, Completer<void> outcome) {
  try {
    co_await std::move(save);
  } catch (...) {
    // The caller gets the original exception through the completer, while this task ends normally
    // so that the saves queued behind it still run.
    outcome.fail(std::current_exception());
    co_return;
  }
  outcome.complete();
}

// Missing text and text that does not parse both give nullopt, so callers treat them alike. A
// parsed value can still be of any JSON type, null included, which is why each caller checks for
// an object or an array.
std::optional<nlohmann::json> parsed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  nlohmann::json value = parseBoundedJson(*text);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

PreferencesStore::PreferencesStore(SessionScope& scope, api::LocalStore localStore, PreferenceService& service,
                                   LocalSettings& local)
    : scope_(scope),
      localStore_(std::move(localStore)),
      service_(service),
      local_(local),
      preferenceSaves_("preferences", &scope.work()) {
  // The connection is the last member declared, so it is destroyed first, before the members that
  // endSession touches.
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { endSession(); });
}

PreferencesStore::~PreferencesStore() = default;

void PreferencesStore::notify(PreferencesChanged::Topic topic) {
  // Tasks still unwinding after the scope is disposed may call this; their notices are dropped.
  if (!scope_.disposed()) changes_.emit(PreferencesChanged{topic});
}

void PreferencesStore::dispose() { flags().dispose(); }

void PreferencesStore::endSession() {
  // Only what belongs to the session is cleared. The theme, the developer switch and the group
  // cache stay, and so does preferencesKept_: a route once found missing is not asked for again by
  // the next session.
  flags().reset();
  preferences_ = Preferences();
  preferencesLoad_.forget();
  preferencesLoaded_ = false;
}

void PreferencesStore::dropUnfinishedLoad() {
  // A failed load looks like a finished one here, because logFailure swallowed its error;
  // preferencesLoaded_ tells them apart. A load that succeeded is kept.
  if (!preferencesLoaded_) preferencesLoad_.forget();
}

void PreferencesStore::changeLocally(const std::function<void(Preferences&)>& change) {
  change(preferences_);
  notify(PreferencesChanged::Topic::preferences);
}

Future<void> PreferencesStore::ensurePreferences() {
  return preferencesLoad_.join(
      scope_.token(), [this] { return logFailure(loadPreferences(), "preferences"); }, &scope_.work());
}

Task<void> PreferencesStore::loadPreferences() {
  if (!preferencesKept_) co_return;
  // The generation marks the session that asked. If it has changed when the answer or the error
  // arrives, the result belongs to an ended session and is dropped without a word.
  const std::uint64_t generation = scope_.generation();
  nlohmann::json answer;
  try {
    answer = co_await service_.preferences();
  } catch (const api::ApiException& error) {
    if (!scope_.stillCurrent(generation)) co_return;
    // A missing route is an answer, not a failure: the service keeps no preferences, so later
    // loads and refreshes return at once and changes stay local. Other errors go on to the caller.
    if (!error.isRouteMissing()) throw;
    preferencesKept_ = false;
    notify(PreferencesChanged::Topic::preferences);
    co_return;
  }
  // A read never overwrites a change that is being saved.
  if (!scope_.stillCurrent(generation) || pendingPreferenceSaves_ > 0) co_return;
  preferences_ = Preferences::fromJson(answer);
  preferencesLoaded_ = true;
  preferencesReadAt_ = scope_.clock().now();
  notify(PreferencesChanged::Topic::preferences);
}

Task<void> PreferencesStore::refreshPreferences() {
  // A refresh only renews a copy that was already obtained. While a save is queued or running it
  // is pointless, as the save reads the service's copy itself and ends with the service's answer.
  if (!preferencesKept_ || !preferencesLoaded_ || pendingPreferenceSaves_ > 0) co_return;
  // With no read time recorded the read goes ahead; a save can mark the preferences loaded without
  // setting one.
  if (preferencesReadAt_ && scope_.clock().now() - *preferencesReadAt_ < kPreferencesFresh) co_return;
  try {
    co_await loadPreferences();
  } catch (const std::exception& error) {
    debugLog("preferences", std::string("not refreshed (") + error.what() + ")");
  }
}

Task<void> PreferencesStore::updatePreferences(std::function<void(Preferences&)> change) {
  // Taken when the change is asked for, not when its turn comes, so a save still queued when the
  // session ends is not applied to the next session's preferences.
  const std::uint64_t generation = scope_.generation();
  // Counted from the request on, so a load that finishes while this save still waits in the chain
  // does not overwrite anything either. The guard in savePreferences counts down again.
  ++pendingPreferenceSaves_;
  Completer<void> outcome;
  Future<void> result = outcome.future();
  auto step = [this, change = std::move(change), generation, outcome]() {
    return reportTo(savePreferences(change, generation), outcome);
  };
  (void)preferenceSaves_.then("save", std::move(step));
  co_await result;
}

Task<void> PreferencesStore::savePreferences(std::function<void(Preferences&)> change, std::uint64_t generation) {
  // The count is not written once the store has gone with its app state: the step unwinds later, on the loop.
  struct Ended {
    int& pending;
    AliveWatch alive;
    // Runs on every way out of the step, early return or exception, so the count cannot stay
    // raised and block later loads.
    ~Ended() {
      if (alive) --pending;
    }
  } ended{pendingPreferenceSaves_, scope_.watch()};
  if (!scope_.stillCurrent(generation)) co_return;
  // Taken when the step runs, after the earlier saves have ended, so putting it back on failure
  // keeps what those saves achieved.
  const Preferences before = preferences_;
  // The change is applied here and again to the service's copy below, so it must give a sensible
  // result when run twice on different copies and must not rely on running once.
  change(preferences_);
  notify(PreferencesChanged::Topic::preferences);  // the change shows at once
  if (!preferencesKept_) co_return;
  try {
    // Starts as the local copy, which is what the change is built on when the read fails but
    // preferences were loaded earlier.
    Preferences service = before;
    std::optional<api::ApiException> readFailure;
    try {
      service = Preferences::fromJson(co_await service_.preferences());
    } catch (const api::ApiException& error) {
      // Kept rather than handled here, so that the session check comes first and an ended session
      // finishes quietly.
      readFailure = error;
    }
    if (!scope_.stillCurrent(generation)) co_return;
    // What is thrown here lands in the handler below: a missing route keeps the change locally and
    // ends without error, any other failure restores the earlier preferences.
    if (readFailure) {
      // Without a copy read in this session the service's preferences are unknown: sending ours would erase them.
      if (readFailure->isRouteMissing() || !preferencesLoaded_) throw *readFailure;
    } else {
      preferencesLoaded_ = true;
    }
    // Changes made elsewhere since the last read are kept: only this change goes on top of the service's copy.
    change(service);
    nlohmann::json saved = co_await service_.updatePreferences(nlohmann::json(service.toJson()));
    if (!scope_.stillCurrent(generation)) co_return;
    preferences_ = Preferences::fromJson(saved);
      notify(PreferencesChanged::Topic::preferences);
  } catch (const api::ApiException& error) {
    if (!scope_.stillCurrent(generation)) co_return;
    if (error.isRouteMissing()) {
      preferencesKept_ = false;
      notify(PreferencesChanged::Topic::preferences);
      co_return;
    }
    // The change already showed, so it is taken back before the error travels through reportTo to
    // the caller of updatePreferences.
    preferences_ = before;
    notify(PreferencesChanged::Topic::preferences);
    throw;
  }
}

void PreferencesStore::setTheme(models::ThemeChoice choice) {
  if (choice == theme_) return;
  theme_ = choice;
  notify(PreferencesChanged::Topic::theme);
  const std::string name(models::kThemeChoices.wireOf(choice));
  ViewerHost::instance().broadcastTheme(name);
  // Written in the background without a cancellation token, so a session's end does not stop it.
  // The theme is already in effect and does not depend on the write.
  scope_.spawn("settings", "theme kept", localStore_.write(std::string(kThemeKey), name), CancellationToken::none());
}

void PreferencesStore::setDeveloperUnlocked(bool on) {
  developerUnlocked_ = on;
  notify(PreferencesChanged::Topic::developer);
  if (on) {
    scope_.spawn("settings", "developer kept", localStore_.write(std::string(kDeveloperKey), "1"),
                 CancellationToken::none());
  } else {
    // The key's presence is the flag: loadLocalFlags only asks whether a value exists, so
    // switching off must remove the key rather than write another value.
    scope_.spawn("settings", "developer dropped", localStore_.remove(std::string(kDeveloperKey)),
                 CancellationToken::none());
  }
}

Task<void> PreferencesStore::loadLocalFlags() {
  developerUnlocked_ = (co_await localStore_.read(std::string(kDeveloperKey))).has_value();

  if (std::optional<nlohmann::json> groups = parsed(co_await localStore_.read(std::string(kGroupsKey)));
      groups && groups->is_object()) {
    for (const auto& [account, list] : groups->items()) {
      if (!list.is_array()) continue;
      std::vector<models::DeviceGroup>& kept = groupCache_[account];
      // The stored list replaces this account's groups. Elements that cannot be read are skipped
      // and the rest keep their order, so three groups with one unreadable give two. Accounts not
      // in the stored text are left as they are.
      kept.clear();
      for (const nlohmann::json& element : list) {
        if (std::optional<models::DeviceGroup> group = models::DeviceGroup::fromJson(element)) {
          kept.push_back(std::move(*group));
        }
      }
    }
  }

  if (std::optional<nlohmann::json> hidden = parsed(co_await localStore_.read(std::string(kRenewalHiddenKey)));
      hidden && hidden->is_array()) {
    // Cleared only once the stored text proved to be an array; otherwise the set stays as it was.
    local_.hiddenRenewals.clear();
    for (const nlohmann::json& id : *hidden) {
      if (std::optional<std::string> text = idIn(&id)) local_.hiddenRenewals.insert(std::move(*text));
    }
  }

  if (std::optional<std::string> fullscreen = co_await localStore_.read(std::string(kFullscreenKey))) {
    local_.fullscreenPhone = *fullscreen == "1";
  }

  if (std::optional<nlohmann::json> manual = parsed(co_await localStore_.read(std::string(kManualQualityKey)));
      manual && manual->is_object()) {
    for (const auto& [phoneId, name] : manual->items()) {
      if (!name.is_string()) continue;
      std::optional<StreamQualityChoice> choice = parseStreamQualityChoice(name.get<std::string>());
      // Automatic and unknown names are not entered, so a phone without an entry is one without a
      // manual choice.
      if (choice && *choice != StreamQualityChoice::automatic) local_.manualQuality[phoneId] = *choice;
    }
  }
  notify(PreferencesChanged::Topic::localSettings);
}

void PreferencesStore::keepGroups(const std::string& account, std::vector<models::DeviceGroup> groups) {
  std::vector<models::DeviceGroup>& kept = groupCache_[account];
  // Unchanged groups cost no write. An empty list for an account not seen before also ends here,
  // since the lookup has just created an empty entry.
  if (kept == groups) return;
  kept = std::move(groups);
  // All accounts share one stored key, so the whole cache is written each time. It should have
  // been read by loadLocalFlags first, or the accounts known only on disk would be dropped from
  // it.
  nlohmann::json cache = nlohmann::json::object();
  for (const auto& [id, list] : groupCache_) {
    nlohmann::json array = nlohmann::json::array();
    for (const models::DeviceGroup& group : list) array.push_back(nlohmann::json(group.toJson()));
    cache[id] = std::move(array);
  }
  scope_.spawn("groups", "cache kept", localStore_.write(std::string(kGroupsKey), cache.dump()),
               CancellationToken::none());
}

FeatureFlags& PreferencesStore::flags() {
  if (!flags_) {
    flags_ = std::make_unique<FeatureFlags>();
    // Connected once, when the flags are first asked for, so their changes reach listeners as the
    // flags topic.
    flagsListening_ = flags_->addListener([this] { notify(PreferencesChanged::Topic::flags); });
  }
  return *flags_;
}

}  // namespace zelvo
