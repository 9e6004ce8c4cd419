#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>

#include "ui/runtime/scope.h"
#include "ui/runtime/settings_host.h"

namespace zelvo::ui {

class ContentColumn;
class ScreenHeader;

// The frame of the account's settings pages: a vertically scrolling column with the page margins and the page's
// header on top. Inside the settings dialog the header is left out and the dialog's card is the ground.
class AccountPageFrame : public Gtk::Bin {
 public:
  bool showsHeader() const;

 protected:
  AccountPageFrame();
  ~AccountPageFrame() override;

  // What the page shows below its header.
  Gtk::Box& body() { return body_; }
  // Replaces the header (its back action pops the page).
  void setHeader(ScreenHeader* header);
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void placeHeader();

  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box headerSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  std::optional<ScopeWatch<SettingsHostScope>> hostWatch_;
};

}  // namespace zelvo::ui
