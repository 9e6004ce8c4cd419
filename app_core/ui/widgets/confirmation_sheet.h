#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>

#include "core/text/text_controller.h"
#include "core/theme/color.h"
#include "core/theme/icons/icon_spec.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

struct ConfirmationOptions {
  std::string cancelLabel = "Cancel";
  std::optional<theme::Color> confirmColor;  // default the accent
  bool destructive = false;                   // the error colour, whatever confirmColor says
  const IconSpec* icon = nullptr;             // a long-lived constant
  std::optional<std::string> note;
  std::optional<theme::Color> noteColor;      // default the warning colour
  std::optional<std::string> typeToConfirm;   // the word the user must type to enable the confirm button
};

// The content of a confirmation sheet: icon, title, message, note, the typed confirmation, confirm and cancel.
class ConfirmationSheet : public Gtk::ScrolledWindow {
 public:
  ConfirmationSheet(std::string title, std::string message, std::string confirmLabel, ConfirmationOptions options);
  ~ConfirmationSheet() override;

  theme::Color accent() const;
  theme::Color noteColor() const;
  bool canConfirm() const;

  void confirm();
  void cancel();

  PrimaryButton& confirmButton() { return *confirm_; }
  AliveWatch aliveWatch() const { return alive_.watch(); }
  PressScale& cancelControl() { return *cancel_; }
  AppTextField* typedField() { return typed_.get(); }
  TextController* typedController() { return controller_.get(); }

 private:
  void rebuild();

  std::string confirmLabel_;
  ConfirmationOptions options_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::unique_ptr<TextController> controller_;
  std::unique_ptr<AppTextField> typed_;
  std::unique_ptr<PrimaryButton> confirm_;
  std::unique_ptr<PressScale> cancel_;
  ScopedConnection typedWatch_;
  AliveGuard alive_;
};

// Asks the user to confirm a step: true only when confirmed; false when cancelled or dismissed. `opened`, when
// given, receives the sheet's content (or none), for a caller that must take the sheet down with itself.
Future<bool> showConfirmationSheet(Gtk::Widget& context, std::string title, std::string message,
                                   std::string confirmLabel, ConfirmationOptions options = {},
                                   ConfirmationSheet** opened = nullptr);

}  // namespace zelvo::ui
