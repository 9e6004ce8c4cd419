/*
 * Lets the user switch to another phone: a sheet lists the phones except the current one, and
 * tapping a row closes it with that phone's id. The picker owns its phone list, fills its rows
 * once when built and then again whenever the list reports a change. Each row holds its own
 * widgets and is updated in place as long as the same phones stand in the same order.
 */
#include "ui/widgets/phone_picker.h"

#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "ui/screens/devices/phone_list_of.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Stands in for a missing phone list: the sheet then shows its title and no rows.
class NoPhones final : public models::PhoneListSource {
 public:
  const std::vector<models::CloudPhone>& phones() const override { return none_; }
  bool phoneSettled(const models::CloudPhone&) const override { return true; }
  bool firstLoadFailed() const override { return false; }
  // This list does not change, so the callback is dropped and an empty connection returned.
  ScopedConnection onChange(std::function<void()>) override { return {}; }

 private:
  std::vector<models::CloudPhone> none_;
};

void setPickerLine(Gtk::Label& label, const std::string& text, const theme::TextStyle& style) {
  label.set_use_markup(false);  // names come from the service
  label.set_text(text);
  label.set_single_line_mode(true);
  label.set_xalign(0);
  applyTextStyle(label, style);
}

}  // namespace

// One phone: icon, name, status dot and status label on one tappable surface.
struct PhonePicker::Row {
  // The tap handler keeps its own copy of the id, because the phone belongs to a list that may
  // change while the row is on screen. The picker is held by reference, which works because it
  // owns its rows.
  Row(PhonePicker& picker, const models::CloudPhone& phone)
      : id(phone.id),
        surface(PressScale::Options{.onTap = [&picker, id = phone.id] { popModal(picker, id); },
                                    .semanticLabel = "Switch to " + phone.name}),
        icon(icons::phone, 18, AppColors::textSecondary()),
        dot(StatusDot::Options{.color = phone.status.color(), .size = 7}) {
    line.set_margin_start(10);
    line.set_margin_end(10);
    line.set_margin_top(10);
    line.set_margin_bottom(10);
    // The name takes the spare width and is cut with an ellipsis when room runs short; the status
    // is not cut.
    name.set_ellipsize(Pango::ELLIPSIZE_END);
    icon.set_valign(Gtk::ALIGN_CENTER);
    dot.set_valign(Gtk::ALIGN_CENTER);
    line.pack_start(icon, false, false);
    line.pack_start(name, true, true);
    line.pack_start(dot, false, false);
    line.pack_start(status, false, false);
    surface.add(line);
    surface.show_all();
    show(phone);
  }
  // Members are destroyed in reverse order, so line would go while still inside surface; taking it
  // out first avoids that.
  ~Row() { surface.remove(); }

  void show(const models::CloudPhone& phone) {
    setPickerLine(name, phone.name, AppText::rowTitle());
    setPickerLine(status, std::string(phone.status.label()), AppText::caption());
    dot.setColor(phone.status.color());
    // Starts from the surface's present options and changes the label alone, so the tap handler
    // set in the constructor is kept.
    auto options = surface.options();
    options.semanticLabel = "Switch to " + phone.name;
    surface.setOptions(std::move(options));
  }

  std::string id;
  PressScale surface;
  Gtk::Box line{Gtk::ORIENTATION_HORIZONTAL, 10};
  AppIcon icon;
  Gtk::Label name;
  StatusDot dot;
  Gtk::Label status;
};

PhonePicker::PhonePicker(std::string currentPhoneId, std::unique_ptr<models::PhoneListSource> phones)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      currentPhoneId_(std::move(currentPhoneId)),
      phones_(phones ? std::move(phones) : std::make_unique<NoPhones>()) {
  // A null list has been replaced by NoPhones at this point, so the code below can use phones_
  // without a check.
  setPickerLine(title_, "Switch phone", AppText::heading());
  pack_start(title_, false, false);
  // As tall as its rows; it scrolls once the sheet runs out of room.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_propagate_natural_height(true);
  scroller_.add(list_);
  pack_start(scroller_, true, true);
  show_all();
  // Fills the rows before subscribing, since onChange is relied on for later changes and not for
  // the first state.
  follow();
  changes_ = phones_->onChange([this] { follow(); });
}

PhonePicker::~PhonePicker() {
  // Stops the updates first, so that follow cannot run while the rows are being taken down.
  changes_.disconnect();
  for (auto& row : rows_) list_.remove(row->surface);
}

// Compares the wanted ids with the rows, position by position. If rows a, b meet a list a, b with
// a new status, they are updated in place and pointers from rowOf and statusLabelOf stay valid. A
// list a, c or b, a rebuilds all the rows, and earlier pointers must be dropped. With no other
// phones and no rows the two count as equal, and nothing is built.
void PhonePicker::follow() {
  // Points into the source's own list, so these pointers are used within this call and not stored.
  std::vector<const models::CloudPhone*> shown;
  for (const auto& phone : phones_->phones()) {
    if (phone.id != currentPhoneId_) shown.push_back(&phone);
  }
  bool sameRows = shown.size() == rows_.size();
  for (std::size_t i = 0; sameRows && i < shown.size(); ++i) sameRows = shown[i]->id == rows_[i]->id;
  if (sameRows) {
    for (std::size_t i = 0; i < shown.size(); ++i) rows_[i]->show(*shown[i]);
    return;
  }
  // The surfaces leave the list before clear destroys them.
  for (auto& row : rows_) list_.remove(row->surface);
  rows_.clear();
  for (const auto* phone : shown) {
    rows_.push_back(std::make_unique<Row>(*this, *phone));
    list_.pack_start(rows_.back()->surface, false, false);
  }
}

// Gives null for a phone without a row, which includes the current one.
PressScale* PhonePicker::rowOf(const std::string& phoneId) {
  for (auto& row : rows_) {
    if (row->id == phoneId) return &row->surface;
  }
  return nullptr;
}

Gtk::Label* PhonePicker::statusLabelOf(const std::string& phoneId) {
  for (auto& row : rows_) {
    if (row->id == phoneId) return &row->status;
  }
  return nullptr;
}

Future<std::optional<std::string>> pickOtherPhone(Gtk::Widget& context, std::string currentPhoneId,
                                                  std::unique_ptr<models::PhoneListSource> phones) {
  // A lambda holding the unique_ptr itself could not be copied; the shared holder keeps it
  // copyable. The list can be handed over once: another run of the lambda would find null and show
  // a picker without phones.
  auto shared = std::make_shared<std::unique_ptr<models::PhoneListSource>>(std::move(phones));
  return showAppSheet<std::string>(context, [&currentPhoneId, shared] {
    return std::make_unique<AppSheet>(std::make_unique<PhonePicker>(currentPhoneId, std::move(*shared)));
  });
}

Future<std::optional<std::string>> pickOtherPhone(Gtk::Widget& context, std::string currentPhoneId) {
  return pickOtherPhone(context, std::move(currentPhoneId), phoneListOf(context));
}

}  // namespace zelvo::ui
