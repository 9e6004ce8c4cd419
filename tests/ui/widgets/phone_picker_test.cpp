/*
 * Drives pickOtherPhone() in a real window and checks the rows it lists, how they follow the phone
 * list, and the answer its future gives. The tests hand over a TestPhones source, reach the open
 * picker through the navigator's current route, and act on it by synthetic click or key. The
 * answer arrives through watch(), so the main loop has to run before it is read: a phone's id
 * after a click on its row, nothing after Escape.
 */
#include "ui/widgets/phone_picker.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <gdk/gdkkeysyms.h>

#include "modal_test_support.h"
#include "support/ui/synthetic_input.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {
namespace {

using models::CloudPhone;
using models::DeviceStatus;
using test_support::ModalWindow;
using test_support::watch;

// The phone list as a test holds it: change `list`, then call changed().
class TestPhones final : public models::PhoneListSource {
 public:
  const std::vector<CloudPhone>& phones() const override { return list; }
  // Every phone counts as settled and no load as failed, so the rows depend on the list alone.
  bool phoneSettled(const CloudPhone&) const override { return true; }
  bool firstLoadFailed() const override { return false; }
  ScopedConnection onChange(std::function<void()> listener) override {
    return sigc::connection(changes.connect(std::move(listener)));
  }
  void changed() { changes.emit(); }

  std::vector<CloudPhone> list;
  sigc::signal<void()> changes;
};

CloudPhone phone(std::string id, std::string name, DeviceStatus status) {
  CloudPhone made{.id = std::move(id), .name = std::move(name)};
  made.status = status;
  return made;
}

// Unwraps route, stage and sheet in turn. Each cast is tried only if the one before it held, so
// the result is null when no picker is on top.
PhonePicker* openPicker(ModalWindow& w) {
  auto* route = dynamic_cast<PopupRoute*>(w.navigator.current());
  auto* stage = route ? dynamic_cast<ModalStage*>(&route->content()) : nullptr;
  auto* sheet = stage ? dynamic_cast<AppSheet*>(&stage->content()) : nullptr;
  return sheet ? dynamic_cast<PhonePicker*>(&sheet->content()) : nullptr;
}

std::string labelOf(DeviceStatus status) { return std::string(status.label()); }

// A missing row gives a text no status is compared with, so the check fails readably instead of
// following a null pointer.
std::string statusOf(PhonePicker& picker, const std::string& id) {
  Gtk::Label* label = picker.statusLabelOf(id);
  return label ? std::string(label->get_text()) : std::string("(no row)");
}

std::pair<int, int> centreOf(Gtk::Widget& widget) {
  int x = 0, y = 0;
  widget.translate_coordinates(*widget.get_toplevel(), widget.get_allocated_width() / 2,
                               widget.get_allocated_height() / 2, x, y);
  return {x, y};
}

TEST(PhonePickerTest, ListsTheOtherPhonesFollowsTheirStatusAndGivesTheOneTapped) {
  ModalWindow w(720, 560);
  auto phones = std::make_unique<TestPhones>();
  // Taken before the source is moved into the call. Moving the unique_ptr leaves the object where
  // it is, so the test can still change the list the picker reads.
  TestPhones& list = *phones;
  list.list = {phone("a", "Work phone", DeviceStatus::online), phone("b", "Test <b>bench</b>", DeviceStatus::offline),
               phone("c", "Game phone", DeviceStatus::starting)};
  auto result = watch(pickOtherPhone(w.navigator, "a", std::move(phones)));
  test::settle(w.window);
  PhonePicker* picker = openPicker(w);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->rowCount(), 2u) << "the current phone is left out";
  EXPECT_EQ(picker->rowOf("a"), nullptr);
  ASSERT_NE(picker->rowOf("b"), nullptr);
  // The name holds markup characters on purpose: they must come through literally and not be read
  // as formatting.
  EXPECT_EQ(picker->rowOf("b")->get_accessible()->get_name(), "Switch to Test <b>bench</b>");
  EXPECT_EQ(statusOf(*picker, "b"), labelOf(DeviceStatus::offline));
  EXPECT_EQ(statusOf(*picker, "c"), labelOf(DeviceStatus::starting));
  test::saveScreenshot(w.window, "phone_picker");

  // A status change shows at once; a new phone gets its row.
  list.list[1].status = DeviceStatus::online;
  // Growing the vector may move its phones in memory; the picker hears of it only through
  // changed().
  list.list.push_back(phone("d", "Spare", DeviceStatus::expired));
  list.changed();
  EXPECT_EQ(statusOf(*picker, "b"), labelOf(DeviceStatus::online));
  EXPECT_EQ(picker->rowCount(), 3u);
  list.list[2].status = DeviceStatus::online;
  // Kept from before the change, to show that the same row widget is updated and not replaced.
  PressScale* gameRow = picker->rowOf("c");
  list.changed();
  EXPECT_EQ(picker->rowOf("c"), gameRow) << "a status change keeps the row";
  EXPECT_EQ(statusOf(*picker, "c"), labelOf(DeviceStatus::online));
  test::settle(w.window);
  test::saveScreenshot(w.window, "phone_picker_followed");

  const auto [x, y] = centreOf(*picker->rowOf("c"));
  test::clickAt(w.window, x, y);
  ASSERT_TRUE(test::runLoopUntil([&] { return result->settled(); }));
  // There are two optionals here: the outer one tells that the future has settled, the inner one
  // holds the chosen id.
  EXPECT_EQ(*result->value, std::optional<std::string>("c"));
}

TEST(PhonePickerTest, WithOnlyTheCurrentPhoneItShowsNoRowsAndDismissingGivesNone) {
  ModalWindow w(720, 560);
  auto phones = std::make_unique<TestPhones>();
  phones->list = {phone("a", "Work phone", DeviceStatus::online)};
  auto result = watch(pickOtherPhone(w.navigator, "a", std::move(phones)));
  test::settle(w.window);
  PhonePicker* picker = openPicker(w);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->rowCount(), 0u);
  test::pressKey(w.window, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return result->settled(); }));
  // Settled with an empty inner optional, which is how a dismissal differs from a sheet still
  // open.
  EXPECT_EQ(*result->value, std::nullopt);

  // Without a phone list above the context the sheet still opens, empty.
  auto bare = watch(pickOtherPhone(w.navigator, "a"));
  test::settle(w.window);
  ASSERT_NE(openPicker(w), nullptr);
  EXPECT_EQ(openPicker(w)->rowCount(), 0u);
  test::pressKey(w.window, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return bare->settled(); }));
  EXPECT_EQ(*bare->value, std::nullopt);
}

}  // namespace
}  // namespace zelvo::ui
