#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/proxies/saved_proxy_words.h"
#include "core/theme/color.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/theme/icons/icon_spec.h"

namespace zelvo {
class AppState;
class TextController;
}

namespace zelvo::proxies {
struct PastedProxy;
}

namespace zelvo::ui {

class AppTextField;
class Navigator;
class SettingsGroup;
class SettingsRow;

// A bordered card of the proxy pages; what is packed into `content()` is laid out inside its padding.
class ProxyCard : public Gtk::Box {
 public:
  ProxyCard();
  ~ProxyCard() override;
  Gtk::Box& content() { return content_; }

 private:
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 12};
  std::unique_ptr<SettingsGroup> group_;
};

// A group with one row that shows a protocol, with a chevron where it can be changed. A tap (or `pick`) opens the
// protocol sheet while `mayPick` allows, and hands a protocol chosen there to `chosen` while the row is still shown.
class ProxySchemeRow : public Gtk::Box {
 public:
  ProxySchemeRow(std::string title, std::function<bool()> mayPick, std::function<void(std::string)> chosen);
  ~ProxySchemeRow() override;
  void setScheme(const std::string& scheme, bool chevron);
  const std::string& shown() const { return scheme_; }
  [[nodiscard]] Task<void> pick();

 private:
  std::string title_;
  std::function<bool()> mayPick_;
  std::function<void(std::string)> chosen_;
  std::string scheme_;
  std::unique_ptr<SettingsRow> row_;
  std::unique_ptr<SettingsGroup> group_;
  AliveGuard alive_;
};

// The host field ("Host", Enter runs `submitted`) with the narrower port field beside it. Typing in a field clears
// its error, held by the page, and then runs `cleared`.
class ProxyAddressLine : public Gtk::Box {
 public:
  ProxyAddressLine(TextController& host, TextController& port);
  ~ProxyAddressLine() override;
  void setOptions(std::optional<std::string>& hostError, std::optional<std::string>& portError,
                  std::function<void()> cleared, std::function<void()> submitted);
  AppTextField& host() { return *host_; }
  AppTextField& port() { return *port_; }

 private:
  std::unique_ptr<AppTextField> host_, port_;
};

// The texts of a proxy form that a pasted address fills.
struct ProxyFormTexts {
  TextController& host;
  TextController& port;
  TextController& username;
  TextController& password;
  std::string& scheme;
};
// A field's text without the white space around it.
std::string trimmed(const TextController& text);

// Puts the parts of a pasted address in their fields; true when it carried a password.
bool fillFromPaste(const proxies::PastedProxy& pasted, ProxyFormTexts texts);

// The names of the phones in the state's list.
proxies::PhoneNameOf phoneNamesIn(AppState& state);

// Takes the page that holds `page` off its navigator, which it returns so that a toast can follow there; null
// without one.
Navigator* closeProxyPage(Gtk::Widget& page);

// An icon and a wrapping line of text beside it. `announced`: read out as it appears.
Gtk::Widget* makeNoticeLine(const IconSpec& icon, theme::Color iconColor, theme::Color textColor, const std::string& text,
                            bool announced = false);

}  // namespace zelvo::ui
