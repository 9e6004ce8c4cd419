// Support attachments in a real window over a signed-in app state of the service double: the attachment menu, the
// attachment held for sending, pictures and files of a conversation, the photo viewer, and the checked decoding.
#include "ui/screens/support/attachment_views.h"

#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include <fstream>
#include <iterator>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "cloud/support_seed_files.h"
#include "core/state/app_state.h"
#include "support/fake_file_chooser.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/screens/support/photo_view.h"
#include "ui/screens/support/picture_face.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/menu_stage.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using Bytes = std::vector<std::uint8_t>;
using Shown = ui::AttachmentImage::Shown;

const std::string kAccount(fakecloud::kDemoAccountId);
// The route is a pattern rather than one attachment's address, so the same string scripts an
// answer for whichever attachment a test fetches next.
const std::string kAttachmentPath = "/v1/support/tickets/{ticket}/attachments/{attachment}";

// Goes by the string's length, so zero bytes inside a seeded file are kept.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A PNG header that claims a picture of width × height, with nothing behind it.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height) {
  // The eight signature bytes every PNG begins with, then the first chunk's length, 13, in four
  // bytes, and its type, IHDR.
  Bytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t value : {width, height}) {
    // PNG numbers are big-endian, so the high byte goes out first: 100000 is 0x000186A0 and
    // becomes 00 01 86 A0.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  // The rest of IHDR: 8 bits a channel, colour type 6 (RGB with alpha), and zeros for compression,
  // filter and interlace. The last four zeros stand where the chunk's checksum goes.
  bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  // Only 33 bytes are written so far; zeros fill up to 256. No image data follows, so the claimed
  // size is all a reader can learn from these bytes.
  bytes.resize(256, 0);
  return bytes;
}

// Tests call openHost() first: it signs in, seeds the conversation and opens the page that place()
// then fills. Attachments come from seededAttachments(), and settledImage() waits until a placed
// picture has reached an end state that can be checked.
class SupportAttachmentsTest : public AppWindowFixture {
 protected:
  void openHost() {
    signInDemo();
    ticketId = fakecloud::seedSupportFiles(cloud, kAccount);
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    // Taken before the page is moved into openPage(), which owns it from then on.
    host = page.get();
    host->set_margin_top(40);
    host->set_margin_start(40);
    host->set_margin_end(40);
    openPage(std::move(page));
  }
  // The attachments of the seeded conversation, in order, as the app holds them.
  std::vector<models::SupportAttachment> seededAttachments() {
    SupportThread thread = runTask(state->support().supportThread(ticketId));
    std::vector<models::SupportAttachment> attachments;
    // Messages without an attachment are skipped, so the indices used in the tests count
    // attachments, not messages.
    for (const auto& message : thread.messages)
      if (message.attachment) attachments.push_back(*message.attachment);
    return attachments;
  }
  template <class W>
  W& place(std::unique_ptr<W> widget) {
    // The reference is taken before release(). Gtk::manage then leaves the widget's lifetime to
    // the host box, so the reference holds as long as the widget stays in the page.
    W& placed = *widget;
    host->pack_start(*Gtk::manage(widget.release()), false, false);
    placed.show();
    // Clicks and size checks need a real allocation, which the widget has only after layout has
    // run.
    test::settle(window);
    return placed;
  }
  bool settledImage(ui::AttachmentImage& image) {
    // Two waits in one: the fetch has to leave `loading`, and a fetched picture then has to finish
    // decoding. picture() is asked only once `shown()` is `picture`; the other end states have
    // nothing left to decode.
    return runLoopUntil([&] {
      return image.shown() != Shown::loading &&
             (image.shown() != Shown::picture || image.picture()->state() != ui::PictureFace::State::decoding);
    });
  }

  // Null until openHost() has run; the opened page owns the box.
  Gtk::Box* host = nullptr;
  std::string ticketId;
};

TEST_F(SupportAttachmentsTest, PicturesOfAConversationLoadFromTheServiceAndSayWhatWentWrong) {
  openHost();
  const auto attachments = seededAttachments();
  // The indices below rely on this count and on the order of the seeded messages.
  ASSERT_EQ(attachments.size(), 5u);
  // Index 3 is left out because it is the PDF, which is placed as an AttachmentFile after the
  // pictures.
  const struct {
    std::size_t index;
    Shown shown;
  } cases[] = {
      {0, Shown::picture},      // PNG
      {1, Shown::picture},      // JPEG
      {2, Shown::undecodable},  // no picture, typed as one
      {4, Shown::failed},       // the fetch fails
  };
  std::vector<ui::AttachmentImage*> images;
  for (const auto& one : cases) {
    images.push_back(&place(std::make_unique<ui::AttachmentImage>(ticketId, attachments[one.index])));
  }
  // Placed for the screenshot at the end; nothing else is expected of it here.
  auto& file = place(std::make_unique<ui::AttachmentFile>(ticketId, attachments[3]));
  (void)file;
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(attachments[cases[i].index].displayName());
    ASSERT_TRUE(settledImage(*images[i]));
    EXPECT_EQ(images[i]->shown(), cases[i].shown);
    // Something to tap exists for a picture and for a failed fetch, which can be retried. Bytes
    // that cannot be decoded would be no better a second time, so that state offers no control.
    EXPECT_EQ(images[i]->control() != nullptr, cases[i].shown == Shown::picture || cases[i].shown == Shown::failed);
  }
  // The PNG (320 × 200) is contained in at most 280 × 180; the JPEG (120 × 80) keeps its size.
  EXPECT_EQ(images[0]->picture()->get_allocated_width(), 280);
  EXPECT_EQ(images[0]->picture()->get_allocated_height(), 175);
  EXPECT_EQ(images[1]->picture()->get_allocated_width(), 120);
  EXPECT_EQ(images[1]->picture()->get_allocated_height(), 80);
  test::settle(window);
  screenshot("support_attachment_views");
}

TEST_F(SupportAttachmentsTest, AFailedFetchRetriesOnATapAndAnEmptyAnswerIsNoPicture) {
  openHost();
  const auto attachments = seededAttachments();
  // The final 1 limits the script to one answer, so the retry reaches the service's own answer and
  // gets the picture.
  cloud.script("GET", kAttachmentPath, Answer::error(503, "unavailable", "Try later."), 1);
  auto& image = place(std::make_unique<ui::AttachmentImage>(ticketId, attachments[0]));
  ASSERT_TRUE(settledImage(image));
  // An ASSERT, since the control dereferenced next exists only in some states.
  ASSERT_EQ(image.shown(), Shown::failed);
  clickMiddleOf(window, *image.control());
  ASSERT_TRUE(runLoopUntil([&] { return image.shown() == Shown::picture; }));

  // Status 200 with a picture's type but no body: the fetch itself succeeds, so the result must be
  // `undecodable`, not `failed`, and no retry is offered.
  Answer empty = Answer::empty(200);
  empty.contentType = "image/png";
  cloud.script("GET", kAttachmentPath, empty, 1);
  auto& blank = place(std::make_unique<ui::AttachmentImage>(ticketId, attachments[1]));
  ASSERT_TRUE(settledImage(blank));
  EXPECT_EQ(blank.shown(), Shown::undecodable);
  EXPECT_EQ(blank.control(), nullptr);
}

TEST_F(SupportAttachmentsTest, APictureWhoseHeaderClaimsAHugeSizeIsRefusedWithoutDecoding) {
  ui::PictureCache cache;
  const auto huge = std::make_shared<const Bytes>(pngClaiming(100000, 100000));
  // Optional, so that a callback that never ran can be told apart from one that ran with no
  // picture.
  std::optional<ui::PictureCache::Decoded> answer;
  auto connection = cache.request(huge, {.width = 280, .height = 180}, [&](ui::PictureCache::Decoded image) {
    answer = image;
  });
  // The loop has not run since request(), so the callback must have been called from within it.
  ASSERT_TRUE(answer.has_value()) << "answered at once";
  EXPECT_FALSE(*answer);
  // The refusal rests on the header alone; counting the decodes proves that none was begun.
  EXPECT_EQ(cache.decodesStarted(), 0u);
  EXPECT_FALSE(ui::PictureCache::decodedSize(huge, {.width = 280, .height = 180}));
  // A large box gets a picture within the decoded limit, never a refusal.
  const auto big = std::make_shared<const Bytes>(pngClaiming(6000, 4000));
  // Contained in 4000 × 3000, a 6000 × 4000 picture would be about 4000 × 2667, some 42.7 million
  // bytes at four bytes a pixel. Whatever size comes back has to fit the limit and keep the 3:2
  // shape, within a rounding error.
  const auto size = ui::PictureCache::decodedSize(big, {.width = 4000, .height = 3000});
  ASSERT_TRUE(size);
  EXPECT_LE(static_cast<double>(size->first) * size->second * 4, ui::PictureCache::kMaxDecodedBytes);
  EXPECT_NEAR(static_cast<double>(size->first) / size->second, 1.5, 0.01);

  // In a conversation, the same bytes show "Photo attached".
  signInDemo();
  // The attachment carries its own bytes, and this test seeds no conversation for these ids.
  models::SupportAttachment held{.id = "att_x", .contentType = "image/png", .bytes = *huge};
  auto image = std::make_unique<ui::AttachmentImage>("tk_x", held);
  ui::AttachmentImage& shown = *image;
  openPage(std::move(image));
  EXPECT_EQ(shown.shown(), Shown::undecodable);
}

TEST_F(SupportAttachmentsTest, AFileIsSavedUnderACleanNameWithAToastAndACancelIsSilent) {
  openHost();
  const auto attachments = seededAttachments();
  // Until a path is chosen, a request ends as a cancelled dialog. A chosen path then stays in
  // force for later requests until `chosen` is reset.
  FakeFileChooser chooser;
  TempFolder folder;
  auto& report = place(std::make_unique<ui::AttachmentFile>(ticketId, attachments[3]));

  // Cancelled: nothing is said.
  clickMiddleOf(window, report.control());
  // Both halves are needed: saving() is also false before the click has been handled, so it says
  // nothing until a request has been recorded.
  ASSERT_TRUE(runLoopUntil([&] { return !chooser.requests.empty() && !report.saving(); }));
  EXPECT_EQ(chooser.requests.back().mode, ChooserRequest::Mode::save);
  EXPECT_EQ(chooser.requests.back().title, "Save report.pdf");
  EXPECT_EQ(chooser.requests.back().suggestedName, "report.pdf");
  EXPECT_EQ(shownToastText(), "");

  // Saved: the file holds the bytes and a toast says so.
  chooser.choosePath(folder.path() / "mine.pdf");
  clickMiddleOf(window, report.control());
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "report.pdf saved"; }));
  // Read as soon as the toast stands, so the toast may come only after the bytes have been written
  // out.
  std::ifstream saved(folder.path() / "mine.pdf", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), fakecloud::seededPdf());

  // A failed download says which file.
  cloud.script("GET", kAttachmentPath, Answer::error(500, "server_error", "Broken."), 1);
  // The path chosen before still applies, so this attempt is not a cancel. The scripted error is
  // seen only because each save fetches the bytes again, even after one that succeeded.
  clickMiddleOf(window, report.control());
  ASSERT_TRUE(runLoopUntil([&] { return shownToastText() == "Couldn't download report.pdf"; }));
  EXPECT_FALSE(report.saving());

  // A name from the other side never steers the save dialog: its last part, without hidden characters.
  models::SupportAttachment hostile{.id = "att_h",
                                    .contentType = "application/pdf",
                                    .sizeBytes = 3,
                                    .fileName = "../../.config/autostart/x\u202Efdp.desktop",
                                    .bytes = bytesOf("pdf")};
  // Back to cancelling: only the suggested name matters here, and no file needs to be written.
  chooser.chosen.reset();
  auto& cleaned = place(std::make_unique<ui::AttachmentFile>(ticketId, hostile));
  // Earlier clicks have left requests in the list, so the new one is recognised by the count
  // growing.
  const std::size_t before = chooser.requests.size();
  clickMiddleOf(window, cleaned.control());
  ASSERT_TRUE(runLoopUntil([&] { return chooser.requests.size() > before && !cleaned.saving(); }));
  // Everything up to the last slash goes, leaving "x", U+202E and "fdp.desktop". Dropping the
  // right-to-left override gives "xfdp.desktop"; with it kept, the name would be displayed as
  // "xpotksed.pdf".
  EXPECT_EQ(chooser.requests.back().suggestedName, "xfdp.desktop");
}

TEST_F(SupportAttachmentsTest, TheAttachmentHeldShowsAThumbnailOrABadgeAndRemoves) {
  openHost();
  const std::string png = fakecloud::seededPng();
  // Shared by all four rows, so a count of 1 after one click also shows that no other row was
  // removed.
  int removed = 0;
  auto& screenshotRow = place(std::make_unique<ui::AttachmentPicker>(Bytes(png.begin(), png.end()), "What I'm seeing",
                                                                      [&] { ++removed; }));
  auto& pdfRow = place(std::make_unique<ui::AttachmentPicker>(bytesOf(fakecloud::seededPdf()), "report.pdf",
                                                              [&] { ++removed; }));
  // PNG bytes under a PDF name: the row is expected to show a picture, so the name does not
  // outweigh what the bytes are.
  auto& pngUnderPdf = place(std::make_unique<ui::AttachmentPicker>(Bytes(png.begin(), png.end()), "scan.pdf",
                                                                   [&] { ++removed; }));
  // The opposite case: a picture's name over bytes that are none. The row stays a picture row with
  // a failed thumbnail and does not turn into a document.
  auto& broken = place(std::make_unique<ui::AttachmentPicker>(bytesOf("not a picture"), "screen.png",
                                                              [&] { ++removed; }));
  ASSERT_TRUE(runLoopUntil([&] { return broken.thumbnailFailed(); }));
  EXPECT_FALSE(screenshotRow.showsDocument());
  EXPECT_FALSE(screenshotRow.thumbnailFailed());
  EXPECT_TRUE(pdfRow.showsDocument());
  EXPECT_FALSE(pngUnderPdf.showsDocument());
  EXPECT_FALSE(broken.showsDocument());

  // Searched from pdfRow, since each row has a remove button of its own.
  auto* remove = findWidget<ui::AppIconButton>(pdfRow);
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->options().semanticLabel, "Remove the attachment");
  EXPECT_GE(remove->get_allocated_width(), 34);
  clickMiddleOf(window, *remove);
  // The callback only counts. The row does not take itself out of the page, so it is still there
  // for the screenshot.
  EXPECT_TRUE(runLoopUntil([&] { return removed == 1; }));
  test::settle(window);
  screenshot("support_attachment_picker");
}

TEST_F(SupportAttachmentsTest, TheAttachmentMenuRunsThePickerChosenAndNothingWhenDismissed) {
  openHost();
  FakeFileChooser chooser;
  auto& anchor = place(std::make_unique<ui::SecondaryButton>(ui::SecondaryButton::Options{.label = "Attach"}));
  // Looks the menu up afresh on each call, because its stage goes away with its route. Null means
  // that the current route is no menu, which is what the waits below test for.
  auto stage = [&]() -> ui::detail::MenuStage* {
    auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
    return route ? dynamic_cast<ui::detail::MenuStage*>(&route->content()) : nullptr;
  };

  RunningTask<std::optional<PickedImage>> dismissed(ui::pickSupportAttachment(&anchor));
  ASSERT_TRUE(runLoopUntil([&] { return stage() != nullptr; }));
  test::settle(window);
  // Under the control, 4 px below it.
  const auto card = stage()->cardRect();
  int x = 0, y = 0;
  anchor.translate_coordinates(navigator, 0, 0, x, y);
  EXPECT_EQ(card.get_x(), x);
  EXPECT_EQ(card.get_y(), y + anchor.get_allocated_height() + 4);
  EXPECT_EQ(card.get_width(), 220);
  pressKey(window, GDK_KEY_Escape);
  ASSERT_TRUE(runLoopUntil([&] { return dismissed.done(); }));
  // Dismissing is an ordinary result without a value, not an exception.
  EXPECT_EQ(dismissed.result(), std::nullopt);
  EXPECT_TRUE(chooser.requests.empty());

  // "File": the document picker, whose answer comes back unchanged.
  TempFolder folder;
  {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // picker reads it.
    std::ofstream(folder.path() / "notes.txt") << "hello";
  }
  chooser.choosePath(folder.path() / "notes.txt");
  RunningTask<std::optional<PickedImage>> file(ui::pickSupportAttachment(&anchor));
  ASSERT_TRUE(runLoopUntil([&] { return stage() != nullptr; }));
  test::settle(window);
  // Row 1 is "File"; row 0, used further down, is "Photo".
  clickMiddleOf(window, *stage()->surface().rowWidget(1));
  ASSERT_TRUE(runLoopUntil([&] { return file.done(); }));
  // Exactly one request, so the dismissed menu has added none.
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests.back().title, "Attach a file");
  const auto picked = file.result();
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->name, "notes.txt");
  EXPECT_EQ(picked->bytes, bytesOf("hello"));

  // "Photo": a file that is no picture is refused with the picker's sentence.
  RunningTask<std::optional<PickedImage>> photo(ui::pickSupportAttachment(&anchor));
  // The chooser still holds notes.txt, so "Photo" is handed a text file.
  ASSERT_TRUE(runLoopUntil([&] { return stage() != nullptr; }));
  test::settle(window);
  clickMiddleOf(window, *stage()->surface().rowWidget(0));
  // A task that ended with an exception also counts as done; the exception comes out of result()
  // below.
  ASSERT_TRUE(runLoopUntil([&] { return photo.done(); }));
  EXPECT_EQ(chooser.requests.back().title, "Attach a picture");
  try {
    (void)photo.result();
    // Reached only if result() did not throw. An exception of another type is not caught here and
    // fails the test as well.
    ADD_FAILURE() << "no refusal";
  } catch (const PickImageException& refusal) {
    EXPECT_EQ(refusal.sentence(), "That file is not a picture we can read, or is over 8 MB.");
  }
}


// ---- The photo viewer

class PhotoViewerTest : public SupportAttachmentsTest {
 protected:
  PhotoViewerTest() {
    // Generous, so that two real clicks always make a double one on a loaded machine.
    Gtk::Settings::get_default()->property_gtk_double_click_time() = 5000;
  }
  // The setting belongs to the whole process, not to this window, so GTK's usual 400 ms is put
  // back for the tests that follow.
  ~PhotoViewerTest() override { Gtk::Settings::get_default()->property_gtk_double_click_time() = 400; }

  // Returns the viewer once it is mapped, its bytes are decoded or given up on, and the fade-in is
  // over. ASSERT cannot be used in a function that returns a value, so callers check the pointer
  // themselves.
  ui::PhotoView* open(const std::string& bytes) {
    // The task runs for as long as the viewer is open, so `viewing->done()` is how the tests see
    // that it has closed.
    viewing.emplace(ui::showPhoto(host, Bytes(bytes.begin(), bytes.end())));
    ui::PhotoView* view = nullptr;
    EXPECT_TRUE(runLoopUntil([&] {
      view = findWidget<ui::PhotoView>(navigator);
      return view && view->get_mapped() && (view->decoded() || view->undecodable());
    }));
    // A run takes its first frame as its start: the fade-in starts on one frame and ends on the next.
    frames.step(0ms);
    frames.step(300ms);
    test::settle(window);
    return view;
  }
  // Takes window coordinates. Both clicks land on exactly the same point, as the toolkit counts a
  // double click only when the two are close in place and time.
  void tapTwice(int x, int y) {
    buttonDownAt(window, x, y, 1);
    buttonUpAt(window, x, y, 1);
    buttonDownAt(window, x, y, 1);
    buttonUpAt(window, x, y, 1);
  }

  // Animations move only when a test steps these frames, which makes the state in the middle of a
  // zoom repeatable.
  SteppedFrames frames;
  // Empty until open() starts the viewer.
  std::optional<RunningTask<void>> viewing;
};

TEST_F(PhotoViewerTest, TheCloseButtonClosesAndUndecodableBytesSaySo) {
  openHost();
  ui::PhotoView* view = open("no picture at all");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->undecodable());
  // Searched within the viewer, so a button of the page underneath cannot be found instead.
  auto* close = findWidget<ui::AppIconButton>(*view);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->options().semanticLabel, "Close the picture");
  clickMiddleOf(window, *close);
  ASSERT_TRUE(runLoopUntil([&] { return viewing->done(); }));
}

TEST_F(PhotoViewerTest, ADoubleTapZoomsAtThePointAndBackWhileASingleTapCloses) {
  openHost();
  ui::PhotoView* view = open(fakecloud::seededPng());
  ASSERT_NE(view, nullptr);
  int x = 0, y = 0;
  // Input goes in by window coordinates while the zoom is expressed in the viewer's own; adding
  // this offset makes the click at x + 500 the viewer's point 500.
  view->translate_coordinates(window, 0, 0, x, y);

  tapTwice(x + 500, y + 300);
  // The double tap has to be recognised before frames are stepped, or the steps would pass with no
  // zoom under way.
  ASSERT_TRUE(runLoopUntil([&] { return view->zooming(); }));
  frames.step(0ms);  // the zoom's first frame
  frames.step(250ms);
  test::settle(window);
  EXPECT_EQ(view->transform(), PhotoTransform::identity().zoomedAbout(2, 500, 300));
  screenshot("support_photo_zoomed");
  // The double tap left no close behind it.
  time.clock.advance(6s);
  // Six seconds is more than the 5000 ms double-click time, so a close still waiting from either
  // tap would have run by now.
  drainLoop();
  EXPECT_FALSE(viewing->done());

  // Back to the whole picture, from wherever the zoom had come: a second double tap half way through restarts.
  view->toggleZoom(500, 300);
  frames.step(0ms);
  frames.step(100ms);
  // The scale has to lie strictly between 1.05 and 2: below 2 shows that the way back has begun,
  // and above 1.05 makes the next toggle head for the whole picture again instead of zooming in.
  const PhotoTransform halfway = view->transform();
  EXPECT_GT(halfway.maxAxisScale(), 1.05);
  EXPECT_LT(halfway.maxAxisScale(), 2);
  view->toggleZoom(100, 100);  // still above 1.05: the whole picture again, from where it stands
  frames.step(0ms);
  // The new run starts from the halfway scale. Had it started again from 2, its first frame would
  // jump above that.
  EXPECT_LE(view->transform().maxAxisScale(), halfway.maxAxisScale());
  frames.step(250ms);
  EXPECT_EQ(view->transform(), PhotoTransform::identity());

  // A single tap closes once the double-click time has passed without a second one (away from the double tap's
  // point, so that the toolkit starts counting again).
  clickAt(window, x + 200, y + 150);
  // Lets the click be handled first, so that its wait is counted from before the clock is moved.
  drainLoop();
  // Four of the five seconds: still open. Two more make six, past the double-click time, and the
  // viewer closes.
  time.clock.advance(4s);
  drainLoop();
  EXPECT_FALSE(viewing->done());
  time.clock.advance(2s);
  ASSERT_TRUE(runLoopUntil([&] { return viewing->done(); }));
}


}  // namespace
}  // namespace zelvo::test
