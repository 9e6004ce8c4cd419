/*
 * Shows a label with a value and swaps the value for a text field to edit it in place. Two flags,
 * editing_ and saving_, hold the mode, and refresh turns them into what is visible, so a change of
 * either is followed by a call to it. start loads the value into the field, commit checks the text
 * and spawns save, and save awaits the caller's onSave, then ends the edit or shows its error.
 * Leaving the field is caught both by focus-out and by a gesture on the window, and both routes
 * end in commit.
 */
#include "ui/widgets/inline_edit_row.h"

#include <initializer_list>

#include "core/text/inline_edit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/ascii_text.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

InlineEditRow::InlineEditRow(Options options) : options_(std::move(options)) {
  set_visible_window(false);
  line_.set_margin_start(16);
  line_.set_margin_end(16);
  line_.set_size_request(-1, 48);

  label_.set_text(options_.label);
  label_.set_xalign(0);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_max_width_chars(22);
  applyTextStyle(label_, AppText::bodyFace(500, 13.5, 13.5 * 1.28).withColor(AppColors::textPrimary()));
  line_.pack_start(label_, false, false);

  valueLine_ = std::make_unique<TextLine>(options_.value, AppText::bodyFace(400, 13, 13 * 1.2).withColor(AppColors::textSecondary()));
  emptyLine_ = std::make_unique<TextLine>(options_.emptyText.value_or(""),
                                          AppText::bodyFace(400, 13, 13 * 1.2).withColor(AppColors::textMuted()));
  for (TextLine* line : {valueLine_.get(), emptyLine_.get()}) {
    line->set_halign(Gtk::ALIGN_END);
    line->set_valign(Gtk::ALIGN_CENTER);
    middle_.pack_end(*line, true, true);
  }
  field_ = std::make_unique<AppTextField>(text_, AppTextField::Options{});
  field_->set_margin_top(6);
  field_->set_margin_bottom(6);
  middle_.pack_start(*field_, true, true);
  if (Gtk::Entry* entry = field_->entry()) {
    // Leaving the field saves; from the loop, after the focus has settled where it went.
    entry->signal_focus_out_event().connect(
        [this, alive = alive_.watch()](GdkEventFocus*) {
          // By the time this runs, Escape or a save may have ended the edit, or the focus may be
          // back in the field, so all three are tested again. The watch covers a row destroyed in
          // between.
          postToMain(alive, [this] {
            if (editing_ && !saving_ && !field_->hasFocus()) commit();
          });
          return false;
        },
        false);
    entry->signal_key_press_event().connect(
        [this](GdkEventKey* key) {
          // The default mask leaves out Caps Lock and Num Lock, so Escape works with either on,
          // while Ctrl+Escape passes through.
          const auto modifiers = key->state & gtk_accelerator_get_default_mod_mask();
          if (key->keyval != GDK_KEY_Escape || modifiers != 0 || !editing_) return false;
          cancel();
          return true;
        },
        false);
  }
  line_.pack_start(middle_, true, true);

  spinner_ = std::make_unique<Spinner>(Spinner::Options{.size = 18, .color = AppColors::textMuted()});
  spinner_->set_valign(Gtk::ALIGN_CENTER);
  const std::string named = asciiLower(options_.label);
  pencil_ = std::make_unique<AppIconButton>(AppIconButton::Options{
      .icon = &icons::pencil, .onTap = [this] { start(); }, .size = 36, .iconSize = 16, .tooltip = "Edit " + named});
  check_ = std::make_unique<AppIconButton>(AppIconButton::Options{
      .icon = &icons::checkMark, .onTap = [this] { commit(); }, .size = 36, .iconSize = 16, .tooltip = "Save " + named});
  for (Gtk::Widget* end : {static_cast<Gtk::Widget*>(spinner_.get()), static_cast<Gtk::Widget*>(pencil_.get()),
                           static_cast<Gtk::Widget*>(check_.get())}) {
    end->set_valign(Gtk::ALIGN_CENTER);
    line_.pack_end(*end, false, false);
  }
  add(line_);
  line_.show_all();
  // Their visibility is the row's mode: a page showing all its parts must not show them all at once.
  for (Gtk::Widget* toggled : std::initializer_list<Gtk::Widget*>{valueLine_.get(), emptyLine_.get(), field_.get(),
                                                                  spinner_.get(), pencil_.get(), check_.get()}) {
    toggled->set_no_show_all(true);
  }
  refresh();
}

// The gesture sits on the window and its handler holds this, so it goes first. line_ is a member
// and must leave the container before it is destroyed.
InlineEditRow::~InlineEditRow() {
  followOutsidePresses(false);
  remove();
}

void InlineEditRow::setValue(std::string value) {
  options_.value = std::move(value);
  refresh();
}

std::string InlineEditRow::shownValue() const {
  if (!options_.value.empty()) return options_.value;
  return options_.emptyText.value_or("");
}

// While saving, editing_ stays true: the field shows but is insensitive, the spinner replaces the
// check mark and outside presses are no longer followed. In read mode an empty value shows
// emptyText if there is one, else nothing.
void InlineEditRow::refresh() {
  valueLine_->setText(options_.value);
  valueLine_->set_visible(!editing_ && !options_.value.empty());
  emptyLine_->set_visible(!editing_ && options_.value.empty() && options_.emptyText.has_value());
  field_->setOptions({.hint = options_.hint,
                      .label = options_.label,
                      .hideLabel = true,
                      .onChanged = nullptr,
                      .onSubmitted = [this](const std::string&) { commit(); },
                      .error = error_,
                      .textCapitalization = TextCapitalization::words});
  field_->set_visible(editing_);
  // Hidden, the field must not be where the window's first focus or Tab lands.
  field_->editor().set_can_focus(editing_);
  // Making the field insensitive can take its focus away; the focus-out handler tests saving_ so
  // that this does not commit again.
  field_->set_sensitive(!saving_);
  spinner_->set_visible(saving_);
  pencil_->set_visible(!saving_ && !editing_);
  check_->set_visible(!saving_ && editing_);
  followOutsidePresses(editing_ && !saving_);
}

// The field is loaded afresh from the value, so text left over from a cancelled edit does not come
// back.
void InlineEditRow::start() {
  if (editing_ || saving_) return;
  text_.setText(options_.value);
  editing_ = true;
  error_.reset();
  refresh();
  // From the loop, once the field is shown in the row's place.
  postToMain(alive_.watch(), [this] {
    if (editing_) focusField();
  });
}

void InlineEditRow::focusField() {
  if (!get_mapped()) return;
  field_->grabFocus();
  if (Gtk::Entry* entry = field_->entry()) entry->select_region(0, -1);
}

// One click elsewhere can arrive here twice, from the window's gesture and from focus-out. The
// first call leaves editing or sets saving_, and the second returns at once.
void InlineEditRow::commit() {
  if (saving_ || !editing_) return;
  InlineEditCheck check = checkInlineEdit(text_.text(), options_.value, options_.maxLength);
  switch (check.outcome) {
    // An unchanged text closes the field without calling onSave.
    case InlineEditCheck::Outcome::unchanged: cancel(); return;
    case InlineEditCheck::Outcome::refused:
      // The row stays in edit mode with the typed text, shows the error and takes the focus back.
      error_ = std::move(check.error);
      refresh();
      focusField();
      return;
    case InlineEditCheck::Outcome::save: break;
  }
  // Set before the task is spawned: a save that finishes without waiting clears the flag itself,
  // and setting it afterwards would leave the row stuck in saving.
  saving_ = true;
  error_.reset();
  refresh();
  spawn("inline edit", options_.label, save(std::move(check.text)));
}

Task<void> InlineEditRow::save(std::string text) {
  // The row may be destroyed during the wait. The watch lives in the coroutine's own frame, so it
  // can be tested before any member is touched.
  const AliveWatch alive = alive_.watch();
  std::optional<std::string> refused = co_await options_.onSave(std::move(text));
  if (!alive) co_return;
  saving_ = false;
  error_ = std::move(refused);
  // A refusal leaves editing_ on, with the typed text in place to correct. On success the old
  // value shows until the caller sets the new one.
  if (!error_) editing_ = false;
  refresh();
  if (error_) focusField();
}

void InlineEditRow::cancel() {
  editing_ = false;
  error_.reset();
  refresh();
}

// A primary click anywhere on the row starts the edit, not just one on the pencil.
bool InlineEditRow::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1 && !editing_ && !saving_) start();
  return false;
}

// Leaving the field by a click elsewhere saves, as moving the focus on does; GTK moves no focus for a click on
// something that takes none, so the window's presses are watched (before its widgets see them) while the field is
// open.
void InlineEditRow::followOutsidePresses(bool on) {
  if (!on) {
    outside_.reset();
    return;
  }
  if (outside_) return;
  Gtk::Widget* top = get_toplevel();
  // A row not yet in a window gets its topmost ancestor here, which is no toplevel, so nothing is
  // watched until a later refresh.
  if (!top || !top->get_is_toplevel()) return;
  outside_ = Gtk::GestureMultiPress::create(*top);
  outside_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  outside_->signal_pressed().connect([this, top](int, double x, double y) {
    if (insideRow(*top, x, y)) return;
    // Posted because commit leads to refresh, which drops this very gesture while its handler is
    // still running.
    postToMain(alive_.watch(), [this] { commit(); });
  });
}

// Takes a point in the window's coordinates. In a row 48 px high, y = 47 is inside and y = 48 is
// not. If the point cannot be translated it counts as outside.
bool InlineEditRow::insideRow(Gtk::Widget& top, double x, double y) {
  int rowX = 0, rowY = 0;
  if (!top.translate_coordinates(*this, static_cast<int>(x), static_cast<int>(y), rowX, rowY)) return false;
  return rowX >= 0 && rowY >= 0 && rowX < get_allocated_width() && rowY < get_allocated_height();
}

}  // namespace zelvo::ui
