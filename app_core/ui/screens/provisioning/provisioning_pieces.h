#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "core/animation/animation_controller.h"
#include "core/provisioning/provisioning_rules.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// A done step's marker: a disc in the online colour with a check in the ground colour. It pops in when first
// shown (unless `popIn` is false, for a step that was done before the page was laid out again).
class CheckDisc : public PaintedBox {
 public:
  static constexpr int kSize = 22;
  explicit CheckDisc(bool popIn);
  double scale() const;

 protected:
  void on_map() override;

 private:
  bool popIn_;
  std::unique_ptr<animation::AnimationController> pop_;
  ScopedConnection popConnection_;
};

// One step of the set-up: its marker, a gap of 12 and its label.
class StepLine : public Gtk::Box {
 public:
  StepLine(const std::string& label, provisioning::StepState state, bool popIn);
  provisioning::StepState state() const { return state_; }
  const Gtk::Label& label() const { return label_; }

 private:
  provisioning::StepState state_;
  std::unique_ptr<Gtk::Widget> marker_;
  Gtk::Label label_;
};

// The failure page's mark: an exclamation in the error colour on a rounded square tinted with it.
std::unique_ptr<Gtk::Widget> makeFailureMark();

}  // namespace zelvo::ui
