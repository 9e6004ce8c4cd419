#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/endpoint_types.h"
#include "core/devices/danger_rows.h"
#include "core/models/cloud_phone.h"
#include "core/state/phones_store.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class ScreenHeader;
class SettingsGroup;

// What the page shows of its phone.
struct DangerPhone {
  std::string name;
  std::string code;
  std::vector<devices::DangerRowFacts> rows;
  bool operator==(const DangerPhone&) const = default;
};

// A phone's three steps that cannot be taken back, as a settings group: resetting app data, a factory reset and
// deleting the phone, each enabled, coloured and explained by the phone's ownership and status.
class DangerGroup : public Gtk::Box {
 public:
  explicit DangerGroup(std::string phoneId);
  ~DangerGroup() override;

  // The rows shown; empty while the phone is not in the list.
  const std::vector<devices::DangerRowFacts>& rows() const { return rows_; }
  // What a tap on the row of `step` runs; nothing while the row is disabled.
  [[nodiscard]] Task<void> run(devices::DangerStep step);

 private:
  void rebuild();

  std::string phoneId_;
  std::vector<devices::DangerRowFacts> rows_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::optional<AppScope::Selected<PhonesChanged, std::optional<DangerPhone>>> watch_;
};

// The reset-and-delete page of one phone; empty once the phone left the list.
class DangerZoneScreen : public AccountPageFrame {
 public:
  explicit DangerZoneScreen(std::string phoneId);
  ~DangerZoneScreen() override;

  DangerGroup* group() { return group_.get(); }

 private:
  void rebuild();

  std::string phoneId_;
  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<DangerGroup> group_;
  std::optional<AppScope::Selected<PhonesChanged, std::optional<DangerPhone>>> watch_;
};

// Opens the page in a side panel.
void showDangerZone(Gtk::Widget& context, const std::string& phoneId);

// Asks (with the phone's name typed), then deletes the phone and leads back from `context`'s page: its navigator to
// its first page, a side panel closed, the shell at its first tab, and "<name> deleted".
[[nodiscard]] Task<void> deletePhone(Gtk::Widget& context, AppState& state, models::CloudPhone phone);

// Asks, then resets the phone in `mode`; the toast follows the mode the service reports.
[[nodiscard]] Task<void> resetPhone(Gtk::Widget& context, AppState& state, models::CloudPhone phone,
                                    api::ResetMode mode);

}  // namespace zelvo::ui
