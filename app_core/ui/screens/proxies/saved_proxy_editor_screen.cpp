/*
 * Runs the form for one saved proxy, from filling it to saving or deleting. setUp runs once: it
 * copies the record into the text controllers and calls build, which makes the widgets. After
 * that, state changes go into the members first and refresh carries them to the widgets. save and
 * deleteProxy are coroutines that hold busy_ during their request, so that a second one cannot
 * start, and test an AliveWatch after each wait because the page may be gone. Success closes the
 * page; a refusal from the service unlocks it and shows the message.
 */
#include "ui/screens/proxies/saved_proxy_editor_screen.h"

#include <glibmm/main.h>

#include "core/api/api_exception.h"
#include "core/models/proxy_address.h"
#include "core/proxies/proxy_form.h"
#include "core/proxies/saved_proxy_words.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/proxies/proxy_error_box.h"
#include "ui/screens/proxies/proxy_page_pieces.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/proxy_toasts.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kNameLimit = 100;


Gtk::Widget* mutedLine(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_margin_start(4);
  applyTextStyle(*label, AppText::bodyFace(400, 12, 17, {.color = AppColors::textMuted()}));
  return label;
}

}  // namespace

// Three routes lead to setUp, and the first to reach it wins. The watch and the direct call pass
// on a state only when there is one, since a null state would use up the single run. Mapping is
// the last resort: the page must then show something, so it is built even without a state, as an
// empty "Add a proxy" form.
SavedProxyEditorScreen::SavedProxyEditorScreen(std::optional<std::string> proxyId) : proxyId_(std::move(proxyId)) {
  set_name("saved-proxy-editor");
  scopeWatch_.emplace(AppScope::of(*this, [this] {
    if (AppState* state = AppScope::read(*this)) setUp(state);
  }));
  if (AppState* state = AppScope::read(*this)) setUp(state);
  signal_map().connect([this] { setUp(AppScope::read(*this)); });
}

// The watch goes first so that it cannot call into a page being torn down. The header and the
// children are then taken out of the frame, because the frame is the base class and outlives the
// members that own them. get_children returns a separate list, so removing inside the loop is
// fine.
SavedProxyEditorScreen::~SavedProxyEditorScreen() {
  scopeWatch_.reset();
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
}

void SavedProxyEditorScreen::setUp(AppState* state) {
  if (setUp_) return;
  setUp_ = true;
  // editing_ is a copy, so later changes to the list do not alter the open form. An id that is not
  // found leaves it empty, and the page then adds a new proxy.
  if (state && proxyId_) editing_ = state->proxies().savedProxyOrNull(*proxyId_);
  if (editing_) {
    name_.setText(editing_->name);
    scheme_ = proxies::formScheme(editing_->scheme);
    host_.setText(editing_->host);
    port_.setText(proxies::portFieldText(editing_->port));
    username_.setText(editing_->username);
    // Just the fact that a password is stored is kept; the password field itself starts empty.
    passwordStored_ = editing_->hasPassword;
    purchased_ = proxies::isPurchased(*editing_);
    title_ = editing_->label();
    // state is not null here, since editing_ is set only when there is one.
    subtitle_ = proxies::usedByLine(editing_->deviceIds, phoneNamesIn(*state));
  } else {
    title_ = "Add a proxy";
  }
  build();
}

void SavedProxyEditorScreen::build() {
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = title_, .subtitle = subtitle_, .onBack = [this] {
        if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
      }});
  setHeader(header_.get());
  Gtk::Box& column = body();
  // Packing does not pass ownership: parts_ keeps these pieces alive, while widgets needed later
  // have members of their own.
  auto add = [&](std::unique_ptr<Gtk::Widget> part, int top = 0) -> Gtk::Widget& {
    part->set_margin_top(top);
    column.pack_start(*part, false, false);
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  auto section = [&](const std::string& text) {
    add(std::make_unique<SectionLabel>(text, SectionLabel::Padding{.left = 4, .bottom = 8}), 20);
  };

  if (purchased_) {
    auto card = std::make_unique<ProxyCard>();
    card->content().pack_start(
        *makeNoticeLine(icons::shield, AppColors::textSecondary(), AppColors::textSecondary(),
                        "This proxy came with your plan, so it is kept up to date for you and cannot be changed here."),
        false, false);
    add(std::move(card), 12);
  }

  section("Name (optional)");
  nameField_ = std::make_unique<AppTextField>(
      name_, AppTextField::Options{.hint = std::string("e.g. US residential 1"),
                                   .label = std::string("Proxy name"),
                                   .textCapitalization = TextCapitalization::sentences,
                                   .maxRunes = kNameLimit});
  column.pack_start(*nameField_, false, false);

  section("Server");
  // Both flags are read at the moment of the tap, so the row need not be rebuilt for a running
  // request to block it.
  protocolRow_ = std::make_unique<ProxySchemeRow>(
      "Protocol", [this] { return !busy_ && !purchased_; },
      [this](std::string scheme) {
        scheme_ = std::move(scheme);
        refresh();
      });
  column.pack_start(*protocolRow_, false, false);

  addressLine_ = std::make_unique<ProxyAddressLine>(host_, port_);
  addressLine_->set_margin_top(12);
  column.pack_start(*addressLine_, false, false);
  Gtk::Widget* help =
      mutedLine("Paste a whole proxy into the host, as a URL or as host:port:user:pass, and it is split across these "
                "fields.");
  help->set_margin_top(8);
  column.pack_start(*help, false, false);

  section("Sign in (optional)");
  usernameField_ = std::make_unique<AppTextField>(username_, AppTextField::Options{.hint = std::string("Username")});
  column.pack_start(*usernameField_, false, false);
  passwordField_ = std::make_unique<AppTextField>(password_, AppTextField::Options{});
  passwordField_->set_margin_top(10);
  column.pack_start(*passwordField_, false, false);

  // show_all below would reveal the empty box, so it is exempt and refresh alone decides whether
  // it is visible.
  errorBox_ = std::make_unique<ProxyErrorBox>();
  errorBox_->set_margin_top(16);
  errorBox_->set_no_show_all(true);
  column.pack_start(*errorBox_, false, false);

  // A proxy that came with the plan gets neither button, so save_ can be null and refresh has to
  // test it.
  if (!purchased_) {
    save_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Save proxy"});
    save_->set_margin_top(20);
    column.pack_start(*save_, false, false);
  }
  if (editing_ && !purchased_) {
    delete_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
        .label = "Delete proxy",
        .onPressed =
            [this] {
              // The button's options are set once and it is not disabled during a request, so the
              // press itself checks busy_.
              if (!busy_) spawn("proxies", "delete a saved proxy", deleteProxy());
            },
        .expand = true});
    delete_->set_margin_top(10);
    column.pack_start(*delete_, false, false);
  }
  column.show_all();
  refresh();
}

AppTextField& SavedProxyEditorScreen::hostField() { return addressLine_->host(); }

// The hint follows the same flag that save reads: once the field has been touched, its content is
// sent, even when empty.
std::string SavedProxyEditorScreen::passwordHint() const {
  return passwordStored_ && !passwordEdited_ ? "Password stored, leave to keep" : "Password";
}

std::string SavedProxyEditorScreen::saveLabel() const { return busy_ ? "Saving…" : "Save proxy"; }

void SavedProxyEditorScreen::refresh() {
  // absorbPaste is public and may get here before build has made the widgets.
  if (!addressLine_) return;
  // The protocol row follows the protocol and the running request.
  protocolRow_->setScheme(scheme_, !purchased_);
  // The address line keeps pointers to these two errors; they are declared before it and so
  // outlive it.
  addressLine_->setOptions(hostError_, portError_, [this] { refresh(); }, [this] { absorbPaste(); });
  passwordField_->setOptions({.hint = passwordHint(),
                              .obscure = true,
                              .onChanged =
                                  [this](const std::string&) {
                                    // Just the first edit changes the hint, so later keystrokes
                                    // skip the refresh.
                                    if (passwordEdited_) return;
                                    passwordEdited_ = true;
                                    refresh();
                                  }});
  errorBox_->setMessage(error_.value_or(""));
  errorBox_->set_visible(error_.has_value());
  if (save_) {
    save_->setOptions({.label = saveLabel(),
                       .onPressed = [this] { spawn("proxies", "save a saved proxy", save()); },
                       .expand = true,
                       .enabled = !busy_});
  }
}

// When the host text does not split, nothing changes. Otherwise h:1080:u:p leaves h in the host,
// 1080 in the port, u and p in the sign-in fields. A pasted password counts as edited, so that
// save sends it; a paste without one leaves the flag, and with it a stored password, alone.
void SavedProxyEditorScreen::absorbPaste() {
  auto pasted = proxies::splitPastedProxy(host_.text(), proxies::PasteForms::addressesAndFourParts);
  if (!pasted) return;
  if (fillFromPaste(*pasted, {host_, port_, username_, password_, scheme_})) passwordEdited_ = true;
  error_.reset();
  refresh();
}

Task<void> SavedProxyEditorScreen::pickScheme() { return protocolRow_->pick(); }

Task<void> SavedProxyEditorScreen::save() {
  if (busy_ || purchased_) co_return;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  // Splitting comes before the fields are read, so a whole proxy left in the host without Enter is
  // still saved in its parts.
  absorbPaste();
  const std::string host = trimmed(host_);
  const std::optional<std::int64_t> port = proxies::portOfText(port_.text());
  const auto problem = models::proxyAddressProblem(host, port);
  hostError_.reset();
  portError_.reset();
  // One problem is reported at a time, under the field it names; the other field's error has just
  // been cleared.
  if (problem) (problem->field == models::ProxyAddressField::host ? hostError_ : portError_) = problem->message;
  if (problem) {
    refresh();
    co_return;
  }
  busy_ = true;
  error_.reset();
  refresh();
  // Reading *port relies on proxyAddressProblem having reported a missing port above. The password
  // starts unset and is filled in below by different rules for a new and an existing proxy. It is
  // not trimmed, unlike the host, username and name, because spaces may belong to it.
  api::ProxyFields fields{scheme_, host, *port, trimmed(username_), std::nullopt};
  try {
    if (!editing_) {
      if (!password_.text().empty()) fields.password = password_.text();
      co_await state->proxies().addSavedProxy(std::move(fields), trimmed(name_));
      if (!alive) co_return;
      // busy_ stays set after a success, so a page on its way out cannot send again. The toast
      // goes to the navigator returned, not through this page, which has just been taken off it.
      if (Navigator* navigator = closeProxyPage(*this)) showProxyToast(*navigator, {"Proxy saved"});
      co_return;
    }
    // Untouched, the stored password stays; typed and deleted, an empty one clears it.
    if (passwordEdited_) fields.password = password_.text();
    const auto phones = co_await state->proxies().updateSavedProxy(editing_->id, trimmed(name_), std::move(fields));
    if (!alive) co_return;
    if (Navigator* navigator = closeProxyPage(*this)) showProxyToast(*navigator, proxies::savedProxyChangedToast(phones));
  } catch (const api::ApiException& refusal) {
    // The page stays open with the texts as typed, ready for another try.
    if (!alive) co_return;
    busy_ = false;
    error_ = refusal.message();
    refresh();
  }
}

Task<void> SavedProxyEditorScreen::deleteProxy() {
  if (!editing_ || busy_ || purchased_) co_return;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  // The list may know more phones than when the page opened.
  const models::SavedProxy record = state->proxies().savedProxyOrNull(editing_->id).value_or(*editing_);
  const proxies::DeleteQuestion question =
      proxies::deleteQuestion(record, proxies::usedByLine(record.deviceIds, phoneNamesIn(*state)));
  Future<bool> asked = showConfirmationSheet(*this, question.title, question.message, "Delete proxy",
                                             {.destructive = true, .icon = &icons::warningMark});
  const bool confirmed = co_await std::move(asked);
  // The question can stay open for long, and a save may have started meanwhile, so busy_ is tested
  // again. It comes after alive because it is a member of the page.
  if (!confirmed || !alive || busy_) co_return;
  busy_ = true;
  refresh();
  try {
    // The flag says whether the record listed phones when the question was asked, so it matches
    // what the user agreed to. With none listed it is false; if a phone has taken the proxy since,
    // the service can refuse it as in use. After the reload below, the next question names that
    // phone and the flag is true.
    co_await state->proxies().deleteSavedProxy(record.id, !record.deviceIds.empty());
    if (!alive) co_return;
    if (Navigator* navigator = closeProxyPage(*this)) showProxyToast(*navigator, {"Proxy deleted"});
  } catch (const api::ApiException& refusal) {
    if (!alive) co_return;
    // Phones took it up meanwhile: the next attempt asks again with them and takes it off them.
    if (refusal.isProxyInUse()) spawn("proxies", "saved proxies", state->proxies().loadSavedProxies());
    busy_ = false;
    error_ = refusal.isProxyInUse() ? std::string(proxies::kProxyInUseRetry) : refusal.message();
    refresh();
  }
}

}  // namespace zelvo::ui
