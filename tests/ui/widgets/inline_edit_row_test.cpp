// The in-place edit row in a real window: committing by Enter, by the focus moving on and by a click elsewhere,
// Escape, the checks before a save, and a refused save.
#include "ui/widgets/inline_edit_row.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "core/util/async/completer.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {
namespace {

// Each save waits for the test's answer.
struct SaveLog {
  // Texts in the order the saves were asked for; an empty list means that onSave was never called.
  std::vector<std::string> texts;
  // The answer that the current save waits for; unset until the first save starts.
  std::optional<Completer<std::optional<std::string>>> pending;
};

// The text is taken by value, so it belongs to the coroutine and does not depend on the caller
// while the save is suspended. Each call replaces the pending completer, so two saves must not
// overlap. An empty result accepts the text, a string is the sentence that refuses it.
Task<std::optional<std::string>> inlineSave(std::string text, SaveLog* log) {
  log->texts.push_back(std::move(text));
  log->pending.emplace();
  co_return co_await log->pending->future();
}

// The row sits above an entry, for moving the focus on, and an empty area, for a click that gives
// the focus to nothing. The log is declared before row_, so it is still there while the row and
// its save callback are torn down.
class InlineEditRowTest : public testing::Test {
 protected:
  InlineEditRowTest() {
    registerBundledFonts();
    installPaletteStyles();
    column_.set_border_width(24);
    column_.set_spacing(18);
    row_ = std::make_unique<InlineEditRow>(InlineEditRow::Options{
        .label = "Phone name",
        .value = "Work phone",
        .emptyText = "Default",
        .hint = "My Cloud Phone",
        .maxLength = 64,
        .onSave = [this](std::string text) { return inlineSave(std::move(text), &log_); }});
    column_.pack_start(*row_, false, false);
    other_.set_text("elsewhere");
    column_.pack_start(other_, false, false);
    column_.pack_start(ground_, true, true);
    ground_.set_size_request(-1, 120);
    window_.add(column_);
    window_.set_default_size(480, 300);
    column_.show_all();
    test::showAndWaitForDraw(window_);
  }

  // The focus may arrive later through the main loop, and the tests need it in the field for key
  // presses and for the selection.
  void startEditing() {
    row_->start();
    test::runLoopUntil([&] { return row_->field().hasFocus(); });
  }
  // Replaces the whole text in one go, without key events.
  void type(const std::string& text) { row_->text().setText(text); }
  // Ends the waiting save and runs the loop until the row has taken the result. It needs a pending
  // save; when the ASSERT fails it leaves just this helper, not the test that called it.
  void answer(std::optional<std::string> error) {
    ASSERT_TRUE(log_.pending);
    log_.pending->complete(std::move(error));
    test::runLoopUntil([&] { return !row_->saving(); });
  }

  Gtk::Window window_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Entry other_;
  Gtk::EventBox ground_;
  SaveLog log_;
  std::unique_ptr<InlineEditRow> row_;
};

TEST_F(InlineEditRowTest, EnterWithBlanksAroundTheOldValueSavesNothing) {
  EXPECT_EQ(row_->shownValue(), "Work phone");
  startEditing();
  ASSERT_NE(row_->field().entry(), nullptr);
  EXPECT_EQ(row_->field().entry()->get_text(), "Work phone");
  int start = 0, end = 0;
  EXPECT_TRUE(row_->field().entry()->get_selection_bounds(start, end)) << "the old value is selected";
  // All 10 characters of "Work phone" are selected, so typing would replace the old value at once.
  EXPECT_EQ(end - start, 10);

  // Trimmed, this equals the old value, so Enter ends the edit without calling onSave.
  type("  Work phone  ");
  test::pressKey(window_, GDK_KEY_Return);
  test::runLoopUntil([&] { return !row_->editing(); });
  EXPECT_TRUE(log_.texts.empty());
  EXPECT_FALSE(row_->error());
}

TEST_F(InlineEditRowTest, EmptyAndTooLongTextsStayInTheFieldWithTheirError) {
  startEditing();
  // Blanks alone count as empty, and a row that has a value refuses that and keeps the field open.
  type("   ");
  test::pressKey(window_, GDK_KEY_Return);
  EXPECT_EQ(row_->error(), "It can't be empty");
  EXPECT_TRUE(row_->editing());
  EXPECT_TRUE(row_->field().hasFocus());
  ASSERT_NE(row_->field().errorLine(), nullptr);
  EXPECT_EQ(row_->field().errorLine()->text(), "It can't be empty");

  std::string text(63, 'a');
  // 63 letters, the emoji and the exclamation mark make 65, one over the limit of 64.
  type(text + "\U0001F600!");  // 65 code points
  row_->commit();
  EXPECT_EQ(row_->error(), "Keep it under 64 characters");
  test::settle(window_);
  test::saveScreenshot(window_, "inline_edit_row_error");

  // The limit counts code points, not bytes: this text takes 63 + 4 = 67 bytes in UTF-8 and still
  // passes.
  type(text + "\U0001F600");  // 64: the emoji counts once
  row_->commit();
  EXPECT_TRUE(row_->saving());
  EXPECT_FALSE(row_->error());
  EXPECT_FALSE(row_->field().is_sensitive()) << "disabled while saving";
  row_->commit();  // a second commit while saving is ignored
  ASSERT_EQ(log_.texts.size(), 1u);
  EXPECT_EQ(log_.texts[0], text + "\U0001F600");
  answer(std::nullopt);
  EXPECT_FALSE(row_->editing());
  EXPECT_EQ(row_->shownValue(), "Work phone") << "the value shown is the caller's until it sets a new one";
}

TEST_F(InlineEditRowTest, LeavingTheFieldSavesAsEnterDoes) {
  startEditing();
  type("Lab phone");
  // No key is pressed here: losing the focus is enough to commit the text.
  other_.grab_focus();
  test::runLoopUntil([&] { return row_->saving(); });
  ASSERT_EQ(log_.texts, std::vector<std::string>{"Lab phone"});
  answer(std::nullopt);
  EXPECT_FALSE(row_->editing());

  // A click on something that takes no focus leaves the field too.
  row_->setValue("Lab phone");
  // This edit starts from "Lab phone", which the test had to set itself because a finished save
  // does not change the shown value.
  startEditing();
  type("Bench phone");
  // A Gtk::Box has no window of its own, so the allocation of ground_ already counts from the
  // corner of window_ and can be clicked as it is.
  const Gtk::Allocation ground = ground_.get_allocation();
  test::clickAt(window_, ground.get_x() + 40, ground.get_y() + 40);
  test::runLoopUntil([&] { return row_->saving(); });
  EXPECT_EQ(log_.texts.back(), "Bench phone");
  answer(std::nullopt);
}

TEST_F(InlineEditRowTest, EscapeDropsTheTypedText) {
  startEditing();
  type("Something else");
  test::pressKey(window_, GDK_KEY_Escape);
  EXPECT_FALSE(row_->editing());
  EXPECT_FALSE(row_->error());
  // Lets pending events run, so a save started late by the field losing its focus would show up in
  // the log.
  test::drainLoop();
  EXPECT_TRUE(log_.texts.empty());
  startEditing();
  EXPECT_EQ(row_->text().text(), "Work phone") << "the next edit starts from the value";
}

TEST_F(InlineEditRowTest, ARefusedSaveKeepsTheTextAndShowsTheCallersSentence) {
  startEditing();
  type("Bad name");
  test::pressKey(window_, GDK_KEY_Return);
  ASSERT_TRUE(row_->saving());
  // The edit goes on with the typed text, and the focus returns to the field for another try.
  answer("That name won't work: 1 to 64 characters.");
  EXPECT_TRUE(row_->editing());
  EXPECT_EQ(row_->error(), "That name won't work: 1 to 64 characters.");
  EXPECT_EQ(row_->text().text(), "Bad name");
  test::runLoopUntil([&] { return row_->field().hasFocus(); });
  test::settle(window_);
  test::saveScreenshot(window_, "inline_edit_row_refused");
}

TEST_F(InlineEditRowTest, AnEmptyValueShowsItsPlaceholderAndStartsEmpty) {
  row_->setValue("");
  // emptyText stands in for the value outside the edit, while hint belongs to the empty field
  // inside it.
  EXPECT_EQ(row_->shownValue(), "Default");
  startEditing();
  EXPECT_EQ(row_->text().text(), "");
  EXPECT_EQ(row_->field().options().hint, "My Cloud Phone");
  // Nothing typed into an empty value is no change.
  test::pressKey(window_, GDK_KEY_Return);
  EXPECT_FALSE(row_->editing());
  EXPECT_FALSE(row_->error());
  // The button's name is built from the label with its capital lowered: "Phone name" becomes "Edit
  // phone name".
  EXPECT_EQ(row_->pencil().get_accessible()->get_name(), "Edit phone name");
}

}  // namespace
}  // namespace zelvo::ui
