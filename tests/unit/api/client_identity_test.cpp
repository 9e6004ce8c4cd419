/*
 * Checks the identity the client presents: its user agent, its stored device id and the short
 * names shown for sessions. The text functions are static and tested with tables. The fixture
 * covers load(), which takes a device id from a store in a temporary folder, or makes and saves a
 * new one, and fills in the machine details. Until load() has run, the user agent carries neither
 * release nor host.
 */
#include "core/api/client_identity.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/api/local_store.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo::api {
namespace {

using test::runTask;

class ClientIdentityLoad : public ::testing::Test {
 protected:
  // Reads the store directly, so a test can tell what was saved from what the identity holds in
  // memory.
  std::optional<std::string> stored() { return runTask(local.read("device_id")); }

  test::TempFolder temp;
  // Takes its path from temp, which therefore has to be declared above it.
  LocalStore local{std::make_shared<FileKeyValueStore>(temp.path())};
  ClientIdentity identity;
};

// The fixed 4 marks the version and the group [89ab] the variant. Upper-case digits do not match.
const std::regex kUuidV4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

TEST(ClientIdentity, UserAgentNamesVersionReleaseAndHost) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"", "", "Zelvo Cloud/1.13.39 (Linux)"},
      {"6.8.0", "workstation", "Zelvo Cloud/1.13.39 (Linux 6.8.0; workstation)"},
      {"", "workstation", "Zelvo Cloud/1.13.39 (Linux; workstation)"},
      {"6.8.0", "", "Zelvo Cloud/1.13.39 (Linux 6.8.0)"},
  };
  for (const auto& [release, host, agent] : cases) {
    SCOPED_TRACE(agent);
    EXPECT_EQ(ClientIdentity::userAgentOf(release, host), agent);
  }
}

TEST(ClientIdentity, ReleaseIsTheFirstDottedNumberOfTheVersionText) {
  // Reading stops at the first character that does not continue a dotted number, so "-45" is left
  // out of "6.8.0-45-generic". A trailing dot with no digit after it is dropped too.
  const std::pair<std::string, std::string> cases[] = {
      {"6.8.0-45-generic", "6.8.0"}, {"6.1.0-18-amd64", "6.1.0"}, {"5.15.153.1-microsoft-standard-WSL2", "5.15.153.1"},
      {"release 12", "12"},          {"4.", "4"},                  {"no digits", ""},
      {"", ""},
  };
  for (const auto& [text, release] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ClientIdentity::_releaseFrom(text), release);
  }
}

TEST(ClientIdentity, DescribesSessionsByAppAndSystem) {
  // The order of the checks matters because agents name each other. The first one also contains
  // the Chrome and Safari words, and the Android one also says Linux, so the more specific word
  // has to be tried first. With no known system the "on" part is left out, and an unknown agent
  // comes back trimmed but otherwise unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"Mozilla/5.0 (Windows NT 10.0; Win64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36 Edg/120.0", "Edge on Windows"},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_1) AppleWebKit/605.1.15 Version/17.1 Safari/605.1.15",
       "Safari on macOS"},
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36", "Chrome on Linux"},
      {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/120.0 Mobile Safari/537.36",
       "Chrome on Android"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0) FxiOS/120.0", "Firefox on iOS"},
      {"Zelvo Cloud/1.13.39 (Linux 6.8.0; workstation)", "Zelvo Cloud on Linux"},
      {"CloudPhone/2.0 (Android 14; Pixel 8)", "Zelvo Cloud on Android"},
      {"Opera/OPR/100", "Opera"},
      {"  curl/8.4.0  ", "curl/8.4.0"},
      {"   ", ""},
  };
  for (const auto& [agent, description] : cases) {
    SCOPED_TRACE(agent);
    EXPECT_EQ(ClientIdentity::describe(agent), description);
  }
}

TEST(ClientIdentity, DeviceIdsAreTrimmedAndCheckedForShape) {
  // Eight characters pass and three do not; at the upper end 128 pass and 129 do not. Blanks are
  // cut at the ends only, so one in the middle makes the id invalid.
  EXPECT_EQ(ClientIdentity::validDeviceId("  abcdefgh \n"), "abcdefgh");
  EXPECT_EQ(ClientIdentity::validDeviceId("a.b_c:d-e"), "a.b_c:d-e");
  EXPECT_EQ(ClientIdentity::validDeviceId("abc"), std::nullopt);
  EXPECT_EQ(ClientIdentity::validDeviceId(std::string(129, 'a')), std::nullopt);
  EXPECT_EQ(ClientIdentity::validDeviceId(std::string(128, 'a')), std::string(128, 'a'));
  EXPECT_EQ(ClientIdentity::validDeviceId("abcd efgh"), std::nullopt);
  EXPECT_EQ(ClientIdentity::validDeviceId("abcdefgh/"), std::nullopt);
}

TEST(ClientIdentity, NewIdsAreDistinctVersionFourUuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = ClientIdentity::newDeviceId();
    ASSERT_TRUE(std::regex_match(id, kUuidV4)) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so a single repeated id would make it smaller than 200.
  EXPECT_EQ(seen.size(), 200u);
}

TEST_F(ClientIdentityLoad, KeepsAValidStoredIdWithoutItsBlanksAndLeavesTheStoreAlone) {
  runTask(local.write("device_id", "  abcdefgh  "));
  runTask(identity.load(local));
  EXPECT_EQ(identity.deviceId(), "abcdefgh");
  // The trimmed id is used in memory only; load() does not write it back when the stored one is
  // acceptable.
  EXPECT_EQ(stored(), "  abcdefgh  ");
}

TEST_F(ClientIdentityLoad, ReplacesAMissingOrInvalidIdAndStoresTheNewOne) {
  for (std::optional<std::string> old : {std::optional<std::string>(), std::optional<std::string>("abc")}) {
    SCOPED_TRACE(old.value_or("(none)"));
    // The first round leaves a valid id in the store, so the second must overwrite it with "abc"
    // to reach the invalid case.
    if (old) runTask(local.write("device_id", *old));
    runTask(identity.load(local));
    EXPECT_TRUE(std::regex_match(identity.deviceId(), kUuidV4)) << identity.deviceId();
    EXPECT_EQ(stored(), identity.deviceId());
  }
  const std::string first = identity.deviceId();
  // This load finds the id saved by the round before and must keep it instead of making another.
  runTask(identity.load(local));
  EXPECT_EQ(identity.deviceId(), first) << "the id must survive a restart";
}

TEST_F(ClientIdentityLoad, FillsTheMachineDetailsIntoTheUserAgent) {
  EXPECT_EQ(identity.userAgent(), "Zelvo Cloud/1.13.39 (Linux)");
  runTask(identity.load(local));
  // Relies on the machine running the test having a host name and a numeric system release. The
  // expected agent is then built from the loaded values, so it holds on every such machine.
  EXPECT_FALSE(identity.hostName().empty());
  EXPECT_FALSE(identity.systemRelease().empty());
  EXPECT_EQ(identity.userAgent(),
            "Zelvo Cloud/1.13.39 (Linux " + identity.systemRelease() + "; " + identity.hostName() + ")");
}

}  // namespace
}  // namespace zelvo::api
