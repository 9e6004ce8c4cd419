// Auto quality's stepping and the slow-link watch as tables of readings.

#include "core/viewer/adaptive_quality.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;
using Q = StreamQualityChoice;

MonotonicTime adaptiveAt(std::chrono::milliseconds at) { return MonotonicTime(at); }

LinkSample adaptiveSample(std::chrono::milliseconds at, std::optional<std::chrono::milliseconds> rtt, int lost = 0) {
  return LinkSample{.at = adaptiveAt(at), .rtt = rtt, .lost = lost};
}

TEST(AdaptiveQualityJudging, BadAndGoodAtTheirBoundaries) {
  // Floor 40 ms, then two samples of the same kind 2 s apart: a bad pair steps down, anything else does not.
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> rtt;
    int lost;
    bool stepsDown;
  };
  const std::vector<Case> cases = {
      {"150 ms over the floor exactly", 190ms, 0, false},
      {"151 ms over the floor", 191ms, 0, true},
      {"600 ms itself with a 40 ms floor is over the floor", 600ms, 0, true},
      {"7 lost", 40ms, 7, false},
      {"8 lost", 40ms, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdaptiveQuality quality(Q::high);
    quality.add(adaptiveSample(0ms, 40ms));
    EXPECT_FALSE(quality.add(adaptiveSample(2000ms, c.rtt, c.lost)));
    EXPECT_EQ(quality.add(adaptiveSample(4000ms, c.rtt, c.lost)), c.stepsDown ? std::optional(Q::balanced)
                                                                               : std::nullopt);
  }
  // Above 600 ms is bad with no better floor; 600 ms alone is not.
  AdaptiveQuality slow(Q::high);
  slow.add(adaptiveSample(0ms, 600ms));
  EXPECT_FALSE(slow.add(adaptiveSample(2000ms, 600ms)));
  EXPECT_FALSE(slow.add(adaptiveSample(4000ms, 601ms)));
  EXPECT_EQ(slow.add(adaptiveSample(6000ms, 700ms)), Q::balanced);
}

TEST(AdaptiveQualityJudging, GoodNeedsAPreviousSampleNoLossAndAtMost60OverTheFloor) {
  // With calm set to the first sample, the first good sample of a run cannot step up; a run of them can.
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> rtt;
    int lost;
    bool good;
  };
  const std::vector<Case> cases = {
      {"60 over", 100ms, 0, true},
      {"61 over: neither", 101ms, 0, false},
      {"unknown round trip", std::nullopt, 0, true},
      {"one lost", 40ms, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdaptiveQuality quality(Q::balanced);
    quality.add(adaptiveSample(0ms, 40ms));
    std::optional<Q> moved;
    for (int s = 1; s <= 17 && !moved; ++s) moved = quality.add(adaptiveSample(s * 2000ms, c.rtt, c.lost));
    EXPECT_EQ(moved, c.good ? std::optional(Q::high) : std::nullopt);
  }
  // The very first sample of an opening never counts as good.
  AdaptiveQuality first(Q::balanced);
  EXPECT_FALSE(first.add(adaptiveSample(0ms, 40ms)));
}

TEST(AdaptiveQualityStepping, ChangesSettleSixSecondsAndQuickDownsDoubleTheCalm) {
  AdaptiveQuality quality(std::nullopt);
  EXPECT_EQ(quality.level(), Q::high);
  quality.add(adaptiveSample(0ms, 40ms));
  quality.add(adaptiveSample(2000ms, 400ms));
  EXPECT_EQ(quality.add(adaptiveSample(4000ms, 400ms)), Q::balanced);
  EXPECT_FALSE(quality.add(adaptiveSample(6000ms, 400ms))) << "within 6 s of the change";
  EXPECT_FALSE(quality.add(adaptiveSample(8000ms, 400ms))) << "still settling";

  // Calm from 10 s: up at 40 s; two bad samples within 20 s of that double the calm, and so on up to 300 s.
  std::chrono::milliseconds t = 10000ms;
  std::vector<std::chrono::seconds> calms;
  for (int round = 0; round < 5; ++round) {
    std::optional<Q> moved;
    while (!moved) {
      moved = quality.add(adaptiveSample(t, 40ms));
      t += 2000ms;
    }
    EXPECT_EQ(*moved, Q::high);
    t += 4000ms;
    quality.add(adaptiveSample(t, 400ms));
    t += 2000ms;
    EXPECT_EQ(quality.add(adaptiveSample(t, 400ms)), Q::balanced);
    calms.push_back(quality.calmFor());
    t += 6000ms;
  }
  EXPECT_EQ(calms, (std::vector<std::chrono::seconds>{60s, 120s, 240s, 300s, 300s}));
}

TEST(AdaptiveQualityStepping, TheLadderEndsChangeNothing) {
  AdaptiveQuality saver(Q::dataSaver);
  saver.add(adaptiveSample(0ms, 40ms));
  for (int s = 1; s < 10; ++s) EXPECT_FALSE(saver.add(adaptiveSample(s * 2000ms, 900ms)));
  EXPECT_EQ(saver.level(), Q::dataSaver);
  AdaptiveQuality high(Q::high);
  for (int s = 0; s < 200; ++s) EXPECT_FALSE(high.add(adaptiveSample(s * 2000ms, 40ms)));
}

TEST(SlowLinkWatchTable, ThreeSlowSwitchOnFiveFastSwitchOff) {
  struct Reading {
    std::optional<std::chrono::milliseconds> rtt;
    int lost;
    bool switchesOn;
    bool onAfter;
  };
  const std::vector<Reading> readings = {
      {300ms, 0, false, false}, {350ms, 0, false, false}, {std::nullopt, 8, true, true},
      {250ms, 0, false, true},  {150ms, 0, false, true},  {250ms, 0, false, true},
      {150ms, 2, false, true},  {std::nullopt, 0, false, true}, {100ms, 0, false, true},
      {100ms, 0, false, false}, {300ms, 0, false, false},
  };
  SlowLinkWatch watch;
  int index = 0;
  for (const Reading& r : readings) {
    SCOPED_TRACE(index++);
    EXPECT_EQ(watch.add(r.lost, r.rtt), r.switchesOn);
    EXPECT_EQ(watch.on(), r.onAfter);
  }
  watch.add(0, 400ms);
  watch.add(0, 400ms);
  watch.reset();
  EXPECT_FALSE(watch.add(0, 400ms)) << "the count starts again after a reset";
}

}  // namespace
}  // namespace zelvo::viewer
