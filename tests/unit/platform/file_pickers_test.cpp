// Picking a support document and saving files, with a stand-in for the desktop's chooser and real files.
#include "core/platform/file_pickers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "core/util/debug_log.h"
#include "support/fake_file_chooser.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Gives each test a real folder, a chooser that answers as set, and a copy of the debug log lines.
class FilePickers : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& content) {
    fs::path path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // A file of `size` bytes that takes no room: reading it all would still take a long time.
  fs::path sparse(const std::string& name, off_t size) {
    fs::path path = folder.path() / name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Growing the file with ftruncate sets its size without writing data.
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
  }
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs a pick that should be refused and returns the sentence meant for the user. "(accepted)"
  // stands for a pick that ended without this exception, so a mismatch shows up as readable text.
  std::string refusal() {
    try {
      test::runTask(pickSupportDocument());
    } catch (const PickImageException& refused) {
      return refused.sentence();
    }
    return "(accepted)";
  }
  // Lists all names in the folder, so that a temporary file left behind by a save shows up.
  // Sorted, because directory iteration has no fixed order.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempFolder folder;
  test::FakeFileChooser chooser;
  std::vector<std::string> logged;
  // Declared after logged, so it is destroyed before the list its callback writes to.
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) { logged.push_back(line); });
};

TEST_F(FilePickers, ADocumentComesWithItsNameAndBytes) {
  chooser.choosePath(write("REPORT.PDF", "%PDF-1.7 body"));
  auto picked = test::runTask(pickSupportDocument());
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->name, "REPORT.PDF");
  EXPECT_EQ(std::string(picked->bytes.begin(), picked->bytes.end()), "%PDF-1.7 body");
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].title, "Attach a file");
  EXPECT_EQ(chooser.requests[0].mode, ChooserRequest::Mode::open);
  // The patterns are looked for in both cases, as with "*.pdf" and "*.PDF"; the file picked above
  // has an upper-case extension.
  const auto& patterns = chooser.requests[0].kinds.at(0).patterns;
  for (const char* pattern : {"*.pdf", "*.PDF", "*.docx", "*.xlsx", "*.zip", "*.csv", "*.txt", "*.doc", "*.xls"})
    EXPECT_NE(std::find(patterns.begin(), patterns.end(), pattern), patterns.end()) << pattern;

  chooser.chosen.reset();
  EXPECT_EQ(test::runTask(pickSupportDocument()), std::nullopt);  // cancelled
}

TEST_F(FilePickers, DocumentLimitsAreCheckedBeforeReading) {
  // Exactly kDocumentLimit bytes, which must still be accepted; the first case below adds one byte
  // and is refused.
  const std::string nineMiB(kDocumentLimit, 'x');
  chooser.choosePath(write("exact.txt", nineMiB));
  auto picked = test::runTask(pickSupportDocument());
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->bytes.size(), kDocumentLimit);

  // The files are written while this array is being built. off_t(64) << 30 is 68719476736 bytes;
  // the cast makes the shift happen in off_t, as the result doesn't fit a 32-bit int.
  const struct {
    const char* name;
    fs::path file;
    const char* sentence;
  } cases[] = {
      {"one byte over", write("over.txt", nineMiB + "x"), "That file is over 9 MB."},
      // 64 GiB: refused from its size alone, never read.
      {"far over", sparse("huge.zip", off_t(64) << 30), "That file is over 9 MB."},
      {"empty", write("empty.csv", ""), "That file is empty."},
      {"no extension", write("notes", "text"), "Attach a PDF, Word, Excel, CSV, text or ZIP file."},
      {"another type", write("photo.png", "png"), "Attach a PDF, Word, Excel, CSV, text or ZIP file."},
      {"a folder", folder.path() / "folder.zip", "Could not read that file. Try another."},
      {"missing", folder.path() / "gone.pdf", "Could not read that file. Try another."},
  };
  // The folder has an accepted extension, so its name passes and it is refused as unreadable
  // instead.
  fs::create_directory(folder.path() / "folder.zip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chooser.choosePath(c.file);
    EXPECT_EQ(refusal(), c.sentence);
  }
  // A chooser that fails gets a different sentence from a file that can't be read, and its reason
  // goes to the log only.
  chooser.failure = "portal gone";
  EXPECT_EQ(refusal(), "Could not open that file. Try another.");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "pick_document: picker failed (portal gone)"), logged.end());
  // The log gathers lines over the whole test, so this looks back at the read failures from the
  // loop. Only the start is compared, leaving the reason in brackets open.
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                          [](const std::string& line) { return line.starts_with("pick_document: read failed ("); }));
}

TEST_F(FilePickers, SavingWritesBesideTheChosenFileAndRenamesOverIt) {
  const fs::path target = folder.path() / "invoice.pdf";
  chooser.choosePath(target);
  EXPECT_TRUE(test::runTask(saveBytes(FileBytes{'n', 'e', 'w'}, "Save invoice", "invoice.pdf")));
  EXPECT_EQ(read(target), "new");
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].mode, ChooserRequest::Mode::save);
  EXPECT_EQ(chooser.requests[0].title, "Save invoice");
  EXPECT_EQ(chooser.requests[0].suggestedName, "invoice.pdf");

  // An existing file is replaced whole and keeps its permissions.
  ::chmod(target.c_str(), 0640);
  // The new content is far longer than the old three bytes, and the mode 0640 set above must
  // survive, though a rename puts a new file in place.
  EXPECT_TRUE(test::runTask(saveBytes(FileBytes(100000, 'b'), "Save invoice", "invoice.pdf")));
  EXPECT_EQ(read(target), std::string(100000, 'b'));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A finished download is copied the same way.
  const fs::path finished = write("download.bin", "finished file");
  EXPECT_TRUE(test::runTask(saveBytes(finished, "Save file", "invoice.pdf")));
  EXPECT_EQ(read(target), "finished file");
  // Nothing but the source and the target remains: no temporary file is left, and the finished
  // download is copied, not moved.
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"download.bin", "invoice.pdf"}));

  // Cancelling returns false instead of throwing, and leaves the target alone.
  chooser.chosen.reset();
  EXPECT_FALSE(test::runTask(saveBytes(FileBytes{'x'}, "Save invoice", "invoice.pdf")));
  EXPECT_EQ(read(target), "finished file");
}

// Three failures at different points: the source is missing, the target's folder is missing, and
// the chooser itself fails. Each must throw, so a caller can tell it from a cancelled save, which
// returns false.
TEST_F(FilePickers, AFailedSaveLeavesTheExistingFileAsItWas) {
  const fs::path target = write("keep.txt", "precious");
  chooser.choosePath(target);
  EXPECT_THROW(test::runTask(saveBytes(folder.path() / "vanished.bin", "Save file", "keep.txt")), std::exception);
  EXPECT_EQ(read(target), "precious");
  // The failed copy must not leave a partly written file beside the target.
  EXPECT_EQ(leftovers(), std::vector<std::string>{"keep.txt"});

  chooser.choosePath(folder.path() / "no-such-folder" / "file.txt");
  EXPECT_THROW(test::runTask(saveBytes(FileBytes{'x'}, "Save file", "file.txt")), std::exception);
  EXPECT_EQ(leftovers(), std::vector<std::string>{"keep.txt"});

  chooser.failure = "portal gone";
  EXPECT_THROW(test::runTask(saveBytes(FileBytes{'x'}, "Save file", "keep.txt")), std::exception);
  EXPECT_EQ(read(target), "precious");
}

}  // namespace
}  // namespace zelvo
