#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/learn_records.h"
#include "core/models/region.h"
#include "core/state/catalogue_store.h"
#include "core/state/learn_store.h"
#include "core/support/system_status_facts.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

class StatusDot;

// The one-line service status: a steady dot and "All systems normal", or the first unresolved incident's title
// beside a warning-coloured dot while there is one.
class SystemStatusSummary : public Gtk::Box {
 public:
  SystemStatusSummary();
  ~SystemStatusSummary() override;

  const StatusSummary& shown() const { return shown_; }

 private:
  void update();

  StatusSummary shown_;
  std::unique_ptr<StatusDot> dot_;
  Gtk::Label text_;
  std::optional<AppScope::Selected<LearnChanged, std::vector<models::NewsPost>>> watch_;
  ScopedConnection paletteWatch_;
};

std::unique_ptr<Gtk::Widget> systemStatusSummary();

// Each region of the catalogue with its state ("Normal" or "No servers yet"), divided by hairlines, over a note.
class SystemStatusList : public Gtk::Box {
 public:
  SystemStatusList();
  ~SystemStatusList() override;

  // The names and words shown, one pair per line (tests).
  const std::vector<std::pair<std::string, std::string>>& lines() const { return lines_; }

 private:
  void rebuild();

  std::vector<std::pair<std::string, std::string>> lines_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::optional<AppScope::Selected<CatalogueChanged, std::vector<models::Region>>> watch_;
  ScopedConnection paletteWatch_;
};

// Opens the public site's help centre; when nothing opens it and `context` is still shown, toasts its address.
[[nodiscard]] Task<void> openHelpCentre(Gtk::Widget* context);

}  // namespace zelvo::ui
