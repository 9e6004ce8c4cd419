/*
 * Wraps one owned widget in a bin and tells by scope lookup whether a given widget lies under such
 * a bin.
 */
#include "ui/runtime/settings_host.h"

namespace zelvo::ui {

SettingsHost::SettingsHost(std::unique_ptr<Gtk::Widget> child) : child_(std::move(child)) {
  add(*child_);
  child_->show();
}

SettingsHost::~SettingsHost() {
  if (child_->get_parent() == this) remove();
}

bool SettingsHost::embedded(const Gtk::Widget& context) { return SettingsHostScope::read(context) != nullptr; }

}  // namespace zelvo::ui
