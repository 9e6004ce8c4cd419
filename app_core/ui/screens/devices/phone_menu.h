#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/devices/phone_menu.h"
#include "core/util/async/task.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/hover_ring.h"

namespace Gtk {
class Widget;
}

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// The menu of one phone at a point in root-window coordinates (without one, at the context's top-left corner).
// Its entries are a snapshot of the phone when it opens; a phone whose record is not settled gets the hold toast
// instead. Completes once the menu closed and the chosen step has been started.
[[nodiscard]] Task<void> showDeviceMenu(Gtk::Widget& context, std::string phoneId,
                                        std::optional<std::pair<double, double>> at);

// What the phone's menu reads of the app state beside the phone.
devices::PhoneMenuFacts phoneMenuFacts(AppState& state, const std::string& phoneId);

// The menu's rows and its quick row, built for `phone` as it is now.
struct PhoneMenuContent {
  std::vector<AppMenuEntry<devices::PhoneMenuStep>> rows;
  std::vector<AppMenuEntry<devices::PhoneMenuStep>> quick;
};
PhoneMenuContent phoneMenuContent(Gtk::Widget& context, const models::CloudPhone& phone,
                                  const devices::PhoneMenuFacts& facts);

// Starts what an entry of the phone's menu or ring leads to. `from` is where a ring's "More" opens the menu.
void runPhoneStep(Gtk::Widget& context, devices::PhoneMenuStep step, const models::CloudPhone& phone,
                  std::optional<std::pair<double, double>> from = std::nullopt);

// The quick actions of the ring over a resting pointer; empty for no ring.
std::vector<RingAction> deviceRingActions(Gtk::Widget& context, const std::string& phoneId);

}  // namespace zelvo::ui
