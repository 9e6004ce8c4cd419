#include "ui/screens/device_stage/open_phone.h"

#include <gtkmm/widget.h>

#include "core/api/path_segment.h"
#include "core/platform/web_address.h"
#include "core/state/app_state.h"
#include "core/util/debug_log.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/device_stage/device_stage.h"
#include "ui/screens/device_stage/phone_holds.h"
#include "ui/screens/device_stage/stage_scopes.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/viewer/viewer_screen.h"

namespace zelvo::ui {
namespace {

Future<void> done() {
  Completer<void> completer;
  completer.complete();
  return completer.future();
}

// The viewer of `id` that the app state names, when it still stands on the root navigator.
bool returnToRootViewer(Navigator& root, AppState& state, const std::string& id) {
  auto entry = state.viewerSupport().viewerRoutes.find(id);
  if (entry == state.viewerSupport().viewerRoutes.end() || !root.stack().contains(entry->second)) return false;
  const navigation::RouteId wanted = entry->second;
  root.popUntil([wanted](const Route& route) { return route.id() == wanted; });
  return true;
}

}  // namespace

Future<void> openPhone(Gtk::Widget& context, const std::string& id, Route* replacing) {
  AppState* state = AppScope::read(context);
  const models::CloudPhone* phone = state ? state->phones().deviceOrNull(id) : nullptr;
  if (holdForSetup(context, phone) || holdForMaintenance(context, phone)) return done();

  Navigator* root = Navigator::rootOf(context);
  if (const PhoneWindowScope* window = PhoneWindowScope::of(context); window && window->phoneId() == id) {
    if (root) root->popToFirst();
    return done();
  }
  if (auto stage = DeviceStageScope::read(context)) {
    stage(id);
    return done();
  }
  // From outside the pane, a phone already on the shell's stage is shown there again: the pages over the shell
  // close, and no second viewer is made. Asked before the root's viewers: route ids are counted per navigator, so
  // the stage viewer's entry could name an unrelated page of the root navigator.
  if (AppShell* shell = AppShell::current(); shell && Navigator::rootOf(*shell) == root && shell->returnToStage(id)) {
    return done();
  }
  if (!root) {
    debugLog("open phone", "no navigator to open " + id + " in");
    return done();
  }
  if (state && returnToRootViewer(*root, *state, id)) return done();

  WebAddress::cover("/devices/" + api::pathSegment(id), phone ? phone->name : "Phone");
  Completer<void> closed;
  auto future = closed.future();
  pushImmersive<std::monostate>(
      context,
      std::make_unique<ViewerScreen>(id, clockOf(context), ViewerScreen::Options{.chrome = ViewerChrome::inApp}),
      replacing, [closed](std::optional<std::monostate>) mutable {
        WebAddress::uncover();
        closed.complete();
      });
  return future;
}

void defineStagePages() {
  Pages::define(PageKey::deviceStage,
                [](const PageArgs& args) { return std::make_unique<DeviceStage>(args.phoneId); });
  Pages::define(ActionKey::openPhone, [](const PageArgs& args) {
    if (args.from && !args.phoneId.empty()) (void)openPhone(*args.from, args.phoneId);
  });
}

}  // namespace zelvo::ui
