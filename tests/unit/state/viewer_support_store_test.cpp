// The viewer support on its own: fakes of the service, of the session's phone list and of the preferences' service
// are all it needs.
#include "core/state/viewer_support_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api/local_store.h"
#include "core/api/passkey_authenticator.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/state/local_settings.h"
#include "core/state/preferences_store.h"
#include "core/state/realtime_streams.h"
#include "core/state/session_scope.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using nlohmann::json;
using test::runTask;
using Topic = ViewerSupportChanged::Topic;

// Answers every fingerprint call; records what reached it.
class FakeViewerService final : public ViewerService {
 public:
  bool hasTokens() const override { return true; }
  Task<void> warmConnection() override { co_return; }
  Task<api::ApiStreamSession> askStreamSession(std::string phoneId) override {
    co_return api::ApiStreamSession(json{{"session_id", "s-" + phoneId}});
  }
  Task<void> closeStreamSession(std::string sessionId) override {
    closed.push_back(std::move(sessionId));
    co_return;
  }
  Task<api::ApiBiometricState> biometric(std::string) override { co_return api::ApiBiometricState(json::object()); }
  Task<bool> setBiometric(std::string, bool enabled) override { co_return enabled; }
  Task<void> enrollBiometric(std::string) override { co_return; }
  Task<api::ApiBiometricLog> biometricLog(std::string, std::optional<std::string>) override {
    co_return api::ApiBiometricLog(json::object());
  }
  Task<void> biometricWake(std::string) override { co_return; }
  // The challenge id is built from the prompt id, so a later touch can be traced to its prompt:
  // pr1 gives ch-pr1.
  Task<api::ApiBiometricChallenge> biometricChallenge(std::string, std::string promptId) override {
    co_return api::ApiBiometricChallenge(
        json{{"challenge_id", "ch-" + promptId}, {"options", {{"challenge", "abc"}}}});
  }
  Task<void> biometricTouch(std::string phoneId, std::string challengeId, json credential) override {
    touches.push_back({std::move(phoneId), std::move(challengeId), std::move(credential)});
    co_return;
  }
  api::StreamingMemory& streaming() override { return memory; }
  // Handed out by reference through streaming(), so it has to live as long as the fake itself.
  api::StreamingMemory memory{api::LocalStore::forHost(), appClock()};

  struct Touch {
    std::string phoneId;
    std::string challengeId;
    json credential;
  };
  std::vector<std::string> closed;
  std::vector<Touch> touches;
};

// Signs with its own name, so a test sees which one answered.
class NamedAuthenticator final : public api::PasskeyAuthenticator {
 public:
  explicit NamedAuthenticator(std::string name) : name_(std::move(name)) {}
  // Echoes the challenge it was given, which shows that the service's options reached the signer.
  // Options without a challenge give an empty text.
  Task<json> getAssertion(json requestOptions) const override {
    co_return json{{"by", name_}, {"challenge", requestOptions.value("challenge", "")}};
  }

 private:
  std::string name_;
};

// One phone list, a catalogue without probes, and what the viewer support asked of them.
class FakeHost final : public ViewerSupportHost {
 public:
  bool supportOnly() const override { return supportOnlyNow; }
  // Points into the phones list, so the result is valid only until that list changes. The fixture
  // fills it once, before any test body runs.
  const models::CloudPhone* deviceOrNull(const std::string& id) const override {
    for (const models::CloudPhone& phone : phones) {
      if (phone.id == id) return &phone;
    }
    return nullptr;
  }
  const std::vector<models::CloudPhone>& devices() const override { return phones; }
  const std::vector<models::Region>& regions() const override { return noRegions; }
  // Only records the change and leaves the phone's own quality as it was. That is why p1 still
  // counts as having no choice at the service after "high" was sent for it.
  Task<void> updateDeviceStream(std::string phoneId, api::StreamSettingsChange change) override {
    streamChanges.emplace_back(std::move(phoneId), std::move(change));
    co_return;
  }
  void unlocked(const std::string& phoneId) override { unlockedIds.push_back(phoneId); }
  std::shared_ptr<const api::PasskeyAuthenticator> defaultPasskeys() const override {
    return std::make_shared<NamedAuthenticator>("default");
  }

  bool supportOnlyNow = false;
  std::vector<models::CloudPhone> phones;
  std::vector<models::Region> noRegions;
  std::vector<std::pair<std::string, api::StreamSettingsChange>> streamChanges;
  std::vector<std::string> unlockedIds;
};

// Keeps whatever it is sent.
class FakePreferenceService final : public PreferenceService {
 public:
  Task<json> preferences() override { co_return kept; }
  // Answers with what it just stored, so the caller reads back its own values.
  Task<json> updatePreferences(json preferences) override {
    kept = preferences;
    co_return kept;
  }
  json kept = json::object();
};

// An empty quality stands for a phone without a choice at the service, which decides whether a
// reset to automatic has anything to clear.
models::CloudPhone phoneWith(std::string id, std::optional<StreamQualityChoice> quality) {
  models::CloudPhone phone;
  phone.id = std::move(id);
  phone.stream.quality = quality;
  return phone;
}

class ViewerSupportAlone : public ::testing::Test {
 protected:
  // The body runs after all members are built, so the session begins with the store already in
  // place. p1 has no choice at the service and p2 has balanced, the two starting points the
  // quality test needs.
  ViewerSupportAlone() {
    host.phones = {phoneWith("p1", std::nullopt), phoneWith("p2", StreamQualityChoice::balanced)};
    scope.begin();
  }
  // Closing the scope and then draining the loop lets leftover work finish while the members it
  // may use still exist.
  ~ViewerSupportAlone() override {
    scope.close();
    test::drainLoop();
  }

  // Reduces the notices to their topics in order of arrival, so a test can compare the whole
  // sequence and catch an extra one.
  std::vector<Topic> topics() const {
    std::vector<Topic> seen;
    for (const ViewerSupportChanged& notice : notices) seen.push_back(notice.topic);
    return seen;
  }

  // The order of these members matters: the preferences and the viewer store are built from the
  // ones above them, and destruction runs the other way. The listener stands last because it
  // writes into notices, which must be there before it and outlive it.
  std::shared_ptr<test::MemoryStoreState> kept = std::make_shared<test::MemoryStoreState>();
  api::LocalStore localStore = test::memoryLocalStore(kept);
  FakeViewerService service;
  FakeHost host;
  FakePreferenceService preferenceService;
  VirtualClock clock;
  SessionScope scope{clock};
  LocalSettings local;
  RealtimeStreams realtime;
  PreferencesStore preferences{scope, localStore, preferenceService, local};
  ViewerSupportStore store{scope, localStore, service, host, preferences, local, realtime};
  std::vector<ViewerSupportChanged> notices;
  ScopedConnection counting =
      store.changes().listen([this](const ViewerSupportChanged& notice) { notices.push_back(notice); });
};

TEST_F(ViewerSupportAlone, AQualityChoiceIsOneNoticeKeptHereAndSentOnlyWhenItChangesTheService) {
  struct Case {
    const char* phone;
    StreamQualityChoice choice;
    std::optional<std::string> sent;  // "clear" for a reset to automatic
  };
  // The rows share one store and depend on their order. The first keeps high for p1 and sends it;
  // the second clears the balanced that p2 has at the service; the third takes back p1's choice,
  // which removes it here but sends nothing.
  const Case cases[] = {
      {"p1", StreamQualityChoice::high, "high"},
      {"p2", StreamQualityChoice::automatic, "clear"},
      {"p1", StreamQualityChoice::automatic, std::nullopt},  // the service holds no choice for it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.phone) + " " + std::string(wireOf(c.choice)));
    // Emptied for each row, so that the single notice and the single change checked below belong
    // to this choice.
    notices.clear();
    host.streamChanges.clear();
    runTask(store.setStreamQualityMode(c.phone, c.choice));
    EXPECT_EQ(topics(), std::vector<Topic>{Topic::quality});
    EXPECT_EQ(store.streamQualityMode(c.phone), c.choice);
    // A manual choice has an entry in the local map, while automatic is expressed by having none.
    EXPECT_EQ(local.manualQuality.count(c.phone), c.choice == StreamQualityChoice::automatic ? 0u : 1u)
        << "automatic is never kept";
    if (!c.sent) {
      EXPECT_TRUE(host.streamChanges.empty());
      continue;
    }
    ASSERT_EQ(host.streamChanges.size(), 1u);
    const api::StreamSettingsChange& change = host.streamChanges[0].second;
    // A reset travels as its own flag and not as a quality value, so the two kinds of change are
    // checked on different fields.
    if (*c.sent == "clear") {
      EXPECT_TRUE(change.clearQuality);
    } else {
      EXPECT_EQ(change.quality, c.sent);
    }
  }
  // The write to the store may still be pending when the call returns, so the loop is drained
  // first. With p1 and p2 both back on automatic the map is empty, and it is kept as an empty
  // object; the key is not removed.
  test::drainLoop();
  EXPECT_EQ(kept->values.at("stream_quality_manual"), "{}");
}

TEST_F(ViewerSupportAlone, TheTourAndFullScreenTellTheirOwnTopicAndTheTourMarkGoesWithTheSession) {
  runTask(store.setFullscreenPhone(true));
  EXPECT_TRUE(store.fullscreenPhone());
  EXPECT_EQ(kept->values.at("appearance_fullscreen"), "1");

  runTask(store.markViewerTourSeen());
  EXPECT_TRUE(store.viewerTourSeen());
  // Repeating the mark must not raise another notice, which is why the list below holds one tour
  // topic.
  runTask(store.markViewerTourSeen());  // already seen: nothing more
  EXPECT_EQ(topics(), (std::vector<Topic>{Topic::fullscreen, Topic::tour}));

  scope.advance();
  // Ending the session drops the tour mark but leaves the full-screen choice, as the two checks
  // below show.
  scope.end(false);
  EXPECT_FALSE(store.viewerTourSeen()) << "the next account has its own mark";
  EXPECT_TRUE(store.fullscreenPhone()) << "full screen belongs to this computer";
}

TEST_F(ViewerSupportAlone, TheOwnersFingerprintSwitchCountsOnceAndNotInSupportOnlyMode) {
  api::NotificationEvent event;
  event.kind = "share.biometric_allowed";
  event.payload = {{"device_id", "p1"}};
  // The store is reached only through the notification stream it listens to; the test calls no
  // method on it. The phone is named by device_id in the payload.
  realtime.notifications().emit(event);
  EXPECT_EQ(store.fingerprintChanges().at("p1"), 1);
  EXPECT_EQ(topics(), std::vector<Topic>{Topic::fingerprint});

  // The same payload under another kind must not count, so the kind decides and not the presence
  // of a phone id.
  api::NotificationEvent other = event;
  other.kind = "share.created";
  realtime.notifications().emit(other);
  host.supportOnlyNow = true;
  // The very event that counted before is now ignored, because the host reports support-only mode.
  // The count stays at 1 and no second notice is sent.
  realtime.notifications().emit(event);
  EXPECT_EQ(store.fingerprintChanges().at("p1"), 1);
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(ViewerSupportAlone, AConfirmationSignsWithTheSetPasskeysElseTheAccountsAndUnlocksThePhone) {
  // No authenticator has been set yet, so the one from the host signs. The call fetches a
  // challenge, has it signed, sends the touch and then tells the host that the phone is unlocked.
  runTask(store.confirmFingerprint("p1", "pr1"));
  // From here the set authenticator takes the place of the host's, without a new store or session.
  store.setPasskeyAuthenticator(std::make_shared<NamedAuthenticator>("set"));
  runTask(store.confirmFingerprint("p2", "pr2"));

  ASSERT_EQ(service.touches.size(), 2u);
  EXPECT_EQ(service.touches[0].challengeId, "ch-pr1");
  // Both halves matter: the name shows who signed, and abc shows that the options from the
  // challenge were passed on to the signer.
  EXPECT_EQ(service.touches[0].credential, (json{{"by", "default"}, {"challenge", "abc"}}));
  EXPECT_EQ(service.touches[1].credential["by"], "set");
  // One unlock for each confirmation, in the order they were made and with the phone's id, not the
  // prompt's.
  EXPECT_EQ(host.unlockedIds, (std::vector<std::string>{"p1", "p2"}));
}

}  // namespace
}  // namespace zelvo
