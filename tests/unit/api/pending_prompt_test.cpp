/*
 * Checks how a half-finished sign-in prompt is remembered in the platform's secure store and when
 * it is given up. The fixture plays that store with a map behind a method channel, and a virtual
 * clock decides both the age of a prompt and the time-out of a call. A test calls serveStore only
 * if it wants a working store; the others leave the channel unserved or let it hang. Reads that
 * find nothing usable end with no prompt instead of an error.
 */
#include "core/api/pending_prompt.h"

#include <gtest/gtest.h>

#include <map>

#include "core/api/dto/instant_text.h"
#include "core/util/async/completer.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Turns a future into the task that an asynchronous channel handler has to return.
Task<json> awaitAnswer(Future<json> answer) { co_return co_await answer; }

// A secure store served on the channel, as a platform with one would.
class PendingPromptStoreTest : public testing::Test {
 protected:
  void serveStore() {
    // The handlers capture this and work on the map, so they must not outlive the fixture.
    registrations.push_back(channels.serveSync(PendingPromptStore::kChannel, "read", [this](const json& args) {
      auto found = stored.find(args.at("key").get<std::string>());
      return found == stored.end() ? json(nullptr) : json(found->second);
    }));
    registrations.push_back(channels.serveSync(PendingPromptStore::kChannel, "write", [this](const json& args) {
      stored[args.at("key").get<std::string>()] = args.at("value").get<std::string>();
      return json(nullptr);
    }));
    registrations.push_back(channels.serveSync(PendingPromptStore::kChannel, "delete", [this](const json& args) {
      stored.erase(args.at("key").get<std::string>());
      return json(nullptr);
    }));
  }
  PendingPrompt login() const {
    // The last two fields are left unset, so a written record has five keys and not seven. The
    // time comes from the virtual clock, which makes the age zero at the start.
    return {"login_2fa", time.clock.now(), "ch-1", {"totp", "email"}, "a@b.c", std::nullopt, std::nullopt};
  }

  test::VirtualTime time;
  MethodChannels channels;
  PendingPromptStore store{channels, time.clock};
  std::map<std::string, std::string> stored;
  // Declared last and so destroyed first, while the channels and the map that the handlers use
  // still exist.
  std::vector<MethodRegistration> registrations;
};

TEST_F(PendingPromptStoreTest, WritesKeysInOrderAndReadsAFreshPromptBack) {
  serveStore();
  const PendingPrompt prompt = login();
  test::runTask(store.write(prompt));
  const json written = json::parse(stored.at("pending_prompt"));
  // Searching backwards from position 0 matches only at the start, so this is a prefix check. It
  // needs the raw text, because parsing into this JSON type sorts the keys.
  EXPECT_EQ(stored.at("pending_prompt").rfind(R"({"kind":"login_2fa","issued_at":")", 0), 0u);
  EXPECT_EQ(written.size(), 5u);
  EXPECT_EQ(parseInstant(written["issued_at"].get<std::string>()), time.clock.now());

  // A prompt lives less than 300 seconds: at 299 it is still returned whole, and one second later
  // it is stale.
  time.clock.advance(299s);
  EXPECT_EQ(test::runTask(store.read()), prompt);
  time.clock.advance(1s);
  EXPECT_EQ(test::runTask(store.read()), std::nullopt);
  EXPECT_FALSE(stored.count("pending_prompt")) << "a stale prompt is deleted";
}

TEST_F(PendingPromptStoreTest, IncompletePromptsGoWhileMistypedOnesStay) {
  serveStore();
  struct Case {
    const char* value;
    bool kept;
  };
  // A missing kind or a time that does not parse makes the record incomplete, and reading deletes
  // it. A field of the wrong JSON type, or text that is no object, also reads as none but is left
  // in place.
  const Case cases[] = {
      {R"({"issued_at":"2026-01-01T09:00:00.000"})", false},
      {R"({"kind":"verify_email","issued_at":"yesterday"})", false},
      {R"({"kind":5,"issued_at":"2026-01-01T09:00:00.000"})", true},
      {R"({"kind":"x","issued_at":"2026-01-01T09:00:00.000","methods":"totp"})", true},
      {"not json", true},
      {"[1]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Put straight into the map, because the store's own write could not produce such records.
    stored["pending_prompt"] = c.value;
    EXPECT_EQ(test::runTask(store.read()), std::nullopt);
    EXPECT_EQ(stored.count("pending_prompt") == 1, c.kept);
  }
}

TEST_F(PendingPromptStoreTest, WithoutAStoreEveryCallEndsAtOnce) {
  // Nothing serves the channel on this desktop: no 800 ms wait at every start.
  test::RunningTask read(store.read());
  // All three calls are started before the loop runs, so a single drain has to finish them
  // together.
  test::RunningTask write(store.write(login()));
  test::RunningTask clear(store.clear());
  test::drainLoop();
  ASSERT_TRUE(read.done() && write.done() && clear.done());
  EXPECT_EQ(read.result(), std::nullopt);
  // No timer may be left over, which shows that the calls did not end by way of the time-out.
  EXPECT_EQ(time.clock.pendingTimers(), 0u);
}

TEST_F(PendingPromptStoreTest, ASilentStoreIsGivenUpAfter800Milliseconds) {
  // This future is never completed, so only the time-out can end the read.
  Completer<json> never;
  auto served = channels.serve(PendingPromptStore::kChannel, "read",
                               [future = never.future()](json) { return awaitAnswer(future); });
  test::RunningTask read(store.read());
  time.clock.advance(799ms);
  EXPECT_FALSE(read.done());
  time.clock.advance(1ms);
  // The clock only fires the timer; the read itself resumes on the loop, which therefore has to
  // run before the result is there.
  ASSERT_TRUE(test::runLoopUntil([&] { return read.done(); }));
  EXPECT_EQ(read.result(), std::nullopt);
}

}  // namespace
}  // namespace zelvo::api
