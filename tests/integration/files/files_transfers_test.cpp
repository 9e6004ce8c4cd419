// The file manager's uploads and downloads between a temporary folder and the service double's phone.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/platform/file_chooser.h"
#include "core/util/async/completer.h"
#include "integration/files/files_screen_fixture.h"
#include "support/temp_folder.h"

namespace zelvo::files {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using nlohmann::json;
namespace fs = std::filesystem;

// A GET here fetches a file's bytes, so scripting this route delays or breaks a single download
// while listings go on. Uploads do not pass through it: they are POSTs to the listing route.
constexpr const char* kContentRoute = "/v1/devices/{phone}/files/content";

// Binary mode keeps the bytes as they were written. A file that cannot be opened reads as an empty
// string, so the callers compare with text that is not empty.
std::string textOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The path is joined as it stands, with no percent-encoding, so this fits paths whose characters
// need none.
std::string uriOf(const fs::path& path) { return "file://" + path.string(); }

// The desktop's chooser as the test scripts it: each request takes the next answer (none: cancelled), fails with
// `failure`, or, while `hold` is set, waits until the test answers it.
class ScriptedChooser final : public FileChooser {
 public:
  // Installs itself as the chooser in use and keeps the one it replaces, which the destructor puts
  // back. Such objects therefore have to be destroyed in the reverse order of their creation.
  ScriptedChooser() : previous_(useFileChooser(this)) {}
  ~ScriptedChooser() override { useFileChooser(previous_); }

  // Runs through chooseMany(), so one queue of answers, one failure and one hold flag serve both
  // kinds of request. An empty list becomes nullopt, which is how a cancelled dialog looks to the
  // caller.
  Task<std::optional<std::string>> choose(ChooserRequest request) override {
    std::vector<std::string> chosen = co_await chooseMany(std::move(request));
    if (chosen.empty()) co_return std::nullopt;
    co_return chosen.front();
  }
  // The request is recorded before anything else, so failed and held ones count too. A failure
  // takes precedence over hold, and hold over the queue; neither is used up, so they apply until
  // the test changes them.
  Task<std::vector<std::string>> chooseMany(ChooserRequest request) override {
    requests.push_back(request);
    if (failure) throw ChooserError(*failure);
    if (hold) {
      held = std::make_shared<Completer<std::vector<std::string>>>();
      co_return co_await held->future();
    }
    std::vector<std::string> answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    co_return answer;
  }

  std::deque<std::vector<std::string>> answers;
  std::optional<std::string> failure;
  bool hold = false;
  // Null until a request is held, which lets a test wait for that moment. A further held request
  // puts a new completer in its place.
  std::shared_ptr<Completer<std::vector<std::string>>> held;
  std::vector<ChooserRequest> requests;

 private:
  FileChooser* previous_;
};

class FilesTransfersTest : public FilesScreenStateTest {
 protected:
  ScriptedChooser chooser;
  test::TempFolder local;
};

TEST_F(FilesTransfersTest, OneFileGoesThroughTheSaveDialogWithACleanNameAndSaysWhetherItWasSaved) {
  open();
  const fs::path target = local.path() / "mine.txt";
  // Two answers for two downloads: the first saves to mine.txt, the second is an empty list, which
  // cancels the dialog.
  chooser.answers = {{uriOf(target)}, {}};
  model->activate(entry("/sdcard/Download/readme.txt"));
  ASSERT_TRUE(settle());
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].mode, ChooserRequest::Mode::save);
  EXPECT_EQ(chooser.requests[0].title, "Save readme.txt");
  EXPECT_EQ(chooser.requests[0].suggestedName, "readme.txt");
  EXPECT_EQ(textOf(target), "Files on your cloud phone.\n");
  ASSERT_GE(notices.size(), 2u);
  EXPECT_EQ(notices[notices.size() - 2].text, "Downloading readme.txt");
  EXPECT_EQ(notices[notices.size() - 2].style, NoticeStyle::download);
  EXPECT_EQ(lastNotice(), "readme.txt saved");

  model->download({entry("/sdcard/Download/readme.txt")});  // the dialog cancelled
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "readme.txt not saved");
  EXPECT_EQ(notices.back().style, NoticeStyle::declined);

  // Cancelled in the transfer list while it comes down: not saved either, and no dialog opens.
  cloud.script("GET", kContentRoute, Answer::json(json::object()).withDelay(300ms), 1);
  const std::size_t dialogs = chooser.requests.size();
  model->download({entry("/sdcard/Download/readme.txt")});
  // The cancel has to hit a transfer that is still running, hence the wait for the held answer.
  // The save dialog follows a finished download, so the number of dialogs must not change.
  ASSERT_TRUE(untilHeld());
  state->files().cancelTransfer(kPhone, state->files().transfersFor(kPhone).front());
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "readme.txt not saved");
  EXPECT_EQ(chooser.requests.size(), dialogs);

  // A name from the phone is one plain name in the dialog.
  cloud.script("GET", kListRoute,
               Answer::json({{"entries",
                              {{{"name", "../../.bashrc"}, {"path", "/sdcard/Download/readme.txt"}, {"size", 26}}}}}),
               1);
  model->refresh();
  ASSERT_TRUE(settle());
  // Downloads the entry as the scripted listing gave it, with its misleading name but a path that
  // exists. Both slashes turn into underscores: "../../.bashrc" is suggested as ".._.._.bashrc".
  model->download(model->shown());
  ASSERT_TRUE(settle());
  EXPECT_EQ(chooser.requests.back().suggestedName, ".._.._.bashrc");
}

TEST_F(FilesTransfersTest, SeveralEntriesComeDownIntoTheChosenFolderOneAfterAnotherWithTheirCounts) {
  addFolder("/sdcard/Download/DCIM");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) addFile(std::string("/sdcard/Download/DCIM/") + name, name);
  open();
  // A DCIM folder is already in the target, so the download goes to "DCIM (1)" instead of mixing
  // with it, and the second download below goes to "DCIM (2)".
  fs::create_directory(local.path() / "DCIM");
  chooser.answers = {{uriOf(local.path())}};
  model->download({entry("/sdcard/Download/DCIM")});
  ASSERT_TRUE(settle());
  ASSERT_EQ(chooser.requests.back().mode, ChooserRequest::Mode::folder);
  EXPECT_EQ(chooser.requests.back().title, "Where should 1 item go?");
  EXPECT_EQ(textOf(local.path() / "DCIM (1)" / "b.jpg"), "b.jpg");
  EXPECT_EQ(notices[notices.size() - 2].text, "Downloading 1 item");
  // The question counts the entries picked, here one folder, while the closing notice counts the
  // files that arrived: a.jpg, b.jpg and c.jpg make 3.
  EXPECT_EQ(lastNotice(), "Downloaded 3 items to " + local.path().string());
  EXPECT_EQ(notices.back().style, NoticeStyle::done);

  // A file the phone fails and a folder it cannot list count as one failure each; the rest still comes down.
  addFolder("/sdcard/Download/Locked");
  model->refresh();
  ASSERT_TRUE(settle());
  cloud.script("GET", kContentRoute, [&](const fakecloud::Request& request) {
    if (request.queryValue("path") == "/sdcard/Download/DCIM/a.jpg") return Answer::error(500, "boom", "Broken.");
    return cloud.routedAnswer(request);
  });
  cloud.script("GET", kListRoute, [&](const fakecloud::Request& request) {
    if (request.queryValue("path") == "/sdcard/Download/Locked") return Answer::error(403, "denied", "No.");
    return cloud.routedAnswer(request);
  });
  chooser.answers = {{uriOf(local.path())}};
  model->download({entry("/sdcard/Download/Locked"), entry("/sdcard/Download/DCIM")});
  ASSERT_TRUE(settle());
  EXPECT_EQ(chooser.requests.back().title, "Where should 2 items go?");
  // b.jpg and c.jpg came down, which makes 2. The other 2 are a.jpg and the folder Locked, which
  // counts once because its contents are unknown.
  EXPECT_EQ(lastNotice(), "Downloaded 2, 2 did not come down");
  EXPECT_EQ(notices.back().style, NoticeStyle::warning);
  EXPECT_TRUE(fs::is_directory(local.path() / "Locked"));  // made before the phone refused its listing
  EXPECT_FALSE(fs::exists(local.path() / "DCIM (2)" / "a.jpg"));
  EXPECT_EQ(textOf(local.path() / "DCIM (2)" / "c.jpg"), "c.jpg");
}

TEST_F(FilesTransfersTest, NamesFromThePhoneCannotClimbOutOfTheChosenFolder) {
  addFolder("/sdcard/Download/Trip");
  open();
  // Both entries carry the path of the real readme.txt, so their content downloads normally and
  // the names alone are put to the test.
  cloud.script("GET", kListRoute, [&](const fakecloud::Request& request) {
    if (request.queryValue("path") != "/sdcard/Download/Trip") return cloud.routedAnswer(request);
    return Answer::json({{"entries",
                          {{{"name", "../../.config/autostart/x.desktop"},
                            {"path", "/sdcard/Download/readme.txt"},
                            {"size", 26}},
                           {{"name", ".."}, {"path", "/sdcard/Download/readme.txt"}, {"size", 26}}}}});
  });
  const fs::path into = local.path() / "into";
  fs::create_directory(into);
  chooser.answers = {{uriOf(into)}};
  model->download({entry("/sdcard/Download/Trip")});
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "Downloaded 2 items to " + into.string());
  std::vector<std::string> made;
  // The walk starts at the parent of the chosen folder on purpose. Taken literally from into/Trip,
  // "../../.config" would land right there, and the list would show it. Sorting is needed because
  // directory iteration has no set order.
  for (const auto& item : fs::recursive_directory_iterator(local.path()))
    made.push_back(fs::relative(item.path(), local.path()).string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"into", "into/Trip", "into/Trip/.._.._.config_autostart_x.desktop",
                                            "into/Trip/__"}));
}

TEST_F(FilesTransfersTest, OneChooserAtATimeAndOneTheDesktopAlreadyShowsCountsAsCancelled) {
  addFolder("/sdcard/Download/a");
  open();
  chooser.hold = true;
  model->download({entry("/sdcard/Download/a")});
  // The first chooser is still held open, so this call must not bring up a second: one request is
  // recorded. Completing the held one with an empty list cancels it and frees the picker.
  model->uploadFiles();
  ASSERT_TRUE(test::runLoopUntil([&] { return chooser.held != nullptr; }));
  EXPECT_EQ(chooser.requests.size(), 1u);
  EXPECT_TRUE(model->pickerOpen());
  chooser.held->complete({});
  ASSERT_TRUE(settle());
  EXPECT_FALSE(model->pickerOpen());

  chooser.hold = false;
  chooser.failure = kChooserAlreadyActive;
  const std::size_t before = notices.size();
  // This request does reach the chooser, which makes it the second one recorded, and fails there
  // because the desktop already shows a dialog. That is treated like a cancel: the picker is free
  // again and no notice appears.
  model->uploadFiles();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(model->pickerOpen());
  EXPECT_EQ(notices.size(), before);
  EXPECT_EQ(chooser.requests.size(), 2u);
}

TEST_F(FilesTransfersTest, PickedFilesGoUpIntoTheFolderShownAndTheListingFollowsWithTheSelectionKept) {
  open();
  model->only(entry("/sdcard/Download/readme.txt"));
  std::ofstream(local.path() / "one.txt") << "1";
  std::ofstream(local.path() / "two.txt") << "22";
  chooser.answers = {{uriOf(local.path() / "one.txt"), uriOf(local.path() / "two.txt")}};
  model->uploadFiles();
  // The notice is about the start of the uploads, so the test waits for both files to be on the
  // phone before it looks at the results.
  ASSERT_TRUE(test::runLoopUntil([&] {
    return phoneFiles().contains("/sdcard/Download/one.txt") && phoneFiles().contains("/sdcard/Download/two.txt");
  }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(chooser.requests.back().mode, ChooserRequest::Mode::openMany);
  EXPECT_EQ(chooser.requests.back().title, "Upload to Work phone");
  EXPECT_EQ(notices.back().text, "Uploading 2 items to Download");
  EXPECT_EQ(notices.back().style, NoticeStyle::upload);
  EXPECT_EQ(phoneFiles()["/sdcard/Download/two.txt"].content, "22");
  // Nobody calls refresh() here: the listing grows by itself from readme.txt to three entries, and
  // the selection made before the upload has to survive that.
  ASSERT_TRUE(test::runLoopUntil([&] { return model->listing() && model->listing()->size() == 3; }));
  EXPECT_EQ(selected(), std::vector<std::string>{"/sdcard/Download/readme.txt"});
}

TEST_F(FilesTransfersTest, AFolderGoesUpWithItsPlainFilesInTheirFoldersAndSaysWhenThereIsNothingToSend) {
  const fs::path trip = local.path() / "Trip";
  fs::create_directories(trip / "days");
  fs::create_directories(trip / "empty");
  std::ofstream(trip / "a.jpg") << "a";
  std::ofstream(trip / "days" / "b.jpg") << "b";
  std::ofstream(trip / "..\\..\\x") << "x";  // a backslash is part of the name on this system
  // This link points to the parent of Trip, so following it would lead back into Trip again and
  // again. Neither link is sent, and the folder without files adds nothing, which leaves the 3
  // items of the notice.
  fs::create_symlink(local.path(), trip / "loop");
  fs::create_symlink(trip / "a.jpg", trip / "link.jpg");
  open();
  chooser.answers = {{uriOf(trip)}};
  model->uploadFolder();
  ASSERT_TRUE(test::runLoopUntil([&] { return !notices.empty() && notices.back().style == NoticeStyle::upload; }));
  // Where each file was sent, as the service read it (the double itself refuses a name with "/.." in it).
  const auto sentPaths = [&] {
    std::vector<std::string> paths;
    for (const fakecloud::Request& request : cloud.requestsTo("POST", kListRoute)) {
      auto parts = fakecloud::parseMultipart(request.header("content-type").value_or(""), request.body);
      if (!parts) return std::vector<std::string>{"(unreadable upload)"};
      for (const fakecloud::FormPart& part : *parts)
        if (part.name == "path") paths.push_back(part.data);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  // The uploads go one after another: the last may still be on its way when another has landed.
  ASSERT_TRUE(test::runLoopUntil([&] { return sentPaths().size() >= 3; }));
  ASSERT_TRUE(test::runLoopUntil([&] { return phoneFiles().contains("/sdcard/Download/Trip/days/b.jpg"); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(chooser.requests.back().mode, ChooserRequest::Mode::folder);
  EXPECT_EQ(chooser.requests.back().title, "Upload a folder");
  EXPECT_EQ(notices.back().text, "Uploading Trip, 3 items");
  const std::vector<std::string> sent = sentPaths();
  EXPECT_EQ(sent, (std::vector<std::string>{"/sdcard/Download/Trip/..\\..\\x", "/sdcard/Download/Trip/a.jpg",
                                            "/sdcard/Download/Trip/days/b.jpg"}));

  chooser.answers = {{uriOf(trip / "empty")}};
  model->uploadFolder();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "empty is empty");
  EXPECT_EQ(notices.back().style, NoticeStyle::warning);

  // This folder was not created, and the notice differs from the one for a folder that exists with
  // nothing in it.
  chooser.answers = {{uriOf(local.path() / "Gone")}};
  model->uploadFolder();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "Gone could not be read");
}

}  // namespace
}  // namespace zelvo::files
