#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "../account/drawn_screenshot.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {

// The demo account signed in, a plain first page the phone tools open from, a phone changed on the service double
// and read again, and pictures in both themes.
class PhoneToolWindow : public AppWindowFixture {
 protected:
  PhoneToolWindow() {
    signInDemo();
    auto base = std::make_unique<Gtk::Label>("phone list");
    page = base.get();
    openPage(std::move(base));
  }
  ~PhoneToolWindow() override {
    ui::Toast::dismiss();
    ui::applyPalette(theme::AppPalette::dark());
  }

  void changePhone(const std::string& id, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json* json = cloud.phones().find(fakecloud::kDemoAccountId, id);
    ASSERT_NE(json, nullptr);
    change(*json);
    runTask(state->phones().syncDevice(id));
    drainLoop();
  }
  void shots(const std::string& name) {
    test::settle(window);
    drawnScreenshot(window, name + "_dark");
    ui::applyPalette(theme::AppPalette::light());
    test::settle(window);
    drawnScreenshot(window, name + "_light");
    ui::applyPalette(theme::AppPalette::dark());
    test::settle(window);
  }

  Gtk::Widget* page = nullptr;
};

}  // namespace zelvo::test
