#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/biometric_views.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class ScreenHeader;

// Every fingerprint confirmation of one phone, newest first as the service sends them, a page at a time.
class FingerprintActivityScreen : public AccountPageFrame {
 public:
  explicit FingerprintActivityScreen(std::string deviceId);
  ~FingerprintActivityScreen() override;

  // The first page (`more` false, replacing the list) or the next older one.
  [[nodiscard]] Task<void> load(bool more = false);

  const std::vector<api::ApiBiometricLogEntry>& entries() const { return entries_; }
  const std::optional<std::string>& cursor() const { return cursor_; }
  bool loading() const { return loading_; }
  const std::optional<std::string>& error() const { return error_; }
  // "Show older" is offered.
  bool offersOlder() const { return error_ == std::nullopt && cursor_.has_value() && !loading_ && !entries_.empty(); }

 private:
  void rebuildHeader();
  void refresh();

  std::string deviceId_;
  std::vector<api::ApiBiometricLogEntry> entries_;
  std::optional<std::string> cursor_;
  bool loading_ = true;
  std::optional<std::string> error_;

  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
