#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "core/files/files_screen_state.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;
class SecondaryButton;

// The sheet that asks the file manager for a name: a title, one field that starts with a text and its first
// characters selected, Cancel and the main button. It closes with the trimmed name once it is one a folder may
// hold; otherwise it says why under the field and stays.
class NameSheet : public Gtk::Box {
 public:
  explicit NameSheet(files::NameRequest request);
  ~NameSheet() override;

  void submit();
  TextController& text() { return text_; }
  const std::optional<std::string>& error() const { return error_; }
  AppTextField& field() { return *field_; }

 protected:
  void on_map() override;

 private:
  void refresh();

  files::NameRequest request_;
  TextController text_;
  std::optional<std::string> error_;
  Gtk::Label title_;
  std::unique_ptr<AppTextField> field_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 12};
  std::unique_ptr<SecondaryButton> cancel_;
  std::unique_ptr<PrimaryButton> confirm_;
  AliveGuard alive_;
};

// Opens the name sheet over `context`'s window: the name, or none when dismissed.
[[nodiscard]] Task<std::optional<std::string>> askName(Gtk::Widget& context, files::NameRequest request);

}  // namespace zelvo::ui
