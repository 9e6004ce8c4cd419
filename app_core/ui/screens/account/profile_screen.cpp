/*
 * Builds the personal details page and runs its three edits: name, picture and sign-in address. An
 * account watch calls refresh, which copies the account's state into the widgets and replaces the
 * photo button and the address row only when their text changed. Taps spawn coroutines that await
 * a sheet or a service call, then write the outcome back. The page can be destroyed during those
 * waits, so its coroutines first take a watch on alive_ and test it before touching members again.
 * For an address change, changeEmail collects the proof the service demands and codePrompt then
 * confirms the new address.
 */
#include "ui/screens/account/profile_screen.h"

#include <gtkmm/window.h>

#include "core/account/profile_rules.h"
#include "core/api/api_exception.h"
#include "core/platform/file_pickers.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "core/util/trim.h"
#include "ui/platform/upload_image.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/account/account_number_group.h"
#include "ui/screens/account/profile_sheets.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/sidebar/account_avatar.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kAvatarSize = 64;
constexpr int kBadgeSize = 26;

void toastWarning(Gtk::Widget& context, std::string text) {
  Toast::show(context, std::move(text), Toast::warning());
}

void toastDone(Gtk::Widget& context, std::string text, theme::Color accent) {
  Toast::show(context, std::move(text), {.accent = accent, .icon = &icons::checkMark});
}

// The round mark on the picture's corner: a picture icon, or a small ring while the picture is busy.
class PictureBadge : public Gtk::EventBox {
 public:
  explicit PictureBadge(bool busy) {
    set_visible_window(false);
    set_size_request(kBadgeSize, kBadgeSize);
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_END);
    if (busy) {
      mark_ = std::make_unique<Spinner>(Spinner::Options{.size = 14, .color = AppColors::onAccent()});
    } else {
      mark_ = std::make_unique<AppIcon>(icons::picture, 14, AppColors::onAccent());
    }
    mark_->set_halign(Gtk::ALIGN_CENTER);
    mark_->set_valign(Gtk::ALIGN_CENTER);
    add(*mark_);
    show_all();
  }
  ~PictureBadge() override { remove(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    // At the requested 26 pixels this is a background disc of radius 13 under an accent disc of
    // radius 11, which leaves a 2-pixel rim between badge and picture. The base call comes last so
    // the mark is drawn on top.
    const double size = std::min(get_allocated_width(), get_allocated_height());
    canvas->arc(size / 2, size / 2, size / 2, 0, 2 * G_PI);
    setSourceColor(canvas->cobj(), AppColors::bg());
    canvas->fill();
    canvas->arc(size / 2, size / 2, size / 2 - 2, 0, 2 * G_PI);
    setSourceColor(canvas->cobj(), AppColors::accent());
    canvas->fill();
    return Gtk::EventBox::on_draw(canvas);
  }

 private:
  std::unique_ptr<Gtk::Widget> mark_;
};

std::unique_ptr<Gtk::Widget> sectionLabel(const char* text) {
  return std::make_unique<SectionLabel>(text, SectionLabel::Padding{.left = 4, .top = 24, .bottom = 10});
}

// The confirmation of the new address: a change the service no longer holds reads as an expired code.
Task<void> confirmNewAddress(AppState* state, std::string code) {
  std::optional<api::ApiException> lapsed;
  try {
    co_await state->account().confirmEmailChange(std::move(code));
  } catch (const api::ApiException& error) {
    // An empty result means the error is not about a lapsed change, and the original goes on to
    // the caller. Otherwise the replacement is thrown in its place.
    lapsed = account::lapsedConfirmation(error);
    if (!lapsed) throw;
  }
  if (lapsed) throw *lapsed;
}

// A resend of the current-address code: the service answers it by asking for that code again.
Task<void> sendAgainForCurrentCode(std::function<Task<void>()> send) {
  try {
    co_await send();
  } catch (const api::ApiException& error) {
    // Swallowing this one refusal lets the awaiting sheet take the resend as done; other errors
    // still reach it.
    if (!error.isCurrentEmailCodeRequired()) throw;
  }
}

}  // namespace

ProfileScreen::ProfileScreen(std::optional<api::PendingPrompt> resume, std::unique_ptr<Gtk::Widget> footer)
    : resume_(std::move(resume)), footer_(std::move(footer)) {
  set_name("profile-screen");
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "Personal details", .onBack = [this] {
                                                                   if (Navigator* navigator = Navigator::of(*this))
                                                                     navigator->maybePop();
                                                                 }});
  setHeader(header_.get());
  Gtk::Box& content = body();

  // The picture.
  avatar_ = std::make_unique<AccountAvatar>(AccountAvatar::Options{.size = kAvatarSize});
  pictureStack_.add(*avatar_);
  // Four pixels more than the avatar each way: with the avatar at the top left and the 26-pixel
  // badge at the bottom right, the badge covers 42 to 68 and overhangs the picture by 4.
  pictureStack_.set_size_request(kAvatarSize + 4, kAvatarSize + 4);
  avatar_->set_halign(Gtk::ALIGN_START);
  avatar_->set_valign(Gtk::ALIGN_START);
  picture_ = std::make_unique<PressScale>(PressScale::Options{
      .onTap = [this] {
        if (!pictureBusy_) spawn("profile", "picture", changeAvatar());
      },
      .semanticLabel = std::string("Change profile picture"),
      .focusRadius = 36});
  picture_->add(pictureStack_);
  picture_->set_valign(Gtk::ALIGN_CENTER);
  pictureRow_.pack_start(*picture_, false, false);
  photoSlot_.set_valign(Gtk::ALIGN_CENTER);
  pictureRow_.pack_start(photoSlot_, false, false);
  pictureRow_.set_margin_top(8);
  content.pack_start(pictureRow_, false, false);

  // The name.
  nameLabel_ = sectionLabel("Name");
  content.pack_start(*nameLabel_, false, false);
  nameField_ = std::make_unique<AppTextField>(name_, AppTextField::Options{});
  content.pack_start(*nameField_, false, false);
  saveSlot_.set_margin_top(12);
  // Keeps content.show_all() from revealing the empty slot; rebuildSave decides when it is
  // visible.
  saveSlot_.set_no_show_all(true);
  content.pack_start(saveSlot_, false, false);

  // The address.
  emailLabel_ = sectionLabel("Email");
  content.pack_start(*emailLabel_, false, false);
  content.pack_start(emailSlot_, false, false);
  note_.set_line_wrap(true);
  note_.set_xalign(0);
  note_.set_margin_top(10);
  note_.set_margin_start(4);
  note_.set_margin_end(4);
  applyTextStyle(note_, AppText::bodyFace(400, 12, 12 * 1.45, {.color = AppColors::textMuted()}));
  content.pack_start(note_, false, false);
  number_ = std::make_unique<AccountNumberGroup>();
  number_->set_margin_top(22);
  content.pack_start(*number_, false, false);
  if (footer_) {
    footer_->set_margin_top(22);
    content.pack_start(*footer_, false, false);
  }
  content.show_all();

  // The watch has to exist before refresh can find the account, since state() reads the model
  // through it.
  watch_.emplace(watchAccount(*this, [this] { refresh(); }));
  nameField_->setOptions({.label = "Your name",
                          .onSubmitted = [this](const std::string&) { spawn("profile", "name", saveName()); },
                          .textCapitalization = TextCapitalization::words});
  nameEdits_ = name_.addListener([this] { nameEdited(); });
  signal_map().connect([this] {
    // The map signal can fire again when the page is hidden and shown, so the flag limits the
    // resume to the first time.
    if (started_) return;
    started_ = true;
    // After the first frame: a code asked for in an earlier run is asked for again.
    Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
      if (!alive || !resume_) return;
      const api::PendingPrompt prompt = *resume_;
      resume_.reset();
      if (prompt.kind != "email_change" || !prompt.email || prompt.email->empty()) return;
      // The prompt holds the address but neither the password nor the proof codes a new send would
      // need, so there is no resend function to pass.
      spawn("profile", "resume email change", codePrompt(*prompt.email, nullptr));
    });
  });
  refresh();
}

ProfileScreen::~ProfileScreen() {
  // Account and text callbacks stop first, so none runs refresh or nameEdited on a half-dismantled
  // page. The slots are then emptied while they and the widgets in them still exist.
  watch_.reset();
  nameEdits_.disconnect();
  setHeader(nullptr);
  for (Gtk::Widget* child : photoSlot_.get_children()) photoSlot_.remove(*child);
  for (Gtk::Widget* child : saveSlot_.get_children()) saveSlot_.remove(*child);
  for (Gtk::Widget* child : emailSlot_.get_children()) emailSlot_.remove(*child);
  // Gtk::Bin::remove() without arguments hides the container's version that takes a widget, so the
  // badge, an overlay child, needs the qualified call. The plain remove() after it takes out the
  // main child, the avatar.
  if (badge_) pictureStack_.Gtk::Container::remove(*badge_);
  pictureStack_.remove();
  if (picture_) picture_->remove();
  // The group was built around a raw pointer to the row, so it goes first. refresh keeps the same
  // order when it swaps the two.
  emailGroup_.reset();
  emailRow_.reset();
}

// Gives the account model, or null when the watch is not set up yet or finds none; callers return
// early on null.
AppState* ProfileScreen::state() {
  AppState* model = watch_ ? watch_->model() : nullptr;
  AppState* const* found = model ? &model : nullptr;
  return found ? *found : nullptr;
}

bool ProfileScreen::showsSaveButton() const { return saveSlot_.get_visible(); }

void ProfileScreen::refresh() {
  AppState* app = state();
  if (!app) return;
  // Filled once, when the page first finds the account; later changes of the name do not overwrite the field.
  if (!nameFilled_) {
    nameFilled_ = true;
    name_.setText(app->account().accountName());
  }
  avatar_->setOptions({.initials = app->account().initials(),
                       .picture = app->account().avatar(),
                       .size = kAvatarSize,
                       .loading = app->account().identityLoading()});
  // The first pass has no badge yet and makes the idle one here. Later passes leave it alone, so
  // an account notice arriving during an upload does not replace the spinner.
  if (!badge_) setPictureBusy(false);

  const std::string label = app->account().avatar() ? "Change photo" : "Add a photo";
  // photoLabel_ starts empty, which matches neither label, so the first pass builds the button.
  if (label != photoLabel_) {
    for (Gtk::Widget* child : photoSlot_.get_children()) photoSlot_.remove(*child);
    photoLabel_ = label;
    photoButton_ = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = photoLabel_,
        .onTap = [this] {
          if (!pictureBusy_) spawn("profile", "picture", changeAvatar());
        },
        .style = AppText::bodyFace(600, 14, 18)});
    photoSlot_.pack_start(*photoButton_, false, false);
    photoSlot_.show_all();
  }

  const std::string subtitle = app->account().emailVerified() ? "Confirmed · used to sign in" : "Not confirmed yet";
  // Address and status together are the key for a rebuild: when the same address becomes
  // confirmed, only the second half changes, and that is enough to replace the row.
  const std::string shown = app->account().accountEmail() + "\n" + subtitle;
  if (shown != emailShown_) {
    emailShown_ = shown;
    for (Gtk::Widget* child : emailSlot_.get_children()) emailSlot_.remove(*child);
    emailGroup_.reset();
    emailRow_ = std::make_unique<SettingsRow>(
        SettingsRow::Options{.title = app->account().accountEmail(),
                             .value = std::string("Change"),
                             .subtitle = subtitle,
                             .icon = &icons::send,
                             .onTap = [this] { spawn("profile", "email change", changeEmail()); },
                             .chevron = true});
    emailGroup_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {emailRow_.get()}});
    emailSlot_.pack_start(*emailGroup_, false, false);
    emailSlot_.show_all();
  }
  note_.set_text(account::emailNote(app->account().hasPassword()));
  rebuildSave();
}

// Sets the flag that changeAvatar and the tap handlers test, and swaps in a new badge, because
// PictureBadge picks its spinner or icon only when constructed.
void ProfileScreen::setPictureBusy(bool busy) {
  pictureBusy_ = busy;
  if (badge_) pictureStack_.Gtk::Container::remove(*badge_);
  badge_ = std::make_unique<PictureBadge>(busy);
  pictureStack_.add_overlay(*badge_);
  if (picture_) {
    PressScale::Options options = picture_->options();
    options.enabled = !busy;
    picture_->setOptions(std::move(options));
  }
}

void ProfileScreen::nameEdited() {
  AppState* app = state();
  if (!app) return;
  const bool now = account::nameChanged(name_.text(), app->account().accountName());
  // An edit that leaves the answer as it was needs no rebuild unless an error is showing. Going
  // from one differing name to another keeps changed_ true and stops here; returning to the stored
  // name makes it false and hides the button.
  if (now == changed_ && !nameError_) return;
  changed_ = now;
  // Remembered for the deferred call, which runs after nameError_ has been cleared.
  const bool hadError = nameError_.has_value();
  nameError_.reset();
  // Not inside the field's own edit: the rebuild replaces its options.
  Glib::signal_idle().connect_once([alive = alive_.watch(), this, hadError] {
    if (!alive) return;
    if (hadError) {
      AppTextField::Options options = nameField_->options();
      options.error.reset();
      nameField_->setOptions(std::move(options));
    }
    rebuildSave();
  });
}

// Shows the button while there is an edit to save or a save is running. It is created on first
// need and then kept, taking new options each time, so that during a save it is disabled and shows
// the progress label.
void ProfileScreen::rebuildSave() {
  const bool shown = changed_ || saving_;
  if (shown) {
    PrimaryButton::Options options{.label = saving_ ? "Saving\u2026" : "Save name",
                                   .onPressed = [this] { spawn("profile", "name", saveName()); },
                                   .height = 44,
                                   .radius = 14,
                                   .enabled = !saving_};
    if (!save_) {
      save_ = std::make_unique<PrimaryButton>(std::move(options));
      save_->set_halign(Gtk::ALIGN_END);
      saveSlot_.pack_end(*save_, false, false);
    } else {
      save_->setOptions(std::move(options));
    }
    save_->show_all();
  }
  saveSlot_.set_visible(shown);
}

Task<void> ProfileScreen::saveName() {
  const AliveWatch alive = alive_.watch();
  AppState* app = state();
  // Both the button and the field's submit lead here, so saving_ is tested too: disabling the
  // button does not stop a submit from the field.
  if (!app || saving_) co_return;
  std::string name(trimWhitespace(name_.text()));
  if (name == app->account().accountName()) {
    changed_ = false;
    rebuildSave();
    co_return;
  }
  // Keeps nameError_ and the field's options in step; nameEdited relies on the member to know
  // whether an error must be taken off the field.
  auto showError = [this](std::optional<std::string> error) {
    nameError_ = std::move(error);
    AppTextField::Options options = nameField_->options();
    options.error = nameError_;
    nameField_->setOptions(std::move(options));
  };
  // The local rules run before saving_ is set, so a refused name leaves the button ready for
  // another try.
  if (auto problem = account::nameProblem(name)) {
    showError(std::move(problem));
    co_return;
  }
  saving_ = true;
  showError(std::nullopt);
  rebuildSave();
  bool kept = false;
  try {
    kept = co_await app->account().updateProfileName(std::move(name));
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    saving_ = false;
    showError(account::nameRefusal(error));
    rebuildSave();
    co_return;
  } catch (...) {
    // An unexpected failure must still release the button, or later calls would return at the
    // saving_ test. The error itself goes on to whoever awaits the task.
    if (alive) {
      saving_ = false;
      rebuildSave();
    }
    throw;
  }
  if (!alive) co_return;
  saving_ = false;
  changed_ = false;
  rebuildSave();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  // The result tells whether the server took the name; if not, the toast says it is stored on this
  // device only and uses a quieter colour.
  if (kept) {
    toastDone(*this, "Name saved", AppColors::online());
  } else {
    toastDone(*this, "Name saved on this device. The server keeps names once it is updated",
              AppColors::textSecondary());
  }
}

Task<void> ProfileScreen::changeAvatar() {
  const AliveWatch alive = alive_.watch();
  AppState* app = state();
  if (!app || pictureBusy_) co_return;
  // The sheet is asked before the page turns busy, so closing it without a choice leaves nothing
  // to undo.
  Task<std::optional<AvatarAction>> asked = showAvatarActionSheet(*this, app->account().avatar().has_value());
  const std::optional<AvatarAction> action = co_await std::move(asked);
  if (!action || !alive) co_return;
  setPictureBusy(true);
  try {
    if (*action == AvatarAction::remove) {
      co_await app->account().removeAvatar();
      if (!alive) co_return;
      toastDone(*this, "Picture removed", AppColors::online());
    } else {
      Task<std::optional<PickedImage>> picking = pickUploadImage("Profile picture");
      std::optional<PickedImage> picked = co_await std::move(picking);
      if (!alive) co_return;
      // Picking no file is not an error: control falls to the end, where the badge returns to idle
      // without a toast.
      if (picked) {
        co_await app->account().uploadAvatar(std::move(picked->bytes), std::move(picked->name));
        if (!alive) co_return;
        toastDone(*this, "Picture updated", AppColors::online());
      }
    }
  } catch (const PickImageException& refused) {
    if (!alive) co_return;
    toastWarning(*this, refused.sentence());
  } catch (const api::ApiException& error) {
    if (!alive) co_return;
    toastWarning(*this, account::avatarRefusal(error));
  } catch (...) {
    // The rethrow skips the last line of the method, so the badge is reset here. The two handlers
    // above fall through to that line instead.
    if (alive) setPictureBusy(false);
    throw;
  }
  if (alive) setPictureBusy(false);
}

// Sends the request, opens at most one sheet for proof, then hands over to codePrompt. If the
// first send is accepted, the proof step is skipped; a refusal that asks for no proof ends in a
// toast.
Task<void> ProfileScreen::changeEmail() {
  const AliveWatch alive = alive_.watch();
  AppState* app = state();
  if (!app) co_return;
  std::string current = app->account().accountEmail();
  Task<std::optional<NewEmailRequest>> asked = showNewEmailSheet(*this, current, app->account().hasPassword());
  const std::optional<NewEmailRequest> request = co_await std::move(asked);
  if (!request || !alive) co_return;

  // The proof given so far; every send carries what it holds at that moment.
  struct Proof {
    std::optional<std::string> code;
    std::optional<std::string> currentEmailCode;
  };
  // Shared because send is copied into the sheet's closures and on into codePrompt: a code stored
  // by one closure is seen by each copy.
  auto proof = std::make_shared<Proof>();
  const std::string address = request->email;
  std::function<Task<void>()> send = [app, address, password = request->password.value_or(""), proof] {
    return app->account().beginEmailChange(address, password, proof->code, proof->currentEmailCode);
  };

  // The refusal is copied out of the handler because co_await is not allowed inside a catch block,
  // and the sheets below have to be awaited.
  std::optional<api::ApiException> refused;
  try {
    co_await send();
  } catch (const api::ApiException& error) {
    refused = error;
  }
  if (!alive) co_return;
  if (refused) {
    TwoFactorPromptResult result = TwoFactorPromptResult::cancelled;
    if (refused->isCurrentEmailCodeRequired()) {
      // Submitting a code repeats the same send with the code added, so a correct one both proves
      // the current address and starts the change.
      std::function<Task<void>(std::string)> submit = [send, proof](std::string code) {
        proof->currentEmailCode = std::move(code);
        return send();
      };
      std::function<Task<void>()> resend = [send, proof] {
        // The earlier code is dropped so that this send asks for a new one instead of presenting
        // the old.
        proof->currentEmailCode.reset();
        return sendAgainForCurrentCode(send);
      };
      std::string message = "We sent a 6-digit code to " + current + ", the address you're changing from.";
      std::string title = "Confirm your current email";
      Task<TwoFactorPromptResult> asking = showTwoFactorCodeSheet(*this, std::move(message), std::move(title),
                                                                  std::move(submit), std::move(resend));
      result = co_await std::move(asking);
    } else if (refused->code() == "twofactor_required") {
      std::function<Task<void>(std::string)> submit = [send, proof](std::string code) {
        proof->code = std::move(code);
        return send();
      };
      std::string message = "The 6-digit code from your authenticator app.";
      std::string title = "Enter your code";
      // The authenticator app makes its own codes, so this sheet gets no resend function.
      Task<TwoFactorPromptResult> asking =
          showTwoFactorCodeSheet(*this, std::move(message), std::move(title), std::move(submit));
      result = co_await std::move(asking);
    } else {
      toastWarning(*this, account::emailChangeRefusal(*refused));
      co_return;
    }
    if (result != TwoFactorPromptResult::verified || !alive) co_return;
  }
  // The same send now serves as the resend for the new address and carries the proof gathered
  // above.
  co_await codePrompt(address, std::move(send));
}

Task<void> ProfileScreen::codePrompt(std::string address, std::function<Task<void>()> resend) {
  const AliveWatch alive = alive_.watch();
  AppState* app = state();
  if (!app) co_return;
  // Kept while the sheet is open, so that a run ending in between leaves a prompt the constructor
  // can resume from.
  keepPendingPrompt({.kind = "email_change", .issuedAt = clockOf(*this).now(), .email = address});
  std::function<Task<void>(std::string)> submit = [app](std::string code) {
    return confirmNewAddress(app, std::move(code));
  };
  std::string message = "We sent a 6-digit code to " + address + ".";
  std::string title = "Confirm your new email";
  Task<TwoFactorPromptResult> asking =
      showTwoFactorCodeSheet(*this, std::move(message), std::move(title), std::move(submit), std::move(resend));
  const TwoFactorPromptResult result = co_await std::move(asking);
  // Runs for a cancelled sheet as well, so a prompt the user has closed is not brought up again
  // later.
  dropPendingPrompt();
  if (!alive) co_return;
  // A lapsed change needs a new start, not another code. Cancelling matches neither branch and
  // shows no toast.
  if (result == TwoFactorPromptResult::challengeExpired) {
    toastWarning(*this, "Start the email change again.");
  } else if (result == TwoFactorPromptResult::verified) {
    toastDone(*this, "Your email is now " + address, AppColors::online());
  }
}

}  // namespace zelvo::ui
