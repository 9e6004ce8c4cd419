#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class AppIconButton;
class AppTextField;
class Spinner;
class TextLine;

// A settings row that shows a label and a value and turns into a text field in the same place to change it. Enter,
// the check mark, or leaving the field (a click elsewhere, the focus moving on) saves; Escape cancels. The text is
// trimmed and checked here (not empty, at most `maxLength` code points); `onSave` completes with an error text to
// show under the field, or none once saved. The value shown is always `value`: the caller sets it once its data
// changed.
class InlineEditRow : public Gtk::EventBox {
 public:
  struct Options {
    std::string label;
    std::string value;
    std::optional<std::string> emptyText;  // shown, muted, for an empty value
    std::string hint;
    int maxLength = 64;
    std::function<Task<std::optional<std::string>>(std::string)> onSave;
  };
  explicit InlineEditRow(Options options);
  ~InlineEditRow() override;

  void setValue(std::string value);
  const std::string& value() const { return options_.value; }

  bool editing() const { return editing_; }
  bool saving() const { return saving_; }
  const std::optional<std::string>& error() const { return error_; }
  TextController& text() { return text_; }
  AppTextField& field() { return *field_; }
  // The pencil in read mode, the check mark while editing.
  AppIconButton& pencil() { return *pencil_; }
  AppIconButton& check() { return *check_; }
  // The text shown in read mode ("" for none).
  std::string shownValue() const;

  void start();
  void commit();
  void cancel();

 protected:
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  [[nodiscard]] Task<void> save(std::string text);
  void refresh();
  void focusField();
  void followOutsidePresses(bool on);
  bool insideRow(Gtk::Widget& top, double x, double y);

  Options options_;
  TextController text_;
  bool editing_ = false;
  bool saving_ = false;
  std::optional<std::string> error_;

  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label label_;
  Gtk::Box middle_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<TextLine> valueLine_;
  std::unique_ptr<TextLine> emptyLine_;
  std::unique_ptr<AppTextField> field_;
  std::unique_ptr<Spinner> spinner_;
  std::unique_ptr<AppIconButton> pencil_;
  std::unique_ptr<AppIconButton> check_;
  Glib::RefPtr<Gtk::GestureMultiPress> outside_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
