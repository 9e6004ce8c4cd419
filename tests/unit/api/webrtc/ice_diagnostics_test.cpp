#include "core/api/webrtc/ice_diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/debug_log.h"
#include "core/util/virtual_clock.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

StatsReports candidate(const char* id, const char* type, const char* address, int port) {
  return {{"id", id},
          {"type", std::string(id).starts_with("L") ? "local-candidate" : "remote-candidate"},
          {"candidateType", type},
          {"networkType", "ethernet"},
          {"address", address},
          {"port", port},
          {"protocol", "udp"}};
}

StatsReports pair(const char* id, const char* local, const char* remote, int requests) {
  return {{"id", id},           {"type", "candidate-pair"}, {"localCandidateId", local}, {"remoteCandidateId", remote},
          {"state", "in-progress"}, {"nominated", false},  {"requestsSent", requests}};
}

StatsReports reading(std::vector<StatsReports> reports) {
  StatsReports all = StatsReports::object();
  for (auto& report : reports) {
    const std::string id = report["id"];
    all[id] = std::move(report);
  }
  return all;
}

class IceDiagnosticsTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  IceDiagnostics diagnostics{clock};
  std::vector<std::string> lines;
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) {
    if (line.starts_with("webrtc[ice]")) lines.push_back(line);
  });
};

TEST_F(IceDiagnosticsTest, ScriptedNegotiation) {
  diagnostics.log("before the start");
  diagnostics.start();
  clock.advance(120ms);
  diagnostics.log("answer applied");

  // The watch's looks: nothing checked yet, then the v6 pair, then the v4 pair as well.
  const StatsReports candidates[] = {candidate("L1", "host", "127.0.0.1", 5000),
                                     candidate("R1", "host", "127.0.0.1", 6000),
                                     candidate("L2", "host", "fe80::1", 5001), candidate("R2", "srflx", "fe80::2", 6001)};
  auto look = [&](int firstRequests, int secondRequests) {
    std::vector<StatsReports> reports(std::begin(candidates), std::end(candidates));
    reports.push_back(pair("P1", "L1", "R1", firstRequests));
    reports.push_back(pair("P2", "L2", "R2", secondRequests));
    return reading(std::move(reports));
  };
  EXPECT_FALSE(diagnostics.noteChecks(look(0, 0)));
  clock.advance(50ms);
  EXPECT_TRUE(diagnostics.noteChecks(look(0, 2)));
  clock.advance(50ms);
  EXPECT_FALSE(diagnostics.noteChecks(look(1, 3)));
  EXPECT_FALSE(diagnostics.noteChecks(look(4, 5)));

  clock.advance(30ms);
  StatsReports connected = look(4, 5);
  connected["P1"]["state"] = "succeeded";
  connected["P1"]["nominated"] = true;
  connected["P1"]["responsesReceived"] = 3.6;
  connected["P1"]["currentRoundTripTime"] = 0.002;
  connected["transport"] = {{"id", "transport"}, {"type", "transport"}, {"selectedCandidatePairId", "P1"}};
  diagnostics.logPairs(connected);

  const std::vector<std::string> expected = {
      "webrtc[ice] +0 ms: before the start",
      "webrtc[ice] +120 ms: answer applied",
      "webrtc[ice] +170 ms: first check: host/ethernet/v6 fe80::1:5001/udp -> srflx/ethernet/v6 fe80::2:6001/udp",
      "webrtc[ice] +220 ms: first check: host/ethernet/v4 127.0.0.1:5000/udp -> host/ethernet/v4 127.0.0.1:6000/udp",
      "webrtc[ice] +250 ms: winning pair first checked at +220 ms, after 1 other pair(s)",
      "webrtc[ice] +250 ms: pair (selected) host/ethernet/v4 127.0.0.1:5000/udp -> host/ethernet/v4 127.0.0.1:6000/udp "
      "succeeded nominated=true requests=4 responses=4 rtt=0.002",
      "webrtc[ice] +250 ms: pair host/ethernet/v6 fe80::1:5001/udp -> srflx/ethernet/v6 fe80::2:6001/udp in-progress "
      "nominated=false requests=5 responses=0 rtt=?",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(IceDiagnosticsTest, PairLogWithoutChecksListsTriedAndSelectedPairs) {
  diagnostics.start();
  StatsReports reports = reading({pair("P1", "L1", "gone", 0), pair("P2", "L1", "gone", 0), pair("P3", "x", "y", 2)});
  reports["P2"]["state"] = "succeeded";
  reports["P2"]["selected"] = true;
  reports["L1"] = {{"id", "L1"}, {"type", "local-candidate"}, {"ip", "10.0.0.2"}};
  diagnostics.logPairs(reports);
  const std::vector<std::string> expected = {
      "webrtc[ice] +0 ms: pair (selected) ?/null/v4 10.0.0.2:null/null -> ?/null/v4 ?:null/null succeeded "
      "nominated=false requests=0 responses=0 rtt=?",
      "webrtc[ice] +0 ms: pair ?/null/v4 ?:null/null -> ?/null/v4 ?:null/null in-progress nominated=false "
      "requests=2 responses=0 rtt=?",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(IceDiagnosticsTest, FirstCheckLinesStopAfterTwelvePairs) {
  diagnostics.start();
  std::vector<StatsReports> pairs;
  for (int index = 0; index < 13; ++index) {
    pairs.push_back(pair(("P" + std::to_string(index)).c_str(), "L", "R", 1));
  }
  EXPECT_TRUE(diagnostics.noteChecks(reading(std::move(pairs))));
  EXPECT_EQ(diagnostics.firstCheckAt().size(), 13u);
  EXPECT_EQ(lines.size(), 12u);
  IceDiagnostics::logPairStatsFailed("no connection");
  EXPECT_EQ(lines.back(), "webrtc[ice]: no pair stats (no connection)");
}

}  // namespace
}  // namespace zelvo::api
