/*
 * Shows a phone's restart schedule as a switch row, with a pencil and a summary to tap once a
 * schedule exists. rebuild() makes the widgets anew from the watched reading, so the switch shows
 * what the store holds, not what was last tapped. A tap runs set(), which marks the row busy, and
 * then send(), which saves, clears the mark and posts another rebuild whether or not the save
 * succeeded.
 */
#include "ui/screens/device_settings/restart_switch_row.h"

#include <optional>

#include "core/api/api_exception.h"
#include "core/devices/restart_schedule_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_format_scope.h"
#include "ui/screens/restart_schedule/restart_schedule_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;

namespace {

// The schedules switched off through the row in this run of the program, by phone.
devices::RestartSwitchMemory& switchMemory() {
  // Made at first use and shared by all rows, so a remembered schedule outlasts the row and the
  // page it was switched off on.
  static devices::RestartSwitchMemory memory;
  return memory;
}

}  // namespace

struct RestartSwitchRow::Watch {
  std::optional<AppScope::Selected<PhonesChanged, Shown>> shown;
};

RestartSwitchRow::RestartSwitchRow(std::string deviceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), deviceId_(std::move(deviceId)), watch_(std::make_unique<Watch>()) {
  watch_->shown.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); },
      [id = deviceId_](AppState& app) {
        Shown shown;
        const models::CloudPhone* phone = app.phones().deviceOrNull(id);
        // Both the phone and the service's support are needed; a missing phone leaves the schedule
        // empty too.
        shown.offered = phone && app.phones().serviceCarriesRestartSchedule();
        if (phone) shown.schedule = phone->restartSchedule;
        return shown;
      },
      [this] { rebuildSoon_.post(); }, [id = deviceId_](const PhonesChanged& notice) { return notice.concerns(id); }));
  rebuild();
}

RestartSwitchRow::~RestartSwitchRow() {
  // The row borrows the end box, which borrows the switch and the pencil.
  row_.reset();
  end_.reset();
}

void RestartSwitchRow::on_map() {
  Gtk::Box::on_map();
  rebuildSoon_.post();  // anchored now: the state and the clock format of the window
}

void RestartSwitchRow::rebuild() {
  const Shown* shown = watch_->shown->value();
  // Borrowers go before what they borrow: the row, then the end box, then the pencil. The old
  // switch is replaced only after the box that held it is gone.
  row_.reset();
  end_.reset();
  pencil_.reset();
  if (!shown || !shown->offered) {
    switch_.reset();
    hide();
    return;
  }
  const bool has = shown->schedule.has_value();
  end_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  if (has) {
    pencil_ = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::pencil,
                                                                     .onTap = [this] { openSheet(); },
                                                                     .size = 36,
                                                                     .iconSize = 16,
                                                                     .backgroundColor = AppColors::surface2(),
                                                                     .tooltip = "Change the restart time"});
    end_->pack_start(*pencil_, false, false);
  }
  AppSwitch::Options options{.value = has, .semanticLabel = "Scheduled restart"};
  // During a save the switch is built without a handler, so a tap starts nothing.
  if (!busy_) options.onChanged = [this](bool on) { set(on); };
  switch_ = std::make_unique<AppSwitch>(std::move(options));
  end_->pack_start(*switch_, false, false);
  end_->show_all();
  SettingsRow::Options row{.hostsControls = has, .title = "Scheduled restart", .trailing = end_.get()};
  if (has) {
    row.subtitle = devices::restartScheduleSummary(*shown->schedule, clockFormatOf(*this));
    row.onTap = [this] { openSheet(); };
  }
  row_ = std::make_unique<SettingsRow>(std::move(row));
  pack_start(*row_, true, true);
  row_->show();
  show();
}

void RestartSwitchRow::openSheet() { spawn("restart schedule", "sheet", showRestartScheduleSheet(*this, deviceId_)); }

void RestartSwitchRow::set(bool on) {
  if (busy_) return;
  AppState* state = AppScope::read(*this);
  const Shown* shown = watch_->shown->value();
  if (!state || !shown) return;
  const Instant now = state->clock().now();
  // The offset is taken for this very instant, since a zone's distance from UTC can change over
  // the year.
  std::optional<models::RestartSchedule> schedule =
      switchMemory().change(deviceId_, on, shown->schedule, state->clock().utcOffsetMinutes(now));
  // Set before the save starts, so that a second call returns at the top of set().
  busy_ = true;
  rebuildSoon_.post();
  spawn("restart schedule", "switch", send(std::move(schedule)));
}

Task<void> RestartSwitchRow::send(std::optional<models::RestartSchedule> schedule) {
  // Taken before the first suspension, because the row may be destroyed while the save is under
  // way; members are touched afterwards only if this still holds.
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  std::exception_ptr failure;
  try {
    co_await state->phones().setRestartSchedule(deviceId_, std::move(schedule));
  } catch (const api::ApiException& error) {
    if (alive && get_mapped()) {
      Toast::show(*this, "Couldn't save: " + error.message(), Toast::warning());
    }
  } catch (...) {
    // Kept instead of thrown on at once, so that busy_ is cleared first and the switch gets its
    // handler back.
    failure = std::current_exception();
  }
  if (alive) {
    busy_ = false;
    rebuildSoon_.post();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zelvo::ui
