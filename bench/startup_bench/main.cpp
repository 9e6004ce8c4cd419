// startup_bench: the program's start, from launch to the phones, against the floor of the same run. Each round runs
// in a process of its own with a fresh display, buses, service double and settings folders, and measures:
//  - a bare gtkmm window: launch to its first painted frame;
//  - the raw list request: the phones asked of the double with plain libsoup on a new connection;
//  - a start with a stored session: launch to the phone list and the sidebar's phones painted;
//  - a start signed out: launch to the entry painted, which the splash holds back to 1.6 s after it was made;
//  - apart, the round's first start, which builds the libraries' caches as a user's first start does.
// Times on screen are read from the window's pixels; the program's own "startup:" lines say where the time went.
// Run it on a machine with Xvfb: build/bench/startup_bench [--rounds N (5)] [--verbose].

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/e2e/desktop_session.h"
#include "support/e2e/start_watch.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using zelvo::e2e::Child;
using zelvo::e2e::DesktopSession;
using zelvo::e2e::StartTimeline;

// The program's steps in the order they are reported, for the table of where the time goes.
const char* const kSteps[] = {"entered",
                              "toolkit",
                              "fonts",
                              "styles",
                              "window",
                              "colour scheme",
                              "services",
                              "app built",
                              "splash made",
                              "splash drawn",
                              "window shown",
                              "splash on screen",
                              "restored signed in",
                              "restored",
                              "phones answered",
                              "phones drawn",
                              "sidebar phones drawn",
                              "entry drawn",
                              "settled"};
// One frame at 60 Hz: the signed-out entry may come this late after the splash's minimum.
constexpr double kFrameMs = 1000.0 / 60;
constexpr double kSplashMinimumMs = 1600;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::filesystem::path ownFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::filesystem::path(std::string(path, static_cast<std::size_t>(length))).parent_path();
}

std::optional<double> bareWindowFrame(DesktopSession& session) {
  const auto launched = Clock::now();
  auto program = session.startOther({(ownFolder() / "startup_bare_window").string()});
  const StartTimeline timeline = zelvo::e2e::watchStart(
      session, *program, launched, "Bare window",
      [](const StartTimeline& seen) {
        return std::ranges::any_of(seen.pictures, [](const auto& p) { return p.kind != zelvo::e2e::FrameKind::black; });
      },
      30s);
  program->stop();
  for (const auto& picture : timeline.pictures) {
    if (picture.kind != zelvo::e2e::FrameKind::black) return picture.at;
  }
  return std::nullopt;
}

json stepsOf(const StartTimeline& timeline) {
  json steps = json::object();
  for (const auto& [name, at] : timeline.steps) steps[name] = at;
  return steps;
}

// One start of the program; `road` is "signed in" or "signed out".
json programStart(DesktopSession& session, bool signedIn, bool verbose) {
  const auto launched = Clock::now();
  auto program = session.startReading();
  const std::vector<std::string_view> target =
      signedIn ? std::vector<std::string_view>{"phones drawn", "sidebar phones drawn"}
               : std::vector<std::string_view>{"entry drawn"};
  const StartTimeline timeline = zelvo::e2e::watchStart(
      session, *program, launched, "Zelvo Cloud",
      [&](const StartTimeline& seen) { return seen.paintedAfter(target).has_value(); }, 60s);
  program->stop();
  json result;
  result["steps"] = stepsOf(timeline);
  if (timeline.mapped) result["window mapped"] = *timeline.mapped;
  for (const auto& picture : timeline.pictures) {
    if (picture.kind == zelvo::e2e::FrameKind::painted) {
      result["first painted"] = picture.at;
      break;
    }
  }
  if (auto splash = timeline.paintedAfter({"splash drawn"})) result["splash painted"] = *splash;
  const auto painted = timeline.paintedAfter(target);
  if (!painted) {
    result["failed"] = signedIn ? "the phones were never painted" : "the entry was never painted";
    return result;
  }
  result[signedIn ? "phones painted" : "entry painted"] = *painted;
  result["bad pictures"] = timeline.badPictures(*painted);
  result["bad time"] = timeline.badTime(*painted);
  for (const auto& [at, picture] : timeline.bad) {
    if (!verbose) break;
    const std::string name = std::string(signedIn ? "signed-in" : "signed-out") + "-at-" + std::to_string(int(at));
    std::fprintf(stderr, "  %s: %s\n", name.c_str(), session.saveScreenshot(picture, name).c_str());
  }
  if (verbose) {
    for (const auto& [at, line] : timeline.lines) std::fprintf(stderr, "  %7.1f ms  | %s\n", at, line.c_str());
    for (const auto& picture : timeline.pictures) {
      std::fprintf(stderr, "  %7.1f ms  %s\n", picture.at, zelvo::e2e::frameKindName(picture.kind));
    }
  }
  return result;
}

// One round, in this process; prints its figures as one JSON line.
int runRound(bool verbose) {
  DesktopSession session("startup", DesktopSession::Options{.screenWidth = 1600, .screenHeight = 1000});
  if (!session.ready()) {
    std::fprintf(stderr, "startup_bench: %s\n", session.problem().c_str());
    return 1;
  }
  json round;
  if (auto bare = bareWindowFrame(session)) round["bare window"] = *bare;

  const std::string access = session.keepDemoSession();
  if (access.empty()) {
    std::fprintf(stderr, "startup_bench: the double refused the demo account\n");
    return 1;
  }
  const auto asked = Clock::now();
  const zelvo::e2e::HttpAnswer list = zelvo::e2e::httpRequest("GET", session.apiOrigin() + "/v1/devices", access);
  round["raw list"] = msSince(asked);
  if (list.status != 200) {
    std::fprintf(stderr, "startup_bench: the raw list request answered %d\n", list.status);
    return 1;
  }

  // The first start on this display builds the libraries' caches (GStreamer's plugin registry above all): shown
  // apart, as a user's first start after installing; the starts measured after it find them built.
  round["first start"] = programStart(session, false, verbose);
  session.clearAppFolders();
  session.keepDemoSession();
  round["signed in"] = programStart(session, true, verbose);
  session.clearAppFolders();
  round["signed out"] = programStart(session, false, verbose);
  std::printf("%s\n", round.dump().c_str());
  return 0;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::optional<double> numberAt(const json& round, std::initializer_list<const char*> path) {
  const json* at = &round;
  for (const char* key : path) {
    if (!at->is_object() || !at->contains(key)) return std::nullopt;
    at = &(*at)[key];
  }
  return at->is_number() ? std::optional<double>(at->get<double>()) : std::nullopt;
}

std::vector<double> column(const std::vector<json>& rounds, std::initializer_list<const char*> path) {
  std::vector<double> values;
  for (const json& round : rounds) {
    if (auto value = numberAt(round, path)) values.push_back(*value);
  }
  return values;
}

}  // namespace

int main(int argc, char* argv[]) {
  int rounds = 5;
  bool verbose = false;
  bool oneRound = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--round") {
      oneRound = true;
    } else {
      std::fprintf(stderr, "usage: startup_bench [--rounds N] [--verbose]\n");
      return 2;
    }
  }
  // The desktop session finds the program and the double in this build.
  const std::filesystem::path build = ownFolder().parent_path();
  setenv("ZELVO_BUILD_DIR", build.c_str(), 0);
  setenv("ZELVO_SCREENSHOT_DIR", (build / "screenshots").c_str(), 0);
  if (oneRound) return runRound(verbose);

  std::vector<json> results;
  for (int round = 1; round <= rounds; ++round) {
    std::vector<std::string> args{(ownFolder() / "startup_bench").string(), "--round"};
    if (verbose) args.push_back("--verbose");
    Child child(args, {}, {}, G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    const auto line = child.firstLine(std::chrono::minutes(3));
    json result = line ? json::parse(*line, nullptr, false) : json();
    if (!result.is_object()) {
      std::fprintf(stderr, "round %d: no figures\n", round);
      continue;
    }
    const double bare = numberAt(result, {"bare window"}).value_or(0);
    const double raw = numberAt(result, {"raw list"}).value_or(0);
    std::printf(
        "round %d: bare window %.0f ms, raw list %.1f ms, signed in: phones painted %s ms, signed out: entry "
        "painted %s ms\n",
        round, bare, raw,
        numberAt(result, {"signed in", "phones painted"})
            ? std::to_string(static_cast<int>(*numberAt(result, {"signed in", "phones painted"}))).c_str()
            : "never",
        numberAt(result, {"signed out", "entry painted"})
            ? std::to_string(static_cast<int>(*numberAt(result, {"signed out", "entry painted"}))).c_str()
            : "never");
    results.push_back(std::move(result));
  }
  if (results.empty()) return 1;

  const double bare = median(column(results, {"bare window"}));
  const double raw = median(column(results, {"raw list"}));
  const double phones = median(column(results, {"signed in", "phones painted"}));
  const double splashMade = median(column(results, {"signed out", "steps", "splash made"}));
  const double entry = median(column(results, {"signed out", "entry painted"}));
  std::printf("\nmedians of %zu rounds (ms after launch)\n", results.size());
  std::printf("  %-34s %8s %8s\n", "step", "signed in", "signed out");
  for (const char* step : kSteps) {
    const auto in = column(results, {"signed in", "steps", step});
    const auto out = column(results, {"signed out", "steps", step});
    if (in.empty() && out.empty()) continue;
    std::printf("  %-34s %8s %8s\n", step, in.empty() ? "-" : std::to_string(static_cast<int>(median(in))).c_str(),
                out.empty() ? "-" : std::to_string(static_cast<int>(median(out))).c_str());
  }
  const auto first = column(results, {"first start", "entry painted"});
  if (!first.empty()) std::printf("  %-34s %8s %8.0f\n", "first start: entry painted", "-", median(first));
  for (const char* seen : {"window mapped", "first painted", "splash painted", "phones painted", "entry painted"}) {
    const auto in = column(results, {"signed in", seen});
    const auto out = column(results, {"signed out", seen});
    std::printf("  %-34s %8s %8s\n", (std::string("on screen: ") + seen).c_str(),
                in.empty() ? "-" : std::to_string(static_cast<int>(median(in))).c_str(),
                out.empty() ? "-" : std::to_string(static_cast<int>(median(out))).c_str());
  }
  const double floor = bare + raw;
  const double ratio = floor > 0 ? phones / floor : 0;
  int bad = 0;
  for (const json& round : results) {
    bad += static_cast<int>(numberAt(round, {"signed in", "bad pictures"}).value_or(0) +
                            numberAt(round, {"signed out", "bad pictures"}).value_or(0));
  }
  const double entryLate = entry - splashMade - kSplashMinimumMs;
  std::printf("\nbare window %.0f ms + raw list %.1f ms = %.0f ms\n", bare, raw, floor);
  std::printf("signed in to the phones painted: %.0f ms = %.2fx (goal <= 1.50x): %s\n", phones, ratio,
              ratio <= 1.5 ? "met" : "NOT met");
  std::printf("signed out: entry painted %.0f ms after the splash's minimum (goal <= one frame, %.0f ms): %s\n",
              entryLate, kFrameMs, entryLate <= kFrameMs ? "met" : "NOT met");
  // The program's own clock at the entry's first paint: what the captures above add is the watcher's lag.
  const auto drawn = column(results, {"signed out", "steps", "entry drawn"});
  if (!drawn.empty()) {
    std::printf("signed out: entry drawn by the program %.0f ms after the splash's minimum\n",
                median(drawn) - splashMade - kSplashMinimumMs);
  }
  std::printf("black or blank pictures once the window showed, all rounds: %d (goal 0): %s\n", bad,
              bad == 0 ? "met" : "NOT met");
  return 0;
}
