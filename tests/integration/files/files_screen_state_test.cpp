// A phone's file manager without its screen, over the files store of a signed-in app state and the service double.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integration/files/files_screen_fixture.h"

namespace zelvo::files {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using nlohmann::json;

// The start folder comes with a trailing slash, and home() and path() both report it without one.
// From there the test walks down to Camera, back home, then up to /sdcard, and asks at each stop
// whether back would leave the screen. Folder changes load asynchronously, so settle() has to come
// before the path is checked.
TEST_F(FilesScreenStateTest, StartsInItsFolderAndBackClosesAtHomeOrTheRootButGoesUpBelowHome) {
  addFolder("/sdcard/DCIM");
  addFolder("/sdcard/DCIM/Camera");
  open("/sdcard/DCIM/");
  EXPECT_EQ(model->home(), "/sdcard/DCIM");
  EXPECT_EQ(model->path(), "/sdcard/DCIM");
  EXPECT_TRUE(model->backLeaves());
  model->activate(entry("/sdcard/DCIM/Camera"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(model->crumbs().back().path, "/sdcard/DCIM/Camera");
  EXPECT_FALSE(model->backLeaves());
  model->back();
  ASSERT_TRUE(settle());
  EXPECT_EQ(model->path(), "/sdcard/DCIM");
  model->up();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(model->atRoot());
  EXPECT_TRUE(model->backLeaves());  // the root, also below home
  // A selection takes back for itself: even at the root backLeaves() turns false while an entry is
  // selected, and the next back() empties the selection instead of closing. Nothing is loaded for
  // that, so no settle() is needed in between.
  model->only(entry("/sdcard/Download"));
  EXPECT_FALSE(model->backLeaves());
  model->back();
  EXPECT_TRUE(model->selection().empty());
  model->up();  // nothing above the root
  EXPECT_EQ(model->path(), "/sdcard");
}

// The race is built from two loads. Download's answer is held for 300 ms of virtual time, while
// Pictures, asked for later, answers at once. The script is set after open(), so the first listing
// does not fall under the delay.
TEST_F(FilesScreenStateTest, ANewerLoadWinsOverAnOlderOneStillOnItsWay) {
  open();
  cloud.script("GET", kListRoute, [&](const fakecloud::Request& request) {
    Answer answer = cloud.routedAnswer(request);
    if (request.queryValue("path") == "/sdcard/Download") answer.withDelay(300ms);
    return answer;
  });
  model->open("/sdcard/Download");
  EXPECT_EQ(model->listing(), std::nullopt);  // a fresh folder shows the loading state
  // The older request has to be on its way before the newer one starts; otherwise the order of the
  // two loads would be left to chance.
  ASSERT_TRUE(untilHeld());
  model->open("/sdcard/Pictures");
  ASSERT_TRUE(test::runLoopUntil([&] { return model->listing().has_value(); }));
  // Advancing by exactly the scripted delay lets the Download answer out, and settle() lets it
  // arrive. Without this step the checks below would pass merely because the late answer had not
  // come yet.
  virtualTime().advance(300ms);
  ASSERT_TRUE(settle());
  EXPECT_EQ(model->path(), "/sdcard/Pictures");
  EXPECT_TRUE(model->listing()->empty());  // the Download answer, late, changed nothing
}

TEST_F(FilesScreenStateTest, SelectsByClickRangeStepAndAllAsTheShownListOrdersIt) {
  for (const char* name : {"a", "b"}) addFolder(std::string("/sdcard/Download/") + name);
  for (const char* name : {"c.txt", "d.txt", "photo.jpg"}) addFile(std::string("/sdcard/Download/") + name);
  open();
  const std::string dir = "/sdcard/Download/";
  // Folders come first, then files, by name in both groups; readme.txt comes with the fixture. The
  // ranges and steps below are counted along this order, so a wrong one stops the test here.
  ASSERT_EQ(shownPaths(), (std::vector<std::string>{dir + "a", dir + "b", dir + "c.txt", dir + "d.txt",
                                                    dir + "photo.jpg", dir + "readme.txt"}));
  // Ranges both ways from the anchor, which stays.
  model->click(entry(dir + "b"));
  // A range is counted afresh from the anchor and replaces the one before. From b to d.txt gives
  // b, c.txt, d.txt; the next range, from b up to a, gives a and b, so c.txt and d.txt drop out
  // again.
  model->click(entry(dir + "d.txt"), {.shift = true});
  EXPECT_EQ(selected(), (std::vector<std::string>{dir + "b", dir + "c.txt", dir + "d.txt"}));
  model->range(entry(dir + "a"));
  EXPECT_EQ(selected(), (std::vector<std::string>{dir + "a", dir + "b"}));
  EXPECT_EQ(model->anchor(), dir + "b");
  EXPECT_GE(focused, 2);

  // Steps stop at the ends; without an anchor up starts from the last entry and down from the first.
  struct Step {
    std::optional<std::string> anchor;
    int delta;
    bool extend;
    std::vector<std::string> selection;
  };
  // In the list a is first and readme.txt last, so +1 from readme.txt and -1 from a stay where
  // they are. With extend set, +1 from c.txt keeps c.txt and adds d.txt; without it the selection
  // is just the entry stepped to.
  const Step steps[] = {
      {dir + "readme.txt", +1, false, {dir + "readme.txt"}},
      {dir + "a", -1, false, {dir + "a"}},
      {std::nullopt, -1, false, {dir + "readme.txt"}},
      {std::nullopt, +1, false, {dir + "a"}},
      {dir + "c.txt", +1, true, {dir + "c.txt", dir + "d.txt"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.anchor.value_or("none") + " " + std::to_string(s.delta));
    model->clearSelection();
    if (s.anchor) {
      model->only(entry(*s.anchor));
    } else {
      // The rows without an anchor get that state by loading the folder again, because the rows
      // before them have left an anchor on some entry. The loop does not rely on clearSelection()
      // to drop it.
      model->open(dir);
      ASSERT_TRUE(settle());
    }
    model->step(s.delta, s.extend);
    EXPECT_EQ(selected(), s.selection);
  }

  // Select all under a filter adds what shows; a selected entry the filter hides is kept, and no operation takes it.
  model->only(entry(dir + "a"));
  // The filter text is trimmed and matched without regard to case: "  TXT " leaves c.txt, d.txt
  // and readme.txt. Entry a was selected before and is now hidden, so selection() holds four
  // entries while chosen() holds three.
  model->setFilterText("  TXT ");
  model->selectAll();
  EXPECT_EQ(selected(), (std::vector<std::string>{dir + "a", dir + "c.txt", dir + "d.txt", dir + "readme.txt"}));
  std::vector<std::string> chosen;
  for (const auto& item : model->chosen()) chosen.push_back(item.path());
  EXPECT_EQ(chosen, (std::vector<std::string>{dir + "c.txt", dir + "d.txt", dir + "readme.txt"}));
  // Deleting takes chosen(), not the whole selection, which is why the question says 3 items and
  // folder a is still on the phone afterwards.
  model->remove(model->chosen());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(phoneFiles().contains(dir + "a"));
  EXPECT_FALSE(phoneFiles().contains(dir + "c.txt"));
  EXPECT_EQ(confirmations.back().title, "Delete 3 items?");
  EXPECT_EQ(confirmations.back().message, "They go from the phone for good. This cannot be undone.");
}

TEST_F(FilesScreenStateTest, TwoClicksOpenWithinTheirSpanWithoutCtrlOrShift) {
  addFolder("/sdcard/Download/a");
  open();
  const api::ApiFileEntry folder = entry("/sdcard/Download/a");
  struct Case {
    std::chrono::milliseconds apart;
    ClickKeys second;
    bool opens;
    bool selected;
  };
  // The span ends just before 420 ms: 419 ms still opens the folder, 420 ms counts as two single
  // clicks. With shift the second click is a range from the folder to itself, so it stays
  // selected. Meta does not stop the opening, unlike ctrl and shift.
  const Case cases[] = {
      {419ms, {}, true, true},
      {420ms, {}, false, true},
      {100ms, {.ctrl = true}, false, false},  // the second click toggles it off again
      {100ms, {.shift = true}, false, true},
      {100ms, {.meta = true}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apart.count());
    virtualTime().advance(1s);  // apart from the case before
    model->open("/sdcard/Download");
    ASSERT_TRUE(settle());
    model->click(folder);
    virtualTime().advance(c.apart);
    model->click(folder, c.second);
    ASSERT_TRUE(settle());
    EXPECT_EQ(model->path(), c.opens ? "/sdcard/Download/a" : "/sdcard/Download");
    // Opening moves to another folder, so the selection is compared just for the rows that stay;
    // the `selected` value of the opening rows is not read.
    if (!c.opens) {
      EXPECT_EQ(model->selection().contains(folder.path()), c.selected);
    }
  }
}

TEST_F(FilesScreenStateTest, CopyCutPasteRenameNewFolderAndDeleteSayWhatTheyDid) {
  addFolder("/sdcard/A");
  open();
  const std::string readme = "/sdcard/Download/readme.txt";
  // The second argument tells a copy (false) from a cut (true). Copying here leaves the original
  // in Download, and the declined delete at the end of the test still needs it there.
  model->copy({entry(readme)}, false);
  EXPECT_EQ(notices.back().text, "1 item copied. Open a folder and paste.");
  EXPECT_EQ(notices.back().style, NoticeStyle::clipboard);
  model->open("/sdcard/A");
  ASSERT_TRUE(settle());
  model->paste();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "1 item pasted");
  EXPECT_TRUE(phoneFiles().contains("/sdcard/A/readme.txt"));
  EXPECT_TRUE(state->files().fileClipboard().has_value());  // a copy stays for further pastes

  model->copy({entry("/sdcard/A/readme.txt")}, true);
  EXPECT_EQ(lastNotice(), "1 item cut. Open a folder and paste.");
  model->open("/sdcard/Pictures");
  ASSERT_TRUE(settle());
  model->paste();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "1 item moved");
  EXPECT_EQ(state->files().fileClipboard(), std::nullopt);
  EXPECT_TRUE(phoneFiles().contains("/sdcard/Pictures/readme.txt"));

  // The same name sends nothing; a new one selects the entry under it.
  names = {"readme.txt", "notes.txt"};
  // The two scripted names answer the two rename questions in turn. The first equals the current
  // name, so no request goes out; the second is a real change.
  model->rename(entry("/sdcard/Pictures/readme.txt"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/files/rename"), 0u);
  EXPECT_EQ(asked.back().title, "Rename");
  // Six is the length of "readme": the name is preselected up to its extension, so typing over it
  // keeps ".txt". The folder name "New folder" further down is preselected in full, with 10
  // characters.
  EXPECT_EQ(asked.back().preselected, 6);
  model->rename(entry("/sdcard/Pictures/readme.txt"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "Renamed to notes.txt");
  EXPECT_EQ(selected(), std::vector<std::string>{"/sdcard/Pictures/notes.txt"});

  // A folder made below a start folder given with a trailing slash gets one slash.
  model.reset();
  open("/sdcard/Download/");
  names = {"Trip"};
  model->newFolder();
  ASSERT_TRUE(settle());
  EXPECT_EQ(asked.back().text, "New folder");
  EXPECT_EQ(asked.back().preselected, 10);
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/files/mkdir").back().json()["path"], "/sdcard/Download/Trip");
  EXPECT_EQ(selected(), std::vector<std::string>{"/sdcard/Download/Trip"});
  const std::size_t before = notices.size();

  model->remove({entry("/sdcard/Download/Trip")});
  ASSERT_TRUE(settle());
  // A single entry is named in the title instead of being counted, and because it is a folder the
  // message warns about its contents.
  EXPECT_EQ(confirmations.back().title, "Delete Trip?");
  EXPECT_EQ(confirmations.back().message, "Folders go with everything in them. This cannot be undone.");
  ASSERT_EQ(notices.size(), before + 1);  // no notice for the new folder
  EXPECT_EQ(lastNotice(), "1 item deleted");
  EXPECT_TRUE(selected().empty());

  // From here the confirmation is declined, so remove() has to stop at the question and leave the
  // file alone.
  confirming = false;
  model->remove({entry(readme)});
  ASSERT_TRUE(settle());
  EXPECT_TRUE(phoneFiles().contains(readme));
}

TEST_F(FilesScreenStateTest, AFolderDoesNotGoIntoItselfButALookAlikeSiblingTakesIt) {
  addFolder("/sdcard/A");
  addFolder("/sdcard/A/B");
  addFolder("/sdcard/AB");
  open("/sdcard");
  model->copy({entry("/sdcard/A")}, true);
  // Both the folder itself and a folder below it are refused. /sdcard/AB, used afterwards, also
  // begins with the characters "/sdcard/A", so a comparison of bare prefixes without the slash
  // would refuse it too.
  for (const char* inside : {"/sdcard/A/B", "/sdcard/A"}) {
    model->open(inside);
    ASSERT_TRUE(settle());
    model->paste();
    ASSERT_TRUE(settle());
    EXPECT_EQ(lastNotice(), "A folder cannot go inside itself");
    EXPECT_EQ(notices.back().style, NoticeStyle::warning);
  }
  // The refusal is made before any request is sent, and it does not spend the cut: the paste into
  // /sdcard/AB works without cutting again.
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/files/move"), 0u);
  model->open("/sdcard/AB");
  ASSERT_TRUE(settle());
  model->paste();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "1 item moved");
  EXPECT_TRUE(phoneFiles().contains("/sdcard/AB/A/B"));
}

TEST_F(FilesScreenStateTest, ListingFailuresReplaceTheListWithTheirSentence) {
  open();
  struct Case {
    Answer answer;
    std::string text;
  };
  const Case cases[] = {
      {Answer::error(409, "device_not_running", "Off."), "The phone is not running. Start it to see its files."},
      {Answer::error(404, "file_not_found", "Gone."), "That folder is not there any more."},
      {Answer::error(422, "directory_too_large", "Big."),
       "This folder has too much in it to list here. Open one of its folders instead."},
      {Answer::error(500, "boom", "The service broke."), "The service broke."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The count of 1 uses the scripted failure up on this refresh, so the next row starts clean
    // and the load() after the loop gets a regular listing that clears the error. The first three
    // failures have sentences of their own; the unknown "boom" shows the service's message.
    cloud.script("GET", kListRoute, c.answer, 1);
    model->refresh();
    ASSERT_TRUE(settle());
    EXPECT_EQ(model->errorText(), c.text);
    EXPECT_TRUE(model->listing().has_value());  // a refresh keeps the list it had
  }
  model->load();
  ASSERT_TRUE(settle());
  EXPECT_EQ(model->errorText(), std::nullopt);
}

TEST_F(FilesScreenStateTest, OperationFailuresSayWhyAndANotOfferedOneHidesTheOperations) {
  open();
  const char* kMkdir = "/v1/devices/{phone}/files/mkdir";
  cloud.script("POST", kMkdir, Answer::error(403, "owner_only", "Only the owner may do that."), 1);
  names = {"x"};
  model->newFolder();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "Only the owner may do that.");
  EXPECT_EQ(notices.back().style, NoticeStyle::warning);
  EXPECT_FALSE(notices.back().actionLabel.has_value());
  EXPECT_FALSE(model->fileOpsUnavailable());

  // A bare 405 is read as a server without this operation, unlike the 403 above, whose message is
  // passed on and which leaves the operations on offer.
  cloud.script("POST", kMkdir, Answer::empty(405), 1);
  names = {"x"};
  model->newFolder();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "This phone cannot do that yet. It comes with an update to its server.");
  EXPECT_TRUE(model->fileOpsUnavailable());
  // A failure has to release busy(), or the delete below would be dropped as a second operation.
  // The unavailable flag does not block it either: remove() still sends its request.
  EXPECT_FALSE(model->busy());

  // Some of a delete failing: the first failure is named, and nothing says it all went.
  const char* kDelete = "/v1/devices/{phone}/files/delete";
  cloud.script("POST", kDelete,
               Answer::json({{"failed", {{{"path", "/sdcard/Download/readme.txt"}, {"message", "It is open."}}}}}), 1);
  model->remove({entry("/sdcard/Download/readme.txt")});
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "readme.txt was not deleted: It is open.");
}

TEST_F(FilesScreenStateTest, ASecondOperationWhileOneRunsIsDropped) {
  open();
  cloud.script("POST", "/v1/devices/{phone}/files/delete", Answer::json({{"failed", json::array()}}).withDelay(200ms),
               1);
  model->remove({entry("/sdcard/Download/readme.txt")});
  ASSERT_TRUE(untilHeld());
  EXPECT_TRUE(model->busy());
  names = {"x"};
  model->newFolder();
  // The name is still asked for while the delete runs; the new folder is dropped after that.
  // Waiting for the question shows that newFolder() really ran, so zero mkdir requests means
  // dropped and not merely late.
  ASSERT_TRUE(test::runLoopUntil([&] { return asked.size() == 1; }));
  virtualTime().advance(200ms);
  ASSERT_TRUE(settle());
  EXPECT_EQ(sent("POST", "/v1/devices/{phone}/files/mkdir"), 0u);
  EXPECT_FALSE(model->busy());
}

TEST_F(FilesScreenStateTest, ACutIsSpentAfterAPartialFailureAndAfterTheScreenWent) {
  addFolder("/sdcard/A");
  open();
  const char* kMove = "/v1/devices/{phone}/files/move";
  model->copy({entry("/sdcard/Download/readme.txt")}, true);
  // One entry was pasted but the answer lists two failures, and the notice follows the answer: it
  // counts 2 and names the first. There is no "message" in these items, so the code "busy" stands
  // in its place.
  cloud.script("POST", kMove,
               Answer::json({{"failed", {{{"path", "/sdcard/Download/readme.txt"}, {"code", "busy"}},
                                         {{"path", "/sdcard/Download/x"}, {"code", "busy"}}}}}),
               1);
  model->open("/sdcard/A");
  ASSERT_TRUE(settle());
  model->paste();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastNotice(), "2 items were not moved. readme.txt: busy");
  EXPECT_EQ(state->files().fileClipboard(), std::nullopt);

  model->open("/sdcard/Download");
  ASSERT_TRUE(settle());
  model->copy({entry("/sdcard/Download/readme.txt")}, true);
  model->open("/sdcard/A");
  ASSERT_TRUE(settle());
  cloud.script("POST", kMove, Answer::json({{"failed", json::array()}}).withDelay(200ms), 1);
  model->paste();
  ASSERT_TRUE(untilHeld());
  const std::size_t before = notices.size();
  // The screen's model is destroyed while the move is still held. The notices are counted before
  // that, and drainLoop() later gives a stray one the chance to turn up before they are compared.
  model.reset();
  virtualTime().advance(200ms);
  // The move outlives the screen: its answer still spends the cut, and nobody is told.
  ASSERT_TRUE(test::runLoopUntil([&] { return state->files().fileClipboard() == std::nullopt; }));
  test::drainLoop();
  EXPECT_EQ(notices.size(), before);
}

TEST_F(FilesScreenStateTest, TryAgainAfterALostAnswerSendsTheSameKey) {
  open();
  const char* kMkdir = "/v1/devices/{phone}/files/mkdir";
  cloud.script("POST", kMkdir, Answer::dropped(), 1);
  names = {"x"};
  model->newFolder();
  ASSERT_TRUE(settle());
  ASSERT_FALSE(notices.empty());
  // Kept as a copy because running the action may add notices, which can move the stored ones
  // while their action is still in use.
  const FilesNotice failure = notices.back();
  EXPECT_EQ(failure.actionLabel, "Try again");
  EXPECT_EQ(failure.style, NoticeStyle::warning);
  ASSERT_TRUE(failure.action);
  failure.action();
  ASSERT_TRUE(settle());
  const auto requests = cloud.requestsTo("POST", kMkdir);
  // At least two requests, not exactly two, as the test does not fix how often the lost one is
  // sent. What matters is that they share one key, by which a service can recognise a repeated
  // change instead of making it twice.
  ASSERT_GE(requests.size(), 2u);
  const std::optional<std::string> key = requests.front().header("idempotency-key");
  ASSERT_TRUE(key.has_value());
  for (const auto& request : requests) EXPECT_EQ(request.header("idempotency-key"), key);
  EXPECT_TRUE(phoneFiles().contains("/sdcard/Download/x"));
  EXPECT_EQ(selected(), std::vector<std::string>{"/sdcard/Download/x"});

  names = {"y"};
  model->newFolder();
  ASSERT_TRUE(settle());
  EXPECT_NE(cloud.requestsTo("POST", kMkdir).back().header("idempotency-key"), key);  // another change, another key
}

}  // namespace
}  // namespace zelvo::files
