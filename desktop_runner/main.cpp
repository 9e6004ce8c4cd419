/*
 * Names the process for GLib, then runs the application in viewer or main mode and returns its
 * exit status.
 */
#include <glib.h>

#include <string>
#include <vector>

#include "core/app_info.h"
#include "core/desktop/launch_args.h"
#include "core/util/startup_steps.h"
#include "my_application.h"

int main(int argc, char* argv[]) {
  zelvo::startupStep("entered");
  // Leaves out the program name; an argc of 0 gives an empty list.
  const std::vector<std::string> arguments(argc > 0 ? argv + 1 : argv, argv + argc);
  g_set_prgname(std::string(zelvo::kApplicationId).c_str());
  g_set_application_name(std::string(zelvo::kAppName).c_str());
  zelvo::runner::MyApplication application(zelvo::isViewerLaunch(arguments));
  return application.run(argc, argv);
}
