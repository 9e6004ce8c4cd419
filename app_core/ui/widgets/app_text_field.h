#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text/rune_limit.h"
#include "core/text/text_controller.h"
#include "core/theme/text_field_look.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

// The error line under a form field, with an optional action beside it. Read out when it appears.
class FieldError : public Gtk::Box {
 public:
  struct Options {
    std::string text;
    std::optional<std::string> actionLabel;
    std::function<void()> onAction;
    Gtk::Align align = Gtk::ALIGN_START;
  };
  explicit FieldError(Options options);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  Gtk::Label label_;
  std::unique_ptr<AppTextButton> action_;
};

enum class TextCapitalization { none, words, sentences, characters };

// The kit's text entry: its own box with a floating label, a password reveal, an error line and a counter for
// texts limited in code points (RuneLimit filters every edit). It edits `controller`, which stays the caller's.
class AppTextField : public Gtk::Box {
 public:
  struct Options {
    std::optional<std::string> hint;
    std::optional<std::string> label;
    bool hideLabel = false;
    bool obscure = false;
    bool autofocus = false;
    std::function<void(const std::string&)> onChanged;
    std::function<void(const std::string&)> onSubmitted;
    std::optional<Gtk::InputPurpose> keyboardType;
    std::optional<std::string> error;
    std::optional<std::string> errorActionLabel;
    std::function<void()> onErrorAction;
    TextCapitalization textCapitalization = TextCapitalization::none;
    std::optional<int> minLines;
    int maxLines = 1;
    std::optional<int> maxRunes;
  };

  AppTextField(TextController& controller, Options options);
  ~AppTextField() override;

  // A rebuild with new options (error, limit, …); the editor and its text stay.
  void setOptions(Options options);
  const Options& options() const { return options_; }

  bool isMultiLine() const { return options_.maxLines != 1; }
  bool isMasked() const { return options_.obscure && !revealed_; }
  bool hasFocus() const;
  // The floating label while shown, the counter while shown, the error line while shown.
  std::optional<std::string> floatingLabel() const;
  std::optional<std::string> counterText() const;
  bool counterAtLimit() const;
  const FieldError* errorLine() const { return error_.get(); }
  // The editing widget (an entry, or a text view in the multi-line form) and the reveal button, if any.
  Gtk::Widget& editor();
  Gtk::Entry* entry() { return entry_.get(); }
  PressScale* revealButton() { return reveal_.get(); }
  // Where the text lies inside the field's box (its top inset).
  int textTop() const;
  // The box's border and glow as drawn now, and whether a change of its look or height is under way.
  theme::FieldOutline shownOutline() const;
  bool boxChanging() const;
  void grabFocus();

 protected:
  void on_map() override;

 private:
  class FieldBox;

  void build();
  void buildEntry();
  void buildTextView();
  void applyOptions();
  void refresh();
  void updateInsets();
  void updateReveal();
  void updateUnder();
  void updateAccessibleName();

  std::string editorText() const;
  void fromEditor();
  void fromController();
  void onEntryInsert(const Glib::ustring& text, int* position);
  void onBufferInsert(GtkTextIter* at, const char* text, int bytes);
  void cutOverLimit();

  TextController& controller_;
  Options options_;
  bool revealed_ = false;
  bool empty_ = true;
  bool syncing_ = false;
  std::unique_ptr<FieldBox> box_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Overlay textLayer_;
  std::unique_ptr<Gtk::Entry> entry_;
  std::unique_ptr<Gtk::ScrolledWindow> scroller_;
  std::unique_ptr<Gtk::TextView> view_;
  Gtk::Label hint_;
  Gtk::Label floating_;
  std::unique_ptr<PressScale> reveal_;
  std::unique_ptr<PaintedBox> revealIcon_;
  std::unique_ptr<FieldError> error_;
  Gtk::Label counter_;
  ScopedConnection controllerWatch_;
  std::vector<sigc::connection> editorSignals_;
  gulong bufferInsert_ = 0;
};

// An `onChanged` for a field that shows `error`: the first edit drops the error, and `refresh` (which sets the field's
// options again) runs from the loop, since a field's change handler must not replace that field's options.
std::function<void(const std::string&)> clearErrorOnEdit(std::optional<std::string>& error, AliveWatch owner,
                                                         std::function<void()> refresh);

}  // namespace zelvo::ui
