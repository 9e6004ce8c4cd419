#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <vector>

#include "ui/runtime/scope.h"
#include "ui/runtime/settings_host.h"

namespace zelvo::ui {

class ContentColumn;
class ScreenHeader;

// What this build reports: nothing. A fixed page with the privacy policy's link; inside the settings dialog it
// leaves out its own header.
class PrivacyScreen : public Gtk::Bin {
 public:
  PrivacyScreen();
  ~PrivacyScreen() override;

  bool showsHeader() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void placeHeader();

  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  Gtk::Label note_;
  std::optional<ScopeWatch<SettingsHostScope>> hostWatch_;
};

}  // namespace zelvo::ui
