#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "core/models/proxy_records.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class SettingsRow;

// The settings page's "Proxy" row of one of the user's own phones: its proxy once read (after the row's first
// frame, and again whenever the proxy page it opens closes), leading to that page.
class ProxyRow : public Gtk::Box {
 public:
  explicit ProxyRow(std::string deviceId);
  ~ProxyRow() override;

  bool loaded() const { return loaded_; }
  const std::optional<models::DeviceProxy>& proxy() const { return proxy_; }
  // The value shown; none until loaded.
  std::optional<std::string> value() const;
  SettingsRow& row() { return *row_; }
  // Pushes the phone's proxy page and reads the proxy again when it closes.
  void open();
  [[nodiscard]] Task<void> load();

 private:
  void rebuild();

  std::string deviceId_;
  std::optional<models::DeviceProxy> proxy_;
  bool loaded_ = false;
  std::unique_ptr<SettingsRow> row_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
