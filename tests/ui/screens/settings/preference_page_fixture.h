#pragma once

// A real window over the service double for the settings pages that edit the account's preferences: opening a page
// through the page table, waiting for its sheets and saves, and screenshots in both palettes.
#include <gtkmm/label.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/state/app_state.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/transition.h"
#include "ui/screens/settings/settings_pages.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {

inline constexpr const char* kPreferencesRoute = "/v1/account/preferences";

class PreferencePageFixture : public AppWindowFixture {
 protected:
  PreferencePageFixture() {
    ui::setMotionEnabled(false);
    ui::overrideReducedMotion(false);
    ui::Pages::clear();
    ui::defineSettingsPages();
  }
  ~PreferencePageFixture() override {
    ui::Toast::dismiss();
    ui::applyPalette(theme::AppPalette::dark());
    ui::Pages::clear();
    ui::overrideReducedMotion(std::nullopt);
    ui::setMotionEnabled(true);
  }

  // The settings page `tab` as a full page, above another so that it can be left.
  template <class Page>
  Page& openSettingsPage(const std::string& tab) {
    auto page = ui::Pages::build(ui::PageKey::settings, {.tab = tab});
    auto* made = dynamic_cast<Page*>(page.get());
    EXPECT_NE(made, nullptr);
    openPage(std::make_unique<Gtk::Label>("Underneath"));
    openPage(std::move(page));
    test::settle(window);
    drainLoop();
    return *made;
  }
  const models::Preferences& kept() { return state->preferences().preferences(); }
  std::vector<fakecloud::Request> saves() { return cloud.requestsTo("PATCH", kPreferencesRoute); }
  void settled() {
    ASSERT_TRUE(runLoopUntil([&] { return state->preferences().pendingPreferenceSaves() == 0; }));
    drainLoop();
    test::settle(window);
  }
  // With stepped frames, each palette's colour fades are played to their end first.
  void shoot(const std::string& name, SteppedFrames* frames = nullptr) {
    auto played = [&] {
      test::settle(window);  // the first paint in the new colours starts their fades
      if (frames) {
        frames->step(std::chrono::milliseconds(0));
        frames->step(std::chrono::milliseconds(300));
      }
      test::settle(window);
    };
    played();
    screenshot(name + "_dark");
    ui::applyPalette(theme::AppPalette::light());
    played();
    screenshot(name + "_light");
    ui::applyPalette(theme::AppPalette::dark());
    played();
  }
  template <class Sheet>
  Sheet* waitForSheet() {
    Sheet* sheet = nullptr;
    runLoopUntil([&] {
      sheet = navigator.current() ? findWidget<Sheet>(navigator.current()->widget()) : nullptr;
      return sheet != nullptr && sheet->get_mapped();
    });
    test::settle(window);
    return sheet;
  }
  void waitForSheetGone() {
    runLoopUntil([&] { return findWidget<ui::ModalStage>(navigator.current()->widget()) == nullptr; });
    drainLoop();
    test::settle(window);
  }
};

}  // namespace zelvo::test
