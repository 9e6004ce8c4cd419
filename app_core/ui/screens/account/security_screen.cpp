/*
 * Draws the account's sign-in settings and runs the steps its rows start. refresh() rebuilds every
 * section from the account's flags and the passkey list; the account watch, the finished list read
 * and a passkey removal all end in it, so a step changes state and redraws instead of patching
 * widgets. The steps are coroutines that open a sheet and wait for it. The page can be destroyed
 * during such a wait, so they test an AliveWatch before using it again. The first mapping starts
 * the list read and, if a prompt was handed in, brings that step back.
 */
#include "ui/screens/account/security_screen.h"

#include "core/api/api_exception.h"
#include "core/auth/code_sheet_rules.h"
#include "core/auth/security_rules.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/account/change_password_sheet.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/screens/auth/two_factor_setup_sheet.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Newest first: a row is kept after the widgets it borrows, and lets go of them as it goes, so they must outlive it.
void dropParts(std::vector<std::unique_ptr<Gtk::Widget>>& parts) {
  while (!parts.empty()) parts.pop_back();
}

constexpr const char* kNoPasskeysHere =
    "Passkeys aren't available in the Linux app. Add one from the Zelvo Cloud app on your phone, on Windows or on the "
    "web, and sign in here with your password, Google or your phone.";
constexpr const char* kRemovalNeedsServer = "Removing individual passkeys needs a server update; adding works today.";
constexpr const char* kConfirmEmailFirst = "Confirm your email address first";

void toastProblem(Gtk::Widget& context, std::string text, theme::Color accent) {
  Toast::show(context, std::move(text), {.accent = accent, .icon = &icons::warningMark});
}

// A shimmering block standing in for a value that is still loading.
std::unique_ptr<Gtk::Widget> bone(std::vector<std::unique_ptr<Gtk::Widget>>& parts, int width, int height,
                                  double radius) {
  auto block = std::make_unique<SkeletonBlock>(width, height, radius);
  auto shimmer = std::make_unique<Shimmer>(*block);
  shimmer->set_valign(Gtk::ALIGN_CENTER);
  // The block has no text, so the loading state is given to assistive technology as a name.
  if (auto accessible = shimmer->get_accessible()) accessible->set_name("Loading");
  // The shimmer lets go of its block as it goes, so it goes first.
  parts.push_back(std::move(block));
  // Returned rather than stored here: the caller keeps it after the block, which gives the order
  // that dropParts() relies on.
  return shimmer;
}

}  // namespace

SecurityScreen::SecurityScreen(std::optional<api::PendingPrompt> resume) : resume_(std::move(resume)) {
  set_name("security-screen");
  body().pack_start(sections_, false, false);
  sections_.show_all();
  signal_map().connect([this] {
    // After the first frame: the list is read, and a prompt of an earlier run comes back beside it.
    if (started_) return;
    // The map signal comes again whenever the page is hidden and shown, but the read and the
    // resumed prompt belong to the first time only.
    started_ = true;
    // The idle callback can run after the page is destroyed, so alive is tested before this is
    // used.
    Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
      if (alive) started();
    });
  });
  // Has to come before the first refresh(): state() takes the model from watch_, and without a
  // model refresh() returns with nothing drawn.
  watch_.emplace(watchAccount(*this, [this] { refresh(); }));
  refresh();
}

SecurityScreen::~SecurityScreen() {
  // The watch goes first, so that no account change can call refresh() on a page being taken
  // apart. The widgets then leave their containers before dropParts() destroys them, and the raw
  // pointers in rows_ and switches_ are cleared before their targets go.
  watch_.reset();
  for (Gtk::Widget* child : sections_.get_children()) sections_.remove(*child);
  setHeader(nullptr);
  rows_.clear();
  switches_.clear();
  dropParts(parts_);
}

// Null until watch_ is set and whenever it has no model; callers then return without doing
// anything.
AppState* SecurityScreen::state() {
  AppState* model = watch_ ? watch_->model() : nullptr;
  AppState* const* found = model ? &model : nullptr;
  return found ? *found : nullptr;
}

void SecurityScreen::started() {
  AppState* app = state();
  if (!app) return;
  // Spawned rather than awaited, so a resumed prompt does not wait for the list.
  spawn("account", "passkeys", loadPasskeys());
  if (resume_) {
    // Moved out of the member and cleared before the step starts, so the same prompt cannot be
    // resumed twice.
    api::PendingPrompt prompt = *resume_;
    resume_.reset();
    spawn("account", "resume prompt", resume(std::move(prompt)));
  }
}

// Finds the first row of that title, so of two passkeys with equal titles the one drawn first is
// returned. The pointer is good only until the next refresh(), which destroys the rows.
SettingsRow* SecurityScreen::row(const std::string& title) {
  for (auto& [name, made] : rows_)
    if (name == title) return made;
  return nullptr;
}

// As with row(), the pointer is good only until the next refresh().
AppSwitch* SecurityScreen::switchOf(const std::string& title) {
  for (auto& [name, made] : switches_)
    if (name == title) return made;
  return nullptr;
}

std::vector<std::string> SecurityScreen::rowTitles() const {
  std::vector<std::string> titles;
  for (const auto& [name, made] : rows_) titles.push_back(name);
  return titles;
}

std::vector<std::string> SecurityScreen::notes() const { return notes_; }

// Rebuilds the whole page in a fixed order: detach the old widgets, build the new ones into
// parts_, then destroy the old. Without a model it leaves the page as it is.
void SecurityScreen::refresh() {
  AppState* app = state();
  if (!app) return;
  if (!seeded_) {
    // The list read last time shows at once, in place of the spinner, until the new read arrives.
    seeded_ = true;
    // With no list kept, loading_ stays true and the spinner row is drawn until loadPasskeys()
    // ends.
    if (auto kept = app->account().passkeys()) {
      passkeys_ = std::move(kept);
      loading_ = false;
    }
  }

  // The header depends on the address alone, so it survives the other redraws. The old one is
  // taken out of the frame before the assignment below destroys it.
  if (!header_ || headerEmail_ != app->account().accountEmail()) {
    setHeader(nullptr);
    headerEmail_ = app->account().accountEmail();
    header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
        .title = "Security", .subtitle = headerEmail_, .onBack = [this] {
          if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
        }});
    setHeader(header_.get());
  }

  for (Gtk::Widget* child : sections_.get_children()) sections_.remove(*child);
  rows_.clear();
  switches_.clear();
  notes_.clear();
  countShown_.reset();
  // The old widgets move aside instead of being destroyed here, and parts_ starts empty for the
  // new ones.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  const bool accountLoading = app->account().accountLoading();

  // Gives the widget to parts_ and returns a plain pointer for the containers, which only borrow
  // it. The order of calls matters: a widget has to be kept before the one that borrows it, since
  // dropParts() destroys from the back.
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget* {
    Gtk::Widget* raw = part.get();
    parts_.push_back(std::move(part));
    return raw;
  };
  // The label and the group are kept after the children and trailing widget passed in, so they are
  // destroyed before them.
  auto section = [&](const char* title, std::vector<Gtk::Widget*> children, Gtk::Widget* trailing = nullptr) {
    sections_.pack_start(*keep(std::make_unique<SectionLabel>(
                             title, SectionLabel::Padding{.left = 4, .top = 22, .bottom = 10}, trailing)),
                         false, false);
    sections_.pack_start(*keep(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(children)})),
                         false, false);
  };
  auto addRow = [&](std::vector<Gtk::Widget*>& group, SettingsRow::Options options) -> SettingsRow& {
    // Copied first, because options is moved into the row below and the title is still needed as
    // the key in rows_.
    const std::string title = options.title;
    auto* made = static_cast<SettingsRow*>(keep(std::make_unique<SettingsRow>(std::move(options))));
    group.push_back(made);
    rows_.emplace_back(title, made);
    return *made;
  };
  auto note = [&](const std::string& text) {
    auto label = std::make_unique<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->set_margin_top(10);
    label->set_margin_start(4);
    label->set_margin_end(4);
    applyTextStyle(*label, AppText::bodyFace(400, 11.5, 11.5 * 1.45, {.color = AppColors::textMuted()}));
    sections_.pack_start(*keep(std::move(label)), false, false);
    // Recorded beside the label so that notes() can report the texts without searching the
    // widgets.
    notes_.push_back(text);
  };

  // Sign-in.
  std::vector<Gtk::Widget*> signIn;
  addRow(signIn, {.title = "Change password",
                  .icon = &icons::shield,
                  .onTap = [this] { spawn("account", "change password", changePassword()); },
                  .chevron = true});
  section("Sign-in", std::move(signIn));
  auto help = std::make_unique<HelpLink>(HelpLink::Options{.label = "How sign-in works",
                                                           .url = Site::kbArticle("sign-in-options")});
  help->set_margin_top(10);
  help->set_margin_start(4);
  help->set_halign(Gtk::ALIGN_START);
  sections_.pack_start(*keep(std::move(help)), false, false);

  // Two-factor.
  std::vector<Gtk::Widget*> factors;
  // True comes first, so the authenticator row is drawn above the email codes row.
  for (const bool authenticator : {true, false}) {
    const std::string title = authenticator ? "Authenticator app" : "Email codes";
    Gtk::Widget* trailing = nullptr;
    // The flags are not known yet, so a shimmer takes the switch's place and switches_ gets no
    // entry. bone() has already stored its block in parts_ by the time keep() stores the shimmer.
    if (accountLoading) {
      trailing = keep(bone(parts_, 44, 26, 13));
    } else {
      auto made = std::make_unique<AppSwitch>(AppSwitch::Options{
          .value = authenticator ? app->account().twoFactorEnabled() : app->account().emailTwoFactorEnabled(),
          .onChanged =
              [this, authenticator](bool) {
                // The switch's own value is not used: the step acts on the opposite of the account's flag.
                if (authenticator)
                  spawn("account", "authenticator", toggleAuthenticator());
                else
                  spawn("account", "email codes", toggleEmailCodes());
              },
          .semanticLabel = title});
      made->set_valign(Gtk::ALIGN_CENTER);
      switches_.emplace_back(title, made.get());
      trailing = keep(std::move(made));
    }
    addRow(factors, {.title = title, .trailing = trailing});
  }
  section("Two-factor", std::move(factors));

  // Passkeys.
  Gtk::Widget* count = nullptr;
  // The count follows the account's loading state, not loading_, which belongs to the passkey
  // list; one can be ready while the other still loads.
  if (accountLoading) {
    count = keep(bone(parts_, 12, 10, 3));
  } else {
    auto label = std::make_unique<Gtk::Label>(std::to_string(app->account().passkeyCount()));
    applyTextStyle(*label, AppText::bodyFace(500, 12, 16, {.color = AppColors::textMuted(), .tabular = true}));
    count = keep(std::move(label));
  }
  std::vector<Gtk::Widget*> passkeyRows;
  // Three cases: the list is still being read; there is no list, because the read was refused with
  // nothing kept or the answer held none; or there is a list, possibly empty.
  if (loading_) {
    Gtk::Widget* spinner = keep(std::make_unique<Spinner>(Spinner::Options{.size = 16}));
    addRow(passkeyRows, {.title = "Loading\u2026", .leading = spinner, .titleColor = AppColors::textMuted()});
  } else if (!passkeys_) {
    // Without a list only the account's own number can be shown, and countShown_ repeats it for
    // callers. In the other two cases countShown_ stays empty.
    countShown_ = std::to_string(app->account().passkeyCount());
    const theme::TextStyle style =
        AppText::bodyFace(500, 13, 17, {.color = AppColors::textSecondary(), .tabular = true});
    addRow(passkeyRows, {.title = "Registered passkeys", .value = countShown_, .icon = &icons::key, .valueStyle = style});
  } else {
    for (const api::ApiPasskey& passkey : *passkeys_) {
      // The handler holds its own copy of the passkey, since passkeys_ can be replaced or
      // shortened while the button or the step it started is still there.
      Gtk::Widget* remove = keep(std::make_unique<AppTextButton>(AppTextButton::Options{
          .label = "Remove",
          .onTap = [this, passkey] { spawn("account", "remove passkey", removePasskey(passkey)); },
          .color = AppColors::error(),
          .style = AppText::bodyFace(600, 13, 17),
          .semanticLabel = "Remove " + auth::passkeyTitle(passkey)}));
      remove->set_valign(Gtk::ALIGN_CENTER);
      addRow(passkeyRows, {.title = auth::passkeyTitle(passkey),
                           .subtitle = auth::passkeyDetail(passkey),
                           .icon = &icons::key,
                           .trailing = remove});
    }
    // An empty list is a real answer and gets its own row, unlike a missing list, which shows the
    // count.
    if (passkeys_->empty())
      addRow(passkeyRows, {.title = "No passkeys yet", .titleColor = AppColors::textMuted()});
  }
  section("Passkeys", std::move(passkeyRows), count);
  note(kNoPasskeysHere);
  if (removalUnsupported_) note(kRemovalNeedsServer);

  sections_.show_all();
  // The old parts go once the new ones are in: a row lets go of what it borrows as it goes.
  dropParts(old);
}

// Reads the list and redraws on either outcome, so the spinner does not outlast the read while the
// page is there.
Task<void> SecurityScreen::loadPasskeys() {
  const AliveWatch alive = alive_.watch();
  AppState* app = state();
  if (!app) co_return;
  std::optional<std::vector<api::ApiPasskey>> list;
  try {
    list = co_await app->account().loadPasskeys();
  } catch (const api::ApiException&) {
    if (!alive) co_return;
    // passkeys_ is left alone after a refusal: a list kept from last time stays on show, and with
    // none the count row appears.
    loading_ = false;
    refresh();
    co_return;
  }
  if (!alive) co_return;
  // An answer without a list is what turns the removal note on. For example, an empty list leaves
  // the flag false and draws "No passkeys yet", while no list sets it and draws the count row and
  // the note.
  removalUnsupported_ = !list;
  passkeys_ = std::move(list);
  loading_ = false;
  refresh();
}

// Maps the kept prompt to a step and runs it. The two email code cases pass true for resume, so
// that no new code is sent on the way back in.
Task<void> SecurityScreen::resume(api::PendingPrompt prompt) {
  AppState* app = state();
  if (!app) co_return;
  switch (auth::securityResumeFor(prompt)) {
    case auth::SecurityResume::emailCodesOn:
      co_await emailCodesPrompt(true, true);
      break;
    case auth::SecurityResume::emailCodesOff:
      co_await emailCodesPrompt(false, true);
      break;
    case auth::SecurityResume::verifyEmail: {
      const AliveWatch alive = alive_.watch();
      co_await showVerifyEmailSheet(*this, alive, std::nullopt, true);
      break;
    }
    case auth::SecurityResume::totpSetup: {
      // Puts the setup answer together again from the secret and URL kept with the prompt, and
      // hands it to the sheet in place of a new setup.
      nlohmann::json body{{"secret", prompt.totpSecret.value_or("")}, {"otpauth_url", prompt.totpUrl.value_or("")}};
      std::optional<api::TwoFactorSetup> setup(api::TwoFactorSetup(std::move(body)));
      co_await showTwoFactorSetupSheet(*this, *app, std::move(setup));
      break;
    }
    // Shows nothing and leaves the stored prompt as it is, whereas the clear case below drops it.
    case auth::SecurityResume::keep:
      break;
    case auth::SecurityResume::clear:
      dropPendingPrompt();
      break;
  }
}

Task<void> SecurityScreen::changePassword() {
  const AliveWatch alive = alive_.watch();
  AppState* app = state();
  if (!app) co_return;
  const bool changed = co_await showChangePasswordSheet(*this, *app);
  // The toast needs the page as its context, so it is left out when the page went away during the
  // sheet.
  if (changed && alive) Toast::show(*this, "Password changed", {.accent = AppColors::online(), .icon = &icons::checkMark});
}

Task<void> SecurityScreen::toggleAuthenticator() {
  AppState* app = state();
  // While the account loads its flags cannot say which way to switch, so nothing is started.
  if (!app || app->account().accountLoading()) co_return;
  // Off leads to the setup sheet; on leads to a code sheet whose submit disables the factor.
  if (!app->account().twoFactorEnabled()) {
    co_await showTwoFactorSetupSheet(*this, *app);
    co_return;
  }
  // Holds the app state and not the page, so the request does not depend on the page still being
  // there.
  std::function<Task<void>(std::string)> submit = [app](std::string code) {
    return app->account().disableTwoFactor(std::move(code));
  };
  std::string message = "Enter the current code from your authenticator app to confirm.";
  std::string title = "Turn off the authenticator";
  co_await showTwoFactorCodeSheet(*this, std::move(message), std::move(title), std::move(submit));
}

Task<void> SecurityScreen::toggleEmailCodes() {
  AppState* app = state();
  if (!app || app->account().accountLoading()) co_return;
  const bool wanted = !app->account().emailTwoFactorEnabled();
  // Only turning the codes on needs a confirmed address; turning them off goes straight to the
  // prompt.
  if (wanted && !app->account().emailVerified()) {
    toastProblem(*this, kConfirmEmailFirst, AppColors::warning());
    co_return;
  }
  co_await emailCodesPrompt(wanted, false);
}

// Sends a code unless resuming, remembers the prompt for a later run, and waits for the code
// sheet. wanted picks enable or disable for the submit, and the matching texts.
Task<void> SecurityScreen::emailCodesPrompt(bool wanted, bool resume) {
  const AliveWatch alive = alive_.watch();
  AppState* app = state();
  if (!app) co_return;
  if (!resume) {
    try {
      co_await app->account().sendEmailTwoFactorCode();
    } catch (const api::ApiException& error) {
      if (!alive) co_return;
      // The server's refusal for an unconfirmed address is shown in the same words as the local
      // check in toggleEmailCodes().
      toastProblem(*this, error.isEmailNotVerified() ? std::string(kConfirmEmailFirst) : error.message(),
                   AppColors::error());
      co_return;
    }
  }
  if (!alive) co_return;
  // Stored only after the code was sent, so a refused send leaves nothing to resume.
  keepPendingPrompt({.kind = wanted ? "email_2fa_on" : "email_2fa_off", .issuedAt = clockOf(*this).now()});
  std::function<Task<void>(std::string)> submit = [app, wanted](std::string code) {
    return wanted ? app->account().enableEmailTwoFactor(std::move(code))
                  : app->account().disableEmailTwoFactor(std::move(code));
  };
  // Asks for a new code through the same call as the first send, without storing the prompt again.
  std::function<Task<void>()> resend = [app] { return app->account().sendEmailTwoFactorCode(); };
  std::string message = "We sent a 6-digit code to " + app->account().accountEmail() + ".";
  std::string title = wanted ? "Turn on email codes" : "Turn off email codes";
  const auth::TwoFactorPromptResult result =
      co_await showTwoFactorCodeSheet(*this, std::move(message), std::move(title), std::move(submit), std::move(resend));
  // Dropped before alive is tested and whatever the result, since the prompt is stored outside the
  // page and a cancelled one must not come back. If the app ends while the sheet is open, this
  // line is not reached and the prompt stays for the next run.
  dropPendingPrompt();
  if (!alive || result != auth::TwoFactorPromptResult::verified) co_return;
  Toast::show(*this, wanted ? "Email codes are on" : "Email codes are off",
              {.accent = wanted ? AppColors::online() : AppColors::textSecondary(), .icon = &icons::checkMark});
}

// The passkey is taken by value because the row that started the step can be destroyed by a
// refresh() during the waits.
Task<void> SecurityScreen::removePasskey(api::ApiPasskey passkey) {
  const AliveWatch alive = alive_.watch();
  AppState* app = state();
  if (!app) co_return;
  ConfirmationOptions options{.destructive = true, .icon = &icons::key};
  const bool confirmed = co_await showConfirmationSheet(
      *this, auth::passkeyRemovalTitle(passkey),
      "That device can no longer sign in with its passkey. Your password and other passkeys keep working.", "Remove",
      std::move(options));
  if (!confirmed || !alive) co_return;
  const std::string id = passkey.id();
  try {
    co_await app->account().removePasskey(id);
  } catch (const api::ApiException& error) {
    // A refusal leaves the list as it was, so the row stays and removal can be tried again.
    if (alive) toastProblem(*this, error.message(), AppColors::error());
    co_return;
  }
  if (!alive) co_return;
  // Takes the row out without reading the list again. It matches by id, as titles need not be
  // unique.
  if (passkeys_) std::erase_if(*passkeys_, [&id](const api::ApiPasskey& shown) { return shown.id() == id; });
  // Hands the shortened list back to the account, from which a new page seeds itself; otherwise
  // the removed passkey would show again until the next read. The state is looked up afresh after
  // the wait.
  if (AppState* now = state()) now->account().keepPasskeys(passkeys_);
  refresh();
  Toast::show(*this, "Passkey removed", {.accent = AppColors::online(), .icon = &icons::checkMark});
}

}  // namespace zelvo::ui
