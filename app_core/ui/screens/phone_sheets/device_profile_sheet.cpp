/*
 * Lets the user choose the handset profile of one phone and applies it through the phones store.
 * rebuild makes the rows anew from the store's current data, both when the store reports a change
 * and when busy_ flips. A tap goes through pick to apply, which closes the sheet on success or
 * reopens the rows for another try on failure. showDeviceProfileSheet awaits the closing value and
 * turns it into the caller's result. Code that resumes after an await must check that the sheet
 * still exists before it touches members.
 */
#include "ui/screens/phone_sheets/device_profile_sheet.h"

#include "core/api/api_exception.h"
#include "core/devices/phone_sheets.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/phone_sheets/phone_text_sheet.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;

namespace {

// The most the list may take up; a shorter list keeps its natural height and a longer one scrolls.
constexpr int kListHeight = 360;

}  // namespace

DeviceProfileSheet::DeviceProfileSheet(AppState& state, std::string phoneId, Gtk::Widget& opener)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state), phoneId_(std::move(phoneId)), opener_(&opener) {
  setSheetTitle(title_, "Model");
  pack_start(title_, false, false);
  setSheetText(text_, "The handset your phone presents as. Changing it restarts the phone.");
  text_.set_margin_top(8);
  pack_start(text_, false, false);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(kListHeight);
  scroller_.set_margin_top(16);
  pack_start(scroller_, true, true);
  // The listener posts a rebuild and does not run it on the spot, so the rows are not replaced in
  // the middle of the store's notification.
  phonesWatch_ = state_.phones().changes().listen([this](const auto&) { rebuildSoon_.post(); });
  show_all();
  // The first build uses whatever profiles the store already holds. With none, "Custom label" is
  // the single row.
  rebuild();
  if (!state_.phones().profilesLoaded()) spawn("phone sheets", "device profiles", state_.phones().loadDeviceProfiles());
}

DeviceProfileSheet::~DeviceProfileSheet() = default;

void DeviceProfileSheet::rebuild() {
  const models::CloudPhone* phone = state_.phones().deviceOrNull(phoneId_);
  if (!phone) {
    // The phone left the list: nothing is left to choose for.
    if (!closing_) {
      // The close is posted because rebuild also runs in the constructor, before the sheet sits in
      // a modal. closing_ keeps later rebuilds from posting a second close.
      closing_ = true;
      postToMain(alive_.watch(), [this] { popModal(*this, false); });
    }
    return;
  }
  if (group_) scroller_.remove();
  // The rows go from the loop: the tap that rebuilt them may still be running inside one.
  postToMain([old = std::make_shared<std::vector<std::unique_ptr<SettingsRow>>>(std::move(rows_)),
              group = std::shared_ptr<SettingsGroup>(std::move(group_))] {});
  // From here the old widgets belong to the posted closure, whose shared_ptr holders keep it
  // copyable, and rows_ starts empty for the new set.
  rows_.clear();

  const std::string chosen = devices::chosenProfileId(phone->modelProfile);
  for (const api::ApiDeviceProfile& profile : state_.phones().deviceProfiles()) {
    // Readiness decides the muted look and the tap, but not the check mark: the phone's present
    // profile is checked even if it is not ready for its Android version.
    const bool ready = profile.completeFor(phone->androidRaw);
    SettingsRow::Options row{.title = profile.name()};
    if (!ready) {
      row.subtitle = "Not ready for " + phone->android;
      row.titleColor = AppColors::textMuted();
      row.subtitleColor = AppColors::textMuted();
    }
    if (profile.id() == chosen) {
      row.trailing = Gtk::make_managed<PaintedBox>([](int& w, int& h) { w = h = 18; },
                                                   [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                                                     paintIconAt(canvas, icons::checkMark, AppColors::accent(), 0, 0,
                                                                 18);
                                                   });
    }
    // A row without onTap does nothing, so while busy_ is set a rebuild disables the whole list.
    // The id is copied because the store's profile list may change before the tap.
    if (ready && !busy_) row.onTap = [this, id = profile.id()] { pick(id); };
    rows_.push_back(std::make_unique<SettingsRow>(std::move(row)));
  }
  SettingsRow::Options custom{.title = "Custom label",
                              .subtitle = "Shown in your list only. The phone keeps its profile",
                              .chevron = true};
  if (!busy_) custom.onTap = [this] { customLabel(); };
  rows_.push_back(std::make_unique<SettingsRow>(std::move(custom)));

  SettingsGroup::Options group;
  for (const auto& row : rows_) group.children.push_back(row.get());
  group_ = std::make_unique<SettingsGroup>(std::move(group));
  scroller_.add(*group_);
  group_->show_all();
}

// Ends the sheet with its own result; showDeviceProfileSheet then opens the model sheet in its
// place.
void DeviceProfileSheet::customLabel() {
  if (busy_) return;
  popModal(*this, End::customLabel);
}

// `profileId` may refer to the string inside the tapped row's closure. The rebuild below retires
// that row but leaves its destruction to the main loop, so the reference still holds when apply
// copies it. If no profile matches, the id itself serves as the name.
void DeviceProfileSheet::pick(const std::string& profileId) {
  if (busy_) return;
  std::string name = profileId;
  for (const api::ApiDeviceProfile& profile : state_.phones().deviceProfiles())
    if (profile.id() == profileId) name = profile.name();
  busy_ = true;
  rebuild();
  spawn("phone sheets", "apply profile", apply(profileId, std::move(name)));
}

Task<void> DeviceProfileSheet::apply(std::string profileId, std::string name) {
  // Taken before the await, since alive_ itself is gone once the sheet is destroyed. Both the
  // failure path and the success path test it first.
  const AliveWatch alive = alive_.watch();
  std::pair<api::ProfileApplyOutcome, std::string> applied;
  try {
    applied = co_await state_.phones().applyDeviceProfile(phoneId_, profileId);
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    // Must be cleared before the rebuild, or the new rows would come without taps and the user
    // could not try again.
    busy_ = false;
    // Looked up afresh because the phone may have left the list during the request; the refusal
    // text then gets empty strings.
    const models::CloudPhone* phone = state_.phones().deviceOrNull(phoneId_);
    const std::string text =
        devices::profileRefusalText(error, name, phone ? phone->android : std::string(), phone ? phone->name : "");
    rebuild();
    Toast::show(*this, text, Toast::warning());
    co_return;
  }
  if (!alive) co_return;
  // Read before popModal, because closing can destroy the sheet and opener_ with it. The lines
  // after the close use locals alone.
  Gtk::Widget* opener = opener_.shown();
  popModal(*this, End::applied);
  const std::optional<std::string> told = devices::profileAppliedText(applied.first, name, applied.second);
  if (!opener || !told) co_return;
  switch (applied.first) {
    case api::ProfileApplyOutcome::restarting:
      Toast::show(*opener, *told, {.accent = AppColors::accent(), .icon = &icons::restartArrow});
      break;
    case api::ProfileApplyOutcome::modelPending:
      Toast::show(*opener, *told, {.accent = AppColors::accent(), .icon = &icons::clock});
      break;
    default: Toast::show(*opener, *told, Toast::warning()); break;
  }
}

Task<bool> showDeviceProfileSheet(Gtk::Widget& context, std::string phoneId) {
  AppState* state = AppScope::read(context);
  if (!state) co_return false;
  // The opener may disappear while the sheet is open, so the follow-up sheet asks this watch and
  // does not use `context` again.
  WidgetWatch opener(&context);
  auto closed = showAppSheet<DeviceProfileSheet::End>(
      context, [&] { return std::make_unique<AppSheet>(std::make_unique<DeviceProfileSheet>(*state, phoneId, context)); });
  const std::optional<DeviceProfileSheet::End> end = co_await std::move(closed);
  if (end == DeviceProfileSheet::End::customLabel) {
    // Spawned and not awaited, so this coroutine returns false at once while the model sheet lives
    // on.
    if (Gtk::Widget* still = opener.shown()) spawn("phone sheets", "model", showDeviceModelSheet(*still, phoneId));
  }
  co_return end == DeviceProfileSheet::End::applied;
}

}  // namespace zelvo::ui
