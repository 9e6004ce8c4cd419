#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/animation/animation_controller.h"
#include "core/models/preferences.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/viewer_controls.h"
#include "ui/screens/viewer/viewer_handles.h"
#include "ui/screens/viewer/viewer_tray.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class SlideUp;

// What the viewer's controls ask of the viewer.
struct ViewerControlsHooks {
  ControlTrayActions tray;                                // the tray closes itself first where it should
  std::function<void(const std::string& key)> sendKey;    // the navigation keys
  std::function<void()> trayOpening;                      // fresh figures for the tray
  std::function<void()> changed;                          // the tray moved: the picture's fade follows
};

// What the controls show at one rebuild of the viewer.
struct ViewerControlsView {
  bool mainWindow = true;
  bool rightInsetZero = true;  // nothing beside the picture
  bool phoneKnown = true;
  ControlTrayFacts facts;
  LinkLook link;
};

// The viewer's own controls over its layers: the navigation keys under the picture and, in the main window, the
// orb or the edge tab (by the control style) that open the control tray. The handle's spot lives here for the
// viewer's life and in the preferences across viewers.
class ViewerControls {
 public:
  // `sideArea`, when given, is laid over the navigation keys and under the handles and the tray.
  ViewerControls(Gtk::Overlay& layers, Gtk::Widget& screen, ViewerControlsHooks hooks, Gtk::Widget* sideArea = nullptr);
  ~ViewerControls();
  ViewerControls(const ViewerControls&) = delete;
  ViewerControls& operator=(const ViewerControls&) = delete;

  void update(const ViewerControlsView& view);
  // Places the navigation keys under the picture: their row's left and right insets in the screen.
  void placeNavKeys(int left, int right);

  bool trayOpen() const;
  // 0 closed … 1 open.
  double trayValue() const;
  void openTray();
  void closeTray();
  void toggleTray();

  // Handle moves (the handles' gestures run these).
  void dragOrb(double dx, double dy);
  void settleOrb();
  void dragTab(double dx, double dy);
  void releaseTab();

  std::optional<viewer::Spot> spot() const { return spot_; }
  viewer::Spot handleSpot() const;
  double tabPull() const { return tabPull_; }
  double tabStretch() const;

  ControlOrb& orb() { return *orb_; }
  EdgeTab& tab() { return *tab_; }
  ControlTray& tray() { return *tray_; }
  NavKeys& navKeys() { return *navKeys_; }

 private:
  const models::Preferences& preferences() const;
  AppState* app() const;
  void store(models::ControlSide side, std::optional<double> offset);
  void place();
  void relaxTab(double from);
  std::function<void()> closingFirst(std::function<void()> action);

  Gtk::Overlay& layers_;
  Gtk::Widget& screen_;
  ViewerControlsHooks hooks_;
  Gtk::Widget* sideArea_;
  ViewerControlsView view_;
  std::unique_ptr<NavKeys> navKeys_;
  std::unique_ptr<ControlOrb> orb_;
  std::unique_ptr<EdgeTab> tab_;
  std::unique_ptr<Gtk::EventBox> catcher_;
  std::unique_ptr<ControlTray> tray_;
  std::unique_ptr<SlideUp> slide_;
  std::unique_ptr<animation::AnimationController> trayMotion_;
  std::unique_ptr<animation::AnimationController> tabSettle_;
  std::optional<animation::Curve> tabSettleCurve_;
  double tabSettleFrom_ = 0;
  std::optional<viewer::Spot> spot_;
  double tabPull_ = 0;
  ScopedConnection trayValueWatch_;
  ScopedConnection trayStatusWatch_;
  ScopedConnection settleWatch_;
  ScopedConnection preferencesWatch_;
  AppState* watched_ = nullptr;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
