#include "ui/desktop/viewer_window.h"

#include <giomm/application.h>

#include "core/desktop/line_reader.h"
#include "core/util/debug_log.h"
#include "ui/app/app_view.h"

namespace zelvo::ui {

Task<void> runViewerWindow(std::vector<std::string> arguments, AppView& view) {
  (void)arguments;
  (void)view;
  // The main window's messages arrive here once the viewer link reads them; until then lines are only drained.
  co_await readLines(standardInput(), [](std::string) {});
  debugLog("viewer[lifecycle]", "standard input ended");
  if (auto application = Gio::Application::get_default()) application->quit();
}

}  // namespace zelvo::ui
