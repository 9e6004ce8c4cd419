/*
 * Shows what deleting the account destroys and keeps, and carries the deletion out once it is
 * confirmed. refresh is the account watch's callback and keeps the list of losses and the button
 * current. The button leads through confirm to runConfirm, which hands over to deleteWithIdentity
 * when the account has a password or a second factor and otherwise sends the request itself. Both
 * routes end in leaveAfterDeletion, which replaces the pages and then opens a closing sheet. The
 * page can vanish during any wait, so the coroutines use watches before touching it or the
 * navigator.
 */
#include "ui/screens/account/delete_account_screen.h"

#include <glibmm/main.h>
#include <gtkmm/viewport.h>

#include "core/account/deletion_words.h"
#include "core/api/api_exception.h"
#include "core/platform/launcher.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "ui/app/pages.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/account/confirm_identity_sheet.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kDeleteColumnWidth = 640;

// The label is managed, so the container it is packed into owns it. The maximum of one character
// keeps its natural width small, which lets the column set the width at which the text wraps.
Gtk::Label* paragraph(const std::string& text, const theme::TextStyle& style) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  label->set_max_width_chars(1);
  label->set_xalign(0);
  applyTextStyle(*label, style);
  return label;
}

// The "Account deleted" sheet: its text and "OK".
class DeletedSheet : public Gtk::Box {
 public:
  explicit DeletedSheet(const std::string& text) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("account-deleted-sheet");
    setSheetTitle(title_, "Account deleted");
    setSheetText(text_, text);
    text_.set_margin_top(8);
    pack_start(title_, false, false);
    pack_start(text_, false, false);
    ok_ = std::make_unique<PrimaryButton>(
        PrimaryButton::Options{.label = "OK", .onPressed = [this] { popModal(*this); }, .height = 48, .expand = true});
    ok_->set_margin_top(20);
    pack_start(*ok_, false, false);
    show_all();
  }
  // The button is owned by ok_ and not by the box, so it is taken out before the members are
  // destroyed.
  ~DeletedSheet() override { remove(*ok_); }

 private:
  Gtk::Label title_;
  Gtk::Label text_;
  std::unique_ptr<PrimaryButton> ok_;
};

}  // namespace

DeleteAccountScreen::DeleteAccountScreen() : column_(std::make_unique<ContentColumn>(kDeleteColumnWidth)) {
  set_name("delete-account-screen");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  content_.set_margin_start(24);
  content_.set_margin_end(24);
  content_.set_margin_top(24);
  content_.set_margin_bottom(28);

  // Without an app state the page still builds, but it has no subtitle, and refresh returns before
  // it adds a button.
  const AppState* state = AppScope::read(*this);
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = "Delete account",
      .subtitle = state ? std::optional<std::string>(state->account().accountEmail()) : std::nullopt,
      .onBack = [this] {
        if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
      }});
  content_.pack_start(*header_, false, false);
  const theme::TextStyle body = AppText::bodyFace(400, 14, 21, {.color = AppColors::textSecondary()});
  auto* intro = paragraph(
      "Your cloud phones are erased at once, and they cannot be brought back. The rest of the account is kept for 30 "
      "days so you can change your mind, and is then deleted for good.",
      body);
  intro->set_margin_top(18);
  content_.pack_start(*intro, false, false);

  auto heading = [this](const std::string& text, std::optional<theme::Color> color) {
    auto* label = paragraph(text, AppText::bodyFace(700, 15, 20, {.color = color}));
    label->set_margin_top(24);
    label->set_margin_bottom(10);
    content_.pack_start(*label, false, false);
  };
  // The box is managed by GTK while the lines in it are not; parts_ keeps them alive for as long
  // as the page exists.
  auto facts = [this](std::initializer_list<const char*> lines) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 9));
    for (const char* line : lines) {
      auto fact = std::make_unique<FactLine>(FactLine::Options{.text = line, .icon = &icons::checkMark});
      box->pack_start(*fact, false, false);
      parts_.push_back(std::move(fact));
    }
    content_.pack_start(*box, false, false);
  };
  heading("What goes", AppColors::error());
  content_.pack_start(gone_, false, false);
  heading("What stays", std::nullopt);
  facts({"Invoices and the balance ledger, because tax law requires them. They point at an account with no name and "
         "no address on it.",
         "Support tickets you have opened.",
         "Your email address is released once the 30 days are up, so you can sign up again with it after that."});
  heading("Changing your mind", std::nullopt);
  facts({"For 30 days you can keep the account: open the link in the email we send, or sign in and choose Keep my "
         "account.",
         "It comes back with its balance, saved cards, sign-in methods and settings. Your cloud phones do not come "
         "back."});

  // The icon and the row are handed on as raw pointers, so all three objects are kept in parts_
  // after the group is packed.
  auto outside = std::make_unique<AppIcon>(icons::externalLink, 16, AppColors::textMuted());
  auto help = std::make_unique<SettingsRow>(SettingsRow::Options{.isLink = true,
                                                                 .title = "What deletion covers",
                                                                 .subtitle = std::string("The full account on the website"),
                                                                 .trailing = outside.get(),
                                                                 .onTap = [this] { spawn("deletion", "help", runOpenHelp()); },
                                                                 .chevron = true});
  auto group = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {help.get()}});
  group->set_margin_top(24);
  content_.pack_start(*group, false, false);
  // The row looks at its trailing icon as it goes, so the icon goes last.
  parts_.push_back(std::move(group));
  parts_.push_back(std::move(help));
  parts_.push_back(std::move(outside));

  // The bordered note for someone who only wants to stop paying.
  auto* note = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  note->set_margin_top(20);
  auto* noteInner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  noteInner->set_margin_start(16);
  noteInner->set_margin_end(16);
  noteInner->set_margin_top(14);
  noteInner->set_margin_bottom(14);
  noteInner->pack_start(*paragraph("Only want to stop paying?", AppText::bodyFace(600, 14, 19)), false, false);
  noteInner->pack_start(*paragraph("Turn off auto-renew on a phone instead. The account stays yours, and the phone "
                                   "keeps its data for as long as the time bought on it has earned.",
                                   AppText::bodyFace(400, 13, 19, {.color = AppColors::textSecondary()})),
                        false, false);
  note->pack_start(*noteInner, false, false);
  // The final false connects this ahead of the default draw handler, and returning false lets that
  // handler run, so the texts are painted over the border. The half-unit inset keeps the line
  // inside the box: at a width of 300 the outline runs from 0.5 to 299.5, and a stroke one unit
  // wide covers 0 to 300.
  note->signal_draw().connect(
      [note](const Cairo::RefPtr<Cairo::Context>& canvas) {
        roundedRectangle(canvas->cobj(), 0.5, 0.5, note->get_allocated_width() - 1, note->get_allocated_height() - 1,
                         14);
        setSourceColor(canvas->cobj(), AppColors::border());
        canvas->set_line_width(1);
        canvas->stroke();
        return false;
      },
      false);
  content_.pack_start(*note, false, false);

  buttonSlot_.set_margin_top(24);
  content_.pack_start(buttonSlot_, false, false);

  column_->add(content_);
  scroller_.add(*column_);
  // A child that can't scroll by itself gets wrapped in a viewport by GTK, and that viewport has a
  // shadow of its own to switch off.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  add(scroller_);
  show_all();
  watch_.emplace(watchAccount(*this, [this] { refresh(); }));
  // The first fill is done by hand, after the header, the list box and the button slot are in
  // place.
  refresh();
}

// The watch goes first, so no account change can call refresh while the page is being emptied. The
// list rows and the button are owned by members, so they are detached before those are destroyed.
DeleteAccountScreen::~DeleteAccountScreen() {
  watch_.reset();
  for (Gtk::Widget* child : gone_.get_children()) gone_.remove(*child);
  if (button_) buttonSlot_.remove(*button_);
}

// The background is painted before the base class draws the child, which would otherwise be
// covered by it.
bool DeleteAccountScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

// Builds the texts of the losses from the current state and replaces the rows only when a text
// differs. An account change that alters neither the phone line nor the balance line therefore
// leaves the rows alone.
void DeleteAccountScreen::refresh() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // The copy stored from the last run says nothing yet about the account's phones now.
  const bool stored = state->phones().storedListAccount().has_value();
  // While the list is still the stored copy, the count is given as 0: three stored phones are not
  // announced as three until a current list has replaced them.
  const auto phones = stored ? 0 : static_cast<std::int64_t>(state->phones().devices().size());
  std::vector<std::string> lines{account::phonesGoneLine(phones),
                                 "Every subscription is cancelled, and time you have already paid for is not refunded.",
                                 account::balanceGoneLine(state->wallet().balanceCents()),
                                 "Every device signed in to this account is signed out, including this one."};
  if (lines != goneShown_) {
    goneShown_ = lines;
    // The rows leave the box before goneParts_ is cleared, because clearing destroys them.
    for (Gtk::Widget* child : gone_.get_children()) gone_.remove(*child);
    goneParts_.clear();
    for (const std::string& line : lines) {
      auto fact = std::make_unique<FactLine>(
          FactLine::Options{.text = line, .icon = &icons::warningMark, .iconColor = AppColors::error()});
      gone_.pack_start(*fact, false, false);
      goneParts_.push_back(std::move(fact));
    }
    gone_.show_all();
  }
  // Done even when the texts are unchanged; the new button follows deleting_, so a refresh during
  // the request keeps the busy label.
  rebuildButton();
}

// Replaces the button instead of updating it, taking the old one out of the slot before the
// assignment destroys it. While deleting_ is set, the new one gets an empty callback.
void DeleteAccountScreen::rebuildButton() {
  if (button_) buttonSlot_.remove(*button_);
  button_ = std::make_unique<DestructiveButton>(DestructiveButton::Options{
      .label = deleting_ ? "Deleting…" : "Delete my account",
      .onPressed = deleting_ ? std::function<void()>() : [this] { confirm(); }});
  buttonSlot_.pack_start(*button_, false, false);
  button_->show_all();
}

void DeleteAccountScreen::confirm() {
  if (deleting_) return;
  spawn("deletion", "confirm", runConfirm());
}

// Runs the deletion inside the identity sheet and returns true once the service accepted it. A
// refusal stays in the sheet as a field error, so false means the sheet closed without a deletion.
Task<bool> DeleteAccountScreen::deleteWithIdentity(AppState& state, Navigator* root, bool forceCode) {
  // The sheet reports only a bool, so the service's answer comes back through this slot, which the
  // action and this coroutine share.
  auto answer = std::make_shared<std::optional<api::ApiAccountDeletion>>();
  IdentityRequest request{.message = "Your phones are erased as soon as this is accepted.",
                          .actionLabel = "Delete my account",
                          .busyLabel = "Deleting…",
                          .destructive = true,
                          .forceCode = forceCode};
  AppState* target = &state;
  // The order changes here: the sheet passes the password first, while deleteAccount takes the
  // code first.
  ConfirmIdentitySheet::Action action = [target, answer](std::optional<std::string> password,
                                                         std::optional<std::string> code) -> Task<void> {
    *answer = co_await target->account().deleteAccount(std::move(code), std::move(password));
  };
  // The sheet can stay open for long, so the navigator is looked up again through the watch and
  // not used through the old pointer.
  WidgetWatch rootWatch(root);
  Task<bool> asked = confirmIdentity(*this, state, std::move(request), std::move(action));
  const bool done = co_await std::move(asked);
  if (!done || !*answer) co_return false;
  // With the navigator gone there is nothing to leave, but the deletion stands, so the result is
  // still true.
  if (auto* navigator = dynamic_cast<Navigator*>(rootWatch.get())) leaveAfterDeletion(*navigator, **answer);
  co_return true;
}

// Asks for confirmation first, then picks the route. Accounts with a password or a second factor
// go to the identity sheet; the others send the request from here, with the button showing
// progress.
Task<void> DeleteAccountScreen::runConfirm() {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  // Taken before anything is sent: once the account is gone this page is no longer where it was.
  Navigator* root = Navigator::rootOf(*this);
  WidgetWatch rootWatch(root);
  // Copied before the wait; it appears in the question and is also the text to type as
  // confirmation.
  const std::string email = state->account().accountEmail();
  Future<bool> asked = showConfirmationSheet(
      *this, "Delete this account?",
      "The phones on " + email +
          " are erased immediately, and cannot be brought back. The rest of the account is deleted after 30 days "
          "unless you keep it.",
      "Delete permanently",
      ConfirmationOptions{.destructive = true, .icon = &icons::trash, .typeToConfirm = email});
  const bool confirmed = co_await asked;
  // The watch is checked before the state is used again, because the page may have closed while
  // the question was open.
  if (!confirmed || !alive) co_return;
  if (state->account().hasPassword() || state->account().twoFactorEnabled()) {
    co_await deleteWithIdentity(*state, root, false);
    co_return;
  }
  // From here until the request ends, confirm returns at once and the button has no action.
  deleting_ = true;
  rebuildButton();
  // The outcome is stored and handled after the handlers, since C++ doesn't allow co_await inside
  // a catch block and the second-factor case has to wait for another sheet.
  std::optional<api::ApiAccountDeletion> deletion;
  std::optional<api::ApiException> refused;
  bool failed = false;
  try {
    deletion = co_await state->account().deleteAccount(std::nullopt, std::nullopt);
  } catch (const api::ApiException& error) {
    refused = error;
  } catch (const std::exception& error) {
    debugLog("deletion", std::string("not deleted (") + error.what() + ")");
    failed = true;
  }
  // Success comes before the check of the page's own watch: leaving needs only the navigator, so
  // it works even if this page has closed meanwhile.
  if (deletion) {
    if (auto* navigator = dynamic_cast<Navigator*>(rootWatch.get())) leaveAfterDeletion(*navigator, *deletion);
    co_return;
  }
  if (!alive) co_return;
  // A failed attempt makes the button usable again before the reason is shown.
  deleting_ = false;
  rebuildButton();
  // The local state reported no second factor, or this path wouldn't have been taken, so the code
  // field has to be forced on.
  if (refused && refused->code() == "twofactor_required") {
    co_await deleteWithIdentity(*state, root, true);
  } else if (refused) {
    Toast::show(*this, refused->message(), Toast::failure());
  } else if (failed) {
    Toast::show(*this, "Something went wrong.", Toast::failure());
  }
}

// When the page can't be opened, the address itself is shown in a toast so that it can still be
// read, provided this screen is still shown.
Task<void> DeleteAccountScreen::runOpenHelp() {
  WidgetWatch watch(this);
  const std::string address = std::string(Site::kOrigin) + "/kb/account-deletion";
  const bool opened = co_await Launcher::openInApp(address);
  if (opened) co_return;
  if (Gtk::Widget* still = watch.shown()) {
    Toast::show(*still, address, Toast::warning());
  }
}

// Replaces every route with the entry page, then opens the "Account deleted" sheet on whichever
// route is on top.
void leaveAfterDeletion(Navigator& root, const api::ApiAccountDeletion& deletion) {
  Toast::dismiss();
  // The text is made now and copied into the callback, because the deletion is only a reference
  // and may be gone when the callback runs.
  const std::string text = account::deletedMessage(deletion.purgeAt(), deletion.devicesDeleting());
  root.replaceAll(std::make_unique<PageRoute>(Pages::build(PageKey::entry, {.onboardingSeen = true})));
  auto watch = std::make_shared<WidgetWatch>(&root);
  // The sheet waits for the main loop to be idle, so it opens after the current handler has
  // returned. By then the navigator may be gone or without a route, and in both cases no sheet is
  // shown.
  Glib::signal_idle().connect_once([watch, text] {
    auto* navigator = dynamic_cast<Navigator*>(watch->get());
    Route* top = navigator ? navigator->current() : nullptr;
    if (!top) return;
    // The builder may capture the text by reference because showAppSheet gets it while the
    // callback's copy is alive. The sheet yields no value, so its result is dropped.
    auto closed = showAppSheet<std::monostate>(
        top->widget(), [&text] { return std::make_unique<AppSheet>(std::make_unique<DeletedSheet>(text)); });
    (void)closed;
  });
}

}  // namespace zelvo::ui
