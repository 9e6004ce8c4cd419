// Input from outside that once crashed the app or read as the wrong value: links, SDP lines and release versions long
// enough to overflow a recursive matcher, JSON nested tens of thousands of levels deep (from the network, from disk and
// on the viewer window's standard input), numbers past 64 bits, years past what std::chrono keeps, stored values and
// input lines of hundreds of megabytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <string>

#include "core/api/app_links.h"
#include "core/api/dto/catalogue_views.h"
#include "core/api/dto/instant_text.h"
#include "core/api/gateway/gateway_connection.h"
#include "core/api/kept_answers.h"
#include "core/api/key_value_store.h"
#include "core/api/stored_value_limit.h"
#include "core/api/video_codec.h"
#include "core/desktop/appimage_updater.h"
#include "core/desktop/line_reader.h"
#include "core/state/account_cards.h"
#include "core/state/device_list_store.h"
#include "core/state/suspension_record.h"
#include "core/util/base64url.h"
#include "core/util/bounded_json.h"
#include "core/util/civil_date.h"
#include "core/util/debug_log.h"
#include "core/util/local_time.h"
#include "core/util/virtual_clock.h"
#include "core/viewer_window/viewer_link.h"
#include "support/memory_store.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr std::size_t kLong = 60'000;  // far past what a recursive matcher survives on an 8 MB stack
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();

std::string nested(std::size_t levels, std::string_view inner = "1") {
  return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

TEST(LongInput, LinksAreReadWithoutRecursion) {
  const std::string id(kLong, 'a');
  struct Case {
    const char* name;
    std::string link;
    bool phone;  // a PhoneLink with the long id, else nothing
  };
  const Case cases[] = {
      {"long phone id", "cloudphone://devices/" + id, true},
      {"long id padded with =", "cloudphone://devices/" + id + "==", true},
      {"long id with a dot at the end", "cloudphone://devices/" + id + ".", false},
      {"long run of = after one letter", "cloudphone://devices/a" + std::string(kLong, '='), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = api::AppLinks::target(c.link);
    EXPECT_EQ(target.has_value(), c.phone);
    if (c.phone) {
      EXPECT_TRUE(std::holds_alternative<api::PhoneLink>(*target));
    }
  }
  EXPECT_EQ(api::AppLinks::signInRequestId("cloudphone://open/signin/" + id), id);
  EXPECT_EQ(api::AppLinks::signInRequestId("cloudphone://open/signin/" + id + "%2F"), std::nullopt);
}

TEST(LongInput, AnAnswerWithOneLongSdpLineIsScannedWithoutRecursion) {
  using api::GatewayConnection;
  using api::StreamMedia;
  struct Case {
    const char* name;
    std::string sdp;
    StreamMedia media;
  };
  const std::string blanks(kLong, ' ');
  const std::string digits(kLong, '9');
  const Case cases[] = {
      {"blanks before the port", "m=video" + blanks + "9 UDP\r\na=rtpmap:96 H264/90000\r\n", StreamMedia::videoTrack},
      {"blanks before a refused port", "m=video" + blanks + "0 UDP\r\na=rtpmap:96 H264/90000\r\n",
       StreamMedia::pngFrames},
      {"a long payload number", "m=video 9 UDP\r\na=rtpmap:" + digits + " H264/90000\r\n", StreamMedia::videoTrack},
      {"blanks before the codec", "m=video 9 UDP\r\na=rtpmap:96" + blanks + "AV1/90000\r\n", StreamMedia::videoTrack},
      {"a long attribute of nothing known", "m=video 9 UDP\r\na=fmtp:96 " + digits + "\r\n", StreamMedia::pngFrames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GatewayConnection::mediaForAnswer(c.sdp), c.media);
  }
}

TEST(LongInput, DeepJsonIsRefusedWhereItComesIn) {
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  };
  const Case cases[] = {
      {"100 KB of nested lists", nested(50'000), true},
      {"nested objects", std::string(50'000, '{') + std::string(50'000, '}'), true},
      {"one level past the limit", nested(kMaxJsonDepth + 1), true},
      {"at the limit", nested(kMaxJsonDepth), false},
      {"brackets inside a text do not count", "[\"" + std::string(kLong, '[') + "\"]", false},
      {"an escaped quote does not end the text", "[\"\\\"" + std::string(kLong, '[') + "\"]", false},
      {"not JSON", "{", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseBoundedJson(c.text).is_discarded(), c.refused);
  }
  // Stored state: a kept phone list, a codec choice and the key-value file itself read as nothing.
  EXPECT_THROW(parseBoundedJsonOrThrow(nested(50'000)), JsonTooDeep);
  EXPECT_EQ(api::StoredCodecChoice::tryParse(R"({"codec":"h264","rule":1,"probe":)" + nested(50'000) + "}"),
            std::nullopt);
}

TEST(LongInput, DeepHandOffLinesAndStoredRecordsReadAsNothing) {
  const std::string deep = nested(200'000);  // 400 KB: under the line limit of the viewer's input

  // The viewer-window process's standard input: the nested value was copied recursively into the hand-off.
  VirtualClock clock;
  ViewerLink link([](std::string_view) {}, clock);
  link._line(R"({"type":"open","deviceId":"p1","phone":{"a":)" + deep + "}}");
  link._line(R"({"type":"open","deviceId":"p1","iceServers":[{"urls":)" + deep + "}]}");
  EXPECT_FALSE(link.handoff().isReady());
  link._line(R"({"type":"open","deviceId":"p1"})");
  EXPECT_TRUE(link.handoff().isReady()) << "the next line is still read";

  // Stored state: a remembered account's card, the suspension record, the updater's record and a token's claims.
  auto stored = std::make_shared<test::MemoryStoreState>();
  const api::LocalStore local = test::memoryLocalStore(stored);
  stored->values[AccountCards::kKey] = R"({"current":"a1","cards":{"a1":{"name":)" + deep + "}}}";
  stored->values[SuspensionRecord::kKey] = R"({"a1":{"code":)" + deep + "}}";
  stored->values["pending_update"] = R"({"version":"9.0.0","path":)" + deep + "}";
  AccountCards cards(local);
  test::runTask(cards.read());
  EXPECT_EQ(cards.current(), std::nullopt);
  EXPECT_FALSE(cards.card("a1").has_value());
  SuspensionRecord suspension(local);
  EXPECT_EQ(test::runTask(suspension.recall("a1")), std::nullopt);
  AppImageUpdater updater({.appImage = "/opt/apps/ZelvoCloud.AppImage", .arch = "x64", .localStore = local});
  EXPECT_EQ(test::runTask(updater.pendingVersion()), std::nullopt);
  EXPECT_EQ(jwtClaims("h." + base64UrlEncode(R"({"sub":)" + deep + "}") + ".s"), std::nullopt);
}

TEST(HugeNumbers, DurationsAndStoredNumbersAreClamped) {
  const Instant received = *api::parseInstant("2026-01-01T09:00:00Z");
  // Eighteen digits of max-age once overflowed when widened to microseconds: fresh or stale at random.
  const auto maxAge = api::KeptAnswers::maxAgeOf("max-age=999999999999999999");
  ASSERT_TRUE(maxAge.has_value());
  const api::KeptAnswer sent{"\"e\"", "{}", received, maxAge};
  EXPECT_TRUE(sent.freshAt(received + 1s));
  EXPECT_TRUE(sent.freshAt(received + std::chrono::hours(24 * 365 * 50)));

  struct Stored {
    const char* name;
    Json maxAge;
    bool fresh;  // a second after it was received
  };
  const Stored stored[] = {
      {"1e300", 1e300, true},
      {"18 digits", 999999999999999999LL, true},
      {"past 64 bits", std::numeric_limits<std::uint64_t>::max(), true},
      {"-1e300", -1e300, false},
  };
  for (const auto& c : stored) {
    SCOPED_TRACE(c.name);
    Json entry = {{"etag", "\"e\""}, {"body", "{}"}, {"at", api::formatInstant(received)}, {"max_age", c.maxAge}};
    auto kept = api::KeptAnswer::fromJson(entry);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->freshAt(received + 1s), c.fresh);
  }

  // A phone-list row with numbers no phone has: clamped, never cast past 64 bits.
  models::CloudPhone phone;
  phone.id = "p1";
  phone.name = "Phone";
  phone.renews = received + 24h;
  phone.region.code = "eu";
  phone.plan.id = "basic";
  phone.plan.name = "Basic";
  Json row = DeviceListStore::row(phone);
  row["lastUsed"] = 1e300;
  row["days"] = -1e300;
  row["plan"]["ram"] = std::numeric_limits<std::uint64_t>::max();
  row["width"] = 1e19;
  const models::CloudPhone back = phoneFromSnapshot(row);
  EXPECT_EQ(back.lastUsed, kMaxInt);
  EXPECT_EQ(back.daysLeft, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(back.plan.ramGb, kMaxInt);
  EXPECT_EQ(back.stream.width, kMaxInt);

  // A codec rule beyond an int is not one we wrote; it once wrapped to another rule.
  EXPECT_EQ(api::StoredCodecChoice::tryParse(R"({"codec":"h264","rule":4294967298})"), std::nullopt);
  EXPECT_EQ(api::StoredCodecChoice::tryParse(R"({"codec":"h264","rule":1e300})"), std::nullopt);

  // An offer id naming more days than 64 bits of hours hold.
  EXPECT_EQ(api::ApiOffer(Json{{"id", "promo_" + std::string(18, '9') + "d"}}).hours(), kMaxInt / 24 * 24);
  EXPECT_EQ(api::ApiOffer(Json{{"id", "promo_" + std::string(30, '9') + "h"}}).hours(), 0);
  EXPECT_EQ(api::ApiOffer(Json{{"id", "promo_" + std::string(kLong, '1') + "h"}}).hours(), 0);
  EXPECT_EQ(api::ApiOffer(Json{{"days", kMaxInt}}).hours(), kMaxInt / 24 * 24);
}

TEST(WideYears, InstantsBeyondYear32767KeepTheirYear) {
  struct Case {
    const char* text;
    std::optional<std::string> written;  // none: not an instant
  };
  const Case cases[] = {
      {"+100000-03-01T10:00:00Z", "+100000-03-01T10:00:00.000Z"},
      {"-040000-01-01T00:00:00Z", "-040000-01-01T00:00:00.000Z"},
      {"032768-12-31T23:59:59.5Z", "+032768-12-31T23:59:59.500Z"},
      {"200000-01-01T00:00:00Z", "+200000-01-01T00:00:00.000Z"},
      {"999999-01-01T00:00:00Z", std::nullopt},  // past what an instant holds: none, not a wrapped year
      {"-999999-01-01T00:00:00Z", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto instant = api::parseInstant(c.text);
    ASSERT_EQ(instant.has_value(), c.written.has_value());
    if (instant) {
      EXPECT_EQ(api::formatInstant(*instant), *c.written);
    }
  }
  // The calendar itself, both ways, far from today.
  for (std::int64_t year : {-290000LL, -1LL, 0LL, 1970LL, 32767LL, 32768LL, 290000LL}) {
    SCOPED_TRACE(year);
    const CivilDate date{year, 2, 29 - static_cast<unsigned>(year % 4 != 0)};
    EXPECT_EQ(civilFromDays(daysFromCivil(date.year, date.month, date.day)), date);
  }
  EXPECT_EQ(TimeZone::utc().civil(Instant::max()).year, 294247);
}

TEST(LargeInput, StoredValuesAndInputLinesHaveALimit) {
  std::vector<std::string> log;
  auto sink = addDebugLogSink([&](const std::string& line) { log.push_back(line); });
  test::TempFolder folder;
  api::FileKeyValueStore store(folder.path());
  // 300 MB that take no room: a sparse file.
  const std::string huge = (folder.path() / api::FileKeyValueStore::_fileFor("device_list_a1")).string();
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 300LL * 1024 * 1024), 0);
    ::close(fd);
  }
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(test::runTask(store.read("device_list_a1")), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // not a time goal: reading it whole took minutes
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("store: reading device_list_a1 failed"), std::string::npos) << log.back();

  // The largest value allowed still reads.
  const std::string largest(api::kMaxStoredValueBytes - 2, 'x');  // the quotes make up the rest
  test::runTask(store.write("big", largest));
  EXPECT_EQ(test::runTask(store.read("big")), largest);
  test::runTask(store.write("big", largest + "x"));
  EXPECT_EQ(test::runTask(store.read("big")), std::nullopt);

  // A line past the limit is skipped, and the lines around it still arrive.
  const std::string bytes = "first\n" + std::string(3 * 1024 * 1024, 'x') + "\nlast";
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_data(g_memdup2(bytes.data(), bytes.size()),
                                                                static_cast<gssize>(bytes.size()), g_free));
  std::vector<std::string> lines;
  test::runTask(readLines(std::move(stream), [&](std::string line) { lines.push_back(std::move(line)); }));
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "last"}));
  EXPECT_EQ(log.back(), "lines: skipped a line longer than 1048576 bytes");
}

}  // namespace
}  // namespace zelvo
