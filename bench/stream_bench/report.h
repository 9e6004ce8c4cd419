#pragma once

// The summary of several rounds: per receiver and measure the median and the spread (lowest to highest), and the
// ratio of the medians, ours over the baseline.

#include <map>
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

// Prints the table to stdout. `results` is keyed by the receiver's name ("ours", "baseline").
void printReport(const std::map<std::string, Rounds>& results);
// Where the open time goes, per receiver: each open step's median time after the open and since the step before.
void printOpenSteps(const std::map<std::string, Rounds>& results);

}  // namespace zelvo::bench
