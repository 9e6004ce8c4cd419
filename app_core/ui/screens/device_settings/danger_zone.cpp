/*
 * Shows the reset, factory reset and delete steps of one phone in a side panel and carries them
 * out. The screen follows the phone's name and code for its header, while the group inside it
 * follows the rows, each through its own watch on the phone list. A tapped row spawns
 * DangerGroup::run, which checks the step again and hands over to resetPhone or deletePhone; those
 * ask first, then call the phone store and report by toast or sheet. Since a widget can go during
 * a wait, they look it up again through a WidgetWatch before using it. Replaced widgets go to
 * retireLater, because a tap on one of them may still be in progress.
 */
#include "ui/screens/device_settings/danger_zone.h"

#include <gtkmm/label.h>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/side_panel.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using devices::DangerSeverity;
using devices::DangerStep;
using theme::AppColors;
using theme::AppText;

namespace {

// Gives nullopt for an id that is not in the list; the screen then hides its body and the group
// shows no rows.
std::optional<DangerPhone> dangerPhoneOf(AppState& state, const std::string& id) {
  const models::CloudPhone* phone = state.phones().deviceOrNull(id);
  if (!phone) return std::nullopt;
  return DangerPhone{phone->name, phone->code, devices::dangerRows(*phone)};
}

// The spelled-out return type matters: without it the lambda would return the stream by value
// instead of the store's own.
std::function<EventStream<PhonesChanged>&(AppState&)> phoneNotices() {
  return [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); };
}

// There is no default case, so a compiler that checks enum switches can point out a new severity;
// the last return serves a value outside the listed ones.
theme::Color severityColor(DangerSeverity severity) {
  switch (severity) {
    case DangerSeverity::mild: return AppColors::textPrimary();
    case DangerSeverity::erases: return AppColors::warning();
    case DangerSeverity::ends: return AppColors::error();
  }
  return AppColors::textPrimary();
}

const IconSpec& stepIcon(DangerStep step) {
  switch (step) {
    case DangerStep::reset: return icons::restartArrow;
    case DangerStep::factoryReset: return icons::warningMark;
    case DangerStep::remove: return icons::trash;
  }
  return icons::warningMark;
}

void errorToast(Gtk::Widget& context, std::string text) {
  Toast::show(context, std::move(text), Toast::failure());
}

// Typing the phone's name is demanded only where the question sets typeName. The sheet gets the
// icon's address, so pass one of the shared icons and not a temporary.
Future<bool> ask(Gtk::Widget& context, const devices::DangerQuestion& question, const IconSpec& icon,
                 const std::string& phoneName) {
  ConfirmationOptions options{.destructive = true, .icon = &icon, .note = question.note};
  if (question.typeName) options.typeToConfirm = phoneName;
  return showConfirmationSheet(context, question.title, question.message, question.confirmLabel, std::move(options));
}

}  // namespace

// ---- The group ------------------------------------------------------------------------------------------------------

DangerGroup::DangerGroup(std::string phoneId) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), phoneId_(std::move(phoneId)) {
  // rebuild() reads the rows through watch_, so the watch has to be in place first; the other way
  // round the group would start empty. The lambdas hold their own copy of the id, and notices
  // about other phones are filtered out.
  watch_.emplace(AppScope::select<PhonesChanged>(
      *this, phoneNotices(), [id = phoneId_](AppState& state) { return dangerPhoneOf(state, id); },
      [this] { rebuild(); },
      [id = phoneId_](const PhonesChanged& notice) { return notice.concerns(id); }));
  rebuild();
}

// The watch goes first so that no notice can call rebuild() on a half-destroyed group. The
// children are then detached, because parts_ owns them and not the box.
DangerGroup::~DangerGroup() {
  watch_.reset();
  for (Gtk::Widget* child : get_children()) remove(*child);
}

// Takes everything out of the box before passing it on, then builds all rows anew. A phone that is
// missing, or has no rows, leaves the box empty.
void DangerGroup::rebuild() {
  for (Gtk::Widget* child : get_children()) remove(*child);
  retireLater(std::move(parts_));
  // Makes the vector empty whatever state the move left it in, since the new parts are pushed into
  // it below.
  parts_.clear();
  const std::optional<DangerPhone>* shown = watch_ ? watch_->value() : nullptr;
  rows_ = shown && *shown ? (*shown)->rows : std::vector<devices::DangerRowFacts>{};
  if (rows_.empty()) return;
  SettingsGroup::Options group;
  for (const devices::DangerRowFacts& facts : rows_) {
    // The icon speaks the severity; a disabled row's is muted.
    auto icon = std::make_unique<AppIcon>(stepIcon(facts.step), 18,
                                          facts.enabled ? severityColor(facts.severity) : AppColors::textMuted());
    SettingsRow::Options options{.title = facts.title, .subtitle = facts.subtitle(), .leading = icon.get()};
    // A disabled row gets neither tap nor chevron. The step is captured by value because `facts`
    // refers into rows_, which the next rebuild replaces.
    if (facts.enabled) {
      options.onTap = [this, step = facts.step] { spawn("danger zone", "step", run(step)); };
      options.chevron = true;
    }
    auto row = std::make_unique<SettingsRow>(std::move(options));
    group.children.push_back(row.get());
    // The row reads the icon it borrows as it goes: the icon goes after it.
    parts_.push_back(std::move(row));
    parts_.push_back(std::move(icon));
  }
  auto made = std::make_unique<SettingsGroup>(std::move(group));
  pack_start(*made, false, false);
  parts_.push_back(std::move(made));
  show_all();
}

// After a wait this touches only its own locals, not the group's members, so it can finish even
// when the step has closed the page the group was on.
Task<void> DangerGroup::run(DangerStep step) {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const models::CloudPhone* listed = state->phones().deviceOrNull(phoneId_);
  if (!listed) co_return;
  // A copy, because the list entry may change or vanish while the sheet is open or the call is
  // running.
  const models::CloudPhone phone = *listed;
  // The rows are worked out afresh from the phone as listed now, so a step that was disabled after
  // its row was drawn ends here without a question. A step that has no row any more does nothing.
  for (const devices::DangerRowFacts& facts : devices::dangerRows(phone)) {
    if (facts.step != step) continue;
    if (!facts.enabled) co_return;
    switch (step) {
      case DangerStep::reset:
        co_await resetPhone(*this, *state, phone, api::ResetMode::soft);
        break;
      case DangerStep::factoryReset:
        co_await resetPhone(*this, *state, phone, api::ResetMode::factory);
        break;
      case DangerStep::remove:
        co_await deletePhone(*this, *state, phone);
        break;
    }
  }
}

// ---- The page -------------------------------------------------------------------------------------------------------

DangerZoneScreen::DangerZoneScreen(std::string phoneId) : phoneId_(std::move(phoneId)) {
  set_name("danger-zone-screen");
  watch_.emplace(AppScope::select<PhonesChanged>(
      *this, phoneNotices(),
      [id = phoneId_](AppState& state) -> std::optional<DangerPhone> {
        auto shown = dangerPhoneOf(state, id);
        if (shown) shown->rows.clear();  // the group follows the rows itself
        return shown;
      },
      [this] { rebuild(); }, [id = phoneId_](const PhonesChanged& notice) { return notice.concerns(id); }));
  rebuild();
}

// Same order as in the group: stop the notices, then detach the header and the body's children
// before the members that own them are destroyed.
DangerZoneScreen::~DangerZoneScreen() {
  watch_.reset();
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
}

void DangerZoneScreen::rebuild() {
  const std::optional<DangerPhone>* shown = watch_ ? watch_->value() : nullptr;
  // Detached before header_ is moved away, so the screen does not hold on to a header that is
  // being retired.
  setHeader(nullptr);
  if (header_) {
    // Its back chip may be the tap that led here.
    std::vector<std::unique_ptr<Gtk::Widget>> gone;
    gone.push_back(std::move(header_));
    retireLater(std::move(gone));
  }
  if (!shown || !*shown) {
    // The phone left the list: an empty page until the navigation above closes it. The group stays, empty, so a
    // delete that started in it can still lead the way back.
    body().hide();
    return;
  }
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = "Reset and delete",
      .subtitle = (*shown)->name + " · " + (*shown)->code,
      .onBack = [this] { SidePanel::close(*this); }});
  setHeader(header_.get());
  // The group and the footnote are made once; later rebuilds replace the header alone. A step
  // running from the group thus keeps its context when the phone is renamed.
  if (!group_) {
    group_ = std::make_unique<DangerGroup>(phoneId_);
    group_->set_margin_top(16);
    body().pack_start(*group_, false, false);
    auto* footnote = Gtk::make_managed<Gtk::Label>();
    setPlainText(*footnote,
                 "Deleted phones cannot be recovered. If you only need to free up space, open Files first.",
                 AppText::bodyFace(400, 12, 17, {.color = AppColors::textMuted()}), true);
    footnote->set_margin_top(12);
    footnote->set_margin_start(4);
    body().pack_start(*footnote, false, false);
  }
  // Also brings back a body that was hidden while the phone was missing from the list.
  body().show_all();
}

// The maker holds its own copy of the id, so it does not depend on how long the caller's string
// lives.
void showDangerZone(Gtk::Widget& context, const std::string& phoneId) {
  showSidePanel<std::monostate>(context, [phoneId] { return std::make_unique<DangerZoneScreen>(phoneId); },
                                {.closeLabel = "Close reset and delete"});
}

// ---- The steps ------------------------------------------------------------------------------------------------------

Task<void> resetPhone(Gtk::Widget& context, AppState& state, models::CloudPhone phone, api::ResetMode mode) {
  // The phone is held by value, so its id and name stay valid through both waits. Only an
  // ApiException is turned into a toast; another exception passes on to whoever awaits the task.
  WidgetWatch page(&context);
  const bool factory = mode == api::ResetMode::factory;
  const devices::DangerQuestion question =
      factory ? devices::factoryResetQuestion(phone.name) : devices::resetQuestion(phone.name);
  Future<bool> asked = ask(context, question, factory ? icons::warningMark : icons::restartArrow, phone.name);
  const bool confirmed = co_await std::move(asked);
  if (!confirmed || !page.get()) co_return;
  try {
    // The toast is worded after the mode the call reports back, not after the one asked for.
    const api::ResetMode reported = co_await state.phones().resetDevice(phone.id, mode);
    if (Gtk::Widget* shown = page.get()) Toast::show(*shown, devices::resetStartedText(reported, phone.name));
  } catch (const api::ApiException& refusal) {
    if (Gtk::Widget* shown = page.get()) errorToast(*shown, devices::resetRefusalText(refusal.code(), refusal.message()));
  }
}

Task<void> deletePhone(Gtk::Widget& context, AppState& state, models::CloudPhone phone) {
  WidgetWatch page(&context);
  Future<bool> asked = ask(context, devices::deleteQuestion(phone.name), icons::trash, phone.name);
  const bool confirmed = co_await std::move(asked);
  if (!confirmed || !page.get()) co_return;
  // Taken before the wait: the page may be gone once the phone is.
  Navigator* navigator = Navigator::of(context);
  // The root navigator is kept for the final toast, which is shown after this page has been
  // closed. Both navigators are watched, as either may go during the wait.
  Navigator* root = Navigator::rootOf(context);
  WidgetWatch navigatorWatch(navigator);
  WidgetWatch rootWatch(root);
  const bool inPanel = SidePanel::contains(context);
  // Carried out of the handler because C++ allows no co_await inside a catch block, and one of the
  // refusals below waits for a sheet.
  std::optional<api::ApiException> refused;
  try {
    co_await state.phones().deleteDevice(phone.id);
  } catch (const api::ApiException& refusal) {
    refused = refusal;
  }
  if (refused) {
    Gtk::Widget* shown = page.get();
    if (!shown) co_return;
    if (refused->isProvisioningInProgress()) {
      Future<bool> said = showConfirmationSheet(
          *shown, "Setup is still running",
          "This phone can't be deleted while it is being set up. If setup can't finish, the phone is removed and "
          "refunded automatically; otherwise come back once it is ready.",
          "OK", {.icon = &icons::clock});
      co_await std::move(said);
    } else {
      errorToast(*shown, refused->message());
    }
    co_return;
  }
  // A page that went away during the call ends the work here: nothing is closed, no tab is
  // selected and no toast appears. This is why the screen keeps its group after the phone has left
  // the list.
  Gtk::Widget* shown = page.get();
  if (!shown) co_return;
  // inPanel was read before the delete. A panel is closed as a whole, while an ordinary page goes
  // back to the first one if its navigator still exists.
  if (inPanel) {
    SidePanel::close(*shown);
  } else if (navigatorWatch.get()) {
    navigator->popToFirst();
  }
  if (AppShell* shell = AppShell::current()) shell->select(0);
  // Shown on the root layer, since the page itself may just have been closed.
  if (Gtk::Widget* layer = rootWatch.get()) {
    Toast::show(*layer, phone.name + " deleted", {.accent = AppColors::textSecondary(), .icon = &icons::trash});
  }
}

}  // namespace zelvo::ui
