#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/auth/code_entry.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

// The six drawn boxes of a six-digit code over one hidden entry that takes the keys and pastes. The code lives in
// the caller's controller; the caller turns the entry off while a code is checked and on its error look after a
// refusal. GTK 3 has no one-time-code autofill hint, so none is set.
class CodeInput : public Gtk::Overlay {
 public:
  struct Options {
    bool autofocus = false;
    bool enabled = true;
    bool error = false;
    std::function<void(const std::string&)> onChanged;
    std::function<void(const std::string&)> onCompleted;
  };

  CodeInput(TextController& controller, Options options);
  ~CodeInput() override;

  void setOptions(Options options);
  const Options& options() const { return options_; }

  // The box at the caret, none without the focus.
  std::optional<std::size_t> activeBox() const;
  Gtk::Entry& entry() { return entry_; }
  // Reads the clipboard and puts its digits in place of the whole code.
  void paste();
  // What a paste does once the clipboard's text has arrived.
  void pasteText(const std::string& text);

 protected:
  void on_map() override;

 private:
  class Boxes;

  void fromEntry();
  void fromController();
  void onInsert(const Glib::ustring& text, int* position);

  TextController& controller_;
  Options options_;
  auth::CodeCompletion completion_;
  std::string lastText_;
  std::unique_ptr<Boxes> boxes_;
  Gtk::Entry entry_;
  bool syncing_ = false;
  ScopedConnection controllerWatch_;
  std::vector<sigc::connection> entrySignals_;
  gulong pasteHandler_ = 0;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
