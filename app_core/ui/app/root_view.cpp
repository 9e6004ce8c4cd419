#include "ui/app/root_view.h"

#include <gtkmm.h>

#include "core/app_info.h"

namespace zelvo::ui {

std::unique_ptr<Gtk::Widget> makeRootView() {
  auto label = std::make_unique<Gtk::Label>(std::string(kAppName));
  label->set_name("root-view");
  label->show();
  return label;
}

}  // namespace zelvo::ui
