// Power runs over several phones against the double's bulk route: parts, keys, resends, throttling and the
// per-phone fall-back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/devices/batch_runs.h"
#include "core/devices/batch_split.h"
#include "cloud/seed.h"
#include "integration/state/signed_in_fixture.h"
#include "support/main_loop.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using devices::BatchFailures;
using fakecloud::Answer;
using fakecloud::Request;
using nlohmann::json;
using test::runLoopUntil;
using test::runTask;
using namespace std::chrono_literals;

// Runs power actions over lists of phones and checks which requests reach the service, under which
// keys, and which phones come back as failed. A run sends its phones in parts of at most fifty,
// one part after another, and the answer to a part decides what follows: the next part, one
// resend, a wait, or a switch to one request per phone. Failures return as pairs of phone id and
// message, so an empty result means none was recorded. The fixture counts throttle notices, which
// tells a test that a wait has begun before it moves the virtual clock.
constexpr const char* kBpBulk = "/v1/devices/bulk/power";

class BatchPowerRun : public test::SignedInAppState {
 protected:
  // The demo account with `more` phones beyond its twelve, loaded.
  std::vector<std::string> loadWith(int more) {
    // Seeding comes before the load, which would otherwise miss the new phones. With the twelve
    // seeded ones, 110 more make 122, enough for the 120 chosen below, and 60 more make 72 for a
    // choice of 70.
    if (more > 0) fakecloud::seedMorePhones(cloud.phones(), more);
    runTask(state->phones().loadDevicesWhole());
    return ids();
  }
  // Precondition: n is at most all.size(), as the end iterator is not checked.
  std::vector<std::string> first(const std::vector<std::string>& all, std::size_t n) {
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)};
  }
  // Every phone of the part as done, as the double's own route answers.
  static Answer allDone(const Request& request) {
    json results = json::array();
    // Kept in a local so that the loop over its member does not depend on how long the result of
    // json() lives.
    const json body = request.json();
    for (const json& id : body["device_ids"]) results.push_back({{"device_id", id}, {"ok", true}, {"state", "online"}});
    return Answer::json({{"results", results}});
  }
  std::vector<Request> bulkSent() { return cloud.requestsTo("POST", kBpBulk); }
  int throttleNotices = 0;
  std::function<void()> notice = [this] { ++throttleNotices; };
};

TEST_F(BatchPowerRun, PartsOfFiftyOneAfterAnotherEachUnderItsOwnKey) {
  const auto all = loadWith(110);
  const auto chosen = first(all, 120);
  const BatchFailures failures = runTask(devices::powerRun(state->phones(), api::PowerAction::restart, chosen, notice));
  EXPECT_TRUE(failures.empty());
  const auto sent = bulkSent();
  ASSERT_EQ(sent.size(), 3u);
  std::vector<std::string> seen;
  std::set<std::string> keys;
  // 120 phones split as 50 + 50 + 20.
  const std::size_t sizes[] = {50, 50, 20};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].json()["device_ids"].size(), sizes[i]);
    EXPECT_EQ(sent[i].json()["action"], "restart");
    const json body = sent[i].json();
    for (const json& id : body["device_ids"]) seen.push_back(id.get<std::string>());
    // A request without the header is recorded as an empty key, which the check for "" below then
    // catches. Three distinct keys for three requests mean that no part reuses another's.
    keys.insert(sent[i].header("idempotency-key").value_or(""));
  }
  EXPECT_EQ(seen, chosen);  // in order
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_FALSE(keys.count(""));
  EXPECT_EQ(throttleNotices, 0);
}

TEST_F(BatchPowerRun, AMissingRoutePartWayKeepsEarlierResultsAndGoesOnePhoneAtATime) {
  const auto all = loadWith(110);
  const auto chosen = first(all, 120);
  int calls = 0;
  // The first part is answered normally and later bulk requests get a 404, which the run takes to
  // mean that the route does not exist.
  cloud.script("POST", kBpBulk, [&](const Request& request) {
    if (++calls == 1) {
      Answer answer = allDone(request);
      // One phone of the first part failed: its failure stays in the result.
      json body = json::parse(answer.body);
      // Index 3 is the fourth phone of the first part, so chosen[3] must appear in the failures
      // with "Busy." even though the run changes its method afterwards.
      body["results"][3] = {{"device_id", request.json()["device_ids"][3]}, {"ok", false}, {"message", "Busy."}};
      return Answer::json(body);
    }
    return Answer::error(404, "unknown", "No such route.");
  });
  // One phone refuses on its own: its failure joins the first part's.
  cloud.script("POST", "/v1/devices/{phone}/restart", [&](const Request& request) {
    if (request.path == "/v1/devices/" + chosen[60] + "/restart") return Answer::error(409, "device_busy", "Not now.");
    return Answer::json({{"ok", true}});
  });
  const BatchFailures failures = runTask(devices::powerRun(state->phones(), api::PowerAction::restart, chosen, notice));
  EXPECT_EQ(failures, (BatchFailures{{chosen[3], "Busy."}, {chosen[60], "Not now."}}));
  // The first part and the refused second one. The third part, phones 100 to 119, is not tried in
  // bulk.
  EXPECT_EQ(bulkSent().size(), 2u);
  // A multiset keeps repeats, so a phone asked twice would break the comparison; a plain set would
  // hide it.
  std::multiset<std::string> asked;
  for (const auto& request : cloud.requestsTo("POST", "/v1/devices/{phone}/restart")) asked.insert(request.path);
  std::multiset<std::string> expected;
  for (std::size_t i = 50; i < 120; ++i) expected.insert("/v1/devices/" + chosen[i] + "/restart");
  EXPECT_EQ(asked, expected);  // each of the other 70 once
  // The phone store remembers the missing route, which is why the next run sends no bulk request
  // at all.
  EXPECT_FALSE(state->phones().usesBulkPower());

  // A later run goes per phone from the start.
  cloud.clearRequests();
  runTask(devices::powerRun(state->phones(), api::PowerAction::restart, first(all, 2), notice));
  EXPECT_TRUE(bulkSent().empty());
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/restart").size(), 2u);
}

TEST_F(BatchPowerRun, OnePhoneAtATimeKeepsThreeInFlightAndRecordsServiceErrors) {
  const std::vector<std::string> ids{"a", "b", "c", "d", "e", "f", "g"};
  int inFlight = 0;
  int most = 0;
  std::vector<std::string> started;
  auto call = [&](std::string id) -> Task<void> {
    started.push_back(id);
    // Counts a call in as it starts and keeps the highest count seen; with seven ids the peak
    // shows how many overlap.
    most = std::max(most, ++inFlight);
    // Suspends so that other calls can start meanwhile. Without it each call would finish before
    // the next began and the peak would stay at 1.
    co_await sleepFor(5ms);
    --inFlight;
    // Thrown after the count is lowered, so a failing call does not inflate the peak.
    if (id == "c" || id == "f") throw api::ApiException("device_busy", "Busy " + id + ".", false, 409);
  };
  const BatchFailures failures = runTask(devices::runEach(ids, call));
  EXPECT_EQ(started, ids);
  EXPECT_EQ(most, 3);
  EXPECT_EQ(failures, (BatchFailures{{"c", "Busy c."}, {"f", "Busy f."}}));
  EXPECT_TRUE(runTask(devices::runEach({}, call)).empty());
}

TEST_F(BatchPowerRun, AThrottledPartWaitsOnceThenItsPhonesAndTheRestFail) {
  const auto all = loadWith(60);
  const auto chosen = first(all, 70);
  VirtualClock& time = virtualTime();
  // No count is given, so the resend is throttled as well as the first attempt.
  cloud.script("POST", kBpBulk, Answer::error(429, "rate_limited", "Slow down."));
  // Started without waiting for its end: the run pauses until the test advances the clock, so
  // waiting here would not return.
  test::RunningTask run(devices::powerRun(state->phones(), api::PowerAction::start, chosen, notice));
  // The clock may move only once the notice shows that the run is waiting; time advanced earlier
  // would not count towards that wait.
  ASSERT_TRUE(runLoopUntil([&] { return throttleNotices == 1; }));
  EXPECT_EQ(bulkSent().size(), 1u);
  // The wait is 10 s: at 9 s nothing has been resent, and the last second releases the one resend.
  time.advance(9s);
  test::drainLoop();
  EXPECT_EQ(bulkSent().size(), 1u);
  time.advance(1s);
  ASSERT_TRUE(runLoopUntil([&] { return run.done(); }));
  const BatchFailures failures = run.result();
  EXPECT_EQ(throttleNotices, 1);
  ASSERT_EQ(bulkSent().size(), 2u);
  EXPECT_EQ(bulkSent()[0].header("idempotency-key"), bulkSent()[1].header("idempotency-key"));
  ASSERT_EQ(failures.size(), 70u);  // the second part was never sent
  for (const auto& [id, message] : failures) EXPECT_EQ(message, "Too many requests, try again shortly.");
}

TEST_F(BatchPowerRun, TheDailyShareCapIsNotWaitedFor) {
  VirtualClock& time = virtualTime();
  int calls = 0;
  std::function<Task<int>()> call = [&]() -> Task<int> {
    ++calls;
    // Same code and status as an ordinary throttle; what differs is the "limit" detail, and with
    // it the error passes straight through.
    throw api::ApiException("rate_limited", "Daily limit.", false, 429, json{{"limit", 20}});
    // Never reached, but it makes the lambda a coroutine, so the exception is raised when the task
    // is awaited and not when call() is invoked.
    co_return 0;
  };
  EXPECT_THROW(runTask(devices::retryOnceWhenThrottled<int>(call, notice, time)), api::ApiException);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(throttleNotices, 0);
}

TEST_F(BatchPowerRun, ALostAnswerIsResentOnceUnderTheSameKey) {
  const auto all = loadWith(0);
  const auto chosen = first(all, 3);
  int calls = 0;
  cloud.script("POST", kBpBulk, [&](const Request& request) {
    // A 502 leaves open whether the action was carried out, so the resend keeps the key and can be
    // recognised as the same request.
    return ++calls == 1 ? Answer::error(502, "bad_gateway", "Bad gateway.") : allDone(request);
  });
  EXPECT_TRUE(runTask(devices::powerRun(state->phones(), api::PowerAction::stop, chosen, notice)).empty());
  ASSERT_EQ(bulkSent().size(), 2u);
  EXPECT_EQ(bulkSent()[0].header("idempotency-key"), bulkSent()[1].header("idempotency-key"));

  // Lost twice: this part's phones carry that error's message and nothing more is sent.
  cloud.clearRequests();
  cloud.script("POST", kBpBulk, Answer::error(503, "unavailable", "Down for a moment."));
  const BatchFailures failures = runTask(devices::powerRun(state->phones(), api::PowerAction::stop, chosen, notice));
  // Three phones fit in one part, so two requests are the first attempt and its single resend.
  EXPECT_EQ(bulkSent().size(), 2u);
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].second, "Down for a moment.");
}

}  // namespace
}  // namespace zelvo
