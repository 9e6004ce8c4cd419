/*
 * Provides the pieces that the proxy pages share: a card, a host and port line, a protocol row and
 * a notice line, with helpers that fill a form from a pasted address and close a page. The page
 * owns the texts, errors and protocol. It passes them in through setOptions and setScheme and
 * calls these again after a change. A choice travels from a tap on the protocol row through pick
 * and the sheet to the page's callback, which can then set the new protocol on the row.
 */
#include "ui/screens/proxies/proxy_page_pieces.h"

#include <gtkmm/label.h>

#include "core/models/cloud_phone.h"
#include "core/proxies/proxy_form.h"
#include "core/text/text_controller.h"
#include "core/util/trim.h"
#include "core/state/app_state.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/screens/proxies/proxy_scheme_sheet.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/announce.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

ProxyCard::ProxyCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  content_.set_margin_start(16);
  content_.set_margin_end(16);
  content_.set_margin_top(14);
  content_.set_margin_bottom(14);
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {&content_}});
  pack_start(*group_, false, false);
  group_->show_all();
}

// The group leaves the box before it is freed, and goes while content_, which it shows as a child,
// still exists.
ProxyCard::~ProxyCard() {
  remove(*group_);
  group_.reset();
}

namespace {
constexpr int kPortWidth = 120;
}  // namespace

ProxyAddressLine::ProxyAddressLine(TextController& host, TextController& port)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10),
      host_(std::make_unique<AppTextField>(host, AppTextField::Options{})),
      port_(std::make_unique<AppTextField>(port, AppTextField::Options{})) {
  // The port asks for a fixed width and does not expand, so the host gets the rest of the line.
  // Aligned to the top, a field keeps its own height when its neighbour grows taller.
  port_->set_size_request(kPortWidth, -1);
  host_->set_valign(Gtk::ALIGN_START);
  port_->set_valign(Gtk::ALIGN_START);
  pack_start(*host_, true, true);
  pack_start(*port_, false, false);
}

ProxyAddressLine::~ProxyAddressLine() = default;

void ProxyAddressLine::setOptions(std::optional<std::string>& hostError, std::optional<std::string>& portError,
                                  std::function<void()> cleared, std::function<void()> submitted) {
  // The callback keeps a pointer to the page's error, so that error must outlive the field. With
  // no error set it returns at once, which spares the page a `cleared` run on each keystroke.
  auto clears = [cleared](std::optional<std::string>* error) {
    return [cleared, error](const std::string&) {
      if (!*error) return;
      error->reset();
      cleared();
    };
  };
  host_->setOptions({.hint = std::string("Host, e.g. proxy.example.com"),
                     .label = std::string("Host"),
                     .onChanged = clears(&hostError),
                     .onSubmitted = [submitted](const std::string&) { submitted(); },
                     .error = hostError});
  // No submit handler here: Enter in the port field does not run `submitted`. In GTK the digits
  // purpose is a hint for input methods, so the text still has to be parsed as a number.
  port_->setOptions({.hint = std::string("Port"),
                     .onChanged = clears(&portError),
                     .keyboardType = Gtk::INPUT_PURPOSE_DIGITS,
                     .error = portError});
}

std::string trimmed(const TextController& text) { return std::string(trimWhitespace(text.text())); }

// The host is always replaced, the other fields just where the paste carries a value. A paste with
// host and port 8080 alone leaves protocol, username and password as they were and returns false.
// The struct holds references, so the writes reach the page's own members.
bool fillFromPaste(const proxies::PastedProxy& pasted, ProxyFormTexts texts) {
  texts.host.setText(pasted.host);
  if (pasted.scheme) texts.scheme = *pasted.scheme;
  if (pasted.port) texts.port.setText(std::to_string(*pasted.port));
  if (pasted.username) texts.username.setText(*pasted.username);
  if (!pasted.password) return false;
  texts.password.setText(*pasted.password);
  return true;
}

ProxySchemeRow::ProxySchemeRow(std::string title, std::function<bool()> mayPick,
                               std::function<void(std::string)> chosen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      title_(std::move(title)),
      mayPick_(std::move(mayPick)),
      chosen_(std::move(chosen)) {}

// group_ is null until the first setScheme, which is what builds the row.
ProxySchemeRow::~ProxySchemeRow() {
  if (group_) remove(*group_);
}

void ProxySchemeRow::setScheme(const std::string& scheme, bool chevron) {
  scheme_ = scheme;
  // The old row may be handling the press that changed it: it goes at the next idle.
  std::vector<std::unique_ptr<Gtk::Widget>> old;
  // The group shows the row as its child, so both are handed over together and neither outlives
  // the other's use of it.
  if (group_) {
    remove(*group_);
    old.push_back(std::move(group_));
    old.push_back(std::move(row_));
  }
  SettingsRow::Options row{.title = title_, .value = scheme};
  // Without a chevron the row gets no tap handler and just shows the protocol.
  if (chevron) {
    row.chevron = true;
    row.onTap = [this] { spawn("proxies", "protocol", pick()); };
  }
  row_ = std::make_unique<SettingsRow>(std::move(row));
  group_ = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {row_.get()}});
  pack_start(*group_, false, false);
  group_->show_all();
  retireLater(std::move(old));
}

// mayPick_ is asked before the sheet opens and not again when it closes. The row can be destroyed
// while the sheet is up, so the watch is tested before chosen_ is touched; a dismissed sheet
// changes nothing.
Task<void> ProxySchemeRow::pick() {
  if (!mayPick_()) co_return;
  const AliveWatch alive = alive_.watch();
  Future<std::optional<std::string>> picking = pickProxyScheme(*this, scheme_);
  const std::optional<std::string> picked = co_await std::move(picking);
  if (alive && picked) chosen_(*picked);
}

// The function returned holds a reference to the state and must not outlive it. It looks the phone
// up at each call, and an id not in the list gives no name.
proxies::PhoneNameOf phoneNamesIn(AppState& state) {
  return [&state](const std::string& id) -> std::optional<std::string> {
    const models::CloudPhone* phone = state.phones().deviceOrNull(id);
    return phone ? std::optional<std::string>(phone->name) : std::nullopt;
  };
}

Navigator* closeProxyPage(Gtk::Widget& page) {
  Navigator* navigator = Navigator::of(page);
  Route* route = Navigator::routeOf(page);
  if (!navigator || !route) return navigator;
  // Another page may lie on top by the time a request ends; a pop would then take that one, so
  // this page's route is removed by itself.
  if (navigator->current() == route) {
    navigator->pop();
  } else {
    navigator->remove(*route);
  }
  return navigator;
}

Gtk::Widget* makeNoticeLine(const IconSpec& icon, theme::Color iconColor, theme::Color textColor,
                            const std::string& text, bool announced) {
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* mark = Gtk::make_managed<AppIcon>(icon, 16, iconColor);
  mark->set_valign(Gtk::ALIGN_START);
  mark->set_margin_top(1);
  line->pack_start(*mark, false, false);
  auto* words = Gtk::make_managed<Gtk::Label>(text);
  words->set_xalign(0);
  words->set_line_wrap(true);
  words->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  applyTextStyle(*words, theme::AppText::bodyFace(400, 13, 18, {.color = textColor}));
  line->pack_start(*words, true, true);
  if (auto accessible = line->get_accessible()) accessible->set_name(text);
  // The signal fires each time the line is mapped, so a line hidden and shown again is read out
  // again. The text is captured as a copy because the handler runs after this function returns.
  if (announced) {
    line->signal_map().connect([line, text] { announce(*line, text); });
  }
  line->show_all();
  return line;
}

}  // namespace zelvo::ui
