/*
 * Opens connections ahead of WebSockets by sending a plain GET on one shared session and leaving
 * the connection idle in that session's pool. prewarm records an entry per host and port and
 * spawns warmUp, which settles the entry; take waits briefly for that result, removes the entry
 * and hands out the same session. The spawned task holds its own references to the session and
 * entry, so it can end after the owner is gone, but the clock must outlive it.
 */
#include "core/api/socket_prewarm.h"

#include <libsoup/soup.h>

#include <chrono>

#include "core/platform/web_address.h"
#include "core/util/ascii_text.h"
#include "core/util/async/completer.h"
#include "core/util/async/gio.h"
#include "core/util/async/soup.h"
#include "core/util/async/spawn.h"
#include "core/util/async/with_timeout.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

constexpr auto kPrewarmIdleLimit = 60s;
// 60 s - 15 s = 45 s, so a warm-up is replaced before its pooled connection reaches the idle
// limit.
constexpr auto kRewarmAfter = kPrewarmIdleLimit - 15s;
constexpr auto kStepLimit = 5s;
constexpr auto kUseWait = 2s;
constexpr std::size_t kPrewarmChunk = 16384;

// Reads and drops the body up to the first empty chunk: libsoup can reuse a connection only once
// its answer has been read to the end.
Task<void> readToEnd(GPtr<GInputStream> body) {
  while (true) {
    GPtr<GBytes> chunk = co_await gioAsync(
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
          g_input_stream_read_bytes_async(body.get(), kPrewarmChunk, G_PRIORITY_DEFAULT, cancellable, callback, data);
        },
        [&](GAsyncResult* result, GError** error) {
          return GPtr<GBytes>(g_input_stream_read_bytes_finish(body.get(), result, error));
        });
    if (!chunk || g_bytes_get_size(chunk.get()) == 0) co_return;
  }
}

Task<bool> awaitDone(Future<bool> done) { co_return co_await done; }

}  // namespace

// `at` is the start of the warm-up, and `ok` stays unset while it runs.
struct SocketWarmups::Warming {
  MonotonicTime at;
  Completer<bool> done;
  std::optional<bool> ok;
};

SocketWarmups::~SocketWarmups() = default;

Task<void> SocketWarmups::warmUp(GPtr<SoupSession> client, std::string address, std::shared_ptr<Warming> warming,
                                 Clock& clock) {
  bool ok = false;
  try {
    GPtr<SoupMessage> message(soup_message_new("GET", address.c_str()));
    if (message) {
      // The request is sent and answered within one limit, its body read within another; the status does not matter.
      auto sending = withTimeout(kStepLimit, soupSend(client.get(), message.get()), clock);
      GPtr<GInputStream> body = co_await std::move(sending);
      auto draining = withTimeout(kStepLimit, readToEnd(std::move(body)), clock);
      co_await std::move(draining);
      ok = true;
    }
  } catch (const Cancelled&) {
    // out of time: not warm
  } catch (const std::exception&) {
  }
  // Reached on failure too, or take would wait out its full limit; `ok` is set first so that
  // whoever wakes on `done` finds the entry settled.
  warming->ok = ok;
  warming->done.complete(ok);
}

GPtr<SoupSession> SocketWarmups::client() {
  if (!client_) {
    client_.reset(soup_session_new_with_options("idle-timeout",
                                                static_cast<guint>(std::chrono::seconds(kPrewarmIdleLimit).count()), nullptr));
  }
  return gRef(client_.get());
}

std::optional<std::string> socketConnectionKey(std::string_view uri) {
  std::optional<WebAddress> parsed = WebAddress::parse(uri);
  if (!parsed) return std::nullopt;
  // Anything but a secure address is taken as plain, as the warm-up dials it.
  return parsed->host() + ":" + std::to_string(parsed->port() > 0 ? parsed->port() : parsed->isSecure() ? 443 : 80);
}

void SocketWarmups::prewarm(std::string uri) {
  std::optional<WebAddress> parsed = WebAddress::parse(uri);
  auto key = socketConnectionKey(uri);
  if (!parsed || !key) return;
  const MonotonicTime now = clock_.monotonicNow();
  if (auto found = warmed_.find(*key); found != warmed_.end()) {
    const Warming& earlier = *found->second;
    // An unset `ok` differs from false, so a running warm-up also blocks a new one, while a failed
    // one is retried at once. After a success, a call at 44 s returns here and one at 45 s warms
    // again.
    if (earlier.ok != false && now - earlier.at < kRewarmAfter) return;
  }
  if (parsed->isSocket()) uri = parsed->withScheme(parsed->isSecure() ? "https" : "http").text();
  auto warming = std::make_shared<Warming>();
  warming->at = now;
  warmed_[*key] = warming;
  spawn("socket", "warm-up", warmUp(client(), std::move(uri), warming, clock_));
}

Task<GPtr<SoupSession>> SocketWarmups::take(std::string url) {
  auto key = socketConnectionKey(url);
  if (!key) co_return GPtr<SoupSession>();
  auto found = warmed_.find(*key);
  if (found == warmed_.end() || clock_.monotonicNow() - found->second->at >= kPrewarmIdleLimit) {
    co_return GPtr<SoupSession>();
  }
  const AliveWatch alive = alive_.watch();
  // Keeps the entry alive through the wait, during which prewarm may replace it in the map.
  std::shared_ptr<Warming> warming = found->second;
  bool ok = false;
  try {
    auto waiting = withTimeout(kUseWait, awaitDone(warming->done.future()), clock_);
    ok = co_await std::move(waiting);
  } catch (const Cancelled& cancelled) {
    // A timeout leaves `ok` false and gives null; the caller's own cancellation passes on and
    // leaves the entry recorded.
    if (!cancelled.timedOut()) throw;
  }
  if (!alive) co_return GPtr<SoupSession>();
  // Looked up afresh, as iterators may be stale after the wait; a newer warm-up for the same key
  // is kept.
  if (auto still = warmed_.find(*key); still != warmed_.end() && still->second == warming) warmed_.erase(still);
  co_return ok ? client() : GPtr<SoupSession>();
}

bool SocketWarmups::has(std::string_view uri) const {
  auto key = socketConnectionKey(uri);
  return key && warmed_.count(*key) > 0;
}

}  // namespace zelvo::api
