#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "ui/widgets/label_and_control.h"

namespace zelvo::ui {

// One line of a settings page: the title, an optional description under it, and the control at the right (or
// under them when the line is narrow). A switch as the control takes the title as its accessible name.
class SettingRow : public Gtk::Box {
 public:
  struct Options {
    std::string title;
    std::optional<std::string> description;
    std::unique_ptr<Gtk::Widget> control;
    bool enabled = true;
  };
  explicit SettingRow(Options options);
  ~SettingRow() override;

  Gtk::Widget& control() { return *control_; }
  LabelAndControl& layout() { return *layout_; }
  void setEnabled(bool enabled);

 private:
  void styleTitle();

  bool enabled_;
  // Parents before children, so that children are destroyed first.
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<LabelAndControl> layout_;
  Gtk::Label title_;
  std::optional<Gtk::Label> description_;
  std::unique_ptr<Gtk::Widget> control_;
};

}  // namespace zelvo::ui
