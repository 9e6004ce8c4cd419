#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "core/models/preferences.h"
#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// Saves one change of the account's preferences through the app state (which shows it at once and puts the previous
// values back on a refusal). A refusal is told as "Couldn't save: " and the service's message while `shownFrom` is
// still on screen in the active page; once it is gone nothing is shown.
[[nodiscard]] Task<void> changePreferences(Gtk::Widget* shownFrom, std::function<void(models::Preferences&)> change);

// The calm bordered note a settings page shows while the service does not keep what the page edits.
class NotKeptNote : public Gtk::Box {
 public:
  explicit NotKeptNote(const std::string& text);
  const Gtk::Label& label() const { return label_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Gtk::Label label_;
};

}  // namespace zelvo::ui
