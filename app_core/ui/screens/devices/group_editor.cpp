// The group editor sheet: a group's name and phones, or a new group.
#include "ui/screens/devices/group_editor.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <utility>

#include "core/api/api_exception.h"
#include "core/devices/group_menu_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/devices/group_actions.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/indicators.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr double kListShareOfWindow = 0.4;

}  // namespace

// ---- A phone tick ---------------------------------------------------------------------------------------------

EditorPhoneTick::EditorPhoneTick(const models::CloudPhone& phone, bool ticked, std::function<void(bool)> onChanged)
    : PressScale(Options{.onTap = [this, onChanged] { if (onChanged) onChanged(!ticked_); },
                         .semanticLabel = phone.name,
                         .focusRadius = 10}),
      phoneId_(phone.id),
      ticked_(ticked) {
  // A tap does not flip the row. It reports the opposite of `ticked_` to the callback, and the row
  // changes when the editor's refresh calls setTicked.
  set_name("editor-phone-tick");
  row_.set_size_request(-1, 38);
  row_.set_margin_start(6);
  row_.set_margin_end(6);
  auto box = std::make_unique<AppCheckbox>(AppCheckbox::Options{.value = ticked, .size = 18});
  box->set_valign(Gtk::ALIGN_CENTER);
  // A plain pointer for setTicked; `parts_` owns the box and keeps it until the row is destroyed.
  box_ = box.get();
  row_.pack_start(*box, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(box));
  auto dot = std::make_unique<StatusDot>(StatusDot::Options{.color = phone.status.color(), .size = 7});
  dot->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(*dot, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(dot));
  auto name = std::make_unique<Gtk::Label>(phone.name);
  name->set_xalign(0);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  applyTextStyle(*name, AppText::bodyFace(500, 13, 17, {.color = AppColors::textPrimary()}));
  row_.pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
  parts_.push_back(std::move(name));
  auto code = std::make_unique<Gtk::Label>(phone.code);
  applyTextStyle(*code, AppText::codeXs().withColor(AppColors::textMuted()));
  row_.pack_end(*code, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(code));
  add(row_);
  show_all_children();
}

// The widgets belong to this object's members, not to their containers, so each is taken out of
// its container before the members are destroyed.
EditorPhoneTick::~EditorPhoneTick() {
  remove();
  for (auto& part : parts_) row_.remove(*part);
}

void EditorPhoneTick::setTicked(bool ticked) {
  ticked_ = ticked;
  box_->setState(ticked, false);
}

// ---- The editor -----------------------------------------------------------------------------------------------

GroupEditor::GroupEditor(AppState& state, std::optional<models::DeviceGroup> group)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state), group_(std::move(group)) {
  set_name("group-editor");
  if (group_) {
    name_.setText(group_->name);
    // The set drops repeated ids, so a phone listed twice in the group counts once in the header.
    chosen_.insert(group_->devices.begin(), group_->devices.end());
  }
  title_.set_text(group_ ? "Edit group" : "New group");
  title_.set_xalign(0);
  applyTextStyle(title_, AppText::bodyFace(700, 19, 24));
  pack_start(title_, Gtk::PACK_SHRINK);
  line_.set_text("A group keeps phones together, to show them on their own. A phone can be in more than one.");
  line_.set_xalign(0);
  line_.set_line_wrap(true);
  line_.set_margin_top(6);
  applyTextStyle(line_, AppText::bodyFace(400, 13, 18, {.color = AppColors::textSecondary()}));
  pack_start(line_, Gtk::PACK_SHRINK);

  field_ = std::make_unique<AppTextField>(name_, AppTextField::Options{});
  field_->set_margin_top(16);
  pack_start(*field_, Gtk::PACK_SHRINK);

  headerRow_.set_margin_top(16);
  headerRow_.set_margin_bottom(6);
  header_.set_xalign(0);
  applyTextStyle(header_, AppText::sectionLabel());
  headerRow_.pack_start(header_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(headerRow_, Gtk::PACK_SHRINK);

  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_propagate_natural_height(true);
  scroll_.set_shadow_type(Gtk::SHADOW_NONE);
  scroll_.add(phones_);
  pack_start(scroll_, Gtk::PACK_SHRINK);
  // The rows are built once, from the phones known when the editor opens. Later refreshes change
  // only their ticks.
  const std::vector<models::CloudPhone>& list = state_.phones().devices();
  for (const models::CloudPhone& phone : list) {
    auto tick = std::make_unique<EditorPhoneTick>(phone, chosen_.count(phone.id) > 0,
                                                  [this, id = phone.id](bool ticked) { toggle(id, ticked); });
    phones_.pack_start(*tick, Gtk::PACK_SHRINK);
    // `tickViews_` owns the rows, while `ticks_` holds plain pointers to the same rows in the same
    // order for refresh and the accessor.
    ticks_.push_back(tick.get());
    tickViews_.push_back(std::move(tick));
  }
  if (list.empty()) {
    noPhones_ = std::make_unique<Gtk::Label>("No phones on this account yet.");
    noPhones_->set_xalign(0);
    noPhones_->set_margin_top(6);
    applyTextStyle(*noPhones_, AppText::bodyFace(400, 13, 18, {.color = AppColors::textMuted()}));
    phones_.pack_start(*noPhones_, Gtk::PACK_SHRINK);
  }

  buttons_.set_margin_top(18);
  if (group_) {
    delete_ = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = "Delete group", .onTap = [this] { removeGroup(); }, .color = AppColors::error()});
    delete_->set_valign(Gtk::ALIGN_CENTER);
    buttons_.pack_start(*delete_, Gtk::PACK_SHRINK);
  }
  // Made without a label or callback; the refresh at the end of the constructor sets both, as it
  // does the options of the name field.
  primary_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.height = 44});
  // pack_end fills from the far end, so the primary button packed first sits outermost and Cancel
  // lands beside it, towards the middle.
  buttons_.pack_end(*primary_, Gtk::PACK_SHRINK);
  cancel_ = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = "Cancel", .onPressed = [this] { popModal(*this); }, .height = 44});
  buttons_.pack_end(*cancel_, Gtk::PACK_SHRINK);
  pack_start(buttons_, Gtk::PACK_SHRINK);
  // Needs `field_` and `primary_` to exist already, as it dereferences both without a check.
  refresh();
  show_all();
}

// The plain pointers go first, then the rows and the optional widgets leave their boxes while both
// sides still exist.
GroupEditor::~GroupEditor() {
  ticks_.clear();
  for (auto& tick : tickViews_) phones_.remove(*tick);
  if (noPhones_) phones_.remove(*noPhones_);
  if (choose_) headerRow_.remove(*choose_);
}

void GroupEditor::on_size_allocate(Gtk::Allocation& allocation) {
  // The phones scroll once taller than 40 % of the window.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // A window 900 pixels high gives 360. A height of zero gives no limit, so the value set before
    // stays.
    const int most = static_cast<int>(window->get_allocated_height() * kListShareOfWindow);
    // Setting the limit asks GTK for a new layout, so it is set only when it differs; otherwise
    // each allocation could bring on the next.
    if (most > 0 && scroll_.get_max_content_height() != most) scroll_.set_max_content_height(most);
  }
  Gtk::Box::on_size_allocate(allocation);
}

std::optional<std::string> GroupEditor::chooseLabel() const {
  const std::vector<models::CloudPhone>& list = state_.phones().devices();
  if (list.empty()) return std::nullopt;
  return devices::everyPhoneChosen(chosen_, list) ? "Clear" : "Choose all";
}

std::string GroupEditor::primaryLabel() const {
  if (saving_) return "Saving...";
  return group_ ? "Save" : "Make group";
}

// Brings the widgets in line with `chosen_`, `saving_` and `error_`. The other methods change
// those fields and then call or post this, so the display has one place where it is worked out.
void GroupEditor::refresh() {
  // This run already shows the latest state, so a posted refresh has nothing left to do.
  refreshSoon_.cancel();
  field_->setOptions({.hint = std::string("Name, like Work or Testing"),
                      .label = std::string("Group name"),
                      .autofocus = !group_,
                      .onSubmitted = [this](const std::string&) { save(); },
                      .error = error_,
                      .textCapitalization = TextCapitalization::words});
  header_.set_text(devices::chosenHeader(chosen_.size()));
  const std::optional<std::string> label = chooseLabel();
  // The button is replaced only when its label changes or it has to come or go, which leaves it
  // alone during ordinary ticking.
  if (label != chooseShown_) {
    if (choose_) headerRow_.remove(*choose_);
    choose_.reset();
    chooseShown_ = label;
    if (label) {
      choose_ = std::make_unique<AppTextButton>(
          AppTextButton::Options{.label = *label, .onTap = [this] { chooseAllOrClear(); }});
      headerRow_.pack_end(*choose_, Gtk::PACK_SHRINK);
      choose_->show_all();
    }
  }
  for (EditorPhoneTick* tick : ticks_) {
    const bool ticked = chosen_.count(tick->phoneId()) > 0;
    if (tick->ticked() != ticked) tick->setTicked(ticked);
  }
  primary_->setOptions({.label = primaryLabel(),
                        .onPressed = [this] { save(); },
                        .height = 44,
                        .enabled = !saving_});
  // Together with the disabled primary button this keeps a deletion from being started by a tap
  // while a save is under way.
  if (delete_) delete_->set_sensitive(!saving_);
}

void GroupEditor::toggle(const std::string& id, bool ticked) {
  if (ticked) {
    chosen_.insert(id);
  } else {
    chosen_.erase(id);
  }
  refreshSoon_.post();
}

// With two of three phones chosen, the loop adds the third, as the set ignores the two it has. A
// tap once everyPhoneChosen agrees empties the whole set.
void GroupEditor::chooseAllOrClear() {
  const std::vector<models::CloudPhone>& list = state_.phones().devices();
  if (devices::everyPhoneChosen(chosen_, list)) {
    chosen_.clear();
  } else {
    for (const models::CloudPhone& phone : list) chosen_.insert(phone.id);
  }
  // Posted, not called: this runs from the tap of `choose_`, and a refresh that changes the label
  // destroys that very button.
  refreshSoon_.post();
}

void GroupEditor::save() {
  // Enter in the name field also comes here, so disabling the button alone would not stop a second
  // save.
  if (saving_) return;
  devices::EditorSave outcome = devices::groupFromEditor(group_, name_.text(), chosen_, state_.phones().devices(),
                                                         models::DeviceGroup::newId(state_.clock()));
  // Nothing has been sent at this point; the editor stays open with the choice intact and the
  // message under the name.
  if (outcome.error) {
    error_ = outcome.error;
    refreshSoon_.post();
    return;
  }
  // Set before the task is spawned, so the buttons are already blocked and an old error is gone
  // when the saving starts.
  saving_ = true;
  error_.reset();
  refresh();
  // The task gets the app state's scope token, not that of `alive_`, so the save is not tied to
  // the life of this editor.
  spawn("groups", "save a group", saveFlow(std::move(*outcome.group)), state_.scope().token());
}

Task<void> GroupEditor::saveFlow(models::DeviceGroup group) {
  // Taken before the wait, because the editor can be destroyed during it. Afterwards no member may
  // be touched until `alive` has been tested.
  const AliveWatch alive = alive_.watch();
  std::optional<std::string> refusal;
  try {
    // An edited group keeps its place; a new one goes last.
    co_await state_.groups().saveDeviceGroup(std::move(group), false);
  } catch (const api::ApiException& error) {
    refusal = error.message();
  }
  if (!alive) co_return;
  if (!refusal) {
    // After Cancel the editor may still exist without being on screen, and then there is no sheet
    // of its own left to close.
    if (get_mapped()) popModal(*this);
    co_return;
  }
  // Cleared before the refresh, which turns the buttons on again and shows the refusal, so the
  // user can change the name and retry.
  saving_ = false;
  error_ = refusal;
  refresh();
}

void GroupEditor::removeGroup() {
  // A new group has nothing to delete, and deleteFlow dereferences `group_`, so the check must
  // come before the spawn.
  if (saving_ || !group_) return;
  spawn("groups", "delete from the editor", deleteFlow(), alive_.token());
}

// Hands the question, the deletion and any warning to confirmDeleteGroup. Both a declined question
// and a refusal come back as false and leave the editor open.
Task<void> GroupEditor::deleteFlow() {
  const AliveWatch alive = alive_.watch();
  Task<bool> asking = confirmDeleteGroup(this, *group_);
  const bool deleted = co_await std::move(asking);
  // `alive` is tested first, as get_mapped() already needs a living editor.
  if (alive && deleted && get_mapped()) popModal(*this);
}

Task<void> showDeviceGroupEditor(Gtk::Widget& context, std::optional<models::DeviceGroup> group) {
  AppState* state = AppScope::read(context);
  if (!state) co_return;
  // The builder takes the locals by reference. They live in this coroutine's frame, which stays
  // until the sheet is closed because the wait below holds it. The group is moved out, so the
  // builder can supply it only once.
  auto closed = showAppSheet<bool>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<GroupEditor>(*state, std::move(group)));
  });
  (void)co_await std::move(closed);
}

}  // namespace zelvo::ui
