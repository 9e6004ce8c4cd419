/*
 * Checks how widgets find a shared value through their ancestors in the GTK tree, and when a
 * change of that value wakes them. The model tests put a scope on one box, watch it from labels
 * inside and outside, then change the model, move a label or drop the scope, and compare counters
 * raised by the callbacks. The selection test does the same with a store that emits typed events.
 * The pane tests resize a shown window and read widths back through the panes. The watches are
 * held in locals until the test ends.
 */
#include "ui/runtime/scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <string>

#include "core/util/event_stream.h"
#include "core/util/listenable.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/model_scope.h"
#include "ui/runtime/pane_scope.h"

namespace zelvo::ui {
namespace {

struct Model : Listenable {
  void change() { notifyListeners(); }
};
using TestModelScope = ModelScope<Model>;

TEST(ModelScopeTest, ChangeReachesOnlyItsDependents) {
  Gtk::Window window;
  Gtk::Box root(Gtk::ORIENTATION_VERTICAL);
  Gtk::Box inside, outside;
  Gtk::Label watcher, reader, stranger;
  Model model;
  TestModelScope scope(inside, model);
  inside.add(watcher);
  inside.add(reader);
  outside.add(stranger);
  root.add(inside);
  root.add(outside);
  window.add(root);

  int watcherHeard = 0, strangerHeard = 0;
  // Both watches are taken after the tree is joined up, so watcher resolves to the scope on inside
  // while stranger, under outside, finds none.
  auto watch = TestModelScope::of(watcher, [&] { ++watcherHeard; });
  auto strangerWatch = TestModelScope::of(stranger, [&] { ++strangerHeard; });
  EXPECT_EQ(TestModelScope::read(reader), &model);
  EXPECT_EQ(TestModelScope::read(stranger), nullptr);
  EXPECT_EQ(AppScope::read(reader), nullptr) << "a scope of another kind is not found";
  EXPECT_EQ(*watch.value(), &model);

  model.change();
  model.change();
  EXPECT_EQ(watcherHeard, 2);
  EXPECT_EQ(strangerHeard, 0);

  // Moved under another scope, the dependent follows it and leaves the old model.
  Model other;
  TestModelScope otherScope(outside, other);
  inside.remove(watcher);
  outside.add(watcher);
  EXPECT_GE(watcherHeard, 3);
  EXPECT_EQ(*watch.value(), &other);
  // The move may tell the dependent more than once, so its exact count is not fixed. The checks
  // below are relative to it: the old model must add 0 and the new one 1.
  int before = watcherHeard;
  model.change();
  EXPECT_EQ(watcherHeard, before);
  other.change();
  EXPECT_EQ(watcherHeard, before + 1);
  EXPECT_EQ(strangerHeard, 0) << "anchored before the new scope existed, the stranger finds it when anchored again";
  EXPECT_EQ(strangerWatch.value(), nullptr);
}

TEST(ModelScopeTest, DependentSurvivesItsScope) {
  Gtk::Window window;
  Gtk::Box box;
  Gtk::Label label;
  box.add(label);
  window.add(box);
  Model model;
  int heard = 0;
  // Held by pointer so that the scope can end before both the model and the label watching it.
  auto scope = std::make_unique<TestModelScope>(box, model);
  auto watch = TestModelScope::of(label, [&] { ++heard; });
  scope.reset();
  // The model outlives the scope, so this notice would still reach the label if the ended scope
  // had left its listener behind.
  model.change();
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(watch.scope(), nullptr);
}

// A store with typed notices: the phones that changed, by id.
struct PhoneCounts {
  struct Changed {
    std::string id;
  };
  // Raises the count before emitting, so a listener that reads the store during the event sees the
  // new value. An unknown id starts at 0, so its first tick gives 1.
  void tick(const std::string& id) {
    ++counts[id];
    changes.emit(Changed{id});
  }
  // Emits the same event with the counts untouched, which lets a test tell an event from a change
  // of value.
  void touch(const std::string& id) { changes.emit(Changed{id}); }
  std::map<std::string, int> counts;
  EventStream<Changed> changes;
};
using PhoneCountsScope = ModelScope<PhoneCounts>;

TEST(ModelScopeTest, ASelectionWakesItsWidgetOnlyWhenItsValueChanges) {
  Gtk::Window window;
  Gtk::Box box;
  Gtk::Label first, second;
  box.add(first);
  box.add(second);
  window.add(box);
  PhoneCounts store;
  PhoneCountsScope scope(box, store);

  // Builds the selector for one id. The inner lambda keeps its own copy of the id because it
  // outlives this call. Its lookup inserts a missing id as 0, so it needs a non-const store, and
  // the first value selected is 0 rather than absent.
  auto countOf = [](const std::string& id) {
    return [id](PhoneCounts& counts) { return counts.counts[id]; };
  };
  auto changes = [](PhoneCounts& counts) -> EventStream<PhoneCounts::Changed>& { return counts.changes; };
  int firstWoken = 0, secondWoken = 0;
  // The first watch has no filter, so only the comparison of selected values can keep it asleep.
  // The second also passes a predicate that lets through events for b alone.
  auto firstWatch = PhoneCountsScope::select(first, std::function(changes), countOf("a"), [&] { ++firstWoken; });
  auto secondWatch = PhoneCountsScope::select(second, std::function(changes), countOf("b"), [&] { ++secondWoken; },
                                              std::function([](const PhoneCounts::Changed& c) { return c.id == "b"; }));
  ASSERT_NE(firstWatch.value(), nullptr);
  EXPECT_EQ(*firstWatch.value(), 0);

  store.tick("a");
  store.touch("a");  // a notice without a change of the value
  store.tick("a");
  // Three events for a take the value from 0 to 1, leave it at 1, then make it 2: two changes, so
  // two wakes.
  EXPECT_EQ(firstWoken, 2);
  EXPECT_EQ(*firstWatch.value(), 2);
  EXPECT_EQ(secondWoken, 0);
  store.tick("b");
  EXPECT_EQ(secondWoken, 1);
  EXPECT_EQ(firstWoken, 2);

  // Taken out of the scope's reach, the widget is told once and hears nothing more.
  box.remove(first);
  EXPECT_EQ(firstWoken, 3);
  EXPECT_EQ(firstWatch.value(), nullptr);
  store.tick("a");
  EXPECT_EQ(firstWoken, 3);
}

// Two panes side by side: the left asks for 300 pixels and does not expand, the right takes the
// rest, so the first window of 800 gives 300 and 500.
class PaneScopeTest : public testing::Test {
 protected:
  PaneScopeTest() {
    window_.set_default_size(800, 300);
    left_.set_size_request(300, -1);
    left_.add(leftPage_);
    right_.add(column_);
    column_.add(rightPage_);
    row_.pack_start(left_, false, false);
    row_.pack_start(right_, true, true);
    window_.add(row_);
    test::showAndWaitForDraw(window_);
  }

  // A resize is a request that GTK carries out later in the main loop, so this waits until the
  // window has the new width and the right pane has recorded its share. For 900 that share is 600.
  void resize(int width) {
    window_.resize(width, 300);
    ASSERT_TRUE(test::runLoopUntil([&] {
      return window_.get_allocated_width() == width && right_.width() == width - 300;
    }));
  }

  Gtk::Window window_;
  Gtk::Box row_;
  PaneScope left_, right_;
  Gtk::Label leftPage_{"left"};
  ContentColumn column_{760};
  Gtk::Label rightPage_{"right"};
};

TEST_F(PaneScopeTest, PagesReadTheirPaneAndHearOnlyItsChanges) {
  int leftHeard = 0, rightHeard = 0;
  auto leftWatch = PaneScope::watch(leftPage_, [&] { ++leftHeard; });
  auto rightWatch = PaneScope::watch(rightPage_, [&] { ++rightHeard; });
  resize(900);
  EXPECT_EQ(PaneScope::widthOf(leftPage_), 300);
  EXPECT_EQ(PaneScope::widthOf(rightPage_), 600);
  // Drops whatever the first resize counted, so the next checks measure a single resize.
  leftHeard = rightHeard = 0;

  resize(1000);
  EXPECT_EQ(rightHeard, 1);
  EXPECT_EQ(leftHeard, 0) << "the left pane kept its width";

  // At a window of 1000 the right pane already holds 1000 - 300 = 700.
  right_.setWidth(700);
  EXPECT_EQ(rightHeard, 1) << "the same width again tells nobody";
  // The row holds the panes and lies inside neither, so it has no pane width and falls back to the
  // window's 1000.
  EXPECT_EQ(PaneScope::widthOf(row_), std::nullopt);
  EXPECT_EQ(PaneScope::widthOrWindowOf(row_), 1000);
}

TEST_F(PaneScopeTest, ContentColumnCentresItsPageInThePane) {
  struct Case {
    int window;
    int x;
    int width;
  };
  // The right pane is the window less the 300-pixel left pane.
  const Case cases[] = {{800, 0, 500}, {1060, 0, 760}, {1280, 110, 760}};
  // The pane is 500, 760 and 980 wide in turn. Below the column's limit of 760 the page fills it,
  // at 760 it just fits, and at 980 the spare 220 is split into 110 on either side.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    resize(c.window);
    test::settle(window_);
    auto placed = rightPage_.get_allocation();
    EXPECT_EQ(placed.get_width(), c.width);
    // Taking away the pane's own x leaves the page's offset within the pane, which is what the
    // cases give.
    EXPECT_EQ(placed.get_x() - right_.get_allocation().get_x(), c.x);
    EXPECT_EQ(placed.get_height(), right_.get_allocated_height()) << "a filling page keeps the pane's height";
  }
}

}  // namespace
}  // namespace zelvo::ui
