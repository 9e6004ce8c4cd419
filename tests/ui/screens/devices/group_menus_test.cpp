// The group menu, its submenus, the delete sheet and the group editor, in a real window over the local double.
#include "ui/screens/devices/group_menus.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../auth/auth_ui_support.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/transition.h"
#include "ui/screens/devices/group_actions.h"
#include "ui/screens/devices/group_editor.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/search_fields.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using models::DeviceGroup;
using ui::SearchableSubmenu;
using ui::SubmenuTickRow;

// Saving a group reaches the double as a PATCH on this path, so a test that scripts an answer for
// it makes the save fail.
constexpr const char* kGroupMenuPreferences = "/v1/account/preferences";

// Gives each test a window with motion off, a way to build a submenu straight onto a page, and
// lookups that read the saved groups back from the state. Tests act on widgets and then wait on
// the state, because saves finish later on the main loop.
class GroupMenusTest : public AppWindowFixture {
 protected:
  GroupMenusTest() { ui::setMotionEnabled(false); }
  // The naming request lives outside the fixture, so it is reset here or the next test would start
  // with a name field asked for. The blank page replaces the tested one and the loop is drained
  // while the window and state of the base class still exist. Motion comes back last, so the
  // teardown itself runs without it.
  ~GroupMenusTest() override {
    devices::groupNaming().set(std::nullopt);
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::setMotionEnabled(true);
  }

  // The demo account with "Work" (phones 0 and 1, teal) and "Homework" (phone 1).
  void withGroups() {
    signInDemo();
    // Groups are stored with the preferences, so nothing is saved before those have loaded.
    ASSERT_TRUE(runLoopUntil([&] { return state->preferences().preferencesLoaded(); }));
    const auto& list = state->phones().devices();
    ASSERT_GE(list.size(), 4u);
    // Ids are copied in list order, so phones[i] is also the phone behind row i of an unfiltered
    // phones submenu.
    for (const auto& phone : list) phones.push_back(phone.id);
    // Work is saved first, which makes it row 0 and Homework row 1 in the tests. Phone 1 sits in
    // both groups on purpose: asked about phones 0 and 1, Work holds both and Homework only one.
    runTask(state->groups().saveDeviceGroup({"g-work", "Work", {phones[0], phones[1]}, "teal"}));
    runTask(state->groups().saveDeviceGroup({"g-home", "Homework", {phones[1]}, std::nullopt}));
  }

  Gtk::Box& openBlankPage() {
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // The pointer is taken before the move, since openPage receives the unique_ptr and the tests
    // still need the box.
    Gtk::Box* raw = page.get();
    page->set_size_request(300, -1);
    page->set_halign(Gtk::ALIGN_START);
    openPage(std::move(page));
    return *raw;
  }

  // A submenu's content built over the page, as a menu would build it.
  template <class T>
  T& place(Gtk::Box& page, const ui::AppSubmenuBuilder& builder) {
    // The fixture keeps ownership, because packing a widget that is not managed does not hand it
    // to the container. A second call would destroy the content built by the first. If the builder
    // made another type, the reference cast at the end throws std::bad_cast.
    built = builder(page);
    EXPECT_NE(built, nullptr);
    page.pack_start(*built, Gtk::PACK_SHRINK);
    built->show();
    test::settle(window);
    return dynamic_cast<T&>(*built);
  }

  // Null when the current route is no popup or its content is no menu stage. The tests ask again
  // at each use instead of keeping the pointer, since a choice closes the menu.
  ui::detail::MenuStage* stage() {
    auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
    return route ? dynamic_cast<ui::detail::MenuStage*>(&route->content()) : nullptr;
  }
  // Clicks the middle of the widget in window coordinates. The widget needs its final allocation
  // by then, which is why callers settle the window or wait first.
  void clickOn(Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
    clickAt(window, x, y);
  }
  // Drains the loop first so that pending updates reach the rows. Call it again after a tap or a
  // new search text instead of using earlier pointers. A row of another type arrives as a null
  // entry and still counts in the size.
  std::vector<SubmenuTickRow*> tickRows(SearchableSubmenu& submenu) {
    drainLoop();
    std::vector<SubmenuTickRow*> rows;
    for (Gtk::Widget* row : submenu.rows()) rows.push_back(dynamic_cast<SubmenuTickRow*>(row));
    return rows;
  }
  // An unknown group and a group without phones both give an empty list, so an empty result alone
  // does not prove that the group exists.
  std::vector<std::string> members(const std::string& id) {
    auto group = state->groups().deviceGroup(id);
    return group ? group->devices : std::vector<std::string>{};
  }
  bool holds(const std::string& id, const std::string& phone) {
    const auto in = members(id);
    return std::find(in.begin(), in.end(), phone) != in.end();
  }

  // Filled by withGroups only, in list order.
  std::vector<std::string> phones;
  // Owns the submenu that place() put on the page.
  std::unique_ptr<Gtk::Widget> built;
};

TEST_F(GroupMenusTest, TheGroupsSubmenuTicksFiltersAndFollowsTheState) {
  withGroups();
  Gtk::Box& page = openBlankPage();
  auto& submenu = place<SearchableSubmenu>(page, ui::GroupsSubmenu({phones[0], phones[1]}, page));
  ASSERT_TRUE(runLoopUntil([&] { return submenu.searchField()->field().entry().is_focus(); }))
      << "typing filters at once";

  auto rows = tickRows(submenu);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->look().label, "Work");
  EXPECT_TRUE(rows[0]->look().ticked);
  EXPECT_EQ(rows[0]->look().trailing, "2");
  EXPECT_EQ(rows[1]->look().label, "Homework");
  // The submenu asks about phones 0 and 1. Homework holds only phone 1, one of the two, so it is
  // partial and not ticked.
  EXPECT_TRUE(rows[1]->look().partial);
  screenshot("group_menus_groups_submenu");

  // A partial group takes the missing phone; a whole one lets both go; the rows follow the saved state.
  rows[1]->options().onTap();
  // Homework now holds phones 1 and 0, all that were asked about, so the next tap takes both out
  // again.
  ASSERT_TRUE(runLoopUntil([&] { return holds("g-home", phones[0]); }));
  rows = tickRows(submenu);
  EXPECT_TRUE(rows[1]->look().ticked);
  rows[1]->options().onTap();
  // The emptied group is not deleted: its row is still there below, with neither a tick nor a
  // partial mark.
  ASSERT_TRUE(runLoopUntil([&] { return members("g-home").empty(); }));
  rows = tickRows(submenu);
  EXPECT_FALSE(rows[1]->look().ticked || rows[1]->look().partial);

  // Matching ignores case and looks inside the name: "wo" starts Work and begins at the fifth
  // letter of Homework.
  submenu.search().setText("wo");
  EXPECT_EQ(tickRows(submenu).size(), 2u) << "Work and Homework";
  submenu.search().setText("xyz");
  rows = tickRows(submenu);
  EXPECT_TRUE(rows.empty());
  ASSERT_NE(submenu.emptyLabel(), nullptr);
  EXPECT_EQ(submenu.emptyLabel()->get_text(), "No groups match");
  // The footer remains when no group matches, so a new group can still be made from the text
  // typed.
  auto* footer = dynamic_cast<ui::PressScale*>(submenu.footer());
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->options().semanticLabel, "New group with these phones");

  // A refusal puts the group back and says so.
  cloud.script("PATCH", kGroupMenuPreferences, Answer::error(400, "invalid_preferences", "Not accepted"));
  // Clearing the text brings both rows back, so row 0 is Work again.
  submenu.search().clear();
  rows = tickRows(submenu);
  rows[0]->options().onTap();
  // The toast is awaited before the group is checked. Work held phone 0 before the tap too, so
  // checking at once could pass before the refusal had arrived.
  ASSERT_TRUE(runLoopUntil([&] { return ui::Toast::current() != nullptr; }));
  EXPECT_TRUE(holds("g-work", phones[0]));
}

TEST_F(GroupMenusTest, WithoutGroupsTheSubmenuSaysSoAndItsFooterMakesANamedGroupFirst) {
  signInDemo();
  ASSERT_TRUE(runLoopUntil([&] { return state->preferences().preferencesLoaded(); }));
  const std::string phone = state->phones().devices().at(2).id;
  ASSERT_TRUE(state->groups().deviceGroups().empty());
  Gtk::Box& page = openBlankPage();

  // In a real menu, so that the footer closes it.
  int ox = 0, oy = 0;
  // The menu is placed in screen coordinates, so the window's origin is added to the offset.
  window.get_window()->get_origin(ox, oy);
  std::optional<int> result;
  // Closing without a choice delivers nullopt, which is also what result starts with. Only this
  // flag tells a closed menu from one that is still open.
  bool answered = false;
  ui::showAppMenu<int>(page, ox + 40, oy + 40,
                       {{.label = "Groups", .submenu = ui::GroupsSubmenu({phone}, page)}}, {},
                       [&](std::optional<int> value) {
                         answered = true;
                         result = value;
                       });
  test::settle(window);
  ASSERT_NE(stage(), nullptr);
  clickOn(*stage()->surface().rowWidget(0));
  ASSERT_TRUE(runLoopUntil([&] { return stage() && stage()->submenuContent(); }));
  auto* submenu = dynamic_cast<SearchableSubmenu*>(stage()->submenuContent());
  ASSERT_NE(submenu, nullptr);
  test::settle(window);
  EXPECT_EQ(submenu->emptyLabel()->get_text(), "No groups yet");
  // The search text becomes the group's name with its outer spaces removed: "  Client X " is saved
  // as "Client X".
  submenu->search().setText("  Client X ");
  drainLoop();
  test::settle(window);
  screenshot("group_menus_new_group_footer");
  auto* footer = dynamic_cast<ui::PressScale*>(submenu->footer());
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->options().semanticLabel, "New group with this phone");
  footer->options().onTap();
  // The menu's closing and the group's save are separate results, so the wait covers both and
  // assumes no order between them.
  ASSERT_TRUE(runLoopUntil([&] { return answered && !state->groups().deviceGroups().empty(); }));
  EXPECT_EQ(result, std::nullopt) << "the menu closes without a choice";
  const DeviceGroup made = state->groups().deviceGroups().front();
  EXPECT_EQ(made.name, "Client X");
  EXPECT_EQ(made.devices, std::vector<std::string>{phone});
  EXPECT_EQ(devices::groupNaming().value(), std::nullopt) << "a named group opens no name field";
}

TEST_F(GroupMenusTest, ThePhonesSubmenuFindsByCodeAndTicksOnePhone) {
  withGroups();
  Gtk::Box& page = openBlankPage();
  auto& submenu = place<SearchableSubmenu>(page, ui::PhonesSubmenu("g-home"));
  auto rows = tickRows(submenu);
  // Every phone has a row, in the group or not. Homework holds phone 1 alone, so row 0 is unticked
  // and row 1 ticked.
  ASSERT_EQ(rows.size(), phones.size());
  EXPECT_FALSE(rows[0]->look().ticked);
  EXPECT_TRUE(rows[1]->look().ticked);
  EXPECT_TRUE(rows[1]->look().dot.has_value());
  EXPECT_EQ(submenu.footer(), nullptr);

  // A copy, so the name, code and id stay usable while saves change the state.
  const models::CloudPhone third = state->phones().devices()[2];
  submenu.search().setText(third.code);
  rows = tickRows(submenu);
  // A code may match more than one phone, so only the first row is pinned to the phone looked for.
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(rows[0]->look().label, third.name);
  rows[0]->options().onTap();
  ASSERT_TRUE(runLoopUntil([&] { return holds("g-home", third.id); }));
  // The search text is still set, so row 0 is the same phone as before the tap.
  EXPECT_TRUE(tickRows(submenu)[0]->look().ticked);

  submenu.search().setText("no phone is called this");
  EXPECT_TRUE(tickRows(submenu).empty());
  EXPECT_EQ(submenu.emptyLabel()->get_text(), "No phones match");
}

TEST_F(GroupMenusTest, TheColourSubmenuMarksAndStoresTheChoice) {
  withGroups();
  // The state accepts a colour key that has no swatch, and a group without phones.
  runTask(state->groups().saveDeviceGroup({"g-odd", "Odd", {}, "mauve"}));
  Gtk::Box& page = openBlankPage();
  auto& swatches = place<ui::GroupColorSwatches>(page, ui::GroupColorSubmenu("g-odd"));
  // Swatch 0 stands for no colour and the other eight for the colours, so the index 6 used below
  // counts from that first one.
  ASSERT_EQ(swatches.swatches().size(), 9u);
  EXPECT_EQ(swatches.swatches()[0]->options().semanticLabel, "No colour, chosen") << "an unknown key is no colour";

  swatches.swatches()[6]->options().onTap();  // Blue
  // The stored value is the key "blue", not the label "Blue".
  ASSERT_TRUE(runLoopUntil([&] { return state->groups().deviceGroup("g-odd")->color == "blue"; }));
  drainLoop();
  EXPECT_EQ(swatches.swatches()[6]->options().semanticLabel, "Blue, chosen");
  EXPECT_EQ(swatches.swatches()[0]->options().semanticLabel, "No colour");
  test::settle(window);
  screenshot("group_menus_colours");

  swatches.swatches()[0]->options().onTap();
  // Choosing no colour empties the optional instead of storing a key for it.
  ASSERT_TRUE(runLoopUntil([&] { return !state->groups().deviceGroup("g-odd")->color; }));
}

TEST_F(GroupMenusTest, TheGroupMenuOffersWhatTheGroupAllows) {
  withGroups();
  Gtk::Box& page = openBlankPage();
  auto labels = [&](const std::string& id) {
    std::vector<std::string> all;
    for (const auto& entry : ui::groupMenuEntries(page, id)) all.push_back(entry.label);
    return all;
  };
  // The id for phones outside groups and an unknown id both get the short menu, as there is no
  // group to rename, colour or delete. The first entry is the heading, which falls back to "Group"
  // when no name is found.
  EXPECT_EQ(labels("_ungrouped"), (std::vector<std::string>{"Not in a group", "Show its phones"}));
  EXPECT_EQ(labels("nope"), (std::vector<std::string>{"Group", "Show its phones"}));
  // The clicks below go by position in this list: 1 shows the phones, 2 renames, 4 is the colour.
  // A new entry in between shifts them.
  EXPECT_EQ(labels("g-work"), (std::vector<std::string>{"Work", "Show its phones", "Rename", "Choose phones",
                                                        "Colour", "Delete group"}));

  // Rename asks the sidebar for its name field; "Show its phones" runs the given step.
  int ox = 0, oy = 0;
  window.get_window()->get_origin(ox, oy);
  int shown = 0;
  // The menu's task lasts until something is chosen, so it is spawned and the test goes on to
  // click.
  spawn("test", "group menu", ui::showDeviceGroupMenu(page, ox + 30, oy + 30, "g-work", [&] { ++shown; }));
  test::settle(window);
  ASSERT_NE(stage(), nullptr);
  clickOn(*stage()->surface().rowWidget(4));  // Colour: its submenu opens beside
  ASSERT_TRUE(runLoopUntil([&] { return stage()->submenuContent() != nullptr; }));
  test::settle(window);
  screenshot("group_menus_group_menu");
  clickOn(*stage()->surface().rowWidget(2));
  ASSERT_TRUE(runLoopUntil([&] { return devices::groupNaming().value() == std::optional<std::string>("g-work"); }));
  // Cleared so that the second menu does not start with a rename still asked for.
  devices::groupNaming().set(std::nullopt);

  spawn("test", "group menu", ui::showDeviceGroupMenu(page, ox + 30, oy + 30, "g-work", [&] { ++shown; }));
  test::settle(window);
  clickOn(*stage()->surface().rowWidget(1));
  // Exactly one call: Rename in the first menu did not run the step.
  ASSERT_TRUE(runLoopUntil([&] { return shown == 1; }));
}

TEST_F(GroupMenusTest, DeletingAsksFirstAndKeepsThePhones) {
  withGroups();
  Gtk::Box& page = openBlankPage();
  const auto before = state->phones().devices().size();
  std::optional<bool> deleted;
  // Opens the sheet afresh and returns it. Afterwards deleted is empty while the question is open,
  // false when cancelled and true when the group was deleted.
  auto ask = [&] {
    deleted.reset();
    // The coroutine takes what it needs as parameters, which are copied into its frame. Captures
    // would live in the lambda object, a temporary that is gone once this statement ends, while
    // the task is still waiting for an answer.
    spawn("test", "delete", [](Gtk::Widget* from, DeviceGroup group, std::optional<bool>* out) -> Task<void> {
      *out = co_await ui::confirmDeleteGroup(from, std::move(group));
    }(&page, *state->groups().deviceGroup("g-work"), &deleted));
    return waitForSheet<ui::ConfirmationSheet>(navigator);
  };
  ui::ConfirmationSheet* sheet = ask();
  ASSERT_NE(sheet, nullptr);
  screenshot("group_menus_delete_sheet");
  sheet->cancel();
  ASSERT_TRUE(runLoopUntil([&] { return deleted.has_value(); }));
  EXPECT_FALSE(*deleted);
  EXPECT_TRUE(state->groups().deviceGroup("g-work"));

  sheet = ask();
  ASSERT_NE(sheet, nullptr);
  sheet->confirm();
  ASSERT_TRUE(runLoopUntil([&] { return deleted.has_value(); }));
  EXPECT_TRUE(*deleted);
  EXPECT_FALSE(state->groups().deviceGroup("g-work"));
  EXPECT_EQ(state->phones().devices().size(), before);
}

TEST_F(GroupMenusTest, TheEditorValidatesKeepsColourAndPlaceAndMakesNewGroupsLast) {
  withGroups();
  Gtk::Box& page = openBlankPage();
  const std::optional<DeviceGroup> work = state->groups().deviceGroup("g-work");
  spawn("test", "editor", ui::showDeviceGroupEditor(page, work));
  auto* editor = waitForSheet<ui::GroupEditor>(navigator);
  ASSERT_NE(editor, nullptr);
  test::settle(window);
  EXPECT_EQ(editor->header().get_text(), "Phones · 2 chosen");
  EXPECT_EQ(editor->chooseLabel(), "Choose all");
  EXPECT_EQ(editor->primaryLabel(), "Save");
  screenshot("group_menus_editor");

  // A name of spaces counts as empty: the sheet shows an error and the saved group keeps its name.
  editor->name().setText("   ");
  editor->save();
  drainLoop();
  EXPECT_EQ(editor->error(), "Give the group a name");
  EXPECT_EQ(state->groups().deviceGroup("g-work")->name, "Work");

  editor->chooseAllOrClear();
  drainLoop();
  // The button reads "Clear" once all phones are ticked. Unticking a single one turns it back to
  // "Choose all".
  EXPECT_EQ(editor->chooseLabel(), "Clear");
  editor->ticks()[0]->options().onTap();
  drainLoop();
  EXPECT_EQ(editor->chooseLabel(), "Choose all");
  EXPECT_EQ(editor->header().get_text(), "Phones · " + std::to_string(phones.size() - 1) + " chosen");

  // A refusal stays in the sheet.
  cloud.script("PATCH", kGroupMenuPreferences, Answer::error(400, "invalid_preferences", "Not accepted"), 1);
  editor->name().setText(" Work two ");
  editor->save();
  // Waiting for the end of saving as well makes sure the second save starts after the first has
  // finished.
  ASSERT_TRUE(runLoopUntil([&] { return editor->error().has_value() && !editor->saving(); }));
  EXPECT_EQ(editor->error(), "Not accepted");
  // The field keeps the text as typed after a refusal. The spaces are removed only in what is
  // saved, as the wait below for "Work two" shows.
  EXPECT_EQ(editor->name().text(), " Work two ");

  editor->save();
  ASSERT_TRUE(runLoopUntil([&] { return state->groups().deviceGroup("g-work")->name == "Work two"; }));
  const DeviceGroup saved = *state->groups().deviceGroup("g-work");
  EXPECT_EQ(saved.color, "teal");
  EXPECT_EQ(saved.devices.size(), phones.size() - 1);
  // Everything was ticked and then phones[0] unticked, so the members begin with phones[1].
  EXPECT_EQ(saved.devices.front(), phones[1]) << "list order, the first unticked";
  EXPECT_EQ(state->groups().deviceGroups().front().id, "g-work") << "it keeps its place";
  // The old sheet has to be gone before the next editor is opened, or waitForSheet could find the
  // wrong one.
  ASSERT_TRUE(runLoopUntil([&] { return topSheetOf<ui::GroupEditor>(navigator) == nullptr; }));

  // Without a group it makes one, last.
  spawn("test", "editor", ui::showDeviceGroupEditor(page));
  editor = waitForSheet<ui::GroupEditor>(navigator);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->primaryLabel(), "Make group");
  editor->name().setText("Testing");
  editor->save();
  // Work and Homework make two, so the third is the new one. A group may be made without phones.
  ASSERT_TRUE(runLoopUntil([&] { return state->groups().deviceGroups().size() == 3; }));
  EXPECT_EQ(state->groups().deviceGroups().back().name, "Testing");
  EXPECT_TRUE(state->groups().deviceGroups().back().devices.empty());
}

}  // namespace
}  // namespace zelvo::test
