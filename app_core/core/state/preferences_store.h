#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/local_store.h"
#include "core/models/preferences.h"
#include "core/state/feature_flags.h"
#include "core/state/local_settings.h"
#include "core/state/session_scope.h"
#include "core/util/async/completer.h"
#include "core/util/async/serial_chain.h"
#include "core/util/async/single_flight.h"
#include "core/util/async/task.h"
#include "core/util/event_stream.h"
#include "core/util/time.h"

namespace zelvo {

// What the preferences area asks of the service.
class PreferenceService {
 public:
  virtual ~PreferenceService() = default;
  // The account's preferences; ApiException when refused (a missing route means the service keeps none).
  [[nodiscard]] virtual Task<nlohmann::json> preferences() = 0;
  // Replaces them; the service's copy after the change.
  [[nodiscard]] virtual Task<nlohmann::json> updatePreferences(nlohmann::json preferences) = 0;
};

// Which part of the preferences area changed.
struct PreferencesChanged {
  enum class Topic { preferences, theme, developer, localSettings, flags };
  Topic topic;
};

// Preferences kept on the service (load, refresh and the chain of saves), the settings this computer keeps, the
// theme and developer switches and the feature flags. A session's end drops the session's preferences and flags.
class PreferencesStore {
 public:
  PreferencesStore(SessionScope& scope, api::LocalStore localStore, PreferenceService& service, LocalSettings& local);
  ~PreferencesStore();
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  EventStream<PreferencesChanged>& changes() { return changes_; }

  const models::Preferences& preferences() const { return preferences_; }
  bool preferencesKept() const { return preferencesKept_; }
  bool preferencesLoaded() const { return preferencesLoaded_; }
  const std::optional<Instant>& preferencesReadAt() const { return preferencesReadAt_; }
  int pendingPreferenceSaves() const { return pendingPreferenceSaves_; }
  // Ends when every preference save asked for so far has ended; never fails.
  Future<void> preferenceSaves() const { return preferenceSaves_.idle(); }
  // The one load of this session; started on first call.
  Future<void> ensurePreferences();
  [[nodiscard]] Task<void> loadPreferences();
  // On return to the foreground: reads again when the last read is 60 s old or older and nothing is being saved.
  [[nodiscard]] Task<void> refreshPreferences();
  // Changes the preferences at once and saves them after the saves asked for earlier; fails when the service
  // refused (the previous preferences are back then). Without the service's route the change stays local.
  [[nodiscard]] Task<void> updatePreferences(std::function<void(models::Preferences&)> change);
  // A load that has not brought the preferences yet is made again by the next ensurePreferences.
  void dropUnfinishedLoad();
  // Changes only the copy held here (a later load from the service brings the service's value back).
  void changeLocally(const std::function<void(models::Preferences&)>& change);

  models::ThemeChoice theme() const { return theme_; }
  void setTheme(models::ThemeChoice choice);
  bool developerUnlocked() const { return developerUnlocked_; }
  void setDeveloperUnlocked(bool on);
  // Reads the settings this computer keeps (once, at start).
  [[nodiscard]] Task<void> loadLocalFlags();
  // Kept phone groups per account.
  const std::map<std::string, std::vector<models::DeviceGroup>>& groupCache() const { return groupCache_; }
  // Makes `groups` the kept ones of `account` and stores the whole cache; a failure to write is only logged.
  void keepGroups(const std::string& account, std::vector<models::DeviceGroup> groups);
  FeatureFlags& flags();

  void dispose();

 private:
  void notify(PreferencesChanged::Topic topic);
  void endSession();
  [[nodiscard]] Task<void> savePreferences(std::function<void(models::Preferences&)> change,
                                           std::uint64_t generation);

  SessionScope& scope_;
  api::LocalStore localStore_;
  PreferenceService& service_;
  LocalSettings& local_;
  EventStream<PreferencesChanged> changes_;
  models::Preferences preferences_;
  bool preferencesKept_ = true;
  SingleFlight<void> preferencesLoad_{"preferences", "load", SingleFlight<void>::Keep::result};
  bool preferencesLoaded_ = false;
  std::optional<Instant> preferencesReadAt_;
  models::ThemeChoice theme_ = models::ThemeChoice::dark;
  int pendingPreferenceSaves_ = 0;  // before the chain: a save unwinding as the chain goes still counts down
  SerialChain preferenceSaves_;     // counted with the scope's work
  bool developerUnlocked_ = false;
  std::map<std::string, std::vector<models::DeviceGroup>> groupCache_;
  std::unique_ptr<FeatureFlags> flags_;
  ScopedConnection flagsListening_;
  ScopedConnection sessionEnds_;
};

}  // namespace zelvo
