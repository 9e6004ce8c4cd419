/*
 * Checks the rules behind the developer settings, the update check and the video codec row, which
 * turn plain values into the texts and decisions shown to the user. The tap chain is the only part
 * that keeps state between calls: the caller owns the chain and passes it with the time of each
 * tap. The other functions are called with facts, a release or an outcome and are compared by
 * their exact text, so a change of wording or punctuation fails here. Many cases cover what is
 * missing, blank or still being measured.
 */
#include "core/settings/developer_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace zelvo::settings {
namespace {

using namespace std::chrono_literals;
using models::UpdateCheck;

// Times start one second after the clock's zero, so the first tap of a chain does not fall on a
// zero time point.
MonotonicTime at(std::chrono::microseconds offset) { return MonotonicTime(std::chrono::microseconds(1'000'000) + offset); }

// The three lists run in parallel with one entry per tap. The loop counts by gaps and indexes the
// other two, so a new case needs all three at the same length.
struct TapCase {
  const char* name;
  std::vector<std::chrono::microseconds> gaps;  // before each tap (the first one's is ignored)
  std::vector<std::optional<std::string>> toasts;
  std::vector<bool> unlocks;
};

// Seven taps unlock. The first two are silent, the third leaves 7 - 3 = 4 and is the first to show
// a toast, and the seventh unlocks without one. A gap of 2 s keeps the chain, while one
// microsecond more starts it again. The seventh tap is silent in both cases, so only the unlock
// flag separates them. In the last case taps 8 and 9 are silent again and tap 10 counts as the
// third.
TEST(DeveloperTapChain, ToastsByTapsLeftAndAPauseRestartsTheChain) {
  const std::optional<std::string> none;
  const std::vector<TapCase> cases{
      {"seven quick taps",
       {0s, 1s, 1s, 1s, 1s, 1s, 1s},
       {none, none, "4 taps from developer settings", "3 taps from developer settings",
        "2 taps from developer settings", "One more tap", none},
       {false, false, false, false, false, false, true}},
      {"exactly 2 s apart still counts",
       {0s, 2s, 2s, 2s, 2s, 2s, 2s},
       {none, none, "4 taps from developer settings", "3 taps from developer settings",
        "2 taps from developer settings", "One more tap", none},
       {false, false, false, false, false, false, true}},
      {"a pause before the seventh makes it the first",
       {0s, 1s, 1s, 1s, 1s, 1s, 2000001us},
       {none, none, "4 taps from developer settings", "3 taps from developer settings",
        "2 taps from developer settings", "One more tap", none},
       {false, false, false, false, false, false, false}},
      {"after unlocking a new chain starts",
       {0s, 0s, 0s, 0s, 0s, 0s, 0s, 0s, 0s, 0s},
       {none, none, "4 taps from developer settings", "3 taps from developer settings",
        "2 taps from developer settings", "One more tap", none, none, none, "4 taps from developer settings"},
       {false, false, false, false, false, false, true, false, false, false}},
  };
  for (const TapCase& one : cases) {
    SCOPED_TRACE(one.name);
    // Each case needs its own chain, because taps left over from the case before would shift the
    // count.
    DeveloperTapChain chain;
    std::chrono::microseconds now{0};
    for (std::size_t i = 0; i < one.gaps.size(); ++i) {
      // Gaps add up to an absolute time, since the chain is given the moment of the tap and not
      // the distance from the last one.
      now += one.gaps[i];
      const DeveloperTapStep step = tapDeveloperChain(chain, at(now));
      EXPECT_EQ(step.toast, one.toasts[i]) << "tap " << i + 1;
      EXPECT_EQ(step.unlock, one.unlocks[i]) << "tap " << i + 1;
    }
  }
}

TEST(DeveloperDiagnostics, OneFactALineForSeveralStates) {
  // Both addresses end in a slash that the expected text lacks. The fields left out keep their
  // defaults, which is how push_token reads "-" and the device count 0.
  DiagnosticsFacts facts{.appVersion = "1.13.39",
                         .userAgent = "Zelvo Cloud/1.13.39 (Linux 6.8.0; box)",
                         .apiBase = "https://api.zelvo.cloud/",
                         .realtimeUrl = "wss://rt.zelvo.cloud/v1/"};
  EXPECT_EQ(diagnosticsText(facts),
            "Zelvo Cloud 1.13.39\n"
            "ua=Zelvo Cloud/1.13.39 (Linux 6.8.0; box)\n"
            "api=https://api.zelvo.cloud\n"
            "realtime=wss://rt.zelvo.cloud/v1 not connected\n"
            "push_token=-\n"
            "signed_in=false live=true devices=0")
      << "no release line before a check, no latency lines without regions";

  models::Region eu;
  eu.code = "eu";
  models::Region us;
  us.code = "us";
  models::Region ap;
  ap.code = "ap";
  facts.realtimeConnected = true;
  // An empty minimum still prints its key, as "server_min=", so the line keeps its shape.
  facts.release = models::AppRelease{.minimum = "", .latest = "1.14.0"};
  facts.regions = {eu, us, ap};
  // The three regions cover three states: eu has a value, us is being measured without one, and ap
  // has no entry. The last two both print "-", and the lines follow the order of the regions, not
  // of the latency entries.
  facts.latency = {{"eu", {.ms = 42}}, {"us", {.measuring = true}}};
  facts.signedIn = true;
  facts.devices = 3;
  EXPECT_EQ(diagnosticsText(facts),
            "Zelvo Cloud 1.13.39\n"
            "ua=Zelvo Cloud/1.13.39 (Linux 6.8.0; box)\n"
            "api=https://api.zelvo.cloud\n"
            "realtime=wss://rt.zelvo.cloud/v1 connected\n"
            "server_min= latest=1.14.0\n"
            "push_token=-\n"
            "latency eu=42\n"
            "latency us=-\n"
            "latency ap=-\n"
            "signed_in=true live=true devices=3");
}

TEST(DeveloperDiagnostics, HostsAndLatencyValues) {
  // The host loses scheme, port and path. Text that does not parse as an address comes back whole,
  // so the caller still has something to show.
  EXPECT_EQ(addressHost("https://api.zelvo.cloud/v1"), "api.zelvo.cloud");
  EXPECT_EQ(addressHost("http://127.0.0.1:8080"), "127.0.0.1");
  EXPECT_EQ(addressHost("not an address"), "not an address");
  EXPECT_EQ(withoutTrailingSlash("https://a.b//"), "https://a.b/") << "one slash only";
  // A measured value wins over the measuring flag, so a row keeps "30 ms" during a new
  // measurement. Without a value the flag gives "…", an entry with neither gives "no answer", and
  // no entry at all gives "not yet".
  EXPECT_EQ(latencyValue(std::nullopt), "not yet");
  EXPECT_EQ(latencyValue(models::RegionLatency{.measuring = true}), "…");
  EXPECT_EQ(latencyValue(models::RegionLatency{.ms = 87}), "87 ms");
  EXPECT_EQ(latencyValue(models::RegionLatency{}), "no answer");
  EXPECT_EQ(latencyValue(models::RegionLatency{.measuring = true, .ms = 30}), "30 ms") << "measured again";
}

TEST(UpdateCheckRules, SubtitlesToastsOfferAndAddress) {
  EXPECT_EQ(updateCheckSubtitle(false, std::nullopt, ""), std::nullopt);
  // A running check hides the previous outcome, even when that outcome was current.
  EXPECT_EQ(updateCheckSubtitle(true, UpdateCheck::current, "1.0"), "Asking the server…");
  EXPECT_EQ(updateCheckSubtitle(false, UpdateCheck::available, "1.14.0"), "Version 1.14.0 is out");
  EXPECT_EQ(updateCheckSubtitle(false, UpdateCheck::current, "1.13.39"), "This is the newest version");
  EXPECT_EQ(updateCheckSubtitle(false, UpdateCheck::unpublished, ""), "Nothing published for this platform yet");
  EXPECT_EQ(updateCheckSubtitle(false, UpdateCheck::unreachable, ""), "Couldn't reach the server");

  EXPECT_EQ(updateOutcomeToast(UpdateCheck::available), std::nullopt) << "the offer answers instead";
  EXPECT_EQ(updateOutcomeToast(UpdateCheck::current),
            (UpdateOutcomeToast{"You are on the newest version", UpdateToastMark::check}));
  EXPECT_EQ(updateOutcomeToast(UpdateCheck::unpublished),
            (UpdateOutcomeToast{"No version has been published for this platform yet", UpdateToastMark::clock}));
  EXPECT_EQ(updateOutcomeToast(UpdateCheck::unreachable),
            (UpdateOutcomeToast{"Could not reach the server. Try again in a moment", UpdateToastMark::warning}));

  // The message holds only blanks and a line break, so it is present but counts as empty, and the
  // default text with the installed version is used.
  models::AppRelease release{.latest = "1.14.0", .message = std::string("  \n ")};
  EXPECT_EQ(updateOffer(release, "1.13.39"),
            (UpdateOffer{"Version 1.14.0 is out",
                         "You have 1.13.39. Updating takes a moment and everything is exactly where you left it."}))
      << "a blank message falls back";
  release.message = "Faster phones.";
  EXPECT_EQ(updateOffer(release, "1.13.39").message, "Faster phones.");
  EXPECT_EQ(updateOffer(std::nullopt, "1.13.39").title, "Version  is out");

  EXPECT_EQ(updateAddress(std::nullopt), "https://zelvo.cloud/download");
  // A blank address is treated like a missing release and gives the default download address. A
  // real one is trimmed at both ends, including the line break.
  release.url = "   ";
  EXPECT_EQ(updateAddress(release), "https://zelvo.cloud/download");
  release.url = " https://dl.zelvo.cloud/ZelvoCloud-1.14.0.AppImage\n";
  EXPECT_EQ(updateAddress(release), "https://dl.zelvo.cloud/ZelvoCloud-1.14.0.AppImage");
}

TEST(VideoCodecRowRules, SubtitleAndRecheckToast) {
  EXPECT_EQ(codecRowSubtitle(std::nullopt), "Chosen the first time a phone opens");
  api::StoredCodecChoice stored;
  // The stored codec does not appear in the subtitle, which names only the app version that made
  // the choice. The codec's name is left to the recheck toast.
  stored.codec = api::VideoCodec::h265;
  stored.app = "1.13.2";
  EXPECT_EQ(codecRowSubtitle(stored), "Chosen once for this device, on 1.13.2");
  EXPECT_EQ(codecRecheckToast(std::nullopt), "Decided the next time a phone opens");
  EXPECT_EQ(codecRecheckToast(api::VideoCodec::h264), "This device asks for H.264");
  EXPECT_EQ(codecRecheckToast(api::VideoCodec::av1), "This device asks for AV1");
}

}  // namespace
}  // namespace zelvo::settings
