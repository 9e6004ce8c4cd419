// What the transfer list at the foot of the file manager says.
#include "core/files/transfer_summary.h"

#include "core/util/fmt.h"

namespace zelvo::files {

using models::TransferState;

// Running transfers outrank failed ones, and failed ones outrank the rest: with one running and
// two failed, only the running one is told. An empty list gives no summary at all.
std::optional<TransferSummary> summarizeTransfers(const std::vector<models::FileTransfer>& transfers) {
  if (transfers.empty()) return std::nullopt;
  int active = 0;
  int failed = 0;
  double progress = 0;
  const models::FileTransfer* running = nullptr;
  for (const models::FileTransfer& transfer : transfers) {
    if (transfer.state == TransferState::inProgress) {
      ++active;
      progress += transfer.progress;
      // Ends as the last running transfer, and is read only when exactly one runs, so it is then
      // that one. It points into the caller's vector.
      running = &transfer;
    } else if (transfer.state == TransferState::failed) {
      ++failed;
    }
  }
  TransferSummary summary;
  if (active > 0) {
    // A plain mean, not weighted by size: 0.2 and 0.6 give 0.4. The check above keeps the divisor
    // from being zero.
    const double fraction = progress / active;
    summary.fraction = fraction;
    summary.mark = TransferSummary::Mark::running;
    summary.text = (active == 1 ? running->name : std::to_string(active) + " transfers") + " · " + Fmt::percent(fraction);
    return summary;
  }
  if (failed > 0) {
    summary.mark = TransferSummary::Mark::failed;
    summary.inErrorColour = true;
    summary.text = failed == 1 ? "1 transfer failed" : std::to_string(failed) + " transfers failed";
    return summary;
  }
  // Mark and fraction keep their defaults here: done, and no meter.
  summary.text = "Transfers";
  return summary;
}

std::string transferRowLine(const models::FileTransfer& transfer) {
  if (transfer.state == TransferState::failed) {
    return transfer.error && !transfer.error->empty() ? *transfer.error : std::string("Transfer failed");
  }
  // A running row gets an empty line.
  if (transfer.state == TransferState::inProgress) return {};
  const char* way = transfer.direction == models::TransferDirection::fromPhone ? "from phone" : "to phone";
  return transfer.size + " · " + way + " · " + transfer.when;
}

}  // namespace zelvo::files
