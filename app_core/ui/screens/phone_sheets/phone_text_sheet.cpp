/*
 * Edits one text of a phone, its name or its model label, in a sheet with a single field and a
 * save button. save checks the text, then either shows an error, closes with false because nothing
 * changed, or starts send. send awaits the store and closes with true, or puts the error back into
 * the sheet. The visible state comes from error_ and saving_, so a change to either needs a
 * refresh call to show.
 */
#include "ui/screens/phone_sheets/phone_text_sheet.h"

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using devices::PhoneTextMode;

namespace {

// A phone that is no longer in the list gives an empty text, so the sheet opens with an empty
// field.
std::string currentText(AppState& state, const std::string& phoneId, PhoneTextMode mode) {
  const models::CloudPhone* phone = state.phones().deviceOrNull(phoneId);
  if (!phone) return {};
  return mode == PhoneTextMode::name ? phone->name : phone->model;
}

Task<bool> showPhoneTextSheet(Gtk::Widget& context, std::string phoneId, PhoneTextMode mode) {
  AppState* state = AppScope::read(context);
  if (!state) co_return false;
  auto closed = showAppSheet<bool>(context, [&] { return std::make_unique<AppSheet>(std::make_unique<PhoneTextSheet>(*state, phoneId, mode)); });
  // A sheet dismissed without a result counts as not saved.
  const std::optional<bool> saved = co_await std::move(closed);
  co_return saved.value_or(false);
}

}  // namespace

// `phoneId` has been moved from by the time current_ is set, so the lookup reads phoneId_. This
// relies on phoneId_ being declared before current_ in the class.
PhoneTextSheet::PhoneTextSheet(AppState& state, std::string phoneId, PhoneTextMode mode)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      state_(state),
      phoneId_(std::move(phoneId)),
      mode_(mode),
      current_(currentText(state, phoneId_, mode)) {
  const bool name = mode_ == PhoneTextMode::name;
  setSheetTitle(title_, name ? "Phone name" : "Model");
  pack_start(title_, false, false);
  text_.setText(current_);
  // The field and the button start with blank options; the refresh at the end of the constructor
  // gives them their labels and handlers, so it needs both to exist.
  field_ = std::make_unique<AppTextField>(text_, AppTextField::Options{});
  field_->set_margin_top(16);
  pack_start(*field_, false, false);
  saveButton_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{});
  saveButton_->set_margin_top(16);
  pack_start(*saveButton_, false, false);
  show_all();
  refresh();
}

PhoneTextSheet::~PhoneTextSheet() = default;

// Replaces the full option sets of both widgets. The typed text is kept in text_ and is not
// touched here.
void PhoneTextSheet::refresh() {
  const bool name = mode_ == PhoneTextMode::name;
  field_->setOptions({.hint = name ? "My Cloud Phone" : "Pixel 8",
                      .label = name ? "Phone name" : "Model",
                      .hideLabel = true,
                      .autofocus = true,
                      .onChanged = clearErrorOnEdit(error_, alive_.watch(), [this] { refresh(); }),
                      .onSubmitted = [this](const std::string&) { save(); },
                      .error = error_,
                      .textCapitalization = TextCapitalization::words});
  saveButton_->setOptions({.label = saving_ ? "Saving\u2026" : "Save",
                           .onPressed = [this] { save(); },
                           .expand = true,
                           .enabled = !saving_});
}

void PhoneTextSheet::save() {
  // Needed even though the button is disabled while saving: submitting from the field also calls
  // save and stays wired during the request.
  if (saving_) return;
  // The comparison is with the text read when the sheet opened, not with the phone's present
  // value.
  devices::PhoneTextCheck check = devices::checkPhoneText(text_.text(), mode_, current_);
  if (check.error) {
    error_ = std::move(check.error);
    refresh();
    return;
  }
  if (check.unchanged) {
    popModal(*this, false);
    return;
  }
  saving_ = true;
  error_.reset();
  refresh();
  spawn("phone sheets", mode_ == PhoneTextMode::name ? "rename" : "model", send(std::move(check.text)));
}

Task<void> PhoneTextSheet::send(std::string text) {
  // The sheet may be closed during the request; after that neither the error path nor the close
  // may touch it.
  const AliveWatch alive = alive_.watch();
  try {
    if (mode_ == PhoneTextMode::name) {
      co_await state_.phones().rename(phoneId_, std::move(text));
    } else {
      co_await state_.phones().setModel(phoneId_, std::move(text));
    }
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    // Unlocks the button, so the user can correct the text or send it again.
    saving_ = false;
    error_ = devices::deviceTextSaveError(error);
    refresh();
    co_return;
  }
  if (alive) popModal(*this, true);
}

Task<bool> showRenameDeviceSheet(Gtk::Widget& context, std::string phoneId) {
  return showPhoneTextSheet(context, std::move(phoneId), PhoneTextMode::name);
}

Task<bool> showDeviceModelSheet(Gtk::Widget& context, std::string phoneId) {
  return showPhoneTextSheet(context, std::move(phoneId), PhoneTextMode::model);
}

}  // namespace zelvo::ui
