// ramp_bench: how long a browser's WebRTC sender (headless Chromium, the stack real phones run) takes to reach its
// full 720x1280 picture when our media session receives it, against a browser receiving the same page. Each
// measurement starts a fresh service double (gateway relay in this process) and a fresh phone page; the receivers
// take turns. The time counts from the receiver's first picture to its first full-size picture.

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cloud/fake_cloud.h"
#include "core/api/gateway/gateway_connection.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/util/async/spawn.h"
#include "gateway/gateway_server.h"
#include "gateway/phone_relay.h"
#include "phone/browser_page.h"
#include "phone/loopback_ice.h"
#include "phone/picture_ramp.h"

namespace zelvo::bench {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using fakecloud::BrowserPage;
using fakecloud::FakeCloud;
using fakecloud::GatewayServer;
using fakecloud::PhoneRelay;
using fakecloud::PictureRamp;

struct Options {
  int rounds = 3;
  int limitSeconds = 30;
  // Print the phone page's account of its encoder (size, target rate, what limits it) each second.
  bool verbose = false;
};

// Milliseconds from the first picture to the first full-size one; none when not reached within the limit.
using Ramp = std::optional<long long>;

bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Steady::now() + limit;
  while (!done() && Steady::now() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return done();
}

void runLoopFor(std::chrono::milliseconds span) {
  runLoopUntil([] { return false; }, span);
}

// Sets `done` once `task` has ended (it owns nothing else, so the caller keeps both alive until then).
Task<void> flagWhenDone(Task<void> task, bool& done) {
  try {
    co_await std::move(task);
  } catch (...) {
    done = true;
    throw;
  }
  done = true;
}

// The double with its relay and the phone page, ready for one viewer.
struct Stage {
  FakeCloud cloud;
  PhoneRelay relay{cloud.server()};
  GatewayServer gateway{cloud.server(), [this](std::string_view ticket) { return cloud.deviceForTicket(ticket); }};
  std::optional<BrowserPage> phone;

  explicit Stage(const Options& options) {
    if (options.verbose) {
      relay.onLog = [start = Steady::now()](const std::string& text) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
        std::fprintf(stderr, "  phone +%lld ms: %s\n", static_cast<long long>(at), text.c_str());
      };
    }
    relay.candidates = fakecloud::CandidateNetwork::privateNetwork;
    gateway.script().relay = &relay;
    phone.emplace(BrowserPage::pageUrl("phone.html") + "?relay=" + cloud.websocketBase() + PhoneRelay::kPath);
    if (!runLoopUntil([&] { return relay.isConnected(); }, 30s)) {
      throw std::runtime_error("the phone page never reached the relay:\n" + phone->output());
    }
  }
  ~Stage() {
    phone.reset();
    runLoopFor(200ms);
  }
};

Ramp measureOurs(const Options& options, api::StreamingMemory& streaming) {
  Stage stage(options);
  auto link = api::GatewayConnection::pending(streaming);
  PictureRamp sink;
  auto session = std::make_unique<api::WebRtcSession>(
      *link, sink, api::WebRtcOptions{.keepIceOnAddress = fakecloud::kPrivateAddress, .audioSink = "fakesink"});
  bool connected = false;
  spawn(
      "bench", "connect",
      flagWhenDone(link->connect(api::GatewaySession{stage.cloud.websocketBase(), stage.cloud.issueTicket("ph_work")}),
                   connected));
  if (!runLoopUntil([&] { return connected; }, 20s)) throw std::runtime_error("the gateway did not take us");
  spawn("bench", "open", session->open());
  if (!runLoopUntil([&] { return sink.frames > 0; }, 30s)) throw std::runtime_error("no picture");
  runLoopUntil([&] { return sink.ramp().has_value(); }, std::chrono::seconds(options.limitSeconds));
  Ramp ramp;
  if (const auto full = sink.ramp()) ramp = full->count();
  session.reset();
  bool disposed = false;
  spawn("bench", "dispose", flagWhenDone(link->dispose(), disposed));
  runLoopUntil([&] { return disposed && api::WebRtcSession::retiringCount() == 0; }, 10s);
  return ramp;
}

Ramp measureBrowser(const Options& options) {
  Stage stage(options);
  const std::string gatewayAddress =
      stage.cloud.websocketBase() + "/v1/connect?ticket=" + stage.cloud.issueTicket("ph_work");
  gchar* escaped = g_uri_escape_string(gatewayAddress.c_str(), nullptr, FALSE);
  const std::string url = BrowserPage::pageUrl("viewer.html") + "?gateway=" + escaped +
                          "&limit=" + std::to_string(options.limitSeconds * 1000);
  g_free(escaped);
  BrowserPage viewer(url);
  std::optional<nlohmann::json> report;
  const auto reported = [&] {
    for (const auto& peer : stage.gateway.peers()) {
      for (const auto& message : peer->received()) {
        if (message.value("type", "") == "client_stats") report = message.value("payload", nlohmann::json::object());
      }
    }
    return report.has_value();
  };
  if (!runLoopUntil(reported, std::chrono::seconds(options.limitSeconds + 40))) {
    std::string said;
    for (const auto& peer : stage.gateway.peers()) {
      for (const auto& message : peer->received()) said += " " + message.value("type", "?");
    }
    throw std::runtime_error("the browser viewer reported nothing (it said:" + said + ")\n" + viewer.output());
  }
  const auto fullSize = report->find("full_size_ms");
  if (fullSize == report->end() || !fullSize->is_number()) return std::nullopt;
  return fullSize->get<long long>();
}

std::string text(const Ramp& ramp, const Options& options) {
  return ramp ? std::to_string(*ramp) + " ms" : "over " + std::to_string(options.limitSeconds * 1000) + " ms";
}

// The median with rounds that never got there counted at the limit (so a median "at the limit" means not reached).
long long median(std::vector<Ramp> ramps, const Options& options) {
  std::vector<long long> values;
  for (const auto& ramp : ramps) values.push_back(ramp.value_or(options.limitSeconds * 1000LL));
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int run(const Options& options) {
  if (!BrowserPage::browserPath()) {
    std::fprintf(stderr, "ramp_bench: chromium is not installed (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  // One client's memory for every round: the codec is decided once, as in the app.
  api::StreamingMemory streaming{api::LocalStore::forHost(), appClock()};
  std::vector<Ramp> ours;
  std::vector<Ramp> browser;
  for (int round = 1; round <= options.rounds; ++round) {
    ours.push_back(measureOurs(options, streaming));
    std::printf("round %d ours     %s\n", round, text(ours.back(), options).c_str());
    std::fflush(stdout);
    browser.push_back(measureBrowser(options));
    std::printf("round %d browser  %s\n", round, text(browser.back(), options).c_str());
    std::fflush(stdout);
  }
  const long long oursMedian = median(ours, options);
  const long long browserMedian = median(browser, options);
  std::printf(
      "first picture to %dx%d, median of %d: ours %lld ms, browser %lld ms, ours / browser %.2f (goal <= 1.10)\n",
      fakecloud::kBrowserPhoneWidth, fakecloud::kBrowserPhoneHeight, options.rounds, oursMedian, browserMedian,
      browserMedian > 0 ? static_cast<double>(oursMedian) / static_cast<double>(browserMedian) : 0.0);
  return 0;
}

}  // namespace
}  // namespace zelvo::bench

int main(int argc, char** argv) {
  // Both receivers and the phone page meet in a private network of their own (browsers gather no candidate on
  // loopback), and the double relays candidates of that network only. First, while no thread exists.
  if (!zelvo::fakecloud::isolateOnPrivateNetwork()) {
    std::fprintf(stderr, "ramp_bench: needs a network namespace of its own (run it as root)\n");
    return 1;
  }
  gst_init(&argc, &argv);
  zelvo::bench::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--limit" && i + 1 < argc) {
      options.limitSeconds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: ramp_bench [--rounds N] [--limit S] [--verbose]\n"
                   "  --rounds N  measurements of each receiver (default 3)\n"
                   "  --limit S   longest wait for the full-size picture, in seconds (default 30)\n"
                   "  --verbose   the phone page's encoder each second: size, target rate, what limits it\n");
      return 2;
    }
  }
  try {
    return zelvo::bench::run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ramp_bench: %s\n", error.what());
    return 1;
  }
}
