// Approving another computer's sign-in in a real window over the service double: the asking computer is a second
// client of the double; the approval page loads its request, answers it, and words every refusal. The scanner page
// is fed codes by a stand-in camera, and the real camera path by a picture of the sign-in sheet's own QR code.
#include "ui/screens/auth/approve_sign_in_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "cloud/seed.h"
#include "core/api/webrtc/frame_sink.h"
#include "core/api/webrtc/host_capture.h"
#include "core/platform/camera_qr_scanner.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/phone_sign_in_sheet.h"
#include "ui/screens/auth/sign_in_scanner_screen.h"
#include "ui/screens/shell/shell_fixture.h"
#include "ui/theme/fonts.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;

// Two clients of one service double play the two sides of a device sign-in: `computer` starts a
// request and later polls it, while the fixture's own signed-in state serves the pages under test.
// The request id goes from computerAsks() into open(), a link or a scanned code; the page loads
// it, answer() sends the verdict, and the next poll shows what the computer received. A failure
// has to be scripted on `cloud` before the step that meets it. The scanner tests call the
// callbacks of a camera they have handed to the page, and the last test runs a drawn code through
// the decoder and the capture pipeline.
constexpr const char* kExpired = "This code has expired. Show a new one on the computer and scan it again.";
// Used for a request found approved, for one found denied, and for an answer that comes after
// another device's: the wording does not tell which way it went.
constexpr const char* kAnswered = "This sign-in was already answered.";

class ApproveSignInTest : public ShellFixture {
 protected:
  // Runs once, before the first test of the suite, so the bundled faces are registered before any
  // of its windows lays out text.
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  // The body runs before the members are destroyed, so `computer` and its client still exist while
  // the loop finishes their work.
  ~ApproveSignInTest() override {
    ui::Toast::dismiss();
    // The other computer's first loads end before it goes.
    runLoopFor(100ms);
  }

  // The other computer asks: a signed-out client of the double starts a request.
  api::ApiDeviceLoginStart computerAsks() { return runTask(computer->account().startDeviceLogin()); }
  // Gives back a reference to a page that the window side owns once openPage() has taken it, so
  // the reference is good only until that page is closed. The reference is taken before the move,
  // which empties `page`.
  ui::ApproveSignInScreen& open(const std::string& id) {
    auto page = std::make_unique<ui::ApproveSignInScreen>(id);
    ui::ApproveSignInScreen& made = *page;
    openPage(std::move(page));
    // Either outcome of the load ends the wait; a test whose load is meant to hang has to open the
    // page by hand.
    runLoopUntil([&] { return made.request() || made.errorText(); });
    drainLoop();
    return made;
  }
  // The page's answer through its own buttons' path; waits until the page has left or shows a problem.
  void answer(ui::ApproveSignInScreen& page, bool approve) {
    // The task object stays in scope until the answer is done, and draining the loop afterwards
    // lets follow-up work run before the caller checks anything.
    RunningTask answering(page.answer(approve));
    runLoopUntil([&] { return answering.done(); });
    drainLoop();
  }
  // Matches a whole line: a line with more words around the text does not count.
  bool contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  // The client is declared before the state that is built on it, so it is destroyed after that
  // state.
  std::unique_ptr<api::CloudPhoneApi> computerClient = newClient();
  std::unique_ptr<AppState> computer = newState(*computerClient);
};

TEST_F(ApproveSignInTest, TheRequestIsShownAndAnApprovalSignsTheOtherComputerIn) {
  signInDemo();
  const api::ApiDeviceLoginStart start = computerAsks();
  openPage(std::make_unique<Gtk::Box>());  // the page it closes back to
  auto& shown = open(start.requestId());
  ::zelvo::test::settle(window);
  screenshot("approve_sign_in");

  const auto& lines = shown.linesShown();
  EXPECT_TRUE(contains(lines, "A computer is asking to sign in to your account."));
  // The asking computer runs in this same process, so the expected name is computed from this
  // machine's host name instead of being written out.
  EXPECT_TRUE(contains(lines, AccountStore::deviceLoginName(g_get_host_name())));
  EXPECT_TRUE(contains(lines, "Linux \u00b7 " + std::string(ZELVO_VERSION)));
  EXPECT_TRUE(contains(lines, "Lisbon, Portugal \u00b7 127.0.0.1"));
  // Only the start of this line is checked; the words after "Asked " are left open.
  EXPECT_TRUE(
      std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Asked "); }));
  EXPECT_TRUE(contains(lines, start.userCode()));
  EXPECT_TRUE(shown.showsAnswerButtons());

  answer(shown, true);
  EXPECT_EQ(toastText(), "The computer is signing in");
  runLoopUntil([&] { return findWidget<ui::ApproveSignInScreen>(*root) == nullptr; });
  // The result of the wait above is dropped, so the condition is checked again to make a page that
  // stayed open fail the test.
  EXPECT_EQ(findWidget<ui::ApproveSignInScreen>(*root), nullptr) << "the page closed";

  // The computer's next poll takes the session of the approving account.
  EXPECT_EQ(runTask(computer->account().pollDeviceLogin(start)), api::DeviceLoginStatus::approved);
  // No call stands between the approved poll and this check, so the poll itself must have put the
  // session into the computer's state.
  EXPECT_TRUE(computer->signedIn());
}

TEST_F(ApproveSignInTest, TheRequestLoadsUnderASpinner) {
  signInDemo();
  const api::ApiDeviceLoginStart start = computerAsks();
  // The read does not answer within the test.
  cloud.script("GET", "/v1/auth/device/" + start.requestId(), Answer::json({{"status", "pending"}}).withDelay(60s), 1);
  // open() would wait for a request or an error, and the delayed read brings neither, so the page
  // is opened by hand here.
  auto page = std::make_unique<ui::ApproveSignInScreen>(start.requestId());
  ui::ApproveSignInScreen& shown = *page;
  openPage(std::move(page));
  // Without this wait the checks below could pass before the page had even asked the service.
  runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/auth/device/{request}").size() == 1; });
  ::zelvo::test::settle(window);
  EXPECT_FALSE(shown.request());
  EXPECT_FALSE(shown.errorText());
  EXPECT_FALSE(shown.showsAnswerButtons());
  screenshot("approve_sign_in_loading");
}

TEST_F(ApproveSignInTest, ARefusalSaysSoAndTheComputerIsDenied) {
  signInDemo();
  const api::ApiDeviceLoginStart start = computerAsks();
  auto& page = open(start.requestId());
  answer(page, false);
  EXPECT_EQ(toastText(), "Sign-in refused");
  EXPECT_EQ(runTask(computer->account().pollDeviceLogin(start)), api::DeviceLoginStatus::denied);
  // The poll shows only the final state; the request log also proves that no approval was posted
  // on the way to it.
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/auth/device/{request}/approve").size(), 0u);
}

TEST_F(ApproveSignInTest, RequestsThatCannotBeAnsweredSayWhy) {
  signInDemo();
  const api::ApiDeviceLoginStart start = computerAsks();
  const std::string path = "/v1/auth/device/" + start.requestId();
  // Each row pairs one reply to the load with the only line the page may show. The two 404 rows
  // differ in their error code alone: "unknown" means the route is not there, "not_found" that the
  // request is not. A 410 reads the same as the status "expired", and the 500 row shows the
  // service's own message.
  const struct {
    const char* name;
    Answer answer;
    const char* text;
  } cases[] = {
      {"approved elsewhere", Answer::json({{"status", "approved"}, {"user_code", "123456"}}), kAnswered},
      {"denied elsewhere", Answer::json({{"status", "denied"}}), kAnswered},
      {"expired", Answer::json({{"status", "expired"}}), kExpired},
      {"no route", Answer::error(404, "unknown", "Not Found"), "Signing in on a computer isn't available yet."},
      {"unknown request", Answer::error(404, "not_found", "No such request."),
       "That sign-in request doesn't exist. Scan the code again."},
      {"gone", Answer::error(410, "gone", "Gone."), kExpired},
      {"other", Answer::error(500, "server_error", "The service is resting."), "The service is resting."},
  };
  // One request serves all the rows, because its read is scripted anew for each of them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.script("GET", path, c.answer, 1);
    auto& page = open(start.requestId());
    ASSERT_EQ(page.errorText(), std::optional<std::string>(c.text));
    // Compares the whole list, so nothing of the request may be left beside the problem.
    EXPECT_EQ(page.linesShown(), std::vector<std::string>{c.text});
    EXPECT_FALSE(page.showsAnswerButtons());
    EXPECT_EQ(page.answering(), std::nullopt);
    if (std::string(c.name) == "expired") {
      ::zelvo::test::settle(window);
      screenshot("approve_sign_in_expired");
    }
    // Takes this row's page down before the next row opens its own.
    navigator.maybePop();
    drainLoop();
  }
}

TEST_F(ApproveSignInTest, ARefusedAnswerReplacesTheRequestWithTheProblem) {
  signInDemo();
  const api::ApiDeviceLoginStart start = computerAsks();
  const std::string path = "/v1/auth/device/" + start.requestId();
  cloud.script("POST", path + "/approve", Answer::error(400, "invalid_user_code", "No."), 1);
  auto& page = open(start.requestId());
  // Started without running the loop, so the lines below see the page while its approval is still
  // under way.
  RunningTask answering(page.answer(true));
  EXPECT_EQ(page.answering(), std::optional<bool>(true));
  // A second answer during the first has to finish without sending anything; the count of deny
  // posts below shows that it did.
  RunningTask second(page.answer(false));
  runLoopUntil([&] { return answering.done() && second.done(); });
  drainLoop();
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/auth/device/{request}/deny").size(), 0u) << "one answer at a time";
  EXPECT_EQ(page.errorText(), "The code didn't match. Scan the code on the computer again.");
  EXPECT_FALSE(page.showsAnswerButtons());
  EXPECT_EQ(page.answering(), std::nullopt);

  cloud.script("POST", path + "/deny", Answer::error(404, "unknown", "Not Found"), 1);
  auto& again = open(start.requestId());
  answer(again, false);
  EXPECT_EQ(again.errorText(), "Signing in on a computer isn't available yet.");

  // Answered elsewhere while the page stood.
  const api::ApiDeviceLoginStart other = computerAsks();
  // This page loads while the request is still open, so it goes on offering an answer after the
  // approval made below.
  auto& late = open(other.requestId());
  // A third client, signed in to the demo account, stands for another device of the same user. It
  // is declared before `phone`, which uses it and has to go first.
  std::unique_ptr<api::CloudPhoneApi> elsewhere = newClient();
  auto phone = newState(*elsewhere);
  runTask(phone->signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword)));
  runTask(phone->account().approveDeviceLogin(other.requestId(), other.userCode()));
  // The page denies what has just been approved: the earlier answer stands, and the page reports
  // that instead of a refusal.
  answer(late, false);
  EXPECT_EQ(late.errorText(), kAnswered);
  // Gives work that the phone's sign-in may have started time to end while its state still exists.
  runLoopFor(50ms);
  phone.reset();
}

TEST_F(ApproveSignInTest, ASignInLinkHandedToTheShellOpensTheApproval) {
  signInDemo();
  const api::ApiDeviceLoginStart start = computerAsks();
  auto& shell = openShell();
  // The link carries the request id and not the user code, so the page has to load the rest of the
  // request by itself.
  runTask(shell.openLink(api::SignInRequestLink{start.requestId()}));
  runLoopUntil([&] { return findWidget<ui::ApproveSignInScreen>(*root) != nullptr; });
  auto* page = findWidget<ui::ApproveSignInScreen>(*root);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->requestId(), start.requestId());
}

// ---- The scanner ---------------------------------------------------------------------------------------------------

// The page's camera outlives the test's body (the window lets it go at tear-down and stops it then): the counts it
// keeps are shared with it, not locals of the body.
struct CameraCalls {
  int starts = 0;
  int stops = 0;
};

// Opens no device and only counts calls. The tests invoke the callbacks that the page has set on
// it, in place of codes or problems found by a real camera.
class StandInCamera : public QrScanner {
 public:
  explicit StandInCamera(std::shared_ptr<CameraCalls> calls) : calls_(std::move(calls)) {}
  void start() override { ++calls_->starts; }
  void stop() override { ++calls_->stops; }

 private:
  std::shared_ptr<CameraCalls> calls_;
};

TEST_F(ApproveSignInTest, TheScannerRejectsOtherCodesAndTakesTheFirstSignInLink) {
  signInDemo();
  const api::ApiDeviceLoginStart start = computerAsks();
  auto calls = std::make_shared<CameraCalls>();
  auto camera = std::make_unique<StandInCamera>(calls);
  // Taken before ownership moves into the page; it may be used only while the page keeps its
  // camera.
  QrScanner* feed = camera.get();
  auto page = std::make_unique<ui::SignInScannerScreen>(std::move(camera));
  ui::SignInScannerScreen& scanner = *page;
  openPage(std::move(page));
  // Nothing in the test starts the camera: opening the page does.
  EXPECT_EQ(calls->starts, 1);
  const std::string point = "Point the camera at the code on the computer's screen.";
  EXPECT_EQ(scanner.cardLines(), std::vector<std::string>{point});

  // One picture holding one code, whose value is a web address but not a sign-in link.
  feed->onDetect({{"https://example.com/menu"}});
  EXPECT_EQ(scanner.cardLines(), (std::vector<std::string>{point, "That isn't a Zelvo Cloud sign-in code"}));
  ::zelvo::test::settle(window);
  screenshot("sign_in_scanner_rejection");
  // Virtual time: three seconds on, the rejection line has gone and the hint stands alone, without
  // any real waiting.
  time.clock.advance(3s);
  EXPECT_EQ(scanner.cardLines(), std::vector<std::string>{point});

  // One picture with three codes: one without a value, one that is no link, and the sign-in link.
  // The first two must not keep the page from taking the third.
  feed->onDetect({{std::nullopt}, {"plain words"}, {start.verificationUrl()}});
  EXPECT_TRUE(scanner.scan().handled());
  // At least one stop is asked for, not exactly one, so stopping the camera more than once is
  // allowed.
  EXPECT_GE(calls->stops, 1) << "the camera stops once a link is taken";
  runLoopUntil([&] { return findWidget<ui::ApproveSignInScreen>(*root) != nullptr; });
  auto* approval = findWidget<ui::ApproveSignInScreen>(*root);
  ASSERT_NE(approval, nullptr);
  EXPECT_EQ(approval->requestId(), start.requestId());
  // The approval may be there before the scanner has left, so the scanner's removal gets a wait of
  // its own.
  runLoopUntil([&] { return findWidget<ui::SignInScannerScreen>(*root) == nullptr; });
  EXPECT_EQ(findWidget<ui::SignInScannerScreen>(*root), nullptr) << "the scanner was replaced";
}

TEST_F(ApproveSignInTest, ACameraThatCannotBeUsedSaysWhy) {
  signInDemo();
  auto calls = std::make_shared<CameraCalls>();
  auto camera = std::make_unique<StandInCamera>(calls);
  QrScanner* feed = camera.get();
  auto page = std::make_unique<ui::SignInScannerScreen>(std::move(camera));
  ui::SignInScannerScreen& scanner = *page;
  openPage(std::move(page));
  feed->onCameraProblem(CameraProblem::noCamera);
  EXPECT_EQ(scanner.cameraProblem(), CameraProblem::noCamera);
  ::zelvo::test::settle(window);
  screenshot("sign_in_scanner_no_camera");
}

TEST_F(ApproveSignInTest, TheScannerIsAPageOfTheTableOnTheCamera) {
  // The table is asked with a key and nothing else, so no camera is passed in here as the other
  // scanner tests do.
  const std::unique_ptr<Gtk::Widget> page = ui::Pages::build(ui::PageKey::signInScanner);
  EXPECT_NE(dynamic_cast<ui::SignInScannerScreen*>(page.get()), nullptr);
  EXPECT_EQ(ui::pageTitle(ui::PageKey::signInScanner), "Sign in on a computer");
}

// The sheet's QR code as drawn on screen, cut out of a screenshot with some of the page around it.
Glib::RefPtr<Gdk::Pixbuf> drawnQrCode(Gtk::Window& window, ui::QrCodeView& view, const std::string& name) {
  auto picture = saveScreenshot(window, name);
  int x = 0, y = 0;
  // The view's corner in window coordinates is used directly as a pixel position in the
  // screenshot, which holds while one widget unit is one picture pixel.
  view.translate_coordinates(window, 0, 0, x, y);
  // A QR reader needs a light margin around the code, so some of the page is kept on every side.
  const int pad = 20;
  // The cut is held inside the picture. A 196-wide view at x = 100 gives left = 80 and width =
  // 236; at x = 10, left would be -10 and becomes 0.
  const int left = std::max(0, x - pad), top = std::max(0, y - pad);
  const int width = std::min(picture->get_width() - left, view.get_allocated_width() + 2 * pad);
  const int height = std::min(picture->get_height() - top, view.get_allocated_height() + 2 * pad);
  // The cut shares the screenshot's pixels and keeps its row stride, which is wider than the cut's
  // own rows.
  return Gdk::Pixbuf::create_subpixbuf(picture, left, top, width, height);
}

// Packs the picture into width * height bytes with no padding between rows. The weights add up to
// 1000, so white stays 255 and pure red becomes 255 * 299 / 1000 = 76. Alpha, if there is any, is
// ignored.
std::vector<std::uint8_t> greyOf(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(picture->get_width() * picture->get_height()));
  const guint8* pixels = picture->get_pixels();
  for (int y = 0; y < picture->get_height(); ++y) {
    for (int x = 0; x < picture->get_width(); ++x) {
      // Rows are stepped by the stride, not by the width, because a cut-out picture has the rest
      // of each screenshot row in between.
      const guint8* p = pixels + y * picture->get_rowstride() + x * picture->get_n_channels();
      grey[static_cast<std::size_t>(y * picture->get_width() + x)] =
          static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
    }
  }
  return grey;
}

TEST_F(ApproveSignInTest, TheDrawnCodeReadsBackAsTheSignInLinkThroughTheCameraPath) {
  const std::string link = "https://zelvo.cloud/open/signin/dl_42";
  auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  // The test keeps ownership of the view while the window takes the box, as the view's position is
  // needed for the cut.
  auto view = std::make_unique<ui::QrCodeView>(link, 196);
  view->set_valign(Gtk::ALIGN_CENTER);
  view->set_vexpand(true);
  box->pack_start(*view, true, true);
  openPage(std::move(box));
  ::zelvo::test::settle(window);
  auto code = drawnQrCode(window, *view, "qr_code_drawn");

  const auto grey = greyOf(code);
  // The last argument is the row stride, which equals the width because greyOf() leaves no
  // padding.
  const auto decoded = decodeQrCodes(grey.data(), code->get_width(), code->get_height(), code->get_width());
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].rawValue, link);

  // The same picture in front of the real scanner's pipeline (a still picture in place of the camera).
  TempFolder folder;
  const std::string file = (folder.path() / "code.png").string();
  code->save(file, "png");
  api::CaptureSources sources;
  // A GStreamer source description: the file is read, decoded as PNG, and imagefreeze repeats the
  // one picture as a video stream.
  sources.camera = "filesrc location=" + file + " ! pngdec ! imagefreeze";
  std::unique_ptr<QrScanner> scanner = makeCameraQrScanner(sources);
  std::vector<std::string> read;
  int pictures = 0;
  std::optional<CameraProblem> problem;
  scanner->onDetect = [&](const std::vector<ScannedCode>& codes) {
    // A code without a readable value is kept as an empty string, so it still ends the wait and
    // then fails the comparison with the link.
    for (const auto& found : codes) read.push_back(found.rawValue.value_or(""));
  };
  scanner->onPicture = [&](const api::VideoFrame& frame) {
    if (frame.width() > 0) ++pictures;
  };
  scanner->onCameraProblem = [&](CameraProblem found) { problem = found; };
  scanner->start();
  // Waits for both a decoded code and a preview picture; a camera problem ends the wait at once
  // and is reported by the next check.
  ASSERT_TRUE(runLoopUntil([&] { return (!read.empty() && pictures > 0) || problem; }));
  EXPECT_EQ(problem, std::nullopt);
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read.front(), link);
  scanner->stop();
  // The source repeats its picture endlessly, so a scanner that was still running could go on
  // adding to `read` during the 50 ms.
  const std::size_t seen = read.size();
  runLoopFor(50ms);
  EXPECT_EQ(read.size(), seen) << "nothing arrives once stopped";
  // The scanner object still exists here, so it is stop() that has to release the capture, not the
  // destructor.
  EXPECT_EQ(api::liveCaptures(), 0);
}

}  // namespace
}  // namespace zelvo::test
