#include "core/api/socket_prewarm.h"

#include <libsoup/soup.h>

#include <chrono>
#include <map>
#include <memory>

#include "core/platform/web_address.h"
#include "core/util/async/completer.h"
#include "core/util/async/gio.h"
#include "core/util/async/soup.h"
#include "core/util/async/spawn.h"
#include "core/util/async/with_timeout.h"
#include "core/util/ascii_text.h"
#include "core/util/clock.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdleLimit = 60s;
constexpr auto kRewarmAfter = kIdleLimit - 15s;
constexpr auto kStepLimit = 5s;
constexpr auto kUseWait = 2s;
constexpr std::size_t kReadChunk = 16384;

struct Warming {
  MonotonicTime at;
  Completer<bool> done;
  std::optional<bool> ok;
};

std::map<std::string, std::shared_ptr<Warming>>& warmed() {
  static std::map<std::string, std::shared_ptr<Warming>> entries;
  return entries;
}

// Idle connections stay pooled for the idle limit; otherwise a default client.
SoupSession* warmClient() {
  static GPtr<SoupSession> session(soup_session_new_with_options(
      "idle-timeout", static_cast<guint>(std::chrono::seconds(kIdleLimit).count()), nullptr));
  return session.get();
}

Task<void> readToEnd(GPtr<GInputStream> body) {
  while (true) {
    GPtr<GBytes> chunk = co_await gioAsync(
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
          g_input_stream_read_bytes_async(body.get(), kReadChunk, G_PRIORITY_DEFAULT, cancellable, callback, data);
        },
        [&](GAsyncResult* result, GError** error) {
          return GPtr<GBytes>(g_input_stream_read_bytes_finish(body.get(), result, error));
        });
    if (!chunk || g_bytes_get_size(chunk.get()) == 0) co_return;
  }
}

Task<void> warmUp(std::string address, std::shared_ptr<Warming> warming) {
  bool ok = false;
  try {
    GPtr<SoupMessage> message(soup_message_new("GET", address.c_str()));
    if (message) {
      // The request is sent and answered within one limit, its body read within another; the status does not matter.
      auto sending = withTimeout(kStepLimit, soupSend(warmClient(), message.get()));
      GPtr<GInputStream> body = co_await std::move(sending);
      auto draining = withTimeout(kStepLimit, readToEnd(std::move(body)));
      co_await std::move(draining);
      ok = true;
    }
  } catch (const Cancelled&) {
    // out of time: not warm
  } catch (const std::exception&) {
  }
  warming->ok = ok;
  warming->done.complete(ok);
}

Task<bool> awaitDone(Future<bool> done) { co_return co_await done; }

}  // namespace

std::optional<std::string> socketConnectionKey(std::string_view uri) {
  std::optional<WebAddress> parsed = WebAddress::parse(uri);
  if (!parsed) return std::nullopt;
  // Anything but a secure address is taken as plain, as the warm-up dials it.
  return parsed->host() + ":" + std::to_string(parsed->port() > 0 ? parsed->port() : parsed->isSecure() ? 443 : 80);
}

void prewarmSocket(std::string uri) {
  std::optional<WebAddress> parsed = WebAddress::parse(uri);
  auto key = socketConnectionKey(uri);
  if (!parsed || !key) return;
  const MonotonicTime now = appClock().monotonicNow();
  if (auto found = warmed().find(*key); found != warmed().end()) {
    const Warming& earlier = *found->second;
    if (earlier.ok != false && now - earlier.at < kRewarmAfter) return;
  }
  if (parsed->isSocket()) uri = parsed->withScheme(parsed->isSecure() ? "https" : "http").text();
  auto warming = std::make_shared<Warming>();
  warming->at = now;
  warmed()[*key] = warming;
  spawn("socket", "warm-up", warmUp(std::move(uri), warming));
}

Task<GPtr<SoupSession>> takeWarmSession(std::string url) {
  auto key = socketConnectionKey(url);
  if (!key) co_return GPtr<SoupSession>();
  auto found = warmed().find(*key);
  if (found == warmed().end() || appClock().monotonicNow() - found->second->at >= kIdleLimit) {
    co_return GPtr<SoupSession>();
  }
  std::shared_ptr<Warming> warming = found->second;
  bool ok = false;
  try {
    auto waiting = withTimeout(kUseWait, awaitDone(warming->done.future()));
    ok = co_await std::move(waiting);
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
  }
  if (auto still = warmed().find(*key); still != warmed().end() && still->second == warming) warmed().erase(still);
  co_return ok ? gRef(warmClient()) : GPtr<SoupSession>();
}

bool hasSocketWarmup(std::string_view uri) {
  auto key = socketConnectionKey(uri);
  return key && warmed().count(*key) > 0;
}

}  // namespace zelvo::api
