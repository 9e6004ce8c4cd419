#include "support/e2e/start_watch.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace zelvo::e2e {
namespace {

constexpr std::string_view kStepPrefix = "startup: ";

// A whole window takes the display server tens of ms to hand over, and the program's frames wait behind it: the
// pictures are timed on a few rows spread over the window, read a few ms apart, and a whole look is taken only
// where the rows leave its kind in doubt.
constexpr int kRows = 32;
constexpr std::chrono::milliseconds kBetweenLooks{2};
constexpr std::chrono::milliseconds kUntilShown{16};

// Rows spread over the window sample it as a whole look's grid does, only coarser: rows far from dark and from one
// colour are a page, whereas a picture they may show as black or blank is judged whole.
bool plainlyPainted(const FrameLook& rows) { return rows.dark < 0.9 && rows.commonest < 0.95; }

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::optional<double> StartTimeline::step(std::string_view name) const {
  const auto found = steps.find(name);
  if (found == steps.end()) return std::nullopt;
  return found->second;
}

std::optional<double> StartTimeline::paintedAfter(const std::vector<std::string_view>& names) const {
  double reported = 0;
  for (std::string_view name : names) {
    const auto at = step(name);
    if (!at) return std::nullopt;
    reported = std::max(reported, *at);
  }
  // Pictures are kept only when they change: the first one captured after the report is the new one.
  for (const Picture& picture : pictures) {
    if (picture.at > reported) return picture.at;
  }
  return std::nullopt;
}

int StartTimeline::badPictures(double until) const {
  if (!mapped) return 0;
  return static_cast<int>(std::count_if(pictures.begin(), pictures.end(), [&](const Picture& picture) {
    return picture.at >= *mapped && picture.at < until && picture.kind != FrameKind::painted;
  }));
}

double StartTimeline::badTime(double until) const {
  if (!mapped) return 0;
  double total = 0;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    if (picture.at < *mapped || picture.at >= until || picture.kind == FrameKind::painted) continue;
    const double next = i + 1 < pictures.size() ? std::min(pictures[i + 1].at, until) : until;
    total += next - picture.at;
  }
  return total;
}

StartTimeline watchStart(DesktopSession& session, Child& program, std::chrono::steady_clock::time_point launched,
                         std::string_view title, const std::function<bool(const StartTimeline&)>& done,
                         std::chrono::milliseconds limit) {
  StartTimeline timeline;
  std::optional<Rect> box;
  const auto until = launched + limit;
  while (std::chrono::steady_clock::now() < until) {
    while (auto line = program.lineIfAny()) {
      timeline.lines.emplace_back(msSince(launched), *line);
      const auto at = line->find(kStepPrefix);
      if (at == std::string::npos) continue;
      std::string step = line->substr(at + kStepPrefix.size());
      double stepAt = msSince(launched);
      // The program's own reading of the shared monotonic clock, when it gives one: this loop reads lines late.
      if (const auto mark = step.rfind(" @"); mark != std::string::npos) {
        const std::chrono::microseconds when{std::strtoll(step.c_str() + mark + 2, nullptr, 10)};
        stepAt = std::chrono::duration<double, std::milli>(
                     std::chrono::steady_clock::time_point(when) - launched).count();
        step.resize(mark);
      }
      if (timeline.steps.emplace(step, stepAt).second) timeline.stepOrder.push_back(std::move(step));
    }
    if (!box) {
      box = session.windowBox(title);
      if (box) timeline.mapped = msSince(launched);
    }
    if (box) {
      const double capturedAt = msSince(launched);
      const Screen rows = session.captureRows(*box, kRows);
      const std::uint64_t digest = frameDigest(rows);
      if (timeline.pictures.empty() || timeline.pictures.back().digest != digest) {
        FrameKind kind = FrameKind::painted;
        if (!plainlyPainted(frameLookOf(rows, 1))) {
          Screen frame = session.capture(*box);
          kind = frameKindOf(frame);
          if (kind != FrameKind::painted) timeline.bad.emplace_back(capturedAt, std::move(frame));
        }
        timeline.pictures.push_back({capturedAt, kind, digest});
      }
    }
    if (done(timeline)) {
      timeline.finished = true;
      break;
    }
    if (!program.running()) break;
    // Leaves the processor and the display server to the program between looks: the watcher must not slow what
    // it times. Until the window shows, about a frame apart.
    std::this_thread::sleep_for(box ? kBetweenLooks : kUntilShown);
  }
  return timeline;
}

}  // namespace zelvo::e2e
