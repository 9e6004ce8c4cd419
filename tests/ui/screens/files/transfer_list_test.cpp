// The transfer list at the foot of a phone's file manager, in a real window over the service double's transfers.
#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "core/state/files_store.h"
#include "support/ui/accessible_find.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/screens/files/transfer_list.h"
#include "ui/theme/fonts.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using models::TransferState;

constexpr const char* kListPhone = "ph_work";
constexpr const char* kUploads = "/v1/devices/{phone}/files";

// The default of 3000 bytes is used by every upload here; the content plays no part in the checks.
api::UploadSource someBytes(const std::string& name, std::size_t size = 3000) {
  return api::UploadSource::bytes(name, api::Bytes(size, 'x'));
}

// Places one transfer list at the foot of an otherwise empty page. The tests start transfers
// through the store, not through the list, and then check that the list follows.
class TransferListTest : public AppWindowFixture {
 protected:
  // Runs once, before the first fixture and its window are made.
  static void SetUpTestSuite() { ui::registerBundledFonts(); }
  TransferListTest() {
    signInDemo();
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto made = std::make_unique<ui::TransferList>(kListPhone);
    list = made.get();
    // The box takes over the list, so the plain pointer kept above is good only while the page
    // lives.
    page->pack_end(*Gtk::manage(made.release()), Gtk::PACK_SHRINK);
    openPage(std::move(page));
  }

  FilesStore& files() { return state->files(); }
  // True once no transfer of this phone is in progress. Done and failed both count as settled, and
  // so does an empty list.
  bool settled() {
    return runLoopUntil([&] {
      for (const auto& row : files().transfersFor(kListPhone))
        if (row->state == TransferState::inProgress) return false;
      return true;
    });
  }

  ui::TransferList* list = nullptr;
};

TEST_F(TransferListTest, OpensIntoRowsWithRetryAndWakesOnlyForItsPhone) {
  EXPECT_FALSE(list->is_visible());  // no transfer, no space taken

  cloud.script("POST", kUploads, Answer::error(507, "storage_full", "The phone's storage is full."), 1);
  // The 507 is scripted for one request only. Waiting for this upload to settle before the next
  // one starts makes sure that holiday.mov gets it and notes.txt gets the usual answer.
  const FilesStore::TransferRow failed = files().uploadToDevice(kListPhone, someBytes("holiday.mov"), "/sdcard/DCIM");
  ASSERT_TRUE(settled());
  const FilesStore::TransferRow done = files().uploadToDevice(kListPhone, someBytes("notes.txt"), "/sdcard/Download");
  ASSERT_TRUE(settled());
  ASSERT_EQ(done->state, TransferState::done);
  ASSERT_EQ(failed->state, TransferState::failed);
  EXPECT_TRUE(list->is_visible());
  // Only the failure is counted: one of the two transfers is done and goes unmentioned.
  EXPECT_EQ(list->summaryLabel().get_text(), "1 transfer failed");

  // Another phone's progress does not wake this list.
  const int rebuilds = list->rebuilds();
  files().uploadToDevice("ph_elsewhere", someBytes("other.txt"), "/sdcard");
  runLoopUntil([&] { return files().transfersFor("ph_elsewhere").front()->state != TransferState::inProgress; });
  // The other upload ran to its end before this check, so its start, progress and finish all left
  // the count alone.
  EXPECT_EQ(list->rebuilds(), rebuilds);

  Gtk::Widget* show = findAccessible(*list, "Show transfers");
  ASSERT_NE(show, nullptr);
  // Shown just now: laid out before it is clicked.
  ASSERT_TRUE(runLoopUntil([&] { return show->get_allocated_width() > 1 && show->get_mapped(); }));
  clickMiddleOf(window, *show);
  ASSERT_TRUE(runLoopUntil([&] { return list->expanded(); }));
  // The finished transfer keeps its row beside the failed one.
  EXPECT_EQ(list->rowCount(), 2u);
  ASSERT_NE(findAccessible(*list, "Hide transfers"), nullptr);
  ASSERT_NE(findAccessible(*list, "The phone's storage is full."), nullptr);
  drainLoop();
  screenshot("transfer_list_failed_row");

  // Retry sends the same upload again on the same row.
  Gtk::Widget* retry = findAccessible(*list, "Retry");
  ASSERT_NE(retry, nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return retry->get_allocated_width() > 1 && retry->get_mapped(); }));
  clickMiddleOf(window, *retry);
  ASSERT_TRUE(runLoopUntil([&] { return failed->state == TransferState::done; }));
  // The plain title is back because the retried row no longer counts as failed.
  EXPECT_EQ(list->summaryLabel().get_text(), "Transfers");
  EXPECT_EQ(cloud.requestsTo("POST", kUploads).back().header("content-type").has_value(), true);
  EXPECT_EQ(findAccessible(*list, "Retry"), nullptr);
}

TEST_F(TransferListTest, ARunningTransferShowsItsShareAndCancelTakesItOff) {
  // The delayed answer keeps the transfer running: this test never moves the clock, so Cancel is
  // clicked before any answer comes.
  cloud.script("POST", kUploads, Answer::json({{"file", {{"id", "f"}}}}, 201).withDelay(500ms), 1);
  const FilesStore::TransferRow running = files().uploadToDevice(kListPhone, someBytes("big.iso"), "/sdcard");
  ASSERT_TRUE(runLoopUntil([&] { return list->is_visible(); }));
  // The substring counts characters, not bytes: 7 for the name, then space, dot and space make 10.
  // The share that follows depends on progress and is left out.
  EXPECT_EQ(list->summaryLabel().get_text().substr(0, 10), "big.iso · ");
  list->setExpanded(true);
  Gtk::Widget* cancel = findAccessible(*list, "Cancel");
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return cancel->get_allocated_width() > 1 && cancel->get_mapped(); }));
  clickMiddleOf(window, *cancel);
  // A cancelled transfer leaves the store altogether instead of staying as a failed row, and with
  // no rows left the list hides again.
  ASSERT_TRUE(runLoopUntil([&] { return files().transfersFor(kListPhone).empty(); }));
  EXPECT_FALSE(list->is_visible());
  EXPECT_EQ(list->rowCount(), 0u);
}

}  // namespace
}  // namespace zelvo::test
