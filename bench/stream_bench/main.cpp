// stream_bench: our media session against a minimal webrtcbin receiver, both watching the service double's phone.
// The driver starts the double (API, gateway and phone) and every receiver as children of their own, so that the
// phone's encoding never counts as the receiver's CPU and each peak memory is the receiver's.

#include <gio/gio.h>
#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/util/debug_log.h"
#include "core/util/gptr.h"
#include "core/util/scoped_connection.h"
#include "drawn_receivers.h"
#include "drawn_report.h"
#include "main_loop_run.h"
#include "receivers.h"
#include "report.h"

namespace zelvo::bench {
namespace {

using namespace std::chrono_literals;

// Where a child writes its debug lines with their times, when the driver was asked to trace.
constexpr const char* kTraceVariable = "ZELVO_BENCH_TRACE";

// Pictures of the first seconds are not measured: the phone's first pictures arrive in a burst.
constexpr double kSettleSeconds = 2.0;

struct Options {
  int rounds = 5;
  double seconds = 5;
  std::string phone = "ph_work";
  std::optional<std::string> only;       // measure these receivers (names split by commas)
  std::optional<std::string> fakecloud;  // the double's program; by default the build's
  std::optional<std::string> trace;      // a folder for each receiver run's debug lines with their times
  std::optional<std::string> receiver;   // set in a child: "ours" or "baseline"
  OpenKind open = OpenKind::cold;        // set in a child
  bool screenAhead = true;               // the double's phone encodes before any offer
};

// One measured receiver and how it opens the phone; a drawing one paints in a window and needs a display.
struct Side {
  std::string name;
  std::string receiver;
  std::string open;
  bool draws = false;
  // The double's demo as it is, with a phone that never finishes starting; otherwise every phone is at rest.
  bool startingPhone = false;
};
// The stage is measured beside a phone list at rest, which is what opening a phone adds; beside the demo's starting
// phone it also pays for that phone's turning ring, which is there whether or not a phone is open.
const std::vector<Side> kSides = {{"ours", "ours", "cold"},
                                  {"ours-warmed", "ours", "warmed"},
                                  {"ours-promoted", "ours", "promoted"},
                                  {"baseline", "baseline", "cold"},
                                  {"viewer", "viewer", "cold", true},
                                  {"stage", "stage", "cold", true},
                                  {"stage-starting", "stage", "cold", true, true},
                                  {"press", "press", "cold", true},
                                  {"page", "page", "cold", true},
                                  {"baseline-drawn", "baseline-drawn", "cold", true}};

// The first side run by `receiver`; null for no receiver of that name.
const Side* sideRunBy(const std::string& receiver) {
  const auto found =
      std::find_if(kSides.begin(), kSides.end(), [&](const Side& side) { return side.receiver == receiver; });
  return found == kSides.end() ? nullptr : &*found;
}

void usage() {
  std::fprintf(stderr,
               "usage: stream_bench [--rounds N] [--seconds S] [--phone ID]\n"
               "  --rounds N    rounds of each receiver (default 5)\n"
               "  --seconds S   seconds of video measured per round, after 2 s of settling (default 5)\n"
               "  --phone ID    the double's phone to open (default ph_work)\n"
               "  --only NAMES  measure these receivers (split by commas): ours, ours-warmed, ours-promoted,\n"
               "                baseline, viewer, stage, stage-starting, press, page or baseline-drawn\n"
               "  --fakecloud PATH  the service double's program (default: the build's)\n"
               "  --trace DIR   each receiver run's debug lines, timed from its open, into DIR/<receiver>-<round>.log\n"
               "  --screen at-offer  the double's phone builds its capture and encoder when the offer comes\n"
               "                (by default they run from the start, as a real phone's screen does)\n"
               "viewer, stage, stage-starting, press, page and baseline-drawn paint every picture in a real window\n"
               "and need a display:\n"
               "  scripts/with-display.sh build/bench/stream_bench; without one they are skipped.\n");
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (arg == "--rounds") {
      options.rounds = std::atoi(value.c_str());
    } else if (arg == "--seconds") {
      options.seconds = std::atof(value.c_str());
    } else if (arg == "--phone") {
      options.phone = value;
    } else if (arg == "--fakecloud") {
      options.fakecloud = value;
    } else if (arg == "--trace") {
      options.trace = value;
    } else if (arg == "--only") {
      options.only = value;
    } else if (arg == "--screen") {
      if (value != "at-offer" && value != "ahead") return std::nullopt;
      options.screenAhead = value == "ahead";
    } else if (arg == "--receiver") {
      options.receiver = value;
    } else if (arg == "--open") {
      if (value == "cold") {
        options.open = OpenKind::cold;
      } else if (value == "warmed") {
        options.open = OpenKind::warmed;
      } else if (value == "promoted") {
        options.open = OpenKind::promoted;
      } else {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  if (options.rounds < 1 || options.seconds <= 0) return std::nullopt;
  return options;
}

// The receiver's debug lines into `path` (none: not traced), each with its time: from the open once the meter
// marked it, the monotonic clock before. Lines from other threads carry the time the main thread wrote them.
ScopedConnection traceInto(const char* path) {
  if (path == nullptr) return {};
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return {};
  return addDebugLogSink([file, openAt = std::optional<std::int64_t>()](const std::string& line) mutable {
    const std::int64_t now = g_get_monotonic_time();
    if (line == kOpenLine) openAt = now;
    if (openAt) {
      std::fprintf(file, "%+9.1f ms  %s\n", static_cast<double>(now - *openAt) / 1000.0, line.c_str());
    } else {
      std::fprintf(file, "%lld us  %s\n", static_cast<long long>(now), line.c_str());
    }
    std::fflush(file);
  });
}

// A child: one receiver, one open, one line of JSON on stdout.
int runReceiver(const Options& options) {
  const char* origin = std::getenv("ZELVO_API_ORIGIN");
  if (origin == nullptr) {
    std::fprintf(stderr, "stream_bench: ZELVO_API_ORIGIN is not set\n");
    return 2;
  }
  ReceiverPlan plan{origin, options.phone, options.open, MeterPlan{kSettleSeconds, options.seconds}};
  const ScopedConnection tracing = traceInto(std::getenv(kTraceVariable));
  try {
    const std::string& receiver = *options.receiver;
    const RoundResult result = receiver == "ours"             ? runOurs(plan)
                               : receiver == "viewer"         ? runViewer(plan)
                               : receiver == "stage"          ? runStage(plan)
                               : receiver == "press"          ? runPress(plan)
                               : receiver == "page"           ? runPage(plan)
                               : receiver == "baseline-drawn" ? runBaselineDrawn(plan)
                                                              : runBaseline(plan);
    std::printf("%s\n", result.toJson().dump().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stream_bench: %s receiver failed: %s\n", options.receiver->c_str(), error.what());
    std::fflush(stderr);
    _exit(1);
  }
  std::fflush(stdout);
  // Library threads may still be winding down; nothing more is needed of this process.
  _exit(0);
}

struct ChildRun {
  bool done = false;
  std::string out;
  std::string err;
  bool ok = false;
};

std::optional<RoundResult> runChild(const std::string& self, const Side& side, const Options& options,
                                    const std::string& origin, const std::filesystem::path& home, int round) {
  GPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE)));
  g_subprocess_launcher_setenv(launcher.get(), "ZELVO_API_ORIGIN", origin.c_str(), TRUE);
  if (options.trace) {
    const std::filesystem::path file =
        std::filesystem::path(*options.trace) / (side.name + "-" + std::to_string(round) + ".log");
    g_subprocess_launcher_setenv(launcher.get(), kTraceVariable, file.c_str(), TRUE);
  }
  // A private home per child: nothing the app stores lands in the user's folders, and no round sees another's.
  const std::filesystem::path dir = home / (side.name + "-" + std::to_string(g_get_monotonic_time()));
  std::filesystem::create_directories(dir);
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    g_subprocess_launcher_setenv(launcher.get(), name, dir.c_str(), TRUE);
  }
  const std::string seconds = std::to_string(options.seconds);
  const char* argv[] = {self.c_str(),    "--receiver", side.receiver.c_str(), "--open", side.open.c_str(), "--seconds",
                        seconds.c_str(), "--phone",    options.phone.c_str(), nullptr};
  GError* error = nullptr;
  GPtr<GSubprocess> child(g_subprocess_launcher_spawnv(launcher.get(), argv, &error));
  if (!child) {
    std::fprintf(stderr, "stream_bench: cannot start a receiver: %s\n", error->message);
    g_clear_error(&error);
    return std::nullopt;
  }
  ChildRun run;
  g_subprocess_communicate_utf8_async(
      child.get(), nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* run = static_cast<ChildRun*>(data);
        gchar* out = nullptr;
        gchar* err = nullptr;
        if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, &err, nullptr)) {
          run->out = out != nullptr ? out : "";
          run->err = err != nullptr ? err : "";
          run->ok = g_subprocess_get_if_exited(G_SUBPROCESS(source)) &&
                    g_subprocess_get_exit_status(G_SUBPROCESS(source)) == 0;
        }
        g_free(out);
        g_free(err);
        run->done = true;
      },
      &run);
  const auto limit = std::chrono::milliseconds(static_cast<int>(options.seconds * 1000) + 60000);
  if (!runLoopUntil([&] { return run.done; }, limit)) {
    g_subprocess_force_exit(child.get());
    runLoopUntil([&] { return run.done; }, 5s);
    std::fprintf(stderr, "stream_bench: the %s receiver took too long\n", side.name.c_str());
    return std::nullopt;
  }
  if (!run.ok) {
    std::fprintf(stderr, "stream_bench: the %s receiver failed\n%s", side.name.c_str(), run.err.c_str());
    return std::nullopt;
  }
  // The result is the last line; anything a library printed before it is not.
  std::string last = run.out;
  while (!last.empty() && last.back() == '\n') last.pop_back();
  last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
  const nlohmann::json line = nlohmann::json::parse(last, nullptr, false);
  if (!line.is_object()) {
    std::fprintf(stderr, "stream_bench: the %s receiver printed no result\n", side.name.c_str());
    return std::nullopt;
  }
  return RoundResult::fromJson(line);
}

// The service double as a child of its own, one per receiver run: every run meets a fresh phone, and the phone's
// encoding never counts as the receiver's CPU.
class CloudChild {
 public:
  // The phone's screen runs from the start, as a real phone's does; the double logs its steps of each open.
  CloudChild(const std::string& program, const std::filesystem::path& envFile, const std::string& phone,
             bool screenAhead, bool startingPhone)
      : openLog_(envFile.string() + ".open-log") {
    std::vector<const char*> argv = {program.c_str(), "--env-file", envFile.c_str(), "--open-log", openLog_.c_str(),
                                     "--quiet"};
    if (screenAhead) argv.insert(argv.end(), {"--screen-ahead", phone.c_str()});
    if (!startingPhone) argv.push_back("--phones-at-rest");
    argv.push_back(nullptr);
    GError* error = nullptr;
    child_.reset(g_subprocess_newv(argv.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE), &error));
    if (!child_) {
      const std::string reason = error->message;
      g_clear_error(&error);
      throw std::runtime_error("cannot start " + program + ": " + reason);
    }
    runLoopUntil([&] { return std::filesystem::exists(envFile); }, 20s);
    gchar* text = nullptr;
    if (g_file_get_contents(envFile.c_str(), &text, nullptr, nullptr)) {
      const std::string contents = text;
      g_free(text);
      const std::string key = "ZELVO_API_ORIGIN=";
      if (const auto at = contents.find(key); at != std::string::npos) {
        origin_ = contents.substr(at + key.size(), contents.find('\n', at) - at - key.size());
      }
    }
    if (origin_.empty()) throw std::runtime_error("the service double did not start");
  }
  ~CloudChild() {
    g_subprocess_send_signal(child_.get(), SIGTERM);
    bool ended = false;
    g_subprocess_wait_async(
        child_.get(), nullptr, [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; },
        &ended);
    if (!runLoopUntil([&] { return ended; }, 5s)) {
      g_subprocess_force_exit(child_.get());
      runLoopUntil([&] { return ended; }, 5s);
    }
  }
  CloudChild(const CloudChild&) = delete;
  CloudChild& operator=(const CloudChild&) = delete;

  const std::string& origin() const { return origin_; }

  // The first time the double reached each step of an open of `phone` (monotonic microseconds).
  std::map<std::string, std::int64_t> openSteps(const std::string& phone) const {
    std::map<std::string, std::int64_t> steps;
    gchar* text = nullptr;
    if (!g_file_get_contents(openLog_.c_str(), &text, nullptr, nullptr)) return steps;
    std::istringstream lines(text);
    g_free(text);
    for (std::string line; std::getline(lines, line);) {
      const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
      if (!entry.is_object() || entry.value("device", "") != phone) continue;
      steps.emplace(entry.value("step", ""), entry.value("at_us", std::int64_t{0}));
    }
    return steps;
  }

 private:
  std::string openLog_;
  GPtr<GSubprocess> child_;
  std::string origin_;
};

std::vector<std::string> splitNames(const std::string& names) {
  std::vector<std::string> split;
  std::size_t from = 0;
  while (from <= names.size()) {
    const std::size_t comma = std::min(names.find(',', from), names.size());
    split.push_back(names.substr(from, comma - from));
    from = comma + 1;
  }
  return split;
}

int runDriver(const Options& options, const std::string& self, bool display) {
  gchar* made = g_dir_make_tmp("stream-bench-XXXXXX", nullptr);
  if (made == nullptr) return 1;
  const std::filesystem::path home = made;
  g_free(made);
  const std::string cloudProgram =
      options.fakecloud
          ? *options.fakecloud
          : (std::filesystem::path(self).parent_path() / ".." / "tests" / "fakecloud" / "fakecloud").string();

  std::printf(
      "stream_bench: %d rounds of %.1f s of video (after %.0f s settling), phone %s of the double on 127.0.0.1, "
      "its screen encoded %s\n",
      options.rounds, options.seconds, kSettleSeconds, options.phone.c_str(),
      options.screenAhead ? "from the start" : "from the offer on");
  if (!display) {
    std::printf(
        "stream_bench: no display: the receivers that paint are skipped (run through "
        "scripts/with-display.sh)\n");
  }
  std::map<std::string, Rounds> results;
  int failures = 0;
  int runs = 0;
  for (int round = 1; round <= options.rounds; ++round) {
    // The order alternates so that neither receiver always runs on a machine the other just warmed.
    std::vector<Side> order = kSides;
    if (round % 2 == 0) std::reverse(order.begin(), order.end());
    for (const Side& side : order) {
      if (options.only && std::ranges::count(splitNames(*options.only), side.name) == 0) continue;
      if (side.draws && !display) continue;
      std::optional<RoundResult> result;
      try {
        CloudChild cloud(cloudProgram, home / ("cloud-" + std::to_string(++runs) + ".env"), options.phone,
                         options.screenAhead, side.startingPhone);
        result = runChild(self, side, options, cloud.origin(), home, round);
        if (result) {
          for (const auto& [step, at] : cloud.openSteps(options.phone)) {
            result->steps["double " + step] = static_cast<double>(at - result->openAtMicros) / 1000.0;
          }
        }
      } catch (const std::exception& error) {
        std::fprintf(stderr, "stream_bench: %s\n", error.what());
      }
      if (!result) {
        ++failures;
        continue;
      }
      results[side.name].push_back(*result);
      std::printf(
          "round %d %-14s open %7.1f ms  latency p50 %6.1f p95 %6.1f ms  CPU %.3f s/s  RSS %6.1f MB  "
          "%5.1f pictures/s (%d of %d stamped)\n",
          round, side.name.c_str(), result->openMs, result->latencyP50Ms, result->latencyP95Ms,
          result->cpuPerVideoSecond, result->peakRssMb, result->fps, result->stamped, result->pictures);
      std::fflush(stdout);
    }
  }
  printReport(results);
  printDrawnReport(results);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return failures == 0 ? 0 : 1;
}

std::string selfPath(const char* argv0) {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : path.string();
}

}  // namespace
}  // namespace zelvo::bench

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  const auto options = zelvo::bench::parse(argc, argv);
  if (!options) {
    zelvo::bench::usage();
    return 2;
  }
  if (options->receiver) {
    const zelvo::bench::Side* side = zelvo::bench::sideRunBy(*options->receiver);
    if (side == nullptr) {
      zelvo::bench::usage();
      return 2;
    }
    if (side->draws && !zelvo::bench::startToolkit(argc, argv)) {
      std::fprintf(stderr, "stream_bench: the %s receiver needs a display\n", options->receiver->c_str());
      return 1;
    }
    return zelvo::bench::runReceiver(*options);
  }
  const bool display = zelvo::bench::startToolkit(argc, argv);
  return zelvo::bench::runDriver(*options, zelvo::bench::selfPath(argv[0]), display);
}
