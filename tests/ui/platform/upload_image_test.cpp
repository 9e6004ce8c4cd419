// Fitting pictures for upload, picking them, and the desktop's real file chooser on the test display.
#include "ui/platform/upload_image.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <unistd.h>

#include <fstream>

#include "core/util/debug_log.h"
#include "core/util/gptr.h"
#include "support/fake_file_chooser.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "support/ui/gtk_test.h"
#include "ui/platform/gtk_file_chooser.h"

namespace zelvo::ui {
namespace {

namespace fs = std::filesystem;

FileBytes bytesOf(const std::string& text) { return FileBytes(text.begin(), text.end()); }

// A binary PPM (a type the service does not take as it is) of one colour.
FileBytes ppm(int width, int height) {
  // The header is plain text ending in one newline, then come three bytes per pixel with no
  // padding: 3 by 2 gives 18 bytes after "255". The cast makes the whole product std::size_t
  // rather than int.
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  out.append(static_cast<std::size_t>(width) * height * 3, '\x60');
  return bytesOf(out);
}

// CRC-32 as PNG chunks need it, worked bit by bit without a table. 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit.
std::uint32_t crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // Read as unsigned char: a signed byte of 0x80 or more would be sign-extended and spoil the
  // upper bits of the sum.
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// One PNG chunk: big-endian data length, four-letter type, data, then a big-endian CRC. The length
// counts the data alone while the CRC covers type and data, so a chunk is always data plus 12
// bytes, which the padding in pngOfSize relies on.
std::string chunk(const std::string& type, const std::string& data) {
  std::string out;
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((data.size() >> shift) & 0xFF);
  out += type + data;
  const std::uint32_t crc = crc32(type + data);
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((crc >> shift) & 0xFF);
  return out;
}

// A real PNG of the size given, grown to exactly `size` bytes with text chunks of at most 1 MB each.
FileBytes pngOfSize(int width, int height, std::size_t size) {
  GPtr<GdkPixbuf> picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
  gdk_pixbuf_fill(picture.get(), 0x336699FF);
  gchar* buffer = nullptr;
  gsize length = 0;
  // The buffer belongs to the caller, so it is copied into the string and released with g_free.
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(picture.get(), &buffer, &length, "png", nullptr, nullptr));
  std::string png(buffer, length);
  g_free(buffer);
  // IEND carries no data and is therefore exactly 12 bytes. It must stay the last chunk, so it is
  // cut off here and put back after the padding.
  const std::string end = png.substr(png.size() - 12);  // IEND
  png.resize(png.size() - 12);
  // Each round appends one whole chunk until the picture with its IEND has the wanted size. A size
  // below that of the encoded picture skips the loop, and the result is then longer than asked
  // for.
  while (png.size() + end.size() < size) {
    const std::size_t room = size - png.size() - end.size();
    // 21 is the smallest padding chunk made here: 12 bytes of framing, the 8 bytes of "Comment"
    // with its zero byte, and one letter of text.
    if (room < 21) {
      ADD_FAILURE() << "cannot pad to " << size;
      break;
    }
    std::size_t text = std::min<std::size_t>(room - 12, 1000000);
    // Example: a room of 1,000,020 would take a text of 1,000,000 and leave 8 bytes that no chunk
    // fits. With 500,000 instead, 500,008 are left, and the next chunk fills them with a text of
    // 499,996. A remainder of zero is an exact fit and stays as it is.
    if (room - 12 - text > 0 && room - 12 - text < 21) text = 500000;  // leave room for a last chunk
    // The zero byte that ends the keyword is added as a string of its own, since a literal would
    // stop at it. Keyword and zero byte make up the 8 taken off the text.
    png += chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(text - 8, 'a'));
  }
  png += end;
  return bytesOf(png);
}

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Checks the JPEG start marker first, because the loader would accept other formats too, then
// decodes to learn the real dimensions. Data without a decodable picture gives 0 by 0, which no
// expected size equals.
Size jpegSize(const FileBytes& bytes) {
  EXPECT_GE(bytes.size(), 3u);
  EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) << "not a JPEG";
  GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr);
  gdk_pixbuf_loader_close(loader.get(), nullptr);
  // The pixbuf is owned by the loader, so it is not wrapped in a GPtr and is read before the
  // loader goes.
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
  return picture ? Size{gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture)} : Size{};
}

TEST(FitForUpload, KnownPicturesWithinTheLimitGoAsTheyAre) {
  const FileBytes exact = pngOfSize(4000, 3000, kUploadLimit);
  // Guards the test itself: the limit is inclusive, and only a file of exactly that size shows it.
  ASSERT_EQ(exact.size(), kUploadLimit);
  auto same = fitForUpload(exact, "photo.png");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->bytes, exact);
  EXPECT_EQ(same->name, "photo.png");

  // One byte more: decoded, scaled to 2048 on the longer side and sent as JPEG.
  auto fitted = fitForUpload(pngOfSize(4000, 3000, kUploadLimit + 1), "photo.png");
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->name, "photo.jpg");
  // The factor is 2048 / 4000 = 0.512, so the height becomes 3000 * 0.512 = 1536.
  EXPECT_EQ(jpegSize(fitted->bytes), (Size{2048, 1536}));
  EXPECT_LE(fitted->bytes.size(), kUploadLimit);
}

TEST(FitForUpload, OtherPicturesAreScaledAndRenamed) {
  // Sizes round to the nearest pixel: 1000 * 2048 / 3000 = 682.67 gives 683, and 100 * 2048 / 2049
  // = 99.95 stays 100. Nothing is enlarged. Only the last extension is replaced, a leading dot
  // does not start one, and an empty name becomes "image".
  const struct {
    const char* name;
    Size size;
    const char* fittedName;
    Size fitted;
  } cases[] = {
      {"square.ppm", {2048, 2048}, "square.jpg", {2048, 2048}},
      {"tall.ppm", {1000, 3000}, "tall.jpg", {683, 2048}},
      {"wide.ppm", {2049, 100}, "wide.jpg", {2048, 100}},
      {"small.ppm", {3, 2}, "small.jpg", {3, 2}},
      {"a.b.ppm", {3, 2}, "a.b.jpg", {3, 2}},
      {".hidden", {3, 2}, ".hidden.jpg", {3, 2}},
      {"noext", {3, 2}, "noext.jpg", {3, 2}},
      {"", {3, 2}, "image.jpg", {3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fitted = fitForUpload(ppm(c.size.width, c.size.height), c.name);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->name, c.fittedName);
    EXPECT_EQ(jpegSize(fitted->bytes), c.fitted);
  }
}

TEST(FitForUpload, WhatCannotBeFittedGivesNothing) {
  // The content decides, not the ".png" in the name.
  EXPECT_FALSE(fitForUpload(bytesOf("hello, not a picture"), "hello.png"));
  // 200 megapixels: refused from the header, before any pixel is decoded or allocated.
  EXPECT_FALSE(fitForUpload(bytesOf("P6\n20000 10000\n255\nabcdef"), "huge.ppm"));
  // 100,010,000 pixels, just over a hundred million.
  EXPECT_FALSE(fitForUpload(bytesOf("P6\n10001 10000\n255\nabcdef"), "huge.ppm"));
}

TEST(FitForUpload, RunsOnAWorkerWithTheSameResult) {
  auto fitted = test::runTask(fitForUploadInBackground(ppm(3000, 1500), "wide.ppm"));
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->name, "wide.jpg");
  EXPECT_EQ(jpegSize(fitted->bytes), (Size{2048, 1024}));
  EXPECT_FALSE(test::runTask(fitForUploadInBackground(bytesOf("nope"), "x.png")));
}

class PickUploadImage : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const FileBytes& content) {
    fs::path path = folder.path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), content.size());
    return path;
  }
  // Reduces a pick to one comparable string. Only PickImageException is caught, so another
  // exception still fails the test, and a cancelled pick also reads "(accepted)".
  std::string refusal() {
    try {
      test::runTask(pickUploadImage("Choose a picture"));
    } catch (const PickImageException& refused) {
      return refused.sentence();
    }
    return "(accepted)";
  }

  test::TempFolder folder;
  test::FakeFileChooser chooser;
  std::vector<std::string> logged;
  // Declared after logged and so destroyed before it: the callback writes into that vector.
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) { logged.push_back(line); });
};

TEST_F(PickUploadImage, APictureIsFittedAndEveryFailureHasItsSentence) {
  // Far below the upload limit, so the picked bytes must come back unchanged.
  const FileBytes png = pngOfSize(40, 30, 2000);
  chooser.choosePath(write("me.png", png));
  auto picked = test::runTask(pickUploadImage("Choose a picture"));
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->bytes, png);
  EXPECT_EQ(picked->name, "me.png");
  EXPECT_EQ(chooser.requests.at(0).title, "Choose a picture");
  EXPECT_EQ(chooser.requests.at(0).kinds.at(0).contentTypes, std::vector<std::string>{"image/*"});

  const fs::path huge = folder.path() / "huge.png";
  int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The cast comes before the shift because 64 << 30 is 2 to the power of 36, more than a 32-bit
  // int holds.
  ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);  // 64 GiB that take no room: refused unread
  ::close(fd);
  const struct {
    const char* name;
    fs::path file;
    const char* sentence;
  } cases[] = {
      {"far too large a file", huge, "That file is not a picture we can read, or is over 8 MB."},
      {"not a picture", write("text.png", bytesOf("plain text")), "That file is not a picture we can read, or is over 8 MB."},
      {"empty", write("empty.png", {}), "That file is empty."},
      {"missing", folder.path() / "gone.png", "Could not read that image. Try another one."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chooser.choosePath(c.file);
    EXPECT_EQ(refusal(), c.sentence);
  }
  // A chooser that fails reads "Could not open", unlike a chosen file that cannot be read. The
  // cause goes to the debug log and not into the sentence.
  chooser.failure = "no portal";
  EXPECT_EQ(refusal(), "Could not open that image. Try another one.");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "pick_image: picker failed (no portal)"), logged.end());
  chooser.failure.reset();
  // With neither a failure nor a choice the pick counts as cancelled: an empty result, not an
  // exception.
  chooser.chosen.reset();
  EXPECT_EQ(test::runTask(pickUploadImage("Choose a picture")), std::nullopt);
}

// The desktop's chooser as the app uses it: the dialog shows on the display, a file is chosen in it and the
// choice comes back.
class RealChooser : public ::testing::Test {
 protected:
  // Swaps in the GTK chooser for the length of one test. The one it replaces is kept and put back
  // by the destructor, so later tests are not left with real dialogs.
  RealChooser() : previous(useFileChooser(&gtkFileChooser())) {}
  ~RealChooser() override { useFileChooser(previous); }

  // The dialog appears only while the main loop runs, so this pumps the loop until one is mapped.
  // Unmapped dialogs are passed over, which matters when a test opens several in turn. If none
  // appears the result is null, and callers assert on it.
  GtkFileChooserDialog* shownDialog() {
    GtkFileChooserDialog* found = nullptr;
    EXPECT_TRUE(test::runLoopUntil([&] {
      GList* toplevels = gtk_window_list_toplevels();
      for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
          found = GTK_FILE_CHOOSER_DIALOG(item->data);
      }
      // Frees the list only; the windows in it belong to GTK.
      g_list_free(toplevels);
      return found != nullptr;
    }));
    return found;
  }
  // A failed assertion leaves only this helper, so the caller goes on to its next wait.
  void press(GtkFileChooserDialog* dialog, int response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    ASSERT_TRUE(button);
    gtk_button_clicked(GTK_BUTTON(button));
  }

  FileChooser* previous;
  test::TempFolder folder;
};

TEST_F(RealChooser, OpensTheDesktopsChooserAndTakesTheChosenFile) {
  const fs::path file = folder.path() / "Statement.PDF";
  std::ofstream(file, std::ios::binary) << "%PDF-1.4 statement";
  // RunningTask leaves the pick pending, so the test can work the dialog before asking for the
  // result.
  test::RunningTask picking(pickSupportDocument());
  GtkFileChooserDialog* dialog = shownDialog();
  ASSERT_TRUE(dialog);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Attach a file");
  gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), file.c_str());
  // The chooser loads the folder asynchronously and selects the file later. Pressing Open before
  // it reports the file could accept without a selection.
  ASSERT_TRUE(test::runLoopUntil([&] {
    GPtr<char> selected(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    return selected && file == selected.get();
  }));
  GtkWidget* open = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(test::runLoopUntil([&] { return gtk_widget_is_sensitive(open); }));
  test::runLoopFor(std::chrono::milliseconds(300));  // only so that the screenshot shows the listed folder
  test::saveScreenshot(*Glib::wrap(GTK_WINDOW(dialog)), "file_chooser_open");
  press(dialog, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(test::runLoopUntil([&] { return picking.done(); }));
  auto picked = picking.result();
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->name, "Statement.PDF");
  EXPECT_EQ(std::string(picked->bytes.begin(), picked->bytes.end()), "%PDF-1.4 statement");
}

TEST_F(RealChooser, SavesWhereTheUserChoseAndCancelsCleanly) {
  test::RunningTask saving(saveBytes(FileBytes{'o', 'k'}, "Save invoice", "invoice-7.pdf"));
  GtkFileChooserDialog* dialog = shownDialog();
  ASSERT_TRUE(dialog);
  GPtr<char> name(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog)));
  EXPECT_STREQ(name.get(), "invoice-7.pdf");
  // The folder change is asynchronous too. Save must wait until the chooser reports this folder,
  // or the file could land in another one.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.path().c_str());
  ASSERT_TRUE(test::runLoopUntil([&] {
    GPtr<char> current(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog)));
    return current && folder.path() == current.get();
  }));
  press(dialog, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(test::runLoopUntil([&] { return saving.done(); }));
  EXPECT_TRUE(saving.result());
  std::ifstream in(folder.path() / "invoice-7.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ok");

  // A second save in the same test also shows that the finished chooser no longer blocks a new
  // one.
  test::RunningTask cancelled(saveBytes(FileBytes{'x'}, "Save invoice", "other.pdf"));
  dialog = shownDialog();
  ASSERT_TRUE(dialog);
  press(dialog, GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(test::runLoopUntil([&] { return cancelled.done(); }));
  EXPECT_FALSE(cancelled.result());
  EXPECT_FALSE(fs::exists(folder.path() / "other.pdf"));
}

TEST_F(RealChooser, OpensForSeveralFilesOrOneFolderAndRefusesASecondWhileOneIsShown) {
  const fs::path two = folder.path() / "two.txt";
  std::ofstream(folder.path() / "one.txt") << "1";
  std::ofstream(two) << "2";
  ChooserRequest many;
  many.mode = ChooserRequest::Mode::openMany;
  many.title = "Upload to Work phone";
  test::RunningTask picking(fileChooser().chooseMany(many));
  GtkFileChooserDialog* dialog = shownDialog();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)));

  // GTK has no such refusal of its own: the adapter keeps one chooser on screen.
  test::RunningTask second(fileChooser().chooseMany(many));
  // Checked without running the loop: the refusal comes at once, while the first dialog stays open
  // and usable.
  ASSERT_TRUE(second.done());
  try {
    // The refusal is kept in the task and thrown when its result is asked for.
    second.result();
    ADD_FAILURE() << "a second chooser opened";
  } catch (const ChooserError& error) {
    EXPECT_EQ(error.code(), kChooserAlreadyActive);
  }

  gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), two.c_str());
  ASSERT_TRUE(test::runLoopUntil([&] {
    GPtr<char> selected(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    return selected && two == selected.get();
  }));
  press(dialog, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(test::runLoopUntil([&] { return picking.done(); }));
  // Choices come back as file URIs, not paths, and one.txt in the same folder is not among them.
  EXPECT_EQ(picking.result(), std::vector<std::string>{"file://" + two.string()});

  ChooserRequest where;
  where.mode = ChooserRequest::Mode::folder;
  where.title = "Where should 2 items go?";
  test::RunningTask choosingFolder(fileChooser().chooseMany(where));
  dialog = shownDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.path().c_str());
  ASSERT_TRUE(test::runLoopUntil([&] {
    GPtr<char> current(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog)));
    return current && folder.path() == current.get();
  }));
  press(dialog, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(test::runLoopUntil([&] { return choosingFolder.done(); }));
  // A folder request uses the same chooseMany call, so its single answer arrives as a list of one.
  const std::vector<std::string> place = choosingFolder.result();
  ASSERT_EQ(place.size(), 1u);
  EXPECT_EQ(place.front(), "file://" + folder.path().string());
}

}  // namespace
}  // namespace zelvo::ui
