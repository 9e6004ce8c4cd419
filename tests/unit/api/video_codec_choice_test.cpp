/*
 * Checks how one video codec is chosen for a device, remembered and put first in the offer. A call
 * to current() returns the stored decision if it is valid for the current rule; otherwise it
 * probes, stores the result and logs it. applyTo() then turns a decision into a preference list
 * and passes it to the transceiver's setter. Most tests use a fake store and a probe that counts
 * its runs and can be held back, both reached through globals that must be set before the codec
 * choice is used.
 */
#include "core/api/video_codec_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/util/async/completer.h"
#include "core/util/debug_log.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo::api {
namespace {

using test::RunningTask;
using test::runTask;

// The local store as the decision sees it, with a switch to make writes fail.
struct FakeStore {
  std::map<std::string, std::string> values;
  int writes = 0;
  bool failWrites = false;
};
// The three store functions below capture nothing, so they find the running test's store here. The
// fixture sets it in SetUp and clears it in TearDown.
FakeStore* store = nullptr;

Task<std::optional<std::string>> storeRead(std::string key) {
  const auto found = store->values.find(key);
  co_return found == store->values.end() ? std::nullopt : std::optional<std::string>(found->second);
}
Task<void> storeWrite(std::string key, std::string value) {
  // Throws before counting or storing, so a failed write leaves both the counter and the values as
  // they were.
  if (store->failWrites) throw std::runtime_error("disk full");
  ++store->writes;
  store->values[key] = value;
  co_return;
}
Task<void> storeRemove(std::string key) {
  store->values.erase(key);
  co_return;
}

// A probe that waits until the test lets it answer, counting its runs.
struct ProbeControl {
  int runs = 0;
  // While empty, a probe goes straight through. Once filled, each probe waits until the test
  // completes it.
  std::optional<Completer<>> gate;
};
ProbeControl* probes = nullptr;

Task<CodecProbe> heldProbe(VideoCodecChoice& codecs) {
  // Counted before the wait, so a probe that is still held back shows up as well. The answer then
  // comes from the real probeHost, working on the capabilities the test has set.
  ++probes->runs;
  if (probes->gate) co_await probes->gate->future();
  co_return co_await codecs.probeHost();
}

// AV1 and H265 stand ahead of H264, so a choice of H264 cannot come from simply taking the first
// entry. VP8, rtx and red do not appear in the probe's stored list.
std::vector<CodecCapability> allCodecs(std::string_view kind) {
  if (kind != "video") return {};
  return {{"video/AV1", 90000, {}, {}, {}},
          {"video/H265", 90000, {}, {}, {}},
          {"video/H264", 90000, {}, "packetization-mode=1", {"nack", "nack pli"}},
          {"video/VP8", 90000, {}, {}, {}},
          {"video/rtx", 90000, {}, {}, {}},
          {"video/red", 90000, {}, {}, {}}};
}
std::vector<CodecCapability> vp8Only(std::string_view) { return {{"video/VP8", 90000, {}, {}, {}}}; }

class VideoCodecChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = &fakeStore;
    probes = &probeControl;
    // The default probe is replaced by one that still ends in this object's own probeHost, so
    // counting does not change the result.
    codecs.setProbe([this] { return heldProbe(codecs); });
    codecs.setReceiverCapabilities(allCodecs);
  }
  void TearDown() override {
    store = nullptr;
    probes = nullptr;
  }

  std::string stored() const {
    return fakeStore.values.count("video_codec_choice") ? fakeStore.values.at("video_codec_choice") : "";
  }

  test::VirtualTime time;  // 2026-01-01T09:00:00Z
  FakeStore fakeStore;
  ProbeControl probeControl;
  VideoCodecChoice codecs{CodecChoiceStore{storeRead, storeWrite, storeRemove}, time.clock};
  std::vector<std::string> lines;
  // Declared after lines, and so destroyed before it: the callback writes to that vector.
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) { lines.push_back(line); });
};

// Compared as text, so key order and number format matter too. The instant is the virtual clock's
// start, which holds as long as a test does not advance it.
constexpr const char* kStoredH264 = R"({"codec":"h264","rule":2,"app":"1.13.39","at":"2026-01-01T09:00:00.000Z",)"
                                    R"("probe":{"host":"other","listed":["av1","h265","h264"],"hardware":[]}})";

// The second call must be served from the store: one probe and one write for both.
TEST_F(VideoCodecChoiceTest, DecidesH264OnceAndStoresThePartsJsonForm) {
  EXPECT_EQ(runTask(codecs.current()), VideoCodec::h264);
  EXPECT_EQ(stored(), kStoredH264);
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          R"(webrtc: video codec chosen for this device: H.264 {"host":"other","listed":["av1","h265","h264"],"hardware":[]})"}));

  // Later callers read the stored decision.
  EXPECT_EQ(runTask(codecs.current()), VideoCodec::h264);
  EXPECT_EQ(probeControl.runs, 1);
  EXPECT_EQ(fakeStore.writes, 1);
  const auto kept = runTask(codecs.stored());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->app, "1.13.39");
}

TEST_F(VideoCodecChoiceTest, RedecidesWhenTheStoredDecisionIsMissingDamagedOrOfAnOlderRule) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    bool probes;
    VideoCodec answer;
  };
  // Only rule 2 is accepted; an older and a newer rule are both decided again. An unreadable
  // instant or missing app and probe do not spoil a decision, since only a known codec and the
  // rule are needed to keep it.
  const Case cases[] = {
      {"nothing stored", std::nullopt, true, VideoCodec::h264},
      {"damaged", R"({"codec":)", true, VideoCodec::h264},
      {"unknown codec", R"({"codec":"vp9","rule":2})", true, VideoCodec::h264},
      {"rule 1", R"({"codec":"h264","rule":1,"app":"1.0.0","at":"2025-01-01T00:00:00Z","probe":{}})", true,
       VideoCodec::h264},
      {"rule 3 from a newer client", R"({"codec":"h265","rule":3})", true, VideoCodec::h264},
      {"rule 2 kept as it is", R"({"codec":"h265","rule":2})", false, VideoCodec::h265},
      {"rule 2 with a bad instant", R"({"codec":"av1","rule":2,"at":"soon"})", false, VideoCodec::av1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakeStore.values.clear();
    probeControl.runs = 0;
    if (c.before) fakeStore.values["video_codec_choice"] = *c.before;
    EXPECT_EQ(runTask(codecs.current()), c.answer);
    EXPECT_EQ(probeControl.runs, c.probes ? 1 : 0);
    // A decision that is kept must also stay untouched in the store, down to its text.
    EXPECT_EQ(stored(), c.probes ? std::string(kStoredH264) : c.before.value_or(""));
  }

  // recheck forgets a current decision and makes it again.
  fakeStore.values["video_codec_choice"] = R"({"codec":"h265","rule":2})";
  EXPECT_EQ(runTask(codecs.recheck()), VideoCodec::h264);
  EXPECT_EQ(stored(), kStoredH264);
}

// The gate has to exist before the tasks start, or the first could finish before the second asks.
// drainLoop lets both run as far as they can, so they overlap while the probe is held. Separate
// decisions would show as two runs and two writes.
TEST_F(VideoCodecChoiceTest, SessionsStartingTogetherShareOneProbeAndOneWrite) {
  probeControl.gate.emplace();
  RunningTask first(codecs.current());
  RunningTask second(codecs.current());
  test::drainLoop();
  EXPECT_FALSE(first.done());
  probeControl.gate->complete();
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done() && second.done(); }));
  EXPECT_EQ(first.result(), VideoCodec::h264);
  EXPECT_EQ(second.result(), VideoCodec::h264);
  EXPECT_EQ(probeControl.runs, 1);
  EXPECT_EQ(fakeStore.writes, 1);
}

TEST_F(VideoCodecChoiceTest, FailuresToProbeOrStoreAreLoggedAndNeverThrown) {
  // VP8 is not a candidate, so nothing is decided. That outcome is not stored either, which is why
  // the next call probes again and the count below reaches 2.
  codecs.setReceiverCapabilities(vp8Only);
  EXPECT_EQ(runTask(codecs.current()), std::nullopt);
  EXPECT_EQ(stored(), "");
  EXPECT_EQ(lines, (std::vector<std::string>{"webrtc: video codec not decided (the receiver lists no video codecs)"}));

  lines.clear();
  codecs.setReceiverCapabilities(allCodecs);
  fakeStore.failWrites = true;
  EXPECT_EQ(runTask(codecs.current()), VideoCodec::h264) << "the decision holds for this call";
  // The failed write and the decision each leave a line, the failure first.
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0], "webrtc: video codec choice not stored (disk full)");
  EXPECT_EQ(probeControl.runs, 2);
}

// Stands in for a pending decision, so applyTo can be tested with a codec of choice without a
// probe or a store.
Task<std::optional<VideoCodec>> decided(std::optional<VideoCodec> codec) { co_return codec; }

TEST_F(VideoCodecChoiceTest, AppliesThePreferenceListToTheTransceiver) {
  std::vector<std::vector<std::string>> set;
  // Like the transceiver's setter: repair entries cannot be offered, so they come back left out.
  const auto setter = [&](const std::vector<CodecCapability>& list) {
    std::vector<std::string> mimes;
    std::vector<CodecCapability> offered;
    for (const auto& entry : list) {
      mimes.push_back(entry.mimeType);
      if (!isRepairOrFec(entry.mimeType)) offered.push_back(entry);
    }
    set.push_back(mimes);
    return offered;
  };

  // The chosen codec goes first, H.264 follows as a fallback when it is not the choice itself, and
  // the repair entries come last. With no decision the setter is not called, so three calls leave
  // two lists in set.
  EXPECT_EQ(runTask(codecs.applyTo(setter, decided(VideoCodec::h264))), VideoCodec::h264);
  EXPECT_EQ(runTask(codecs.applyTo(setter, decided(VideoCodec::h265))), VideoCodec::h265);
  EXPECT_EQ(runTask(codecs.applyTo(setter, decided(std::nullopt))), std::nullopt);
  EXPECT_EQ(set, (std::vector<std::vector<std::string>>{{"video/H264", "video/rtx", "video/red"},
                                                        {"video/H265", "video/H264", "video/rtx", "video/red"}}));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"webrtc: offering H.264 first (video/H264); left out: video/rtx, video/red",
                                      "webrtc: offering H.265 first (video/H265, video/H264); left out: video/rtx, "
                                      "video/red"}));

  // The log names as left out what was passed to the setter but did not come back. A setter that
  // returns the whole list therefore gives a line without that part.
  lines.clear();
  const auto takesAll = [](const std::vector<CodecCapability>& list) { return list; };
  EXPECT_EQ(runTask(codecs.applyTo(takesAll, decided(VideoCodec::h264))), VideoCodec::h264);
  EXPECT_EQ(lines, (std::vector<std::string>{"webrtc: offering H.264 first (video/H264, video/rtx, video/red)"}));

  lines.clear();
  // Neither AV1 nor the H.264 fallback is available here, so the setter is not called. A setter
  // that throws is caught and logged. Both give nullopt, and set still holds two lists at the end.
  codecs.setReceiverCapabilities(vp8Only);
  EXPECT_EQ(runTask(codecs.applyTo(setter, decided(VideoCodec::av1))), std::nullopt);
  codecs.setReceiverCapabilities(allCodecs);
  const auto failing = [](const std::vector<CodecCapability>&) -> std::vector<CodecCapability> {
    throw std::runtime_error("transceiver is gone");
  };
  EXPECT_EQ(runTask(codecs.applyTo(failing, decided(VideoCodec::h264))), std::nullopt);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"webrtc: no AV1 or H.264 among the receiver codecs; offering as before",
                                      "webrtc: codec preferences not set (transceiver is gone); offering as before"}));
  EXPECT_EQ(set.size(), 2U);
}

// The decision is kept by the app's local store: a later start reads it back instead of probing again.
TEST(VideoCodecChoiceStore, TheDecisionOutlivesARestart) {
  test::TempFolder folder;
  ProbeControl probeControl;
  probes = &probeControl;
  auto start = [&] {  // what a fresh process has: a decision over the files of this machine
    auto made = std::make_unique<VideoCodecChoice>(
        CodecChoiceStore::in(LocalStore(std::make_shared<FileKeyValueStore>(folder.path()))), appClock());
    // Captures the raw pointer because made itself is moved out to the caller; the object stays at
    // the same address, and the probe it owns cannot outlive it.
    made->setProbe([choice = made.get()] { return heldProbe(*choice); });
    made->setReceiverCapabilities(allCodecs);
    return made;
  };
  auto first = start();
  EXPECT_EQ(runTask(first->current()), VideoCodec::h264);
  EXPECT_EQ(probeControl.runs, 1);

  // Shares nothing with first but the folder, so whatever it knows was read from the files.
  auto later = start();
  const auto kept = runTask(later->stored());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->codec, VideoCodec::h264);
  EXPECT_EQ(kept->rule, StoredCodecChoice::kCurrentRule);
  EXPECT_EQ(runTask(later->current()), VideoCodec::h264);
  EXPECT_EQ(probeControl.runs, 1) << "read back, not probed again";
  // probeControl is local to this test, so the global must not keep pointing at it.
  probes = nullptr;
}

}  // namespace
}  // namespace zelvo::api
