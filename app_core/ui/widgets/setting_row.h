#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "core/theme/text_style.h"
#include "ui/widgets/label_and_control.h"

namespace zelvo::ui {

class InfoHost;
class InfoLabel;

// One line of a settings page: the title, an optional description under it, and the control at the right (or
// under them when the line is narrow). A switch as the control takes the title as its accessible name.
class SettingRow : public Gtk::Box {
 public:
  struct Options {
    std::string title;
    std::optional<std::string> description;
    // Explained behind an info button after the title.
    std::optional<std::string> info;
    std::unique_ptr<Gtk::Widget> control;
    bool enabled = true;
  };
  explicit SettingRow(Options options);
  ~SettingRow() override;

  Gtk::Widget& control() { return *control_; }
  LabelAndControl& layout() { return *layout_; }
  // The host of the info button of a row with an info text; null otherwise.
  InfoHost* infoHost() { return infoHost_.get(); }
  void setEnabled(bool enabled);

 private:
  theme::TextStyle titleStyle() const;
  void styleTitle();

  bool enabled_;
  // Parents before children, so that children are destroyed first.
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<LabelAndControl> layout_;
  Gtk::Label title_;
  std::optional<Gtk::Label> description_;
  std::unique_ptr<Gtk::Widget> control_;
  std::unique_ptr<InfoLabel> infoTitle_;
  std::unique_ptr<InfoHost> infoHost_;
};

}  // namespace zelvo::ui
