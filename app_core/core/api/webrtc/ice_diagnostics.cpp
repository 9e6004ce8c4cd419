#include "core/api/webrtc/ice_diagnostics.h"

#include <algorithm>
#include <cmath>

#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

// A statistics value as the log writes it; "null" when absent.
std::string valueText(const StatsReports& report, std::string_view key) {
  const auto found = report.find(key);
  if (found == report.end() || found->is_null()) return "null";
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    if (std::floor(value) == value && std::abs(value) < 1e15) return std::to_string(static_cast<long long>(value));
  }
  return found->dump();
}

std::string textOr(const StatsReports& report, std::string_view key, std::string fallback) {
  const auto found = report.find(key);
  return found != report.end() && found->is_string() ? found->get<std::string>() : std::move(fallback);
}

long long rounded(const StatsReports& report, std::string_view key) {
  const auto value = statsNumber(report, key);
  return value ? std::llround(*value) : 0;
}

bool isPair(const StatsReports& report) { return report.is_object() && textOr(report, "type", "") == "candidate-pair"; }

}  // namespace

std::int64_t IceDiagnostics::elapsedMs() const {
  if (!startedAt_) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonicNow() - *startedAt_).count();
}

void IceDiagnostics::log(std::string_view text) const {
  debugLog("webrtc[ice] +" + std::to_string(elapsedMs()) + " ms", text);
}

void IceDiagnostics::logPairStatsFailed(std::string_view error) {
  debugLog("webrtc[ice]", "no pair stats (" + std::string(error) + ")");
}

std::string IceDiagnostics::candidateSide(const StatsReports& reports, const StatsReports& pair,
                                          std::string_view idKey) {
  static const StatsReports kEmpty = StatsReports::object();
  const StatsReports* side = &kEmpty;
  if (const auto id = pair.find(idKey); id != pair.end() && id->is_string()) {
    if (const auto found = reports.find(id->get<std::string>()); found != reports.end() && found->is_object()) {
      side = &*found;
    }
  }
  const std::string address = textOr(*side, "address", textOr(*side, "ip", "?"));
  const bool v6 = address.find(':') != std::string::npos;
  return textOr(*side, "candidateType", "?") + "/" + valueText(*side, "networkType") + "/" + (v6 ? "v6" : "v4") +
         " " + address + ":" + valueText(*side, "port") + "/" + valueText(*side, "protocol");
}

bool IceDiagnostics::noteChecks(const StatsReports& reports) {
  bool firstEver = false;
  for (const auto& report : reports) {
    if (!isPair(report)) continue;
    const std::string id = textOr(report, "id", "");
    if (firstCheckAt_.contains(id) || statsNumber(report, "requestsSent").value_or(0) <= 0) continue;
    firstEver = firstEver || firstCheckAt_.empty();
    firstCheckAt_.emplace(id, elapsedMs());
    if (firstCheckAt_.size() <= kLoggedFirstChecks) {
      log("first check: " + candidateSide(reports, report, "localCandidateId") + " -> " +
          candidateSide(reports, report, "remoteCandidateId"));
    }
  }
  return firstEver;
}

void IceDiagnostics::logPairs(const StatsReports& reports) const {
  const StatsReports* selected = selectedPair(reports);
  if (selected != nullptr) {
    const auto won = firstCheckAt_.find(textOr(*selected, "id", ""));
    if (won != firstCheckAt_.end()) {
      const auto earlier = std::count_if(firstCheckAt_.begin(), firstCheckAt_.end(),
                                         [&](const auto& entry) { return entry.second < won->second; });
      log("winning pair first checked at +" + std::to_string(won->second) + " ms, after " + std::to_string(earlier) +
          " other pair(s)");
    }
  }
  for (const auto& report : reports) {
    if (!isPair(report)) continue;
    const bool isSelected = &report == selected;
    // Only a pair known to have sent nothing is left out; one whose count is unknown may have been tried.
    if (!isSelected && statsNumber(report, "requestsSent") == 0.0) continue;
    const auto rtt = report.find("currentRoundTripTime");
    log("pair " + std::string(isSelected ? "(selected) " : "") + candidateSide(reports, report, "localCandidateId") +
        " -> " + candidateSide(reports, report, "remoteCandidateId") + " " + valueText(report, "state") +
        " nominated=" + valueText(report, "nominated") + " requests=" + std::to_string(rounded(report, "requestsSent")) +
        " responses=" + std::to_string(rounded(report, "responsesReceived")) +
        " rtt=" + (rtt == report.end() || rtt->is_null() ? "?" : valueText(report, "currentRoundTripTime")));
  }
}

}  // namespace zelvo::api
