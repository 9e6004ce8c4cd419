/*
 * Provides the two sheets the profile page opens, one to choose what to do with the picture and
 * one to enter a new sign-in address. Each show function opens its sheet and returns a task for
 * the result; the sheet delivers that result by calling popModal on itself. The address sheet
 * checks its input first and stays open with an error until the check passes.
 */
#include "ui/screens/account/profile_sheets.h"

#include <glibmm/main.h>

#include "core/account/profile_rules.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/util/trim.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;

namespace {

// Turns the sheet's future into a task the page can await. The future is taken by value, so the
// coroutine frame owns it for as long as the wait lasts.
Task<std::optional<AvatarAction>> chosenAction(Future<std::optional<AvatarAction>> closed) {
  co_return co_await closed;
}

Task<std::optional<NewEmailRequest>> givenAddress(Future<std::optional<NewEmailRequest>> closed) {
  co_return co_await closed;
}

}  // namespace

AvatarActionSheet::AvatarActionSheet(bool hasPicture) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  setSheetTitle(title_, "Profile picture");
  pack_start(title_, false, false);
  rows_.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{.title = "Choose a photo",
                                                                     .subtitle = "PNG or JPEG, cropped square for you",
                                                                     .icon = &icons::picture,
                                                                     .onTap = [this] { choose(AvatarAction::pick); },
                                                                     .chevron = true}));
  if (hasPicture) {
    rows_.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{.title = "Remove photo",
                                                                       .icon = &icons::trash,
                                                                       .onTap = [this] { choose(AvatarAction::remove); },
                                                                       .chevron = true,
                                                                       .titleColor = AppColors::error()}));
  }
  // The group gets raw pointers while rows_ keeps ownership, so the rows must outlive the group.
  std::vector<Gtk::Widget*> children;
  for (auto& row : rows_) children.push_back(row.get());
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(children)});
  group_->set_margin_top(16);
  pack_start(*group_, false, false);
  show_all();
}

AvatarActionSheet::~AvatarActionSheet() {
  // Takes the group out and destroys it while the rows it points to still exist; rows_ goes only
  // after this body.
  if (group_) remove(*group_);
  group_.reset();
}

void AvatarActionSheet::choose(AvatarAction action) { popModal(*this, action); }

Task<std::optional<AvatarAction>> showAvatarActionSheet(Gtk::Widget& context, bool hasPicture) {
  // The sheet is requested in this call, not when the returned task is awaited, because this
  // function is not itself a coroutine.
  auto closed = showAppSheet<AvatarAction>(
      context, [hasPicture] { return std::make_unique<AppSheet>(std::make_unique<AvatarActionSheet>(hasPicture)); });
  return chosenAction(std::move(closed));
}

NewEmailSheet::NewEmailSheet(std::string currentEmail, bool hasPassword)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), current_(std::move(currentEmail)), hasPassword_(hasPassword) {
  setSheetTitle(title_, "Change email");
  setSheetText(text_, "We'll send a code to the new address to make sure it's yours.");
  pack_start(title_, false, false);
  text_.set_margin_top(8);
  pack_start(text_, false, false);
  // Both fields start with empty options; rebuild at the end of the constructor fills them in, as
  // it does after each change of the error.
  addressField_ = std::make_unique<AppTextField>(address_, AppTextField::Options{});
  addressField_->set_margin_top(18);
  pack_start(*addressField_, false, false);
  if (hasPassword_) {
    passwordField_ = std::make_unique<AppTextField>(password_, AppTextField::Options{});
    passwordField_->set_margin_top(10);
    pack_start(*passwordField_, false, false);
  }
  send_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = "Send code", .onPressed = [this] { submit(); }, .expand = true});
  send_->set_margin_top(18);
  pack_start(*send_, false, false);
  show_all();
  addressEdits_ = address_.addListener([this] { edited(); });
  passwordEdits_ = password_.addListener([this] { edited(); });
  rebuild();
}

NewEmailSheet::~NewEmailSheet() = default;

// Puts the error and the submit handler on the last field shown: the password field if the account
// has a password, otherwise the address field. The options are replaced whole, so an empty error_
// also clears an old message.
void NewEmailSheet::rebuild() {
  const bool underPassword = hasPassword_;
  AppTextField::Options address{.label = "New email address",
                                .autofocus = true,
                                .keyboardType = Gtk::INPUT_PURPOSE_EMAIL};
  if (!underPassword) {
    address.onSubmitted = [this](const std::string&) { submit(); };
    address.error = error_;
  }
  addressField_->setOptions(std::move(address));
  if (passwordField_) {
    passwordField_->setOptions({.label = "Current password",
                                .obscure = true,
                                .onSubmitted = [this](const std::string&) { submit(); },
                                .error = error_});
  }
}

void NewEmailSheet::edited() {
  // Only an edit of the texts clears the error; the caret moving does not.
  if (!error_ || checked_ == std::pair(address_.text(), password_.text())) return;
  // The member is cleared at once but the field is updated later, and rebuild reads error_ at that
  // moment. A submit that fails in between therefore still shows its new error.
  error_.reset();
  // Not inside the field's own edit: the rebuild replaces its options.
  Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
    if (alive) rebuild();
  });
}

void NewEmailSheet::submit() {
  const std::string address(trimWhitespace(address_.text()));
  const std::string password = password_.text();
  error_ = account::newEmailProblem(address, current_, hasPassword_, password);
  // Holds the address as typed, not trimmed, because edited compares it with the raw field text.
  // With a trailing space in the field, a trimmed copy would differ at once and a mere caret move
  // would clear the error.
  checked_ = {address_.text(), password};
  if (error_) {
    rebuild();
    return;
  }
  // The address leaves trimmed and the password exactly as typed, since spaces may belong to it.
  // Without a password the field is empty in the request, which changeEmail turns into an empty
  // string.
  popModal(*this, NewEmailRequest{address, hasPassword_ ? std::optional<std::string>(password) : std::nullopt});
}

Task<std::optional<NewEmailRequest>> showNewEmailSheet(Gtk::Widget& context, std::string currentEmail,
                                                       bool hasPassword) {
  auto closed = showAppSheet<NewEmailRequest>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<NewEmailSheet>(currentEmail, hasPassword));
  });
  return givenAddress(std::move(closed));
}

}  // namespace zelvo::ui
