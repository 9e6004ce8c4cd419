#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "core/desktop/desktop_updater.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

class BrandMark;
class Spinner;

// The bare view shown while an update kept from an earlier run is installed at start: the mark, what is being
// installed and a spinner. After its first frame it installs; the process ends there. When installing fails,
// `onFailed` continues into the normal app.
class UpdatingApp : public Gtk::EventBox {
 public:
  UpdatingApp(DesktopUpdater& updater, PendingUpdate update, std::function<void()> onFailed);
  ~UpdatingApp() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  [[nodiscard]] Task<void> install();

  DesktopUpdater& updater_;
  PendingUpdate update_;
  std::function<void()> onFailed_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<BrandMark> mark_;
  Gtk::Label title_;
  Gtk::Label note_;
  std::unique_ptr<Spinner> spinner_;
  ScopedConnection firstFrame_;
  ScopedConnection startLater_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
