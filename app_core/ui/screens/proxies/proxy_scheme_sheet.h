#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/async/completer.h"

namespace zelvo::ui {

class SettingsGroup;
class SettingsRow;

// The protocol sheet: "socks5" then "http", the current one marked "Selected"; a tap closes it with that protocol.
class ProxySchemeSheet : public Gtk::Box {
 public:
  explicit ProxySchemeSheet(const std::string& current);
  ~ProxySchemeSheet() override;

  void choose(const std::string& scheme);
  const std::vector<std::unique_ptr<SettingsRow>>& rows() const { return rows_; }

 private:
  Gtk::Label title_;
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  std::unique_ptr<SettingsGroup> group_;
};

// Opens the protocol sheet over `context`; the chosen protocol, or none when it was dismissed.
Future<std::optional<std::string>> pickProxyScheme(Gtk::Widget& context, const std::string& current);

}  // namespace zelvo::ui
