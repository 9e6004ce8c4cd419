#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/models/preferences.h"
#include "core/util/async/completer.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class ColorFade;
class ControlStyleDemo;
class PaintedBox;
class PrimaryButton;

// One style in the control-button sheet: its looping demo on the user's side and its label, on a rounded card that
// takes the soft accent look (over 120 ms) while it is the picked one.
class StyleCard : public PressScale {
 public:
  StyleCard(models::ControlStyle style, models::ControlSide side, bool picked, std::function<void()> onTap);
  ~StyleCard() override;

  void setPicked(bool picked);
  bool picked() const { return picked_; }
  models::ControlStyle style() const { return style_; }
  ControlStyleDemo& demo() { return *demo_; }

 private:
  class Face;

  models::ControlStyle style_;
  bool picked_;
  std::unique_ptr<Face> face_;
  std::unique_ptr<ControlStyleDemo> demo_;
  std::unique_ptr<PaintedBox> label_;
  std::unique_ptr<ColorFade> labelColor_;
};

// "Control button": the three styles as cards, the picked one's description (and, for hidden, what Back does), and
// "Use …", which closes the sheet with the picked style. A card only picks; nothing is kept before the button.
class ControlStyleSheet : public Gtk::Box {
 public:
  ControlStyleSheet(models::ControlStyle current, models::ControlSide side);
  ~ControlStyleSheet() override;

  models::ControlStyle choice() const { return choice_; }
  // A card was tapped.
  void pick(models::ControlStyle style);
  // The button: closes the sheet with the picked style.
  void use();

  StyleCard& card(models::ControlStyle style);
  const Gtk::Label& description() const { return description_; }
  const Gtk::Label& hiddenLine() const { return hiddenLine_; }
  bool hiddenLineShown() const { return hiddenLine_.get_visible(); }
  std::string buttonLabel() const;
  PrimaryButton& button() { return *button_; }

  static std::string buttonLabelFor(models::ControlStyle style);

 private:
  void update();

  models::ControlStyle choice_;
  Gtk::Label title_;
  Gtk::Box cardRow_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::array<std::unique_ptr<StyleCard>, 3> cards_;
  Gtk::Label description_;
  Gtk::Label hiddenLine_;
  std::unique_ptr<PrimaryButton> button_;
  ScopedConnection paletteWatch_;
};

// Opens the control-button sheet over `context`; the style to use, or none when it was closed otherwise.
Future<std::optional<models::ControlStyle>> showControlStyleSheet(Gtk::Widget& context, models::ControlStyle current,
                                                                  models::ControlSide side);

}  // namespace zelvo::ui
