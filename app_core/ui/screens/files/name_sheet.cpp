// The file manager's sheet that asks for a name.
#include "ui/screens/files/name_sheet.h"

#include <glibmm/main.h>

#include "core/files/files_screen_rules.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/modal_stage.h"

namespace zelvo::ui {

// Asks for a name in a modal sheet and hands the answer back to the coroutine that opened it.
// askName() shows the sheet and waits; submit(), reached from the main button or from the field,
// checks the text in text_. An accepted name goes out through popModal(), while a refused one sets
// error_ and calls refresh(), which shows it in the field. The field gets its label, handlers and
// error only in refresh(), so the constructor has to end with that call.
NameSheet::NameSheet(files::NameRequest request)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), request_(std::move(request)), text_(request_.text) {
  set_name("name-sheet");
  setSheetTitle(title_, request_.title);
  pack_start(title_, false, false);
  field_ = std::make_unique<AppTextField>(text_, AppTextField::Options{});
  field_->set_margin_top(16);
  pack_start(*field_, false, false);
  cancel_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
      .label = "Cancel", .onPressed = [this] { popModal(*this); }, .height = 44});
  confirm_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = request_.button, .onPressed = [this] { submit(); }, .height = 44});
  buttons_.set_halign(Gtk::ALIGN_END);
  buttons_.set_margin_top(20);
  buttons_.pack_start(*cancel_, false, false);
  buttons_.pack_start(*confirm_, false, false);
  pack_start(buttons_, false, false);
  show_all();
  refresh();
}

NameSheet::~NameSheet() = default;

// Hands the field a full set of options each time, so a new option belongs here and not in the
// constructor, which passes empty ones.
void NameSheet::refresh() {
  field_->setOptions({.label = request_.fieldLabel,
                      .hideLabel = true,
                      .autofocus = true,
                      .onChanged = clearErrorOnEdit(error_, alive_.watch(), [this] { refresh(); }),
                      .onSubmitted = [this](const std::string&) { submit(); },
                      .error = error_});
}

void NameSheet::on_map() {
  Gtk::Box::on_map();
  // After the field took the focus (which selects everything): only the part asked for stays selected.
  Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
    // The idle callback may run after the sheet is gone, so this test comes before any use of a
    // member.
    if (!alive) return;
    if (Gtk::Entry* entry = field_->entry()) {
      field_->grabFocus();
      // GTK counts characters here, not bytes: with "report.pdf" and 6 preselected, "report" is
      // selected and typing keeps ".pdf".
      entry->select_region(0, request_.preselected);
    }
  });
}

void NameSheet::submit() {
  std::optional<std::string> name = files::acceptedName(text_.text());
  if (!name) {
    error_ = std::string(files::kBadName);
    refresh();
    return;
  }
  popModal(*this, std::move(*name));
}

Task<std::optional<std::string>> askName(Gtk::Widget& context, files::NameRequest request) {
  auto closed = showAppSheet<std::string>(
      context, [&] { return std::make_unique<AppSheet>(std::make_unique<NameSheet>(std::move(request))); });
  co_return co_await std::move(closed);
}

}  // namespace zelvo::ui
