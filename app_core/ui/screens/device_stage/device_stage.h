#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "core/models/cloud_phone.h"
#include "core/theme/text_style.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"

namespace zelvo {
class AppState;
}

namespace zelvo::viewer {
class SessionAhead;
}

namespace zelvo::ui {

class PaneToolbar;
class StagePageScope;
class StatusDot;
class ViewerScreen;

// The bar over a phone on the stage: its status dot, its name and its facts.
class StageStatusBar : public Gtk::EventBox {
 public:
  explicit StageStatusBar(const models::CloudPhone& phone);
  ~StageStatusBar() override;
  void setPhone(const models::CloudPhone& phone);

  StatusDot& dot() { return *dot_; }
  const Gtk::Label& name() const { return *name_; }
  const Gtk::Label& facts() const { return *facts_; }
  const std::string& dotLabel() const { return dotLabel_; }

 private:
  std::unique_ptr<PaneToolbar> toolbar_;
  StatusDot* dot_ = nullptr;
  Gtk::Label* name_ = nullptr;
  Gtk::Label* facts_ = nullptr;
  std::string dotLabel_;
  theme::TextStyle nameStyle_;
  theme::TextStyle factsStyle_;
};

// One open phone inside the shell's pane: the status bar over the phone's viewer. A phone that is not in the list
// (or leaves it) leaves the page empty, and the viewer goes with it.
class DeviceStage : public Gtk::EventBox {
 public:
  explicit DeviceStage(std::string phoneId);
  ~DeviceStage() override;

  const std::string& phoneId() const { return phoneId_; }
  // Null while the page is empty.
  StageStatusBar* bar() { return bar_.get(); }
  ViewerScreen* viewer() { return viewer_.get(); }
  // The stream session asked at the click that opened the phone: the page's viewer takes it over.
  void setSessionAhead(std::shared_ptr<viewer::SessionAhead> ahead);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void rebuild();
  void empty();

  std::string phoneId_;
  // Whether the phone is listed in the app state found now (held apart: the header stays light).
  struct ListedWatch;
  std::unique_ptr<ListedWatch> listed_;
  std::unique_ptr<Gtk::Box> column_;
  std::unique_ptr<StageStatusBar> bar_;
  std::unique_ptr<Gtk::EventBox> viewerHost_;
  std::unique_ptr<StagePageScope> stageScope_;
  std::unique_ptr<ViewerScreen> viewer_;
  std::shared_ptr<viewer::SessionAhead> sessionAhead_;
  ScopedConnection emptying_;
  ScopedConnection paletteWatch_;
  ScopedConnection phonesWatch_;
  AppState* watched_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zelvo::ui
