// The viewer's fingerprint prompts of one phone over the service double: prompts from the gateway's events and the
// service's state, waking the phone, confirming through a passkey authenticator, the off hint and the renewal.

#include <gtest/gtest.h>

#include "core/api/api_exception.h"
#include "core/api/passkey_authenticator.h"
#include "core/viewer/fingerprint_prompts.h"
#include "integration/state/app_state_fixture.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using viewer::FingerprintPrompts;

// Signs whatever it is asked to; or refuses as told.
class FingerprintTestAuthenticator : public api::PasskeyAuthenticator {
 public:
  // Without a code the authenticator signs; with one, each assertion fails with that code.
  explicit FingerprintTestAuthenticator(std::optional<std::string> failCode = std::nullopt)
      : failCode_(std::move(failCode)) {}
  // Being a coroutine, it raises the failure when the task is awaited, as a real authenticator's
  // late refusal would arrive.
  Task<nlohmann::json> getAssertion(nlohmann::json) const override {
    if (failCode_) throw api::PasskeyFailed(*failCode_, "the key was pulled out");
    co_return json{{"id", "cred_1"}, {"response", {{"signature", "c2ln"}}}};
  }

 private:
  std::optional<std::string> failCode_;
};

// Holds one prompts model for a single phone. The test feeds it gateway events through its own
// stream and moves its timers through the fixture's virtual clock, while state reads and
// confirmations go to the service double. Sign-in comes before the model is built, and the two
// counters record how often it asked for a stream renewal and how often it reported a change.
class FingerprintPromptsTest : public test::AppStateFixture {
 protected:
  static constexpr const char* kPhone = "ph_work";

  FingerprintPromptsTest() {
    signInDemo();
    prompts = std::make_unique<FingerprintPrompts>(kPhone, [this] { ++renewals; }, *state, time.clock);
    prompts->listenTo(events);
    watch = prompts->addListener([this] { ++changes; });
  }
  ~FingerprintPromptsTest() override {
    // The listener is dropped first, then the model, while the stream it listens to and the state
    // and clock it was built over still exist.
    watch.disconnect();
    prompts.reset();
  }

  void fingerprintOn() {
    test::runTask(state->viewerSupport().enrollFingerprint(kPhone));
    EXPECT_TRUE(test::runTask(state->viewerSupport().setFingerprintUnlock(kPhone, true)));
  }
  // The reason decides how the prompt is shown: "app" and "enroll" give the sheet, "lockscreen"
  // gives the pill.
  static json opened(const std::string& id, const std::string& reason = "app") {
    return {{"prompt_id", id}, {"reason", reason}, {"open", true}};
  }
  static json closed(const std::string& id) { return {{"prompt_id", id}, {"open", false}}; }
  void advance(std::chrono::milliseconds by) {
    time.clock.advance(by);
    // Runs the work that the fired timers queued, so checks after an advance see its outcome.
    test::drainLoop();
  }

  EventStream<json> events;
  std::unique_ptr<FingerprintPrompts> prompts;
  ScopedConnection watch;
  int renewals = 0;
  int changes = 0;
};

TEST_F(FingerprintPromptsTest, APromptSeenTwiceIsOneSheetSetAsideStaysAsideAndOnlyItsOwnCloseEndsIt) {
  events.emit(opened("pr_1"));
  events.emit(opened("pr_1"));
  ASSERT_TRUE(prompts->sheetPrompt());
  EXPECT_EQ(prompts->sheetPrompt()->promptId(), "pr_1");
  EXPECT_EQ(prompts->taken(), 2) << "the repeat counts as taken";
  EXPECT_EQ(changes, 1) << "but changes nothing";
  EXPECT_TRUE(prompts->mayTouch()) << "a prompt reaching this account means it may answer";
  EXPECT_FALSE(prompts->showsUnlock());

  // Setting aside works by prompt id: it hides the sheet for pr_1 but leaves the prompt standing,
  // and pr_2 below gets a sheet of its own.
  prompts->setAside("pr_1");
  EXPECT_FALSE(prompts->sheetPrompt());
  EXPECT_TRUE(prompts->prompt()) << "still standing on the phone";
  events.emit(closed("pr_other"));
  EXPECT_TRUE(prompts->prompt()) << "a close of another prompt";
  events.emit(opened("pr_2", "enroll"));
  ASSERT_TRUE(prompts->sheetPrompt()) << "a newer prompt is offered again";
  EXPECT_EQ(prompts->sheetPrompt()->reason(), api::BiometricReason::enroll);
  events.emit(closed("pr_2"));
  EXPECT_FALSE(prompts->prompt());

  // After dispose nothing is taken.
  prompts->dispose();
  events.emit(opened("pr_3"));
  EXPECT_FALSE(prompts->prompt());
}

TEST_F(FingerprintPromptsTest, TheLockScreenPromptShowsThePillWhoseTapConfirmsAtOnce) {
  fingerprintOn();
  state->viewerSupport().setPasskeyAuthenticator(std::make_shared<FingerprintTestAuthenticator>());
  // Locking from the app puts the phone among the locked devices, which the confirmation must
  // clear again further down.
  ASSERT_TRUE(test::runTask(state->phones().lock(kPhone)));
  // The phone asks on its lock screen (the service's wake opens that prompt): the state read on connecting adopts it.
  test::runTask(state->viewerSupport().wakeForFingerprint(kPhone));
  test::runTask(prompts->connected());
  ASSERT_TRUE(prompts->lockScreenAsking());
  EXPECT_FALSE(prompts->sheetPrompt()) << "the lock screen never gets the sheet";
  EXPECT_TRUE(prompts->showsUnlock());
  EXPECT_EQ(prompts->ticketMayTouch(), true);

  // With a lock-screen prompt already standing, unlock goes straight to confirming it instead of
  // waking the phone.
  test::runTask(prompts->unlock());
  EXPECT_FALSE(prompts->prompt()) << "confirmed and cleared";
  EXPECT_FALSE(prompts->error());
  EXPECT_FALSE(prompts->confirming());
  EXPECT_EQ(state->phones().lockedDevices().count(kPhone), 0u);
  EXPECT_FALSE(prompts->showsUnlock());
  // Read from the service, so the approval is known to have arrived there and not just to have
  // cleared the prompt here.
  const auto log = test::runTask(state->viewerSupport().fingerprintLog(kPhone, std::nullopt));
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries().front().result(), "approved");
}

TEST_F(FingerprintPromptsTest, ConfirmationFailuresSayWhyAndAGonePromptIsDroppedQuietly) {
  fingerprintOn();
  struct Case {
    std::shared_ptr<const api::PasskeyAuthenticator> authenticator;
    std::optional<std::string> message;
  };
  // The first entry uses shared_ptr's aliasing constructor with an empty owner: it points at the
  // shared instance without owning it, so nothing tries to delete it. Of the other two,
  // "no_credential" has fixed words of its own, while "aborted" is shown with the exception's text
  // appended.
  const std::vector<Case> cases = {
      // this desktop's own authenticator
      {std::shared_ptr<const api::PasskeyAuthenticator>(std::shared_ptr<void>(),
                                                         &api::UnavailablePasskeyAuthenticator::instance()),
       "This device can't confirm with a passkey."},
      {std::make_shared<FingerprintTestAuthenticator>("no_credential"), "No passkey for your account is on this device."},
      {std::make_shared<FingerprintTestAuthenticator>("aborted"), "Confirmation failed: the key was pulled out"},
  };
  for (const Case& c : cases) {
    state->viewerSupport().setPasskeyAuthenticator(c.authenticator);
    // The wake opens a prompt at the service and the recheck brings it into the model; without
    // both there would be nothing to confirm.
    test::runTask(state->viewerSupport().wakeForFingerprint(kPhone));
    test::runTask(prompts->recheck());
    ASSERT_TRUE(prompts->prompt());
    test::runTask(prompts->confirm());
    EXPECT_EQ(prompts->error(), c.message);
    EXPECT_TRUE(prompts->prompt()) << "the phone still asks";
    EXPECT_FALSE(prompts->confirming());
  }
  // The phone stopped asking meanwhile: the prompt goes, without a message.
  events.emit(opened("pr_elsewhere"));
  // The service knows no prompt pr_elsewhere, since only the local event announced it. The
  // authenticator set last still fails, yet its message must not appear.
  test::runTask(prompts->confirm());
  EXPECT_FALSE(prompts->prompt());
  EXPECT_FALSE(prompts->error());
}

TEST_F(FingerprintPromptsTest, UnlockWithoutAnAnswerShowsThePinHintForEightSecondsAndForgetsTheLock) {
  fingerprintOn();
  ASSERT_TRUE(test::runTask(state->phones().lock(kPhone)));
  test::runTask(prompts->connected());
  EXPECT_TRUE(prompts->showsUnlock()) << "locked from here, and allowed to answer";
  // No prompt is standing, so unlock wakes the phone and waits. The test emits no event for the
  // prompt, so the model hears of none and the wait runs out.
  test::runTask(prompts->unlock());
  EXPECT_TRUE(prompts->waking());
  // The wait ends at exactly 2 s: still waking at 1999 ms, hint shown one millisecond later.
  advance(1999ms);
  EXPECT_TRUE(prompts->waking());
  EXPECT_FALSE(prompts->pinHint());
  advance(1ms);
  EXPECT_FALSE(prompts->waking());
  EXPECT_TRUE(prompts->pinHint());
  EXPECT_EQ(state->phones().lockedDevices().count(kPhone), 0u);
  EXPECT_TRUE(prompts->showsUnlock()) << "the hint stands in the pill's place";
  // Counted from the moment the hint appeared, so it is gone 10 s after the tap. The lock was
  // forgotten when the wait ran out, which leaves no reason to show the pill.
  advance(8s);
  EXPECT_FALSE(prompts->pinHint());
  EXPECT_FALSE(prompts->showsUnlock());

  // A lock-screen prompt within the 2 s ends the wake: no hint, and the pill confirms that prompt.
  test::runTask(prompts->unlock());
  events.emit(opened("pr_lock", "lockscreen"));
  EXPECT_FALSE(prompts->waking());
  // Goes past the 2 s mark, to show that the ended wake leaves no timer behind that would still
  // bring up the hint.
  advance(3s);
  EXPECT_FALSE(prompts->pinHint());
  EXPECT_TRUE(prompts->lockScreenAsking());
}

TEST_F(FingerprintPromptsTest, AWakeTheServiceRefusesSaysWhy) {
  // Fingerprint unlock was never turned on in this test, so the service turns the wake down and
  // the waiting state ends at once with its message.
  test::runTask(prompts->unlock());
  EXPECT_FALSE(prompts->waking());
  EXPECT_EQ(prompts->error(), "Fingerprint unlock is off for this phone.");
  advance(3s);
  EXPECT_FALSE(prompts->pinHint());
}

TEST_F(FingerprintPromptsTest, TheOffHintOnAnOwnPhoneIsPutAwayForGood) {
  test::runTask(prompts->connected());
  EXPECT_TRUE(prompts->offHintWanted()) << "available but off on the user's own phone";
  EXPECT_TRUE(prompts->showsOffHint());
  EXPECT_EQ(prompts->ticketMayTouch(), false);
  prompts->putAwayOffHint();
  EXPECT_FALSE(prompts->showsOffHint());
  // Lets the choice finish being stored before another model reads it.
  test::drainLoop();

  // The next viewing of the phone remembers it.
  FingerprintPrompts next(kPhone, [] {}, *state, time.clock);
  test::runTask(next.connected());
  EXPECT_TRUE(next.offHintWanted());
  EXPECT_TRUE(next.offHintPutAway());
  EXPECT_FALSE(next.showsOffHint());
}

TEST_F(FingerprintPromptsTest, APhoneSharedWithTheUserNeverShowsTheOffHint) {
  // Available and off as on the user's own phone, but someone else's to turn on.
  ASSERT_TRUE(state->phones().editDevice(kPhone, [](models::CloudPhone& phone) {
    phone.sharedFrom = models::SharedFrom{"sh_1", "owner@zelvo.test"};
  }));
  test::runTask(prompts->connected());
  EXPECT_FALSE(prompts->offHintWanted());
  // Tells the two reasons for a hidden hint apart: here it was not wanted in the first place, not
  // put away by the user.
  EXPECT_FALSE(prompts->offHintPutAway());
  EXPECT_FALSE(prompts->showsOffHint());
}

TEST_F(FingerprintPromptsTest, GainingTheRightWhileViewingRenewsTheStreamOnce) {
  test::runTask(prompts->connected());
  // The starting point for a renewal: the stream was opened without the right to answer, so
  // gaining it later calls for a new one.
  ASSERT_EQ(prompts->ticketMayTouch(), false);
  fingerprintOn();  // counts a change of the phone's fingerprint: the model reads again by itself
  ASSERT_TRUE(test::runLoopUntil([&] { return renewals > 0; }));
  // A further read finds the right still there and must not renew again, so the count stays at 1.
  test::runTask(prompts->recheck());
  test::drainLoop();
  EXPECT_EQ(renewals, 1);
  EXPECT_TRUE(prompts->mayTouch());

  // A viewer that had the right when it connected never renews.
  int other = 0;
  // Built after fingerprint unlock was turned on, so its first read already finds the right and
  // nothing is gained later.
  FingerprintPrompts allowed(kPhone, [&] { ++other; }, *state, time.clock);
  test::runTask(allowed.connected());
  test::runTask(allowed.recheck());
  EXPECT_EQ(other, 0);
}

TEST(FingerprintMessages, RefusalsByCode) {
  // Most rows pass "x" as the service's message, so a match proves that the app's own words were
  // used. The "other" row is recognised by its 429 status alone, and the unknown code "strange"
  // falls back to the service's message.
  const std::vector<std::pair<api::ApiException, std::string>> cases = {
      {api::ApiException("passkey_required", "x", false, 400), "Add a passkey to your account first. Confirming uses it."},
      {api::ApiException("biometric_locked", "x", false, 423), "Too many confirmations failed. Try again in 15 minutes."},
      {api::ApiException("other", "x", false, 429), "Too many tries. Wait a moment and try again."},
      {api::ApiException("no_screen_lock", "x", false, 409),
       "Set a PIN, pattern or password on your phone first. Android needs one before it adds a fingerprint."},
      {api::ApiException("device_offline", "x", false, 409), "Your phone is off. Start it first."},
      {api::ApiException("strange", "The service said so.", false, 400), "The service said so."},
  };
  for (const auto& [error, words] : cases) EXPECT_EQ(viewer::fingerprintErrorMessage(error), words) << error.code();
  // An exception that is no passkey failure gives no message, leaving the caller to handle it.
  EXPECT_EQ(viewer::passkeyProblemMessage(std::make_exception_ptr(std::runtime_error("no"))), std::nullopt);
}

}  // namespace
}  // namespace zelvo
