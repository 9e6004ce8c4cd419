#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/desktop/window_channel.h"
#include "core/util/method_channel.h"
#include "support/main_loop.h"
#include "support/phone_on_loopback.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {

// A viewer in the app's window against the double's phone on loopback, pushed over a first page as the open-phone
// action does. The window's own calls (keep awake, full screen, resize) are answered and noted in `windowCalls`.
// The end closes the viewer and lets its session's close finish on the virtual clock.
class ViewerWindowFixture : public AppWindowFixture {
 protected:
  ViewerWindowFixture() {
    for (const char* method : {"keepAwake", "fullscreen", "resizeBy"}) {
      served.push_back(methodChannels().serveSync(WindowChannel::kChannel, method,
                                                  [this, method](const nlohmann::json& arguments) -> nlohmann::json {
                                                    windowCalls.push_back(std::string(method) + " " + arguments.dump());
                                                    return true;
                                                  }));
    }
  }
  ~ViewerWindowFixture() override { closeViewer(); }

  // Pops back to the first page and lets the viewer's session close; once.
  void closeViewer() {
    using namespace std::chrono_literals;
    if (closed_) return;
    closed_ = true;
    ui::Toast::dismiss();
    navigator.popToFirst();
    runLoopFor(400ms);
    time.clock.advance(11s);
    runLoopFor(200ms);
  }

  static ui::ViewerScreen::Options onLoopback(ui::ViewerChrome chrome = ui::ViewerChrome::inApp) {
    return ui::ViewerScreen::Options{.chrome = chrome, .media = PhoneOnLoopback::media()};
  }
  // Pushes the viewer of `id` (over a first page when none is open yet) and lets the window settle.
  ui::ViewerScreen& openViewer(const std::string& id = "ph_work", ui::ViewerScreen::Options options = onLoopback()) {
    if (navigator.depth() == 0) openPage(std::make_unique<Gtk::Label>("home"));
    auto screen = std::make_unique<ui::ViewerScreen>(id, time.clock, std::move(options));
    ui::ViewerScreen& viewer = *screen;
    navigator.push(std::make_unique<ui::PageRoute>(std::move(screen)));
    test::settle(window);
    return viewer;
  }
  // True once the viewer has drawn `count` pictures of the phone.
  bool picturesDrawn(ui::ViewerScreen& viewer, int count) {
    using namespace std::chrono_literals;
    const bool drawn = runLoopUntil([&] { return viewer.picture().framesDrawn() >= count; }, 30s);
    test::settle(window);
    return drawn;
  }
  bool viewerGone() { return navigator.depth() == 1; }

  PhoneOnLoopback phone{cloud, client->streaming()};
  std::vector<MethodRegistration> served;
  std::vector<std::string> windowCalls;

 private:
  bool closed_ = false;
};

}  // namespace zelvo::test
