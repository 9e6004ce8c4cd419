/*
 * Shows the proxy of one phone and lets the user type a new one, pick one saved with the account,
 * or remove it. The members hold the state and the text controllers hold what is typed; handlers
 * change them and call refresh(), which brings the widgets in line. setUp() builds the page once,
 * as soon as the app state can be reached, and load() fills the fields after the first map. The
 * coroutines that change the proxy hold busy_ during their store calls, so one change runs at a
 * time, and they test an alive watch after each wait.
 */
#include "ui/screens/proxies/device_proxy_screen.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "core/api/api_exception.h"
#include "core/models/proxy_address.h"
#include "core/proxies/proxy_form.h"
#include "core/proxies/saved_proxy_words.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/screens/proxies/proxies_screen.h"
#include "ui/screens/proxies/proxy_error_box.h"
#include "ui/screens/proxies/proxy_page_pieces.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/proxy_toasts.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {


// The label is managed, so the box it is packed into frees it and callers keep a plain pointer at
// most.
Gtk::Label* helpLine(const std::string& text, theme::Color color) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  setPlainText(*label, text, AppText::bodyFace(400, 12, 17, {.color = color}), true);
  label->set_margin_start(4);
  return label;
}

// The first value has three states: true, false and not set. savedOffered() takes not set as no,
// while load() takes it as a reason to ask.
DeviceProxyScreen::Saved savedOf(AppState& state) {
  return {state.proxies().savedProxiesKept(), state.proxies().savedProxies()};
}

// Empties a slot so that it can be filled anew. The parts are handed to retireLater() instead of
// being destroyed here, because a refresh can start in the handler of a switch or a row that is
// itself among them.
void clearSlot(Gtk::Box& slot, std::vector<std::unique_ptr<Gtk::Widget>>& parts) {
  for (Gtk::Widget* child : slot.get_children()) slot.remove(*child);
  retireLater(std::move(parts));
  // A vector that has been moved from may hold anything, so it is emptied before new parts go in.
  parts.clear();
}

}  // namespace

DeviceProxyScreen::DeviceProxyScreen(std::string deviceId, std::optional<models::RememberedProxy> restore)
    : deviceId_(std::move(deviceId)), restore_(std::move(restore)) {
  set_name("device-proxy-screen");
  // The saved proxies come from the store through this watch. Changes on other topics are left
  // out, as the phone's own proxy is taken from the result of each call.
  watch_.emplace(AppScope::select<ProxiesChanged>(
      *this, [](AppState& state) -> EventStream<ProxiesChanged>& { return state.proxies().changes(); }, savedOf,
      [this] { refresh(); },
      [](const ProxiesChanged& change) { return change.topic == ProxiesChanged::Topic::saved; }));
  // Tried at once for a page that can already reach the app state, and again at each map for one
  // that could not. setUp() does its work a single time.
  if (AppState* state = AppScope::read(*this)) setUp(state);
  signal_map().connect([this] {
    setUp(AppScope::read(*this));
    // The first read goes out after the page's first frame.
    if (started_) return;
    // Set before the idle call is queued, so mapping the page again cannot start a second read.
    started_ = true;
    Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
      if (alive) spawn("proxies", "read the phone's proxy", load());
    });
  });
}

DeviceProxyScreen::~DeviceProxyScreen() {
  // The watch goes first, so that a change in the store cannot call refresh() on a page that is
  // being taken apart.
  watch_.reset();
  setHeader(nullptr);
  // The spinner, the form and the parts in the slots belong to members of this class. They are
  // taken out of their boxes while both sides still exist.
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  for (Gtk::Box* slot : {&statusSlot_, &savedSlot_, &accountSlot_})
    for (Gtk::Widget* child : slot->get_children()) slot->remove(*child);
}

const DeviceProxyScreen::Saved& DeviceProxyScreen::saved() const {
  // Returned by reference, so the fallback has to outlive the call; a static empty value serves
  // while the watch has nothing to show.
  static const Saved kNone;
  const Saved* shown = watch_ ? watch_->value() : nullptr;
  return shown ? *shown : kNone;
}

bool DeviceProxyScreen::savedOffered() const { return saved().kept.value_or(false); }

void DeviceProxyScreen::setUp(AppState* state) {
  if (setUp_ || !state) return;
  setUp_ = true;
  std::optional<std::string> subtitle;
  // Read once: a phone that is not in the list gives a header without a subtitle.
  if (const models::CloudPhone* phone = state->phones().deviceOrNull(deviceId_))
    subtitle = phone->name + " · " + phone->code;
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{
      .title = "Proxy", .subtitle = subtitle, .onBack = [this] {
        if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
      }});
  setHeader(header_.get());
  build();
}

void DeviceProxyScreen::build() {
  spinner_ = std::make_unique<Spinner>(Spinner::Options{.size = 22});
  spinner_->set_halign(Gtk::ALIGN_CENTER);
  spinner_->set_margin_top(48);
  body().pack_start(*spinner_, false, false);
  body().pack_start(form_, false, false);

  auto add = [this](Gtk::Widget& part, int top) {
    part.set_margin_top(top);
    form_.pack_start(part, false, false);
  };
  // For parts that no member names: parts_ owns them, where add() alone only places a part that
  // has an owner already.
  auto keep = [&](std::unique_ptr<Gtk::Widget> part, int top = 0) -> Gtk::Widget& {
    add(*part, top);
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  auto section = [&](const std::string& text) {
    keep(std::make_unique<SectionLabel>(text, SectionLabel::Padding{.left = 4, .bottom = 8}), 20);
  };

  // The slots take their place in the page while still empty; refresh() fills them later without
  // disturbing the order around them.
  add(statusSlot_, 12);
  add(savedSlot_, 0);

  section("Server");
  // The row gets a check of busy_, and a chosen scheme is stored in scheme_ first, from where
  // refresh() passes it back to the row.
  protocolRow_ = std::make_unique<ProxySchemeRow>(
      "Protocol", [this] { return !busy_; },
      [this](std::string scheme) {
        scheme_ = std::move(scheme);
        refresh();
      });
  add(*protocolRow_, 0);

  addressLine_ = std::make_unique<ProxyAddressLine>(host_, port_);
  add(*addressLine_, 12);
  add(*helpLine("Paste a whole proxy URL into the host and it is split across these fields for you.",
                AppColors::textMuted()),
      8);

  section("Sign in (optional)");
  usernameField_ = std::make_unique<AppTextField>(username_, AppTextField::Options{.hint = std::string("Username")});
  add(*usernameField_, 0);
  passwordField_ = std::make_unique<AppTextField>(password_, AppTextField::Options{});
  add(*passwordField_, 10);
  storedHelp_ = helpLine("A password is stored. Leave this empty to keep it; type to replace it; save it empty to clear "
                         "it.",
                         AppColors::textMuted());
  add(*storedHelp_, 8);
  neededWarning_ = helpLine("Type the password to turn this proxy back on. It was not kept when the proxy was turned "
                            "off.",
                            AppColors::warning());
  add(*neededWarning_, 8);

  section("Bypass");
  bypassField_ = std::make_unique<AppTextField>(bypass_, AppTextField::Options{});
  add(*bypassField_, 0);
  add(*helpLine("Up to 32 public IP addresses or ranges (/16 or narrower), separated by commas. Host names and "
                "private addresses cannot be bypassed.",
                AppColors::textMuted()),
      8);

  noticeBox_ = std::make_unique<ProxyErrorBox>();
  add(*noticeBox_, 16);
  retry_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
      .label = "Try again", .onPressed = [this] { spawn("proxies", "read the phone's proxy", retryLoad()); }});
  retry_->set_halign(Gtk::ALIGN_START);
  add(*retry_, 10);

  add(accountSlot_, 16);
  // Made without a handler: refresh() supplies it together with the label and the enabled state,
  // which all follow busy_.
  save_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = "Save proxy"});
  add(*save_, 20);
  remove_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
      .label = "Remove proxy",
      .onPressed =
          [this] {
            // Tested here as well as in clear(), so that a press during another change does not
            // even start a task.
            if (!busy_) spawn("proxies", "remove the phone's proxy", clear());
          },
      .expand = true});
  add(*remove_, 10);
  add(*helpLine("All TCP goes through the proxy. DNS does not: the phone still resolves names itself, so lookups leave "
                "from the datacentre even when everything else leaves from the proxy.",
                AppColors::textMuted()),
      20);

  // This has to come before the flags below. show_all() skips a widget marked no-show-all along
  // with everything inside it, so a form marked earlier would keep its own children hidden.
  body().show_all();
  // Shown and hidden by refresh() alone, whatever shows the page.
  for (Gtk::Widget* hidden : {static_cast<Gtk::Widget*>(spinner_.get()), static_cast<Gtk::Widget*>(&form_),
                              storedHelp_, neededWarning_, static_cast<Gtk::Widget*>(noticeBox_.get()), retry_.get(),
                              remove_.get()})
    hidden->set_no_show_all(true);
  refresh();
}

AppTextField& DeviceProxyScreen::hostField() { return addressLine_->host(); }

AppTextField& DeviceProxyScreen::portField() { return addressLine_->port(); }

std::string DeviceProxyScreen::passwordHint() const {
  return passwordStored_ && !passwordEdited_ ? "Password stored, leave to keep" : "Password";
}

void DeviceProxyScreen::refresh() {
  // The watch may report a change before build() has made the widgets; there is nothing to bring
  // in line then.
  if (!addressLine_) return;
  spinner_->set_visible(loading_);
  form_.set_visible(!loading_);
  protocolRow_->setScheme(scheme_, true);
  addressLine_->setOptions(hostError_, portError_, [this] { refreshSoon(); }, [this] { absorbPaste(); });
  // Text set by the page itself runs under filling_ and does not count as typing. Of the user's
  // own changes only the first needs a refresh, to drop the hint and the help lines; later ones
  // return at once.
  passwordField_->setOptions({.hint = passwordHint(),
                              .obscure = true,
                              .onChanged =
                                  [this](const std::string&) {
                                    if (filling_ || passwordEdited_) return;
                                    passwordEdited_ = true;
                                    refreshSoon();
                                  }});
  // Typing matters here only while an error is on show: the first change removes it, and the
  // following ones find none and return.
  bypassField_->setOptions({.hint = std::string("203.0.113.7, 198.51.100.0/24"),
                            .label = std::string("Addresses that skip the proxy"),
                            .onChanged =
                                [this](const std::string&) {
                                  if (!bypassError_) return;
                                  bypassError_.reset();
                                  refreshSoon();
                                },
                            .error = bypassError_});
  // Both lines speak about an untouched field. As soon as a password is typed, or typed and
  // deleted again, passwordEdited_ hides them.
  storedHelp_->set_visible(passwordStored_ && !passwordEdited_);
  neededWarning_->set_visible(passwordNeeded_ && !passwordEdited_);
  noticeBox_->setMessage(notice_.value_or(""));
  noticeBox_->set_visible(notice_.has_value());
  retry_->set_visible(notice_.has_value() && canRetry_);
  save_->setOptions({.label = busy_ ? "Saving…" : "Save proxy",
                     .onPressed = [this] { spawn("proxies", "save the phone's proxy", save()); },
                     .expand = true,
                     .enabled = !busy_});
  // Removing makes sense only when the phone has a proxy.
  remove_->set_visible(proxy_.has_value());
  refreshStatus();
  refreshSaved();
  refreshAccountSwitch();
}

// A field's change handler must not replace that field's options while it runs.
void DeviceProxyScreen::refreshSoon() {
  postToMain(alive_.watch(), [this] { refresh(); });
}

void DeviceProxyScreen::refreshStatus() {
  clearSlot(statusSlot_, statusParts_);
  const proxies::ProxyStatusLine line = proxies::proxyStatusLine(proxy_);
  // The card is the one part with an owner here. The row, the dot and the labels are managed and
  // go when it goes.
  auto card = std::make_unique<ProxyCard>();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* dot = Gtk::make_managed<StatusDot>(
      StatusDot::Options{.color = line.accent ? AppColors::accent() : AppColors::textMuted()});
  dot->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*dot, false, false);
  auto* label = Gtk::make_managed<Gtk::Label>();
  setPlainText(*label, line.label, AppText::bodyFace(600, 14, 20, {.color = AppColors::textPrimary()}), false);
  row->pack_start(*label, true, true);
  if (line.trailing) {
    auto* trailing = Gtk::make_managed<Gtk::Label>();
    setPlainText(*trailing, *line.trailing, AppText::bodyFace(500, 12, 17, {.color = AppColors::textSecondary()}),
                 false);
    row->pack_end(*trailing, false, false);
  }
  card->content().pack_start(*row, false, false);
  card->show_all();
  statusSlot_.pack_start(*card, false, false);
  statusParts_.push_back(std::move(card));
}

void DeviceProxyScreen::refreshSaved() {
  clearSlot(savedSlot_, savedParts_);
  savedRows_.clear();
  const Saved& shown = saved();
  // The slot stays empty, headings included, unless the account is known to keep proxies and has
  // at least one.
  if (!shown.kept.value_or(false) || shown.list.empty()) return;
  auto keep = [this](std::unique_ptr<Gtk::Widget> part, int top = 0) -> Gtk::Widget& {
    part->set_margin_top(top);
    savedSlot_.pack_start(*part, false, false);
    savedParts_.push_back(std::move(part));
    return *savedParts_.back();
  };
  keep(std::make_unique<SectionLabel>("Your saved proxies", SectionLabel::Padding{.left = 4, .bottom = 8}), 20);
  std::vector<std::unique_ptr<Gtk::Widget>> rows;
  SettingsGroup::Options group;
  // Not set for a direct connection or for a proxy that came without a saved id. An unset value
  // equals no id, so no row is then marked as in use.
  const std::optional<std::string> inUse = proxy_ ? proxy_->proxyId : std::nullopt;
  // A named proxy shows its address as the subtitle, one without a name just its scheme. The tap
  // handler copies the id, because the list may have changed by the time it runs.
  for (const models::SavedProxy& proxy : shown.list) {
    SettingsRow::Options row{.title = proxy.label(),
                             .subtitle = proxy.name.empty() ? proxy.scheme : proxies::savedProxyAddress(proxy),
                             .icon = &icons::shield,
                             .onTap = [this, id = proxy.id] {
                               if (!busy_) spawn("proxies", "use a saved proxy", useSaved(id));
                             }};
    if (inUse == proxy.id) row.value = "In use";
    // Built before the next line moves the row away. A proxy in use reads as title, In use and
    // subtitle with bars between; otherwise the middle part is empty.
    savedRows_.push_back(row.title + " | " + row.value.value_or("") + " | " + *row.subtitle);
    rows.push_back(std::make_unique<SettingsRow>(std::move(row)));
    group.children.push_back(rows.back().get());
  }
  rows.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
      .title = "Manage saved proxies",
      .icon = &icons::gear,
      .onTap = [this] { pushScreen(*this, std::make_unique<ProxiesScreen>(true)); },
      .chevron = true}));
  group.children.push_back(rows.back().get());
  // The group works with plain pointers to the rows. Moving the unique_ptrs into savedParts_
  // leaves the rows where they are, so those pointers stay good.
  for (auto& row : rows) savedParts_.push_back(std::move(row));
  keep(std::make_unique<SettingsGroup>(std::move(group)));
  keep(std::make_unique<SectionLabel>("Or a new one", SectionLabel::Padding{.left = 4, .bottom = 0}), 20);
  // build() showed the page before these parts existed, so they have to be shown on their own.
  savedSlot_.show_all();
}

void DeviceProxyScreen::refreshAccountSwitch() {
  clearSlot(accountSlot_, accountParts_);
  // An account that does not keep proxies, or is not yet known to, gets no switch.
  if (!savedOffered()) return;
  auto toggle = std::make_unique<AppSwitch>(AppSwitch::Options{
      .value = saveToAccount_,
      .onChanged = [this](bool on) { setSaveToAccount(on); },
      .semanticLabel = std::string("Save to my account")});
  auto row = std::make_unique<SettingsRow>(SettingsRow::Options{
      .info = std::string("Keeps this proxy with your account, so you can use it on any of your phones."),
      .title = "Save to my account",
      .trailing = toggle.get(),
      .onTap = [this] { setSaveToAccount(!saveToAccount_); }});
  auto group = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {row.get()}});
  accountSlot_.pack_start(*group, false, false);
  // The row reads the switch it borrows as it goes: the switch goes last.
  accountParts_.push_back(std::move(group));
  accountParts_.push_back(std::move(row));
  accountParts_.push_back(std::move(toggle));
  accountSlot_.show_all();
}

void DeviceProxyScreen::setSaveToAccount(bool on) {
  // The row and the switch both end here. A value that is already set does nothing, and while a
  // change is running the choice stays as it was.
  if (busy_ || on == saveToAccount_) return;
  saveToAccount_ = on;
  refresh();
}

Task<void> DeviceProxyScreen::load() {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  ProxiesStore& store = state->proxies();
  // Skipped only when the account is known not to keep proxies; an unset answer still asks. It
  // runs as a task of its own, so the phone's proxy does not wait for it, and its result arrives
  // through the watch.
  if (store.savedProxiesKept() != false) spawn("proxies", "saved proxies", store.loadSavedProxies());
  try {
    // The alive watch was taken before this wait, since the page itself may not be there to ask
    // afterwards.
    std::optional<models::DeviceProxy> proxy = co_await store.loadProxy(deviceId_);
    if (!alive) co_return;
    proxy_ = std::move(proxy);
    loading_ = false;
    // The stored proxy and the remembered one are weighed together. Without a result the fields
    // stay as they are; with one, the bypass list is always set, but the address and the sign-in
    // only if it names a server.
    if (const auto fill = proxies::deviceProxyFill(proxy_, restore_)) {
      // Keeps the change handlers from taking these values for typing. The password itself is not
      // filled in, only the two flags that say what to tell the user about it.
      filling_ = true;
      bypass_.setText(fill->bypass);
      if (fill->server) {
        scheme_ = fill->scheme;
        host_.setText(fill->host);
        port_.setText(fill->port);
        username_.setText(fill->username);
      }
      filling_ = false;
      passwordStored_ = fill->passwordStored;
      passwordNeeded_ = fill->passwordNeeded;
    }
  } catch (const api::ApiException& failure) {
    if (!alive) co_return;
    loading_ = false;
    // A server without this route would give the same answer again, so no second try is offered;
    // for other failures it is.
    if (failure.isRouteMissing()) {
      notice_ = "This server doesn't support a phone proxy yet.";
      canRetry_ = false;
    } else {
      notice_ = failure.message();
      canRetry_ = true;
    }
  }
  refresh();
}

Task<void> DeviceProxyScreen::retryLoad() {
  // This is a plain function that returns the task of load(), so the old notice and the button are
  // gone as soon as it is called.
  canRetry_ = false;
  notice_.reset();
  refresh();
  return load();
}

void DeviceProxyScreen::absorbPaste() {
  // The four-part form (host:port:user:password) stays as typed here: read as an address it would turn the
  // password into the port and the user name into part of the host.
  auto pasted = proxies::splitPastedProxy(host_.text(), proxies::PasteForms::addressesOnly);
  if (!pasted) return;
  // A true result counts as a typed password, so save() sends the field instead of leaving the
  // stored one in place.
  if (fillFromPaste(*pasted, {host_, port_, username_, password_, scheme_})) passwordEdited_ = true;
  notice_.reset();
  refresh();
}

Task<void> DeviceProxyScreen::pickScheme() { return protocolRow_->pick(); }

Task<void> DeviceProxyScreen::save() {
  if (busy_) co_return;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  // An address still sitting whole in the host field is split here, before the fields are read and
  // checked.
  absorbPaste();
  const std::string host = trimmed(host_);
  const std::optional<std::int64_t> port = proxies::portOfText(port_.text());
  const auto problem = models::proxyAddressProblem(host, port);
  // Both old errors go first, because the check reports one problem and marks only its own field.
  // Its result also guards *port below, which is read only when no problem was found.
  hostError_.reset();
  portError_.reset();
  if (problem) {
    (problem->field == models::ProxyAddressField::host ? hostError_ : portError_) = problem->message;
    refresh();
    co_return;
  }
  // The choice alone is not enough: it may have been made before the account stopped offering to
  // keep proxies.
  if (saveToAccount_ && savedOffered()) {
    co_await saveAndUse(*state, host, *port);
    co_return;
  }
  busy_ = true;
  notice_.reset();
  refresh();
  // The user name is sent even when empty. The password starts as not set, which is different from
  // an empty one.
  api::ProxyFields fields{scheme_, host, *port, trimmed(username_), std::nullopt};
  // Untouched, the stored password stays; typed and deleted, an empty one clears it.
  if (passwordEdited_) fields.password = password_.text();
  try {
    const models::ProxySaveResult result =
        co_await state->proxies().saveProxy(deviceId_, proxies::bypassList(bypass_.text()), std::move(fields));
    if (!alive) co_return;
    proxy_ = result.proxy;
    if (result.proxy) passwordStored_ = result.proxy->hasPassword;
    // The flag falls before the field is emptied, and filling_ covers the emptying. Otherwise the
    // handler would take it for an edit, and the next save would send an empty password and clear
    // the stored one.
    passwordEdited_ = false;
    filling_ = true;
    password_.clear();
    filling_ = false;
    busy_ = false;
    bypassError_.reset();
    refresh();
    announceProxySaved(*this, result);
  } catch (const api::ApiException& refusal) {
    if (!alive) co_return;
    refused(refusal);
  }
}

Task<void> DeviceProxyScreen::saveAndUse(AppState& state, std::string host, std::int64_t port) {
  // The page knows only that a password is stored, not what it is, so it has none to put into a
  // new saved proxy. This returns before busy_ is set.
  if (passwordStored_ && !passwordEdited_) {
    notice_ = "Type the password again to save this proxy to your account.";
    refresh();
    co_return;
  }
  const AliveWatch alive = alive_.watch();
  busy_ = true;
  notice_.reset();
  refresh();
  const std::string username = trimmed(username_);
  api::ProxyFields fields{scheme_, std::move(host), port, std::nullopt, std::nullopt};
  // An empty user name or password is left out altogether here, unlike in save(), where an empty
  // one can be sent.
  if (!username.empty()) fields.username = username;
  if (!password_.text().empty()) fields.password = password_.text();
  // Read before the first wait, so the list is the one that stood there when the button was
  // pressed.
  const std::vector<std::string> bypass = proxies::bypassList(bypass_.text());
  try {
    // The order is fixed: the second call needs the id that the first one returns. The page can
    // close during either wait, so both are followed by a test, and the switch goes off only when
    // both have succeeded.
    const models::SavedProxy made = co_await state.proxies().addSavedProxy(std::move(fields));
    if (!alive) co_return;
    const models::ProxySaveResult result = co_await state.proxies().useSavedProxy(deviceId_, made.id, bypass);
    if (!alive) co_return;
    saveToAccount_ = false;
    tookSaved(result);
  } catch (const api::ApiException& refusal) {
    if (!alive) co_return;
    refused(refusal);
  }
}

// The id is taken by value on purpose: the coroutine keeps its own copy, while the row that
// started it is replaced by the first refresh.
Task<void> DeviceProxyScreen::useSaved(std::string savedProxyId) {
  if (busy_) co_return;
  // Tapping the proxy that is already in use sends nothing.
  if (proxy_ && proxy_->proxyId == savedProxyId) co_return;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  busy_ = true;
  notice_.reset();
  refresh();
  try {
    const models::ProxySaveResult result =
        co_await state->proxies().useSavedProxy(deviceId_, savedProxyId, proxies::bypassList(bypass_.text()));
    if (!alive) co_return;
    tookSaved(result);
  } catch (const api::ApiException& refusal) {
    if (!alive) co_return;
    refused(refusal);
  }
}

// The common end of useSaved() and saveAndUse(). The phone now refers to a saved proxy, so the
// fields for typing a new one are emptied along with their password flags. The bypass list stays,
// as it was sent with the request.
void DeviceProxyScreen::tookSaved(const models::ProxySaveResult& result) {
  proxy_ = result.proxy;
  busy_ = false;
  filling_ = true;
  host_.clear();
  port_.clear();
  username_.clear();
  password_.clear();
  filling_ = false;
  passwordStored_ = false;
  passwordEdited_ = false;
  bypassError_.reset();
  refresh();
  announceProxySaved(*this, result);
}

Task<void> DeviceProxyScreen::clear() {
  if (busy_) co_return;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  const AliveWatch alive = alive_.watch();
  // busy_ is not yet set while the sheet is open, so another change can begin behind it. That is
  // why it is tested again after the answer, next to the alive watch.
  Future<bool> asked = showConfirmationSheet(*this, "Use a direct connection?",
                                             "The phone stops using the proxy and connects from the datacentre again.",
                                             "Remove proxy", {.destructive = true, .icon = &icons::warningMark});
  const bool confirmed = co_await std::move(asked);
  if (!confirmed || !alive || busy_) co_return;
  busy_ = true;
  refresh();
  try {
    const models::ProxySaveResult result = co_await state->proxies().clearProxy(deviceId_);
    if (!alive) co_return;
    // The proxy is dropped without looking at the result, which only serves the announcement.
    // Unlike in tookSaved(), the bypass list is emptied too, since it has no meaning without a
    // proxy.
    proxy_.reset();
    passwordStored_ = false;
    passwordEdited_ = false;
    busy_ = false;
    filling_ = true;
    for (TextController* field : {&host_, &port_, &username_, &password_, &bypass_}) field->clear();
    filling_ = false;
    refresh();
    announceProxyOff(*this, result);
  } catch (const api::ApiException& refusal) {
    if (!alive) co_return;
    // On a failure the fields and the shown proxy stay as they were, and the page can be used
    // again.
    busy_ = false;
    notice_ = refusal.message();
    refresh();
  }
}

// Callers test the alive watch first, as this writes to the page. A refusal of the bypass list is
// shown at its own field and anything else in the notice box. Each branch clears the other place,
// so an old message does not stand beside the new one.
void DeviceProxyScreen::refused(const api::ApiException& refusal) {
  busy_ = false;
  if (refusal.isInvalidProxy() && refusal.invalidField() == "bypass") {
    bypassError_ = refusal.message();
    notice_.reset();
  } else {
    notice_ = refusal.message();
    bypassError_.reset();
  }
  refresh();
}

}  // namespace zelvo::ui
