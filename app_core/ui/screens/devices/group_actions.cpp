/*
 * Carries out the changes to phone groups that screens and menus start, written as coroutines. The
 * groups store is reached through the AppState found from a widget, and a WidgetWatch is taken on
 * that widget before the first wait. An ApiException becomes a message that is shown after the
 * catch block, provided the watch still finds the widget on screen. Deleting shares the general
 * path: confirmDeleteGroup hands its deletion to changeGroupsFrom once the user has agreed.
 */
#include "ui/screens/devices/group_actions.h"

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

void warnIn(const WidgetWatch& view, const std::string& message) {
  if (Gtk::Widget* shown = view.shown()) {
    Toast::show(*shown, message, Toast::warning());
  }
}

}  // namespace

Task<std::optional<models::DeviceGroup>> createGroupInline(Gtk::Widget* context, std::vector<std::string> including,
                                                           std::optional<std::string> named) {
  AppState* state = context ? AppScope::read(*context) : nullptr;
  if (!state) co_return std::nullopt;
  // The widget may be destroyed while the save is awaited, so from there on the watch is asked
  // instead of `context`.
  const WidgetWatch view(context);
  models::DeviceGroup group{models::DeviceGroup::newId(state->clock()),
                            named.value_or(devices::defaultGroupName(state->groups().deviceGroups())),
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
  // Set only after the save went through, so no name field opens on a group that was refused. A
  // name given by the caller needs no further naming.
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
  // Stays empty after a refusal; the success toast needs both an outcome and a widget on screen.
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

Task<bool> changeGroupsFrom(Gtk::Widget* context, std::function<Task<void>(GroupsStore&)> change) {
  AppState* state = context ? AppScope::read(*context) : nullptr;
  // Calling an empty std::function would throw, so a missing change is answered with false before
  // anything starts.
  if (!state || !change) co_return false;
  const WidgetWatch view(context);
  std::optional<std::string> refusal;
  try {
    // `change` is called inside the try, so an ApiException thrown while it builds its task is
    // caught like one thrown while the task runs. Other exception types go on to the caller.
    Task<void> saving = change(state->groups());
    co_await std::move(saving);
  } catch (const api::ApiException& error) {
    refusal = error.message();
  }
  if (!refusal) co_return true;
  warnIn(view, *refusal);
  co_return false;
}

Task<bool> confirmDeleteGroup(Gtk::Widget* context, models::DeviceGroup group) {
  if (!context) co_return false;
  const WidgetWatch view(context);
  ConfirmationOptions options;
  options.destructive = true;
  auto asked = showConfirmationSheet(*context, "Delete \"" + group.name + "\"?",
                                     "Only the group goes. Its phones stay on your account, running as they are.",
                                     "Delete group", std::move(options));
  if (!co_await asked) co_return false;
  // The wait for the sheet may outlast the widget, so the pointer is fetched anew before it is
  // handed on.
  Gtk::Widget* still = view.get();
  if (!still) co_return false;
  std::function<Task<void>(GroupsStore&)> deletion = [id = group.id](GroupsStore& groups) {
    return groups.deleteDeviceGroup(id);
  };
  Task<bool> deleting = changeGroupsFrom(still, std::move(deletion));
  co_return co_await std::move(deleting);
}

}  // namespace zelvo::ui
