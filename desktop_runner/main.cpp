#include <gtkmm.h>

#include "core/app_info.h"
#include "ui/app/root_view.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"

int main(int argc, char* argv[]) {
  auto app = Gtk::Application::create("com.zelvo.cloud", Gio::APPLICATION_NON_UNIQUE);
  // Before the first text is laid out.
  zelvo::ui::registerBundledFonts();
  zelvo::ui::installPaletteStyles();
  Gtk::Window window;
  window.set_title(std::string(zelvo::kAppName));
  window.set_default_size(1360, 900);
  window.set_size_request(420, 640);
  auto root = zelvo::ui::makeRootView();
  window.add(*root);
  return app->run(window, argc, argv);
}
