#pragma once

// The summary of the drawing receivers: the app's viewer and its stage page against the baseline that paints.

#include <map>
#include <string>

#include "report.h"

namespace zelvo::bench {

// Prints the table to stdout when "baseline-drawn" and "viewer" or "stage" have rounds; nothing otherwise.
void printDrawnReport(const std::map<std::string, Rounds>& results);

}  // namespace zelvo::bench
