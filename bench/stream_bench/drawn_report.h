#pragma once

// The summary of the drawing receivers: the app's viewer and its stage page (beside a phone list at rest, and beside
// a starting phone) against the baseline that paints.

#include <map>
#include <string>

#include "report.h"

namespace zelvo::bench {

// Prints the table to stdout when "baseline-drawn" and at least one of the app's receivers have rounds.
void printDrawnReport(const std::map<std::string, Rounds>& results);

}  // namespace zelvo::bench
