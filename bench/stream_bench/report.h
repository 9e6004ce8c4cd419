#pragma once

// The summary of several rounds: per receiver and measure the median and the spread (lowest to highest), and the
// ratio of the medians, ours over the baseline.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame_meter.h"

namespace zelvo::bench {

// Every round's result of one receiver, in the order they ran.
using Rounds = std::vector<RoundResult>;

struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
};
Spread spreadOf(std::vector<double> values);
// "median [low-high]" for a table's cell; "-" for none.
std::string spreadCell(const std::optional<Spread>& spread);
// The ratio of the medians, mine over theirs; "-" without both.
std::string ratioCell(const std::optional<Spread>& mine, const std::optional<Spread>& theirs);

// One measure of the tables: its label, its value in a round and the goal of a ratio over the baseline (empty when
// there is none).
struct Measure {
  const char* label;
  double (*value)(const RoundResult&);
  const char* goal;
};
// Latency p50 and p95, cold open, CPU, peak memory and pictures per second, in the tables' order.
const std::vector<Measure>& measures();
// The spread of `measure` over the rounds of receiver `name`; none when it has none.
std::optional<Spread> spreadIn(const std::map<std::string, Rounds>& results, const std::string& name,
                               const Measure& measure);

// Prints the table to stdout. `results` is keyed by the receiver's name ("ours", "baseline").
void printReport(const std::map<std::string, Rounds>& results);
// Where the open time goes, per receiver: each open step's median time after the open and since the step before.
void printOpenSteps(const std::map<std::string, Rounds>& results);

}  // namespace zelvo::bench
