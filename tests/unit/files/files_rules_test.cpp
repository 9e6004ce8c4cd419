// The file manager's rules without a phone: where it may stand, what it lists and how, and what it says.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/api/api_exception.h"
#include "core/files/file_listing.h"
#include "core/files/files_words.h"
#include "core/files/folder_rules.h"
#include "core/files/transfer_summary.h"

namespace zelvo::files {
namespace {

using nlohmann::json;
using models::FileTransfer;
using models::TransferDirection;
using models::TransferState;

// Builds an entry from the same kind of JSON body the service would send. Each path sits directly
// below /sdcard, and "mod_time" is left out altogether when no time is given, so the sorting test
// can include entries whose time is truly missing and not merely empty.
api::ApiFileEntry fileEntry(const std::string& name, std::int64_t size, std::optional<std::string> time = {},
                            bool folder = false) {
  json body{{"name", name}, {"path", "/sdcard/" + name}, {"is_dir", folder}, {"size", size}};
  if (time) body["mod_time"] = *time;
  return api::ApiFileEntry(body);
}

// Keeps the order of the entries, so one comparison of names checks both which entries were kept
// and how they were sorted.
std::vector<std::string> namesOf(const std::vector<api::ApiFileEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name());
  return names;
}

// withinStorage has no error result: whatever it refuses comes back as the storage root, so a
// caller always gets a folder it can list.
TEST(FilesFolderRule, KeepsOnlyFoldersOfTheStorageInTheirPlainForm) {
  struct Case {
    std::optional<std::string> asked;
    std::string folder;
  };
  // Repeated slashes and a trailing one are tidied away, so "//sdcard//DCIM//Camera" becomes
  // "/sdcard/DCIM/Camera". A dot segment is not resolved but refuses the whole path:
  // "/sdcard/./DCIM" falls back to "/sdcard" although it would resolve to a folder inside the
  // storage.
  const Case cases[] = {
      {std::nullopt, "/sdcard"},
      {"", "/sdcard"},
      {"/", "/sdcard"},
      {"/data", "/sdcard"},
      {"/sdcardX", "/sdcard"},              // a look-alike prefix
      {"/sdcardX/DCIM", "/sdcard"},
      {"sdcard/DCIM", "/sdcard"},           // not absolute
      {"/sdcard", "/sdcard"},
      {"/sdcard/", "/sdcard"},              // the root itself, so names below it get one slash
      {"/sdcard/DCIM", "/sdcard/DCIM"},
      {"/sdcard/DCIM/", "/sdcard/DCIM"},
      {"//sdcard//DCIM//Camera", "/sdcard/DCIM/Camera"},
      {"/sdcard/../data", "/sdcard"},       // passes a bare prefix test
      {"/sdcard/DCIM/..", "/sdcard"},
      {"/sdcard/./DCIM", "/sdcard"},
      {"/sdcard/..hidden", "/sdcard/..hidden"},  // a name, not a dot segment
  };
  for (const Case& c : cases) {
    // The absent path needs its own words here, or its trace would look the same as that of the
    // empty string in the next row.
    SCOPED_TRACE(c.asked.value_or("(none)"));
    EXPECT_EQ(withinStorage(c.asked), c.folder);
  }
}

// A crumb pairs its label with the full path down to that point, so a press on it can go straight
// there without joining names. Only the root gets a label of its own in place of its folder name.
TEST(FilesFolderRule, CrumbsLeadFromInternalStorageAndParentsStayInside) {
  EXPECT_EQ(crumbsOf("/sdcard"), (std::vector<Crumb>{{"Internal storage", "/sdcard"}}));
  EXPECT_EQ(crumbsOf("/sdcard/DCIM/Camera"),
            (std::vector<Crumb>{{"Internal storage", "/sdcard"}, {"DCIM", "/sdcard/DCIM"},
                                {"Camera", "/sdcard/DCIM/Camera"}}));
  EXPECT_EQ(parentFolder("/sdcard/DCIM/Camera"), "/sdcard/DCIM");
  EXPECT_EQ(parentFolder("/sdcard/DCIM"), "/sdcard");
  // The root is its own parent, so going up again and again stops at the storage and does not
  // reach "/".
  EXPECT_EQ(parentFolder("/sdcard"), "/sdcard");
  EXPECT_TRUE(isSameOrBelow("/sdcard/A/B", "/sdcard/A"));
  EXPECT_TRUE(isSameOrBelow("/sdcard/A", "/sdcard/A"));
  // "/sdcard/AB" begins with the text "/sdcard/A" but is a sibling. A plain prefix test would pass
  // it, so the character after the prefix has to count as well.
  EXPECT_FALSE(isSameOrBelow("/sdcard/AB", "/sdcard/A"));
}

TEST(FilesShownList, FiltersTrimmedInAnyCaseAndSortsEachColumnBothWaysFoldersFirst) {
  // The entries stand in an order that none of the cases expects, so an unsorted list fails each
  // of them. The mixed capitals matter too: compared by bytes, "Zeta" would come before "alpha"
  // and "Photo.jpg" before "b.txt".
  const std::vector<api::ApiFileEntry> listing = {
      fileEntry("b.txt", 30, "2026-01-03T00:00:00Z"),   fileEntry("Photo.jpg", 500, "2026-01-02T00:00:00Z"),
      fileEntry("Zeta", 0, "2026-01-05T00:00:00Z", true), fileEntry("alpha", 0, std::nullopt, true),
      fileEntry("c.bin", 9, std::nullopt),
  };
  struct Case {
    SortOrder order;
    std::vector<std::string> names;
  };
  // Folders stay in front in both directions; a descending order turns the two groups round
  // separately and does not reverse the list as a whole. By time ascending, "alpha" has no time
  // and so leads "Zeta", and for the same reason "c.bin" leads the files.
  const Case cases[] = {
      {{FilesSort::name, true}, {"alpha", "Zeta", "b.txt", "c.bin", "Photo.jpg"}},
      {{FilesSort::name, false}, {"Zeta", "alpha", "Photo.jpg", "c.bin", "b.txt"}},
      {{FilesSort::size, false}, {"alpha", "Zeta", "Photo.jpg", "b.txt", "c.bin"}},
      {{FilesSort::size, true}, {"alpha", "Zeta", "c.bin", "b.txt", "Photo.jpg"}},
      // A missing time counts as the start of 1970.
      {{FilesSort::modified, true}, {"alpha", "Zeta", "c.bin", "Photo.jpg", "b.txt"}},
      {{FilesSort::modified, false}, {"Zeta", "alpha", "b.txt", "Photo.jpg", "c.bin"}},
  };
  for (const Case& c : cases) {
    // Doubling the column's number and adding one for ascending gives each of the six cases a
    // number of its own in a failure message.
    SCOPED_TRACE(static_cast<int>(c.order.column) * 2 + c.order.ascending);
    std::vector<std::string> names = namesOf(shownEntries(listing, "", c.order));
    if (c.order.column == FilesSort::size) {  // the folders' sizes are equal: their order is not fixed
      // This has to stop the test when it fails: the ranges below start two places in, past the
      // two folders, and would run beyond the end of a shorter list.
      ASSERT_EQ(names.size(), 5u);
      EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
                std::vector<std::string>(c.names.begin() + 2, c.names.end()));
    } else {
      EXPECT_EQ(names, c.names);
    }
  }
  // The typed "  PhO " is cut to "PhO" and then found in "Photo.jpg" whatever the case. The empty
  // braces stand for the default order, by name ascending.
  EXPECT_EQ(namesOf(shownEntries(listing, "  PhO ", {})), std::vector<std::string>{"Photo.jpg"});
  // A filter of blanks alone is trimmed to nothing and hides no entry.
  EXPECT_EQ(namesOf(shownEntries(listing, "   ", {})).size(), 5u);
}

// pressed returns a new order and leaves the one it is called on unchanged, which is why the
// constant below can serve as the start of several presses.
TEST(FilesShownList, APressOnAHeadTurnsItsDirectionOrStartsAnotherColumnItsOwnWay) {
  const SortOrder start;
  EXPECT_EQ(start, (SortOrder{FilesSort::name, true}));
  EXPECT_EQ(start.pressed(FilesSort::name), (SortOrder{FilesSort::name, false}));
  // The direction of the old column is not carried over: name was ascending, yet size begins
  // descending, largest first.
  EXPECT_EQ(start.pressed(FilesSort::size), (SortOrder{FilesSort::size, false}));
  // The first press starts the column descending, newest first, and the second turns it to
  // ascending.
  EXPECT_EQ(start.pressed(FilesSort::modified).pressed(FilesSort::modified), (SortOrder{FilesSort::modified, true}));
  EXPECT_EQ((SortOrder{FilesSort::size, true}).pressed(FilesSort::name), (SortOrder{FilesSort::name, true}));
}

// These texts depend on the number, so zero, one and several are each checked: only one takes the
// singular, both in "item" and in "was".
TEST(FilesWords, CountsFailuresAndPreselections) {
  EXPECT_EQ(countText(0), "0 items");
  EXPECT_EQ(countText(1), "1 item");
  EXPECT_EQ(countText(12), "12 items");

  // An empty list of failures gives no text at all, which lets a caller tell success from
  // something to report.
  const api::ApiFileOpResult none(json{{"failed", json::array()}});
  EXPECT_EQ(failureReport(none, "deleted"), std::nullopt);
  // The extra braces make "failed" a list with one object in it. The path is cut to its last name
  // and the service's message serves as the reason.
  const api::ApiFileOpResult one(json{{"failed", {{{"path", "/sdcard/a/x.txt"}, {"message", "Busy"}}}}});
  EXPECT_EQ(failureReport(one, "deleted"), "x.txt was not deleted: Busy");
  // With several failures the text gives the count and then explains only the first. That one has
  // no message, so its code stands in as the reason; the entry for z, which has neither, is merely
  // counted.
  const api::ApiFileOpResult two(json{{"failed", {{{"path", "/sdcard/y"}, {"code", "file_not_found"}},
                                                  {{"path", "/sdcard/z"}}}}});
  EXPECT_EQ(failureReport(two, "moved"), "2 items were not moved. y: file_not_found");

  struct Case {
    std::string name;
    bool folder;
    int preselected;
  };
  // The number is how many characters the rename field selects, so that typing replaces the name
  // and keeps the extension. "archive.tar.gz" selects the 11 of "archive.tar", up to the last dot.
  // A folder's dot starts no extension, so all 9 are selected, and ".profile" has nothing before
  // its dot. "ünïcode" counts as 7 characters, not as its 9 bytes in UTF-8.
  const Case cases[] = {
      {"photo.jpg", false, 5}, {"archive.tar.gz", false, 11}, {"README", false, 6},
      {".profile", false, 0},  {"my.folder", true, 9},        {"ünïcode.txt", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renamePreselection(fileEntry(c.name, 1, std::nullopt, c.folder)), c.preselected);
  }
}

TEST(FilesWords, ListingFailuresSayWhatTheUserCanDo) {
  struct Case {
    std::string code;
    std::string text;
  };
  // Two codes share one sentence, because a folder that is gone and a path that is refused look
  // alike to the user. A code without a sentence of its own shows the message that came with the
  // exception.
  const Case cases[] = {
      {"device_not_running", "The phone is not running. Start it to see its files."},
      {"file_not_found", "That folder is not there any more."},
      {"invalid_path", "That folder is not there any more."},
      {"directory_too_large", "This folder has too much in it to list here. Open one of its folders instead."},
      {"anything_else", "The service said so."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The message, the flag and the status are the same in every case, so the code alone can be
    // what picks the text.
    EXPECT_EQ(listingErrorText(api::ApiException(c.code, "The service said so.", false, 409)), c.text);
  }
}

// Sets the state and progress directly instead of going through finished or failedWith, so a case
// can pair any state with any fraction, such as a failure at 0.3.
FileTransfer transfer(const std::string& name, TransferState state, double progress,
                      TransferDirection direction = TransferDirection::toPhone) {
  FileTransfer made = FileTransfer::started(name, 2048, direction);
  made.state = state;
  made.progress = progress;
  return made;
}

TEST(FilesTransferSummary, SaysWhatRunsOrFailedWithItsMarkAndMeter) {
  using Mark = TransferSummary::Mark;
  struct Case {
    const char* what;
    std::vector<FileTransfer> transfers;
    std::optional<TransferSummary> summary;
  };
  // Running transfers outrank failed ones, and failed ones outrank those that are done. In "one
  // running" the failed "b" is therefore not mentioned, and the text rounds to 42% while the meter
  // keeps 0.424. With two running, the names give way to a count and the meter shows the mean:
  // (0.42 + 0.58) / 2 = 0.5. The count of failures leaves out transfers that are done, and without
  // a running transfer there is no meter.
  const std::vector<Case> cases = {
      {"none", {}, std::nullopt},
      {"one running",
       {transfer("a.jpg", TransferState::inProgress, 0.424), transfer("b", TransferState::failed, 0)},
       TransferSummary{"a.jpg · 42%", Mark::running, false, 0.424}},
      {"a download and an upload",
       {transfer("a", TransferState::inProgress, 0.42, TransferDirection::fromPhone),
        transfer("b", TransferState::inProgress, 0.58)},
       TransferSummary{"2 transfers · 50%", Mark::running, false, 0.5}},
      {"one failed", {transfer("a", TransferState::failed, 0), transfer("b", TransferState::done, 1)},
       TransferSummary{"1 transfer failed", Mark::failed, true, std::nullopt}},
      {"two failed", {transfer("a", TransferState::failed, 0), transfer("b", TransferState::failed, 0.3)},
       TransferSummary{"2 transfers failed", Mark::failed, true, std::nullopt}},
      {"all done", {transfer("a", TransferState::done, 1)}, TransferSummary{"Transfers", Mark::done, false, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<TransferSummary> summary = summarizeTransfers(c.transfers);
    // Both sides must agree on whether there is a summary before either is read; once they do, the
    // check below is enough to skip the empty case.
    ASSERT_EQ(summary.has_value(), c.summary.has_value());
    if (!summary) continue;
    EXPECT_EQ(summary->text, c.summary->text);
    EXPECT_EQ(summary->mark, c.summary->mark);
    EXPECT_EQ(summary->inErrorColour, c.summary->inErrorColour);
    ASSERT_EQ(summary->fraction.has_value(), c.summary->fraction.has_value());
    if (summary->fraction) {
      // The fraction of several transfers is a computed mean, so it may differ from the written
      // 0.5 in its last bits.
      EXPECT_NEAR(*summary->fraction, *c.summary->fraction, 1e-9);
    }
  }
}

TEST(FilesTransferSummary, ARowSaysItsSizeWayAndTimeOrWhyItFailed) {
  FileTransfer up = FileTransfer::started("a.jpg", 2048, TransferDirection::toPhone).finished();
  EXPECT_EQ(transferRowLine(up), "2 KB · to phone · just now");
  FileTransfer down = FileTransfer::started("b", 10, TransferDirection::fromPhone).finished();
  EXPECT_EQ(transferRowLine(down), "10 B · from phone · just now");
  // The reason takes the place of the whole line, so size, direction and time are gone from a
  // failed row.
  EXPECT_EQ(transferRowLine(up.failedWith("The phone is full.")), "The phone is full.");
  // Sets the failed state by hand and clears the error, to reach the fallback text for a failure
  // that came without a reason.
  FileTransfer silent = up;
  silent.state = TransferState::failed;
  silent.error.reset();
  EXPECT_EQ(transferRowLine(silent), "Transfer failed");
}

}  // namespace
}  // namespace zelvo::files
