/*
 * Applies one action to many phones and reports a message for each that failed, in the order the
 * phones were given. Power actions go out in bulk parts, one after another; once the bulk route is
 * out of use, the phones not yet sent go through a pass of single calls. That pass runs a few
 * lanes side by side over one shared record, and the last lane to end wakes the waiting caller.
 */
#include "core/devices/batch_runs.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "core/api/api_core.h"
#include "core/devices/batch_split.h"
#include "core/state/phones_store.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"

namespace zelvo::devices {

namespace {

constexpr char kTooManyRequests[] = "Too many requests, try again shortly.";

// The lanes of one runEach: they share the position and the failures.
struct EachRun {
  std::vector<std::string> ids;
  std::function<Task<void>(std::string)> call;
  // Position of the next phone to take. Lanes test and advance it without suspending in between,
  // so lanes interleaved on one thread do not take the same entry; no lock guards it.
  std::size_t next = 0;
  // Counts lanes still running; the one that brings it to zero settles the completer, so that
  // happens once.
  std::size_t lanesLeft = 0;
  std::map<std::string, std::string> failures;
  // Set by an error that is not the service's. Lanes check it before taking another phone, while
  // calls already under way still run to their end.
  std::exception_ptr error;
  Completer<void> done;
};

Task<void> eachLane(std::shared_ptr<EachRun> run) {
  while (!run->error && run->next < run->ids.size()) {
    const std::string id = run->ids[run->next++];
    try {
      Task<void> one = run->call(id);
      co_await std::move(one);
    } catch (const api::ApiException& error) {
      // For an id given twice, emplace keeps the first failure.
      run->failures.emplace(id, error.message());
    } catch (...) {
      run->error = std::current_exception();
    }
  }
  if (--run->lanesLeft == 0) {
    if (run->error) {
      run->done.fail(run->error);
    } else {
      run->done.complete();
    }
  }
}

// The map is sorted by id, so the given order is restored here and a repeated id is listed once:
// ids b, a, b with failures for a and b give b, then a.
BatchFailures inOrder(const std::vector<std::string>& ids, const std::map<std::string, std::string>& failures) {
  BatchFailures out;
  for (const std::string& id : ids) {
    if (auto at = failures.find(id); at != failures.end()) {
      if (std::none_of(out.begin(), out.end(), [&](const auto& entry) { return entry.first == id; })) {
        out.emplace_back(id, at->second);
      }
    }
  }
  return out;
}

Task<BatchFailures> sendPart(PhonesStore& phones, api::PowerAction action, std::vector<std::string> part,
                             std::string key, std::function<void()> onThrottled) {
  std::function<Task<BatchFailures>()> call = [&phones, action, part, key]() {
    return phones.bulkPower(action, part, key);
  };
  try {
    Task<BatchFailures> first = retryOnceWhenThrottled<BatchFailures>(call, onThrottled, phones.clock());
    co_return co_await std::move(first);
  } catch (const api::ApiException& error) {
    // The resend stands after the handler because co_await is not allowed inside a catch block.
    if (!error.isAnswerLost()) throw;
  }
  // A lost answer: the same key lets the service see it is the same request.
  Task<BatchFailures> again = retryOnceWhenThrottled<BatchFailures>(call, onThrottled, phones.clock());
  // This second round may again wait out a throttle, so a part is sent at most four times; a
  // failure here reaches the caller.
  co_return co_await std::move(again);
}

std::function<Task<void>(std::string)> perPhone(PhonesStore& phones, api::PowerAction action) {
  switch (action) {
    case api::PowerAction::start: return [&phones](std::string id) { return phones.startNow(std::move(id)); };
    case api::PowerAction::stop: return [&phones](std::string id) { return phones.powerOffNow(std::move(id)); };
    case api::PowerAction::restart: break;
  }
  return [&phones](std::string id) { return phones.restart(std::move(id)); };
}

}  // namespace

Task<BatchFailures> runEach(std::vector<std::string> ids, std::function<Task<void>(std::string id)> call) {
  // Without phones no lane would start, and nothing would ever complete the future awaited below.
  if (ids.empty()) co_return BatchFailures{};
  auto run = std::make_shared<EachRun>();
  run->ids = ids;
  run->call = std::move(call);
  // Two phones get two lanes, ten get three.
  run->lanesLeft = std::min(kEachLanes, ids.size());
  Future<void> finished = run->done.future();
  // The count is copied because lanesLeft falls as lanes end, which would cut the loop short if
  // one ended inside spawn.
  const std::size_t lanes = run->lanesLeft;
  for (std::size_t lane = 0; lane < lanes; ++lane) spawn("bulk", "one phone at a time", eachLane(run));
  // Throws the error that ended the run, in which case the failures collected so far are not
  // returned.
  co_await finished;
  co_return inOrder(ids, run->failures);
}

Task<BatchFailures> powerRun(PhonesStore& phones, api::PowerAction action, std::vector<std::string> ids,
                             std::function<void()> onThrottled) {
  std::map<std::string, std::string> failures;
  const auto parts = chunked(ids, kBulkPart);
  std::size_t sent = 0;
  std::optional<std::string> stopWith;
  // Asked before each part, so when bulk power is off from the start, nothing is sent here and all
  // phones go to the single calls.
  while (sent < parts.size() && phones.usesBulkPower()) {
    const std::vector<std::string>& part = parts[sent];
    std::optional<std::string> failed;
    bool missing = false;
    try {
      Task<BatchFailures> sending = sendPart(phones, action, part, api::ApiCore::newIdempotencyKey(), onThrottled);
      const BatchFailures answered = co_await std::move(sending);
      for (const auto& [id, message] : answered) failures.emplace(id, message);
      // Moves on only after an answer, so a part that threw still counts as unsent in the code
      // below.
      ++sent;
      continue;
    } catch (const api::ApiException& error) {
      if (error.isRouteMissing() || error.isBulkUnavailable()) {
        missing = true;
      } else {
        failed = error.isRateLimited() ? std::string(kTooManyRequests) : error.message();
      }
    }
    if (missing) break;
    // Nothing more is sent: this part and every later one carry the one message.
    for (std::size_t rest = sent; rest < parts.size(); ++rest) {
      // Starts with the part that failed: if the second of 120 phones' parts is refused, phones 51
      // to 120 get the message, and the first part keeps its own failures.
      for (const std::string& id : parts[rest]) failures.emplace(id, *failed);
    }
    co_return inOrder(ids, failures);
  }
  std::vector<std::string> left;
  // Parts already answered are left out, so their phones do not get the power action a second
  // time.
  for (std::size_t rest = sent; rest < parts.size(); ++rest) left.insert(left.end(), parts[rest].begin(), parts[rest].end());
  if (!left.empty()) {
    Task<BatchFailures> each = runEach(std::move(left), perPhone(phones, action));
    const BatchFailures done = co_await std::move(each);
    for (const auto& [id, message] : done) failures.emplace(id, message);
  }
  co_return inOrder(ids, failures);
}

}  // namespace zelvo::devices
