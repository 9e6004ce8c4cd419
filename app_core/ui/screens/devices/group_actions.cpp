#include "ui/screens/devices/group_actions.h"

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

void warnIn(const WidgetWatch& view, const std::string& message) {
  if (Gtk::Widget* shown = view.shown()) {
    Toast::show(*shown, message, {.accent = theme::AppColors::warning(), .icon = &icons::warningMark});
  }
}

}  // namespace

Task<std::optional<models::DeviceGroup>> createGroupInline(Gtk::Widget* context, std::vector<std::string> including,
                                                           std::optional<std::string> named) {
  AppState* state = context ? AppScope::read(*context) : nullptr;
  if (!state) co_return std::nullopt;
  const WidgetWatch view(context);
  models::DeviceGroup group{models::DeviceGroup::newId(), named.value_or(devices::defaultGroupName(
                                                              state->groups().deviceGroups())),
                            std::move(including), std::nullopt};
  std::optional<std::string> refusal;
  try {
    co_await state->groups().saveDeviceGroup(group, true);
  } catch (const api::ApiException& error) {
    refusal = error.message();
  }
  if (refusal) {
    warnIn(view, *refusal);
    co_return std::nullopt;
  }
  if (!named) devices::groupNaming().set(group.id);
  co_return group;
}

Task<void> renameGroup(Gtk::Widget* context, std::string id, std::string text) {
  AppState* state = context ? AppScope::read(*context) : nullptr;
  if (!state) co_return;
  const WidgetWatch view(context);
  std::optional<std::string> refusal;
  try {
    (void)co_await devices::renameGroupTo(state->groups(), std::move(id), std::move(text));
  } catch (const api::ApiException& error) {
    refusal = error.message();
  }
  if (refusal) warnIn(view, *refusal);
}

Task<void> dropDeviceOnGroup(Gtk::Widget* context, devices::DeviceDrag drag, std::string id) {
  AppState* state = context ? AppScope::read(*context) : nullptr;
  if (!state) co_return;
  const WidgetWatch view(context);
  std::optional<devices::DropOutcome> outcome;
  std::optional<std::string> refusal;
  try {
    outcome = co_await devices::dropDevicesOnGroup(state->groups(), state->phones().devices(), std::move(drag),
                                                   std::move(id));
  } catch (const api::ApiException& error) {
    refusal = error.message();
  }
  if (refusal) {
    warnIn(view, *refusal);
  } else if (Gtk::Widget* shown = view.shown(); shown && outcome) {
    Toast::show(*shown, outcome->message, {.icon = &icons::folder});
  }
}

}  // namespace zelvo::ui
