#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "ui/widgets/app_icon.h"

namespace zelvo::ui {

// A problem in calm words: the warning mark beside the text in the secondary colour.
class ProblemLine : public Gtk::Box {
 public:
  explicit ProblemLine(const std::string& text);
  ~ProblemLine() override;

 private:
  AppIcon icon_;
  Gtk::Label text_;
};

}  // namespace zelvo::ui
