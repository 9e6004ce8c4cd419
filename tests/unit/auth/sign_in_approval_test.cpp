// The approving side of signing another computer in: how refusals and settled requests are worded, the lines that
// describe the asking computer, and what the scanner makes of the codes in a picture.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "core/api/api_exception.h"
#include "core/api/dto/device_login_views.h"
#include "core/auth/approve_sign_in_rules.h"
#include "core/auth/sign_in_scan.h"
#include "core/platform/camera_qr_scanner.h"
#include "core/util/virtual_clock.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

using api::ApiException;
using api::ApiDeviceLoginRequest;

// Each row fixes which rule wins when several could match. A 404 normally reads as a missing
// request, whatever its code, but the code "unknown" with the same 404 means the feature isn't
// there yet, so that check has to come before the general 404 one. An error that fits no rule
// shows the service's own message, as the 500 row does with "Try later."
TEST(SignInApprovalWords, ExplainTellsRefusalsApartInOrder) {
  const struct {
    ApiException error;
    const char* text;
  } cases[] = {
      {{"unknown", "Not here.", false, 404}, "Signing in on a computer isn't available yet."},
      {{"request_expired", "", false, 400}, "This code has expired. Show a new one on the computer and scan it again."},
      {{"gone", "Gone.", false, 410}, "This code has expired. Show a new one on the computer and scan it again."},
      {{"already_answered", "Done.", false, 409}, "This sign-in was already answered."},
      {{"invalid_user_code", "No.", false, 400}, "The code didn't match. Scan the code on the computer again."},
      {{"not_found", "No such.", false, 404}, "That sign-in request doesn't exist. Scan the code again."},
      {{"whatever", "Nothing here.", false, 404}, "That sign-in request doesn't exist. Scan the code again."},
      {{"server_error", "Try later.", true, 500}, "Try later."},
  };
  for (const auto& c : cases) {
    // Two of the sentences are expected by two rows each, so the text alone wouldn't tell which
    // row failed. The code and status together do.
    SCOPED_TRACE(c.error.code() + " " + std::to_string(c.error.status()));
    EXPECT_EQ(auth::explainSignInRequest(c.error), c.text);
  }
}

// An empty result means the request can still be answered, and a sentence means it can't and says
// why. Expired has its own sentence because the user can act on it by showing a new code.
TEST(SignInApprovalWords, ASettledRequestCannotBeAnswered) {
  EXPECT_EQ(auth::settledRequestProblem(ApiDeviceLoginRequest(nlohmann::json::object())), std::nullopt)
      << "no status counts as pending";
  EXPECT_EQ(auth::settledRequestProblem(ApiDeviceLoginRequest(nlohmann::json{{"status", "pending"}})), std::nullopt);
  EXPECT_EQ(auth::settledRequestProblem(ApiDeviceLoginRequest(nlohmann::json{{"status", "expired"}})),
            "This code has expired. Show a new one on the computer and scan it again.");
  // All three outcomes share one sentence, so the status is streamed into the message to tell
  // which one failed.
  for (const char* status : {"approved", "denied", "used"}) {
    EXPECT_EQ(auth::settledRequestProblem(ApiDeviceLoginRequest(nlohmann::json{{"status", status}})),
              "This sign-in was already answered.")
        << status;
  }
}

TEST(SignInApprovalWords, TheAskingComputerLeavesOutWhatIsUnknown) {
  // An empty object stands for a service that sent no details. Every line must cope with the
  // missing fields: the title falls back to a general name, the platform and place lines become
  // empty strings, and the asked line is absent altogether.
  const ApiDeviceLoginRequest bare(nlohmann::json::object());
  EXPECT_EQ(auth::requestClientTitle(bare), "A computer");
  EXPECT_EQ(auth::requestPlatformLine(bare), "");
  EXPECT_EQ(auth::requestPlaceLine(bare), "");
  EXPECT_EQ(auth::requestAskedLine(bare, VirtualClock::defaultStart()), std::nullopt);

  // The platform arrives in capitals and is shown as "Linux". The request was made at 08:57 UTC
  // and is expected to read "3m ago", so this test depends on the virtual clock starting at 09:00
  // UTC that day; moving the default start would break it.
  const ApiDeviceLoginRequest full(nlohmann::json{{"client", {{"name", "Zelvo Cloud on desk"}, {"platform", "LINUX"}, {"version", "1.4"}}},
                                    {"location", "Lisbon, Portugal"},
                                    {"ip", "192.0.2.7"},
                                    {"requested_at", "2026-01-01T08:57:00Z"}});
  EXPECT_EQ(auth::requestClientTitle(full), "Zelvo Cloud on desk");
  EXPECT_EQ(auth::requestPlatformLine(full), "Linux \u00b7 1.4");
  EXPECT_EQ(auth::requestPlaceLine(full), "Lisbon, Portugal \u00b7 192.0.2.7");
  EXPECT_EQ(auth::requestAskedLine(full, VirtualClock::defaultStart()), "Asked 3m ago");

  // With one part of a pair missing, the other stands alone, without the dot that would join them.
  const ApiDeviceLoginRequest half(nlohmann::json{{"client", {{"version", "2.0"}}}, {"ip", "192.0.2.9"}});
  EXPECT_EQ(auth::requestPlatformLine(half), "2.0");
  EXPECT_EQ(auth::requestPlaceLine(half), "192.0.2.9");
}

// ---- The scanner's reading of codes ---------------------------------------------------------------------------------

class SignInScanTest : public testing::Test {
 protected:
  // Counts every change notice, so the tests can tell a call that altered something from one that
  // left things as they were.
  SignInScanTest() {
    scan.onChanged = [this] { ++changes; };
  }
  // Builds one picture's worth of codes, in the order given. Order matters, because detect works
  // through them in turn and stops at a sign-in link. An empty optional stands for a code that was
  // found but has no text.
  static std::vector<ScannedCode> codes(std::initializer_list<std::optional<std::string>> texts) {
    std::vector<ScannedCode> made;
    for (const auto& text : texts) made.push_back({text});
    return made;
  }

  VirtualClock clock;
  // The scanner reaches the clock by reference through this function, so both share the same time.
  // Keep the clock declared above it: members are built in order and destroyed in reverse, so the
  // clock outlives the scanner.
  auth::SignInScan scan{[this]() -> Clock& { return clock; }};
  int changes = 0;
};

constexpr const char* kScanLink = "https://zelvo.cloud/open/signin/dl_7";
constexpr const char* kScanRejection = "That isn't a Zelvo Cloud sign-in code";

TEST_F(SignInScanTest, AWrongCodeIsRejectedOnceAndClearsAfterThreeSeconds) {
  EXPECT_EQ(scan.detect(codes({"https://example.com/menu"})), std::nullopt);
  EXPECT_EQ(scan.rejection(), kScanRejection);
  EXPECT_EQ(changes, 1);
  // Held in front of the camera: the same code changes nothing and does not restart the time.
  clock.advance(std::chrono::seconds(2));
  // If this repeat restarted the time, the rejection would last until second five and the check at
  // second three below would fail.
  scan.detect(codes({"https://example.com/menu"}));
  EXPECT_EQ(changes, 1);
  // Two seconds plus one lands exactly on the limit, so the rejection must be gone at three
  // seconds, not just after. The clearing counts as a change of its own, which brings the count to
  // two.
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(scan.rejection(), std::nullopt);
  EXPECT_EQ(changes, 2);
  // Only now can the same code raise it again.
  scan.detect(codes({"https://example.com/menu"}));
  EXPECT_EQ(scan.rejection(), kScanRejection);

  // A different wrong code restarts the three seconds.
  clock.advance(std::chrono::seconds(2));
  scan.detect(codes({"WIFI:S:home;;"}));
  clock.advance(std::chrono::seconds(2));
  // Four seconds have passed since the first code was rejected but only two since the second, so a
  // rejection still on its first timer would already be gone.
  EXPECT_TRUE(scan.rejection());
  clock.advance(std::chrono::seconds(1));
  EXPECT_FALSE(scan.rejection());
}

TEST_F(SignInScanTest, ALinkIsTakenWhateverItsPlaceInThePictureAndOnlyOnce) {
  // A code without text is skipped; a wrong code first raises the rejection, then the link is taken.
  EXPECT_EQ(scan.detect(codes({std::nullopt, "plain words", kScanLink})), "dl_7");
  // Taking the link does not clear a rejection raised earlier in the same picture.
  EXPECT_EQ(scan.rejection(), kScanRejection);
  EXPECT_TRUE(scan.handled());
  EXPECT_EQ(scan.detect(codes({"cloudphone://open/signin/dl_8"})), std::nullopt) << "handled: later codes are ignored";

  // A scan that has taken a link stays handled, so trying the opposite order needs a new one. With
  // the link first, the wrong code behind it is never looked at. The app's own scheme is accepted
  // as well as the https address.
  auth::SignInScan other{[this]() -> Clock& { return clock; }};
  EXPECT_EQ(other.detect(codes({"cloudphone://open/signin/dl_9", "plain words"})), "dl_9");
  EXPECT_EQ(other.rejection(), std::nullopt) << "the loop ends at the link";
}

// Each address departs from a good link in one way: a port, a user name, another host, an extra
// path segment, an escaped character in the id, or plain http.
TEST_F(SignInScanTest, LinksThatAreNotTheAppsAreRejected) {
  for (const char* text : {"https://zelvo.cloud:8443/open/signin/dl_1", "https://me@zelvo.cloud/open/signin/dl_1",
                           "https://evil.example/open/signin/dl_1", "https://zelvo.cloud/open/signin/dl_1/more",
                           "https://zelvo.cloud/open/signin/dl%201", "http://zelvo.cloud/open/signin/dl_1"}) {
    // A shared scan would still hold the rejection from the address before, and the second check
    // would pass without proving anything.
    auth::SignInScan fresh{[this]() -> Clock& { return clock; }};
    EXPECT_EQ(fresh.detect(codes({text})), std::nullopt) << text;
    EXPECT_EQ(fresh.rejection(), kScanRejection) << text;
  }
}

// Only some reader errors mean it is still getting ready, and the message decides which. A picture
// that was read ends the warm-up even when it held no codes, as the empty list shows.
TEST_F(SignInScanTest, TheReadersWarmUpShowsUntilItReadsAPicture) {
  scan.detectError("camera stalled");
  EXPECT_FALSE(scan.warming());
  scan.detectError("Waiting for the barcode module to download");
  EXPECT_TRUE(scan.warming());
  scan.detect({});
  EXPECT_FALSE(scan.warming());
}

// ---- The camera ----------------------------------------------------------------------------------------------------

TEST(CameraDevice, TheFirstCameraIsTheLowestNumberedAndErrorsNameTheirProblem) {
  test::TempFolder folder;
  const std::string dir = folder.path().string();
  EXPECT_EQ(firstVideoDevice(dir), std::nullopt);
  // Sorted as text, "video10" would come before "video2", so the numbers must be compared as
  // numbers. Names without a number after "video" don't count. These are plain empty files, so the
  // choice rests on the name alone.
  for (const char* name : {"video10", "video2", "videofoo", "media0", "video"}) std::ofstream(dir + "/" + name);
  EXPECT_EQ(firstVideoDevice(dir), dir + "/video2");
  // A folder that doesn't exist gives the same empty answer as one without cameras, not an
  // exception.
  EXPECT_EQ(firstVideoDevice(dir + "/missing"), std::nullopt);

  EXPECT_EQ(cameraProblemOf(EACCES), CameraProblem::permissionDenied);
  EXPECT_EQ(cameraProblemOf(EPERM), CameraProblem::permissionDenied);
  EXPECT_EQ(cameraProblemOf(ENOENT), CameraProblem::noCamera);
  EXPECT_EQ(cameraProblemOf(ENODEV), CameraProblem::noCamera);
  // A camera in use by something else is neither refused nor absent, so it gets the general text
  // that asks the user to try again.
  EXPECT_EQ(cameraProblemOf(EBUSY), CameraProblem::other);
  EXPECT_EQ(auth::cameraProblemText(CameraProblem::permissionDenied),
            "Allow Zelvo Cloud to use the camera in your phone's settings, then try again.");
  EXPECT_EQ(auth::cameraProblemText(CameraProblem::noCamera), "This phone has no camera the scanner can use.");
  EXPECT_EQ(auth::cameraProblemText(CameraProblem::other), "The camera couldn't start. Try again.");
}

TEST(CameraDevice, ABlankPictureHoldsNoCode) {
  // One byte per pixel, all at full brightness, with rows of 64 bytes packed without padding.
  std::vector<std::uint8_t> grey(64 * 48, 255);
  EXPECT_TRUE(decodeQrCodes(grey.data(), 64, 48, 64).empty());
  EXPECT_TRUE(decodeQrCodes(nullptr, 64, 48, 64).empty());
  EXPECT_TRUE(decodeQrCodes(grey.data(), 64, 48, 10).empty()) << "a stride shorter than a row is refused";
}

}  // namespace
}  // namespace zelvo
