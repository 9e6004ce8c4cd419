// Preferences kept on the service (load, refresh and the chain of saves), the settings this computer keeps, and the
// theme and developer switches.
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

using models::Preferences;

namespace {

// Keeps the account's preferences in step with the service and the settings of this computer in
// the local store. ensurePreferences shares one load among its callers, and refreshPreferences
// reads again once the copy is a minute old. updatePreferences queues each change on a chain,
// where savePreferences shows it, applies it to a fresh copy from the service, sends that and
// takes over the reply. While saves are pending, reads step aside. preferencesKept_ turns false
// once the service turns out to lack the route, and changes then stay in memory.
constexpr auto kPreferencesFresh = std::chrono::seconds(60);

constexpr std::string_view kThemeKey = "appearance_theme";
constexpr std::string_view kDeveloperKey = "developer_unlocked";
constexpr std::string_view kGroupsKey = "device_groups_cache";
constexpr std::string_view kRenewalHiddenKey = "renewal_hidden";
constexpr std::string_view kFullscreenKey = "appearance_fullscreen";
constexpr std::string_view kManualQualityKey = "stream_quality_manual";

// Runs `work`, logging instead of passing on its failure, and tells `done` when it ended.
Task<void> settleInto(Task<void> work, std::string area, Completer<void> done) {
  std::string failure;
  try {
    co_await std::move(work);
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) debugLog(area, "not read (" + failure + ")");
  // Completes after a failure too, so callers of ensurePreferences are not left waiting and go on
  // with the preferences at hand.
  done.complete();
}

// Takes a save's outcome to its caller while the chain itself never fails.
Task<void> reportTo(Task<void> save, Completer<void> outcome) {
  try {
    co_await std::move(save);
  } catch (...) {
    // Cancellation is caught as well, or the caller in updatePreferences would wait for an outcome
    // that does not come.
    outcome.fail(std::current_exception());
    co_return;
  }
  outcome.complete();
}

std::optional<nlohmann::json> parsed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

Future<void> AppState::ensurePreferences() {
  // The future stays after the load has ended, so a later call gets the finished one and starts no
  // second read.
  if (!preferencesLoad_) {
    Completer<void> done;
    preferencesLoad_ = done.future();
    spawn("preferences", "load", settleInto(loadPreferences(), "preferences", done), alive_.token());
  }
  return *preferencesLoad_;
}

Task<void> AppState::loadPreferences() {
  if (!preferencesKept_) co_return;
  const std::uint64_t generation = sessionGeneration_;
  nlohmann::json answer;
  try {
    answer = co_await api_->preferences();
  } catch (const api::ApiException& error) {
    if (!stillCurrent(generation)) co_return;
    if (!error.isRouteMissing()) throw;
    preferencesKept_ = false;
    notifyListeners();
    co_return;
  }
  // A read never overwrites a change that is being saved.
  if (!stillCurrent(generation) || pendingPreferenceSaves_ > 0) co_return;
  preferences_ = Preferences::fromJson(answer);
  preferencesLoaded_ = true;
  preferencesReadAt_ = appClock().now();
  rememberGroups();
  notifyListeners();
}

Task<void> AppState::refreshPreferences() {
  if (!preferencesKept_ || !preferencesLoaded_ || pendingPreferenceSaves_ > 0) co_return;
  // A copy 59 seconds old is kept, one of 60 seconds is read again.
  if (preferencesReadAt_ && appClock().now() - *preferencesReadAt_ < kPreferencesFresh) co_return;
  try {
    co_await loadPreferences();
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception& error) {
    debugLog("preferences", std::string("not refreshed (") + error.what() + ")");
  }
}

Task<void> AppState::updatePreferences(std::function<void(Preferences&)> change) {
  const std::uint64_t generation = sessionGeneration_;
  // Counted when queued, not when run, so a read does not overwrite the change while the save
  // waits its turn; savePreferences counts down on leaving.
  ++pendingPreferenceSaves_;
  Completer<void> outcome;
  Future<void> result = outcome.future();
  auto step = [this, change = std::move(change), generation, outcome]() {
    return reportTo(savePreferences(change, generation), outcome);
  };
  (void)preferenceSaves_.then("save", std::move(step));
  co_await result;
}

Task<void> AppState::savePreferences(std::function<void(Preferences&)> change, std::uint64_t generation) {
  struct Ended {
    int& pending;
    ~Ended() { --pending; }
  } ended{pendingPreferenceSaves_};
  if (!stillCurrent(generation)) co_return;
  const Preferences before = preferences_;
  // change runs twice, here on the shown preferences and below on the service's copy, so it must
  // give the same result each time.
  change(preferences_);
  notifyListeners();  // the change shows at once
  if (!preferencesKept_) co_return;
  try {
    Preferences service = before;
    std::optional<api::ApiException> readFailure;
    try {
      service = Preferences::fromJson(co_await api_->preferences());
    } catch (const api::ApiException& error) {
      // Kept and judged after the session test, so an error of an ended session does not reach the
      // new one.
      readFailure = error;
    }
    if (!stillCurrent(generation)) co_return;
    if (readFailure) {
      // Without a copy read in this session the service's preferences are unknown: sending ours would erase them.
      if (readFailure->isRouteMissing() || !preferencesLoaded_) throw *readFailure;
    } else {
      preferencesLoaded_ = true;
    }
    // Changes made elsewhere since the last read are kept: only this change goes on top of the service's copy.
    change(service);
    // Say the screen has x at 1 and y at 1, another computer set y to 2, and this change sets x to
    // 3: what is sent has x at 3 and y at 2.
    nlohmann::json saved = co_await api_->updatePreferences(nlohmann::json(service.toJson()));
    if (!stillCurrent(generation)) co_return;
    preferences_ = Preferences::fromJson(saved);
    rememberGroups();
    notifyListeners();
  } catch (const api::ApiException& error) {
    if (!stillCurrent(generation)) co_return;
    if (error.isRouteMissing()) {
      // Without the route the change is neither undone nor reported as failed; it stays in
      // preferences_.
      preferencesKept_ = false;
      notifyListeners();
      co_return;
    }
    // Undoes the change on screen; the error then reaches the caller through reportTo, and the
    // chain goes on.
    preferences_ = before;
    notifyListeners();
    throw;
  }
}

void AppState::setTheme(models::ThemeChoice choice) {
  if (choice == theme_) return;
  theme_ = choice;
  notifyListeners();
  const std::string name(models::kThemeChoices.wireOf(choice));
  spawn("settings", "theme kept", api::LocalStore::write(std::string(kThemeKey), name));
  broadcastTheme(name);
}

void AppState::setDeveloperUnlocked(bool on) {
  developerUnlocked_ = on;
  notifyListeners();
  if (on) {
    spawn("settings", "developer kept", api::LocalStore::write(std::string(kDeveloperKey), "1"));
  } else {
    spawn("settings", "developer dropped", api::LocalStore::remove(std::string(kDeveloperKey)));
  }
}

Task<void> AppState::loadLocalFlags() {
  loadOpenTimes();
  // The key's presence alone is the flag, which is why setDeveloperUnlocked removes it instead of
  // writing another value.
  developerUnlocked_ = (co_await api::LocalStore::read(std::string(kDeveloperKey))).has_value();

  if (std::optional<nlohmann::json> groups = parsed(co_await api::LocalStore::read(std::string(kGroupsKey)));
      groups && groups->is_object()) {
    for (const auto& [account, list] : groups->items()) {
      if (!list.is_array()) continue;
      std::vector<models::DeviceGroup>& kept = groupCache_[account];
      kept.clear();
      for (const nlohmann::json& element : list) {
        if (std::optional<models::DeviceGroup> group = models::DeviceGroup::fromJson(element)) {
          kept.push_back(std::move(*group));
        }
      }
    }
  }

  if (std::optional<nlohmann::json> hidden = parsed(co_await api::LocalStore::read(std::string(kRenewalHiddenKey)));
      hidden && hidden->is_array()) {
    // Cleared after the text has proved to be a list, so broken text leaves the set as it was.
    hiddenRenewals_.clear();
    for (const nlohmann::json& id : *hidden) {
      if (std::optional<std::string> text = idIn(&id)) hiddenRenewals_.insert(std::move(*text));
    }
  }

  if (std::optional<std::string> fullscreen = co_await api::LocalStore::read(std::string(kFullscreenKey))) {
    fullscreenPhone_ = *fullscreen == "1";
  }

  if (std::optional<nlohmann::json> manual = parsed(co_await api::LocalStore::read(std::string(kManualQualityKey)));
      manual && manual->is_object()) {
    for (const auto& [phoneId, name] : manual->items()) {
      if (!name.is_string()) continue;
      std::optional<StreamQualityChoice> choice = parseStreamQualityChoice(name.get<std::string>());
      if (choice && *choice != StreamQualityChoice::automatic) manualQuality_[phoneId] = *choice;
    }
  }
  notifyListeners();
}

FeatureFlags& AppState::flags() {
  if (!flags_) {
    flags_ = std::make_unique<FeatureFlags>();
    // Connected once, along with the creation, so a change of a flag reaches the state's listeners
    // once however often flags() is called.
    flagsListening_ = flags_->addListener([this] { notifyListeners(); });
  }
  return *flags_;
}

}  // namespace zelvo
