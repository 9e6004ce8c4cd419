// The media session's statistics: readings for the viewer and the ICE account written while it connects.

#include "core/api/webrtc/webrtc_media_shared.h"
#include "core/util/async/timer.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

// The limit is tested before each reading and not during one, so a reading begun just inside ten
// seconds may still finish after them.
constexpr auto kCheckWatchLimit = 10s;
constexpr auto kCheckWatchPeriod = 50ms;

}  // namespace

// Ties one awaited future to one request by id: the reply arrives on a library thread, is posted
// back to the session as onStatsReply, and that call completes the future awaited here.
Task<StatsReports> WebRtcSession::readStats() {
  if (webrtc_ == nullptr || disposed_) throw std::runtime_error("no connection");
  struct StatsRequest {
    Shared* shared;
    int id;
  };
  const int id = ++nextStatsRequest_;
  // Registered before the signal goes out, so that the reply finds its entry however soon it
  // comes.
  Future<StatsReports> reply = statsWaits_[id].future();
  auto request = std::make_unique<StatsRequest>(StatsRequest{shared_.get(), id});
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* done, gpointer data) {
        // Library thread: turn the reply into reports here, hand them over.
        const auto* asked = static_cast<StatsRequest*>(data);
        std::optional<StatsReports> reports;
        if (gst_promise_wait(done) == GST_PROMISE_RESULT_REPLIED) reports = reportsFromStats(gst_promise_get_reply(done));
        // Copied out because the request is freed together with the promise, possibly before the
        // posted call runs.
        const int request = asked->id;
        asked->shared->postAlways([request, reports = std::move(reports)](WebRtcSession& self) mutable {
          self.onStatsReply(request, std::move(reports));
        });
      },
      request.release(), [](gpointer data) { std::unique_ptr<StatsRequest>(static_cast<StatsRequest*>(data)); });
  g_signal_emit_by_name(webrtc_, "get-stats", nullptr, promise);
  gst_promise_unref(promise);
  co_return co_await reply;
}

void WebRtcSession::onStatsReply(int request, std::optional<StatsReports> reports) {
  // Taking the entry out of the map lets each request be answered once; a reply whose entry is
  // gone is dropped.
  auto waiting = statsWaits_.extract(request);
  if (waiting.empty()) return;
  if (!reports) {
    waiting.mapped().fail(std::make_exception_ptr(std::runtime_error("the statistics were not delivered")));
    return;
  }
  StreamFacts facts = streamFacts_;
  // Read when the reply arrives, not when it was asked for, so the count belongs to about the same
  // moment as the reports.
  facts.framesDecoded = framesDecoded();
  completeReports(*reports, facts);
  waiting.mapped().complete(std::move(*reports));
}

Task<std::optional<StreamTiming>> WebRtcSession::readTiming() {
  auto alive = alive_.watch();
  if (webrtc_ == nullptr || disposed_) co_return std::nullopt;
  StatsReports reports;
  try {
    reports = co_await readStats();
  } catch (const std::exception& error) {
    debugLog("webrtc", std::string("statistics not read (") + error.what() + ")");
    co_return std::nullopt;
  }
  if (!alive || disposed_) co_return std::nullopt;
  // Qualified because the member function of the same name would otherwise hide the free one.
  StreamTiming timing = api::readTiming(reports, timingCounters_, clock_.monotonicNow());
  // This webrtcbin measures no pair round trip: the gateway's ping stands in (rttSource stays none).
  if (!timing.roundTrip && !timingCounters_.rttSource) timing.roundTrip = gatewayRoundTrip_;
  co_return timing;
}

Task<void> WebRtcSession::watchFirstChecks() {
  auto alive = alive_.watch();
  const MonotonicTime began = clock_.monotonicNow();
  // The alive test has to stay first: the session may be gone after the sleep, and the tests after
  // it read its members.
  while (alive && !disposed_ && !iceConnectedOnce_ && clock_.monotonicNow() - began < kCheckWatchLimit) {
    StatsReports reports;
    try {
      reports = co_await readStats();
    } catch (const std::exception&) {
      co_return;  // a failed reading ends the watch quietly
    }
    if (!alive || disposed_) co_return;
    if (diagnostics_.noteChecks(reports)) recordStep("check");
    co_await sleepFor(kCheckWatchPeriod, clock_);
  }
}

Task<void> WebRtcSession::logPairs() {
  auto alive = alive_.watch();
  try {
    StatsReports reports = co_await readStats();
    if (!alive) co_return;
    diagnostics_.logPairs(reports);
  } catch (const std::exception& error) {
    // Called through the class, without touching a member, since the session may have ended while
    // the reading was awaited.
    IceDiagnostics::logPairStatsFailed(error.what());
  }
}

}  // namespace zelvo::api
