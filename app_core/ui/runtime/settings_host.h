#pragma once

#include <gtkmm/bin.h>

#include <memory>

#include "ui/runtime/scope.h"

namespace zelvo::ui {

struct SettingsHostTag;
using SettingsHostScope = Scope<SettingsHostTag, bool>;

// The marker the settings dialog wraps all it shows in: pages that also stand on their own ask `embedded` and
// then leave out their own header and back control.
class SettingsHost : public Gtk::Bin {
 public:
  explicit SettingsHost(std::unique_ptr<Gtk::Widget> child);
  ~SettingsHost() override;

  // Whether `context` lies inside a settings host (that is, inside the settings dialog).
  static bool embedded(const Gtk::Widget& context);

 private:
  std::unique_ptr<Gtk::Widget> child_;
  SettingsHostScope scope_{*this, true};
};

}  // namespace zelvo::ui
