#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/devices/batch_split.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// What the bulk actions read of the app state beside the phone list.
devices::BatchFacts batchFacts(AppState& state);
devices::BatchSplit batchSplit(AppState& state, devices::BatchAction action, const std::vector<std::string>& ids);
// Whether a tile or row can be chosen for a bulk action.
bool isBatchSelectable(AppState& state, const models::CloudPhone& phone);

// The entry points of the multi-phone menu. Each splits the ids afresh, shows a toast with the reason when no
// phone can take the action, and reports over `context` only while it is still shown. True when a run was made.
[[nodiscard]] Task<bool> batchPowerOn(Gtk::Widget& context, std::vector<std::string> ids);
[[nodiscard]] Task<bool> batchPowerOff(Gtk::Widget& context, std::vector<std::string> ids);
[[nodiscard]] Task<bool> batchRestart(Gtk::Widget& context, std::vector<std::string> ids);
// Opens the sharing sheet for the phones that can be shared.
void batchShare(Gtk::Widget& context, const std::vector<std::string>& ids);
// Opens the transfer sheet for the phones that can be handed over; the sheet runs `onDone` once offers went out.
void batchTransfer(Gtk::Widget& context, const std::vector<std::string>& ids, std::function<void()> onDone);

// One line of the outcome sheet: a phone by its id, the name shown and what is said of it.
struct OutcomeLine {
  std::string phoneId;
  std::string name;
  std::string text;
};
// The sheet after a run with failures: the failed phones under `heading`, then those left out, and "Done".
[[nodiscard]] Task<void> showBatchOutcome(Gtk::Widget& context, std::vector<OutcomeLine> failures,
                                          std::string heading, std::vector<OutcomeLine> leftOut, std::string title);

class BatchOutcomeSheet : public Gtk::Box {
 public:
  BatchOutcomeSheet(const std::vector<OutcomeLine>& failures, const std::string& heading,
                    const std::vector<OutcomeLine>& leftOut, const std::string& title);
  ~BatchOutcomeSheet() override;
  // The names of the rows in order, for tests: failures first.
  const std::vector<std::string>& rowNames() const { return rowNames_; }

 private:
  void section(const std::string& label, const std::vector<OutcomeLine>& lines, bool failures);

  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::string> rowNames_;
};

// The menu over several chosen phones at a point in root-window coordinates: how many can take each action and
// why the others cannot. `onDone` runs after a handover of those phones went ahead.
[[nodiscard]] Task<void> showDevicesMenu(Gtk::Widget& context, std::vector<std::string> ids,
                                         std::pair<double, double> at, std::function<void()> onDone);
// Starts one bulk action on the ids; completes when its flow has.
[[nodiscard]] Task<void> runBatchAction(Gtk::Widget& context, devices::BatchAction action, std::vector<std::string> ids,
                                        std::function<void()> onDone);

}  // namespace zelvo::ui
