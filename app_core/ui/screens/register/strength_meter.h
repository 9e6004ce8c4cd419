#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <array>
#include <memory>

#include "core/animation/animation_controller.h"
#include "core/theme/color.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// Three bars under the password, coloured up to its strength score, then the score's words.
class StrengthMeter : public Gtk::Box {
 public:
  StrengthMeter();
  ~StrengthMeter() override;

  void setScore(int score);
  int score() const { return score_; }
  std::string label() const { return words_.get_text(); }

 private:
  theme::Color barColor(int bar, int score) const;
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  int score_ = 0;
  int from_ = 0;
  PaintedBox bars_;
  Gtk::Label words_;
  std::unique_ptr<animation::AnimationController> change_;
  ScopedConnection changeConnection_;
};

}  // namespace zelvo::ui
