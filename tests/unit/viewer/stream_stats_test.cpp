// What the viewer makes of its statistics readings: the pill's median, grades, the gateway report, the lines.

#include "core/viewer/stream_stats.h"

#include <gtest/gtest.h>

#include "core/viewer/picture_picker.h"

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;
using api::Micros;

// Lets the tests give times in milliseconds while the clock counts in microseconds.
MonotonicTime ssAt(std::chrono::milliseconds ms) { return MonotonicTime(std::chrono::duration_cast<Micros>(ms)); }

// The median is the sorted sample at position n / 2, counted from 0. Two values give position 1,
// the higher one; three give the true middle; four give position 2. A single spike such as 300
// therefore does not move the result.
TEST(StreamStatsMedian, TakesTheHigherMiddleOfTheLastTenSeconds) {
  LatencyMedian median;
  EXPECT_EQ(median.add(ssAt(0ms), 40), 40);
  EXPECT_EQ(median.add(ssAt(2000ms), 90), 90) << "two values: the higher middle one";
  EXPECT_EQ(median.add(ssAt(4000ms), 300), 90);
  EXPECT_EQ(median.add(ssAt(6000ms), 35), 90) << "sorted 35, 40, 90, 300: position 2";

  LatencyMedian ageing;
  ageing.add(ssAt(0ms), 500);
  ageing.add(ssAt(600ms), 10);
  EXPECT_EQ(ageing.add(ssAt(10000ms), 20), 20) << "exactly 10 s old is kept: 10, 20, 500";
  EXPECT_EQ(ageing.size(), 3u);
  // Old samples leave before the median is taken. Had the 500 stayed, the order 10, 20, 30, 500
  // would give 30 at position 2. The sample from 600 ms is 9901 ms old and still counts.
  EXPECT_EQ(ageing.add(ssAt(10501ms), 30), 20) << "the 10.5 s old sample went first: 10, 20, 30";
  EXPECT_EQ(ageing.size(), 3u);
}

TEST(StreamStatsMedian, GradesAtTheirBoundaries) {
  // The upper bounds belong to the better grade: 60, 180, 320 and 500 are the last values of
  // theirs, and one more millisecond drops to the next.
  const std::pair<int, models::ConnectionQuality> cases[] = {
      {0, models::ConnectionQuality::excellent},  {60, models::ConnectionQuality::excellent},
      {61, models::ConnectionQuality::good},      {180, models::ConnectionQuality::good},
      {181, models::ConnectionQuality::fair},     {320, models::ConnectionQuality::fair},
      {321, models::ConnectionQuality::poor},     {500, models::ConnectionQuality::poor},
      {501, models::ConnectionQuality::bad},      {9000, models::ConnectionQuality::bad},
  };
  for (const auto& [ms, grade] : cases) EXPECT_EQ(latencyGrade(ms).name(), grade.name()) << ms;
}

// An ordered_json iterates in the order of insertion, so this list also shows the order in which
// the payload was written.
std::vector<std::string> ssKeys(const nlohmann::ordered_json& payload) {
  std::vector<std::string> keys;
  for (const auto& item : payload.items()) keys.push_back(item.key());
  return keys;
}

TEST(StreamStatsReport, KeysInOrderWithTheFirstPictureFactsOnlyUntilSent) {
  // These keys stand in every report. A value that is not known goes out as null and does not drop
  // its key.
  const std::vector<std::string> always = {"t",        "rtt_ms", "rtt_source", "pill_ms", "buf_ms",
                                           "abuf_ms",  "vtarget_ms", "atarget_ms", "dec_ms", "fps",
                                           "kbps",     "lost",   "moves_per_s", "path"};
  // The facts point at these two readings and do not own them, so both are declared before the
  // cases and outlive them.
  api::StreamTiming none;
  api::StreamTiming full;
  // Durations are cut toward zero, not rounded: 41.9 ms is reported as 41, and -2.7 ms below as
  // -2, where rounding down would give -3.
  full.roundTrip = Micros(41'900);
  full.videoBuffer = Micros(-2'700);  // truncated toward zero
  full.fps = 29.5;                    // half away from zero
  full.kbps = 1200.49;
  full.lost = 3;
  full.path = "relay UDP";

  struct Case {
    const char* what;
    ClientStatsFacts facts;
    std::vector<std::string> extra;
  };
  const OpenSteps steps = {{"session", 400}, {"socket", 650}};
  // Three groups of extra keys vary. picture_rendered stays until the first picture's facts are
  // sent, the timing, platform and version keys come with a first_render_ms, and reconnect_why
  // follows its own field whether or not the facts went out.
  const Case cases[] = {
      {"before the picture", {.timing = &none, .pillMs = 24}, {"picture_rendered"}},
      {"picture with its steps",
       {.timing = &full, .firstRenderMs = 900, .openSteps = steps, .clientVersion = "1.2.3", .openKind = "open"},
       {"picture_rendered", "first_render_ms", "open_steps_ms", "platform", "client_version", "open_kind"}},
      // One that had to wake the phone is not timed, yet its picture was drawn.
      {"untimed picture", {.timing = &full, .pictureRendered = true}, {"picture_rendered"}},
      {"after the facts went out", {.timing = &full, .firstRenderSent = true, .firstRenderMs = 900}, {}},
      {"a reconnect's reason",
       {.timing = &full, .reconnectWhy = "ice failed", .firstRenderSent = true},
       {"reconnect_why"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> expected = always;
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    const auto payload = clientStatsPayload(c.facts);
    EXPECT_EQ(ssKeys(payload), expected);
  }

  const auto empty = clientStatsPayload({.timing = &none, .pillMs = 24});
  EXPECT_TRUE(empty["rtt_ms"].is_null());
  EXPECT_TRUE(empty["path"].is_null());
  // With no round trip in the reading, the source is named as the ping, the only latency there is.
  EXPECT_EQ(empty["rtt_source"], "ws ping");
  EXPECT_EQ(empty["picture_rendered"], false);

  const auto pictured = clientStatsPayload(cases[1].facts);
  EXPECT_EQ(pictured["rtt_ms"], 41);
  EXPECT_EQ(pictured["buf_ms"], -2);
  EXPECT_EQ(pictured["fps"], 30);
  EXPECT_EQ(pictured["kbps"], 1200);
  // The steps keep the order in which they were passed, so the report reads as a time line.
  EXPECT_EQ(pictured["open_steps_ms"].dump(), R"({"session":400,"socket":650})");
  EXPECT_EQ(pictured["platform"], "linux");
  // pictureRendered was not set in this case; the time of the first render is enough to count as a
  // picture.
  EXPECT_EQ(pictured["picture_rendered"], true);
  EXPECT_EQ(clientStatsPayload(cases[2].facts)["picture_rendered"], true);
}

// The flag decides first: without it every opening is an "open", whatever the steps hold. With it,
// known steps that contain no "ice" make a resume. Unknown steps count as a reconnect, not as a
// resume.
TEST(StreamStatsReport, OpenKindTellsAResumeFromAReconnect) {
  EXPECT_EQ(openKindOf(false, std::nullopt), "open");
  EXPECT_EQ(openKindOf(false, OpenSteps{{"ice", 3}}), "open");
  EXPECT_EQ(openKindOf(true, OpenSteps{{"answer", 100}, {"frame", 300}}), "resume");
  EXPECT_EQ(openKindOf(true, OpenSteps{{"answer", 100}, {"ice", 200}}), "reconnect");
  EXPECT_EQ(openKindOf(true, std::nullopt), "reconnect");
}

TEST(StreamStatsReport, SyncLineAndSteps) {
  api::StreamTiming timing;
  // Without an audio to video offset there is no line at all, since the rest only adds to it.
  EXPECT_EQ(syncLine(timing), std::nullopt);
  timing.avOffset = Micros(-35'400);
  timing.videoBuffer = Micros(60'000);
  // A missing reading is shown as "-", except the drift, whose whole part is left out until it is
  // known.
  EXPECT_EQ(syncLine(timing), "a/v -35 ms, buffers video 60 ms / audio - ms, audio arrival jitter - ms");
  // The drift is rounded, 4.6 to 5, unlike the offset, where -35.4 is cut to -35.
  timing.avDrift = 4.6;
  timing.audioJitter = Micros(3'000);
  EXPECT_EQ(syncLine(timing), "a/v -35 ms, drift 5 ms/min, buffers video 60 ms / audio - ms, audio arrival jitter 3 ms");
  EXPECT_EQ(stepsText({{"session", 412}, {"socket", 655}}), "{session: 412, socket: 655}");
}

TEST(StreamStatsLines, ByWhatIsKnown) {
  api::StreamTiming rttOnly;
  rttOnly.roundTrip = Micros(30'000);
  api::StreamTiming rich;
  rich.roundTrip = Micros(30'000);
  rich.videoBuffer = Micros(40'000);
  rich.decode = Micros(5'000);
  rich.avOffset = Micros(0);
  rich.avDrift = 4.9;
  rich.path = "direct";
  rich.fps = 29.6;
  rich.kbps = 800;
  rich.lost = 2;
  rich.freezes = 1;
  rich.frozenFor = Micros(1'250'000);
  api::StreamTiming negative = rttOnly;
  // Together with the 4.9 above this brackets the rule for showing drift: -5 appears and 4.9 does
  // not, so it is the size that counts, not the sign.
  negative.avOffset = Micros(-35'000);
  negative.avDrift = -5;

  struct Case {
    const char* what;
    StatsLinesInput input;
    std::vector<std::string> lines;
  };
  // The leading number is the sum of round trip, buffer and decoding from the reading, 30 + 40 + 5
  // = 75. The "rtt" part comes from rttMs instead, which is why it says 31 beside it. Parts with
  // nothing to tell are left out, so the second line is made of whatever is known.
  const Case cases[] = {
      {"opening", {.opening = true}, {"connecting\u2026"}},
      {"no reading yet", {.pillMs = 24}, {"24 ms"}},
      {"only a round trip", {.timing = &rttOnly, .rttMs = 30}, {"~30 ms \u00b7 rtt 30"}},
      {"a/v below zero and a drift of 5", {.timing = &negative, .rttMs = 30},
       {"~30 ms \u00b7 rtt 30 \u00b7 a/v -35 \u00b7 drift -5/min"}},
      {"everything",
       {.timing = &rich, .rttMs = 31, .movesPerSecond = 12.4, .videoShown = false, .inputOpen = false,
        .multiTouch = true, .droppedMoves = 3},
       {"~75 ms \u00b7 rtt 31 \u00b7 buf 40 \u00b7 dec 5 \u00b7 a/v +0 \u00b7 direct \u00b7 input: closed \u00b7 "
        "multi-touch \u00b7 3 stale",
        "30 fps \u00b7 800 kbps \u00b7 12 moves/s \u00b7 png frames \u00b7 1 froze 1.2s \u00b7 2 lost"}},
      {"with the phone's frame rates",
       {.timing = &rich, .rttMs = 31, .diagnosis = models::FrameDiagnosis{.produced = 12, .target = 30}},
       {"~75 ms \u00b7 rtt 31 \u00b7 buf 40 \u00b7 dec 5 \u00b7 a/v +0 \u00b7 direct",
        "got 30 fps \u00b7 made 12/30 \u00b7 800 kbps \u00b7 1 froze 1.2s \u00b7 2 lost"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lines = statsLines(c.input);
    // Guards the indexing below. A case may return more lines than it lists, and only the listed
    // ones are compared.
    ASSERT_GE(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]);
  }
  // Spaces inside a part become no-break spaces and those around the dots stay plain, so the line
  // can wrap only between parts.
  EXPECT_EQ(statsLineForWrap("~30 ms \u00b7 rtt 30 \u00b7 relay TCP"),
            "~30\u00a0ms \u00b7 rtt\u00a030 \u00b7 relay\u00a0TCP");
}

TEST(StreamStatsLines, StreamLabelAndPill) {
  EXPECT_EQ(streamLabel(360, 640, 29.6), "360\u00d7640 \u00b7 30 FPS");
  EXPECT_EQ(streamLabel(0, 640, 30), "30 FPS");
  EXPECT_EQ(streamLabel(360, 640, std::nullopt), "360\u00d7640");
  // A rate of 0.2 rounds to 0 and is dropped like a missing one, and a side of 0 drops the size,
  // so nothing is left.
  EXPECT_EQ(streamLabel(0, 0, 0.2), "");

  struct Case {
    int ms;
    models::ConnectionQuality grade;
    std::optional<std::string> path;
    bool slow;
    std::string text;
    std::string label;
    bool orange;
    int bars;
  };
  // A direct path adds nothing to the pill. Both relays add "relay" to the text, but only TCP
  // turns it orange and is spoken in the label. While reconnecting, the word replaces the number
  // in the text and the bars go to 0, yet the label keeps the 90 ms.
  const Case cases[] = {
      {42, models::ConnectionQuality::excellent, std::nullopt, false, "42 ms", "Connection excellent, 42 ms", false, 4},
      {42, models::ConnectionQuality::excellent, "direct", false, "42 ms", "Connection excellent, 42 ms", false, 4},
      {150, models::ConnectionQuality::good, "relay UDP", false, "150 ms \u00b7 relay", "Connection good, 150 ms",
       false, 3},
      {400, models::ConnectionQuality::poor, "relay TCP", true, "400 ms \u00b7 relay",
       "Connection poor, 400 ms, via relay. Your internet is slow", true, 1},
      {90, models::ConnectionQuality::reconnecting, "direct", false, "Reconnecting",
       "Connection reconnecting, 90 ms", false, 0},
  };
  for (const Case& c : cases) {
    const PingLook look = pingLook(c.ms, c.grade, c.path, c.slow);
    EXPECT_EQ(look.text, c.text);
    EXPECT_EQ(look.label, c.label);
    EXPECT_EQ(look.relayTcp, c.orange);
    EXPECT_EQ(look.bars, c.bars);
  }
}

TEST(StreamPickerTexts, LinesAndLabelsByModeAndSize) {
  std::vector<StreamSizePreset> sizes;
  for (const auto& preset : quickStreamSizes()) sizes.push_back(preset);
  EXPECT_EQ(sizeLabel(sizes, std::nullopt), "Default");
  EXPECT_EQ(sizeLabel(sizes, 720), "720p");
  // A width that matches no preset is a size set elsewhere, which differs from having none at all.
  EXPECT_EQ(sizeLabel(sizes, 600), "Custom");
  EXPECT_EQ(sizesLine(sizes, std::nullopt), "Default leaves the size to the phone.");
  EXPECT_EQ(sizesLine(sizes, 720), "The picture is capped at 720p, whichever preset is on.");
  EXPECT_EQ(sizesLine(sizes, 600), "A size of its own is set in Phone settings.");

  // The second argument is the quality in use now. It is told only under automatic and only when
  // it names a real level; a fixed choice ignores it, as the last case shows.
  EXPECT_EQ(qualityExplanation(StreamQualityChoice::automatic, std::nullopt), "Adjusts to your connection.");
  EXPECT_EQ(qualityExplanation(StreamQualityChoice::automatic, StreamQualityChoice::automatic),
            "Adjusts to your connection.");
  EXPECT_EQ(qualityExplanation(StreamQualityChoice::automatic, StreamQualityChoice::balanced),
            "Adjusts to your connection. Balanced now.");
  EXPECT_EQ(qualityExplanation(StreamQualityChoice::dataSaver, StreamQualityChoice::high),
            "Stays Data saver until you change it.");

  // The first flag picks the opening words, the last says whether the sizes are open now, so the
  // verb names what a tap will do.
  EXPECT_EQ(foldLabel(false, "720p", true), "Advanced, picture size 720p. Hide sizes");
  EXPECT_EQ(foldLabel(true, "Default", false), "Picture size Default. Show sizes");
  // Each share is the length of the label plus the 5: 4 + 5 = 9 and 10 + 5 = 15, so longer labels
  // get wider pills.
  EXPECT_EQ(pillShares({"Auto", "Data saver"}, 5), (std::vector<double>{9, 15}));

  // The fold is shared by the whole process, so its state is remembered here and put back at the
  // end, or later tests would start from a flipped one.
  const bool before = PickerFold::open();
  int told = 0;
  // Declared after the counter it captures by reference, so it disconnects before the counter is
  // gone.
  ScopedConnection watch = PickerFold::changes().listen([&](const bool&) { ++told; });
  PickerFold::flip();
  // The fold already has this value after the flip, so the call must tell nobody.
  PickerFold::set(!before);
  EXPECT_EQ(PickerFold::open(), !before);
  EXPECT_EQ(told, 1) << "only a change is told";
  PickerFold::set(before);
}

}  // namespace
}  // namespace zelvo::viewer
