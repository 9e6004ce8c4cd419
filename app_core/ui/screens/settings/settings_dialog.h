#pragma once

#include <gtkmm/box.h>
#include <gtkmm/bin.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/models/preferences.h"
#include "core/settings/settings_section.h"
#include "core/text/text_controller.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"

namespace zelvo {
class AppState;
namespace animation {
class AnimationController;
}
}  // namespace zelvo

namespace zelvo::ui {

class AppModalTitleBar;
class Navigator;
class PaintedBox;
class Route;
class SettingsRail;
class SettingsTabs;

using settings::SettingsSection;

// Saves one change of the account's preferences; a refusal is told while the dialog is shown.
using PreferenceSave = std::function<void(std::function<void(models::Preferences&)> change)>;

// Runs `step` once the handlers running now have returned (a control's view made anew from its own handler), unless
// `alive` has expired by then.
void runAfterHandlers(std::weak_ptr<bool> alive, std::function<void()> step);

// Two cells of `width`, each centring its control (either may be empty): the channel columns of the notification
// switches. Owns what it holds.
class ChannelCells : public Gtk::Box {
 public:
  ChannelCells(int width, std::unique_ptr<Gtk::Widget> first, std::unique_ptr<Gtk::Widget> second);
  ~ChannelCells() override;

 private:
  std::unique_ptr<Gtk::Widget> first_;
  std::unique_ptr<Gtk::Widget> second_;
  Gtk::Box firstCell_;
  Gtk::Box secondCell_;
};

// A route for a page opened inside the settings dialog: it only fades, in over 200 ms and out over 120 ms.
std::unique_ptr<Route> settingsPage(std::unique_ptr<Gtk::Widget> page);

// What the support section puts over its home for a conversation id given to the dialog; until one is set (the
// conversation page's area sets it), nothing is put there.
using SupportThreadPage = std::function<std::unique_ptr<Gtk::Widget>(const std::string& ticketId)>;
void setSupportThreadPage(SupportThreadPage builder);
std::unique_ptr<Gtk::Widget> buildSupportThreadPage(const std::string& ticketId);

// The body's ground: the body, with the edge shades painted over it while content is hidden above or below, each
// fading in or out over 120 ms. The shades take no input.
class SettingsBodyFrame : public Gtk::Bin {
 public:
  SettingsBodyFrame();
  ~SettingsBodyFrame() override;
  void setEdges(bool above, bool below);
  // A fresh body: both shades gone at once.
  void clearEdges();
  // How far each shade shows, 0 to 1.
  double aboveShown() const;
  double belowShown() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  bool above_ = false;
  bool below_ = false;
  std::unique_ptr<animation::AnimationController> aboveFade_;
  std::unique_ptr<animation::AnimationController> belowFade_;
  ScopedConnection aboveTick_;
  ScopedConnection belowTick_;
};

// The settings dialog's content: the title bar, the rail with its search (from an inner width of 700) or tabs, the
// section header and the selected section's body. While shown it publishes its section (`settingsSectionShown`),
// covers the page address with "/settings/<name>" and, in a card, fits its height to its content.
class SettingsDialog : public Gtk::Box {
 public:
  SettingsDialog(SettingsSection section, std::optional<std::string> ticketId, bool fillsWindow);
  ~SettingsDialog() override;

  // The dialog that holds `context`, or none.
  static SettingsDialog* of(const Gtk::Widget& context);
  // The dialog that published last and is still open, or none.
  static SettingsDialog* open();

  SettingsSection section() const { return section_; }
  // Selects a section: a fresh body, the header back.
  void select(SettingsSection section);
  // Opens `page` inside the dialog: the support section is selected and the page pushed on its page stack with
  // `settingsPage`, so Back returns to the support home.
  void openPage(std::unique_ptr<Gtk::Widget> page);
  // The search field's text changed.
  void search(const std::string& text);

  bool showsRail() const { return rail_ != nullptr; }
  bool headerShown() const;
  bool fillsWindow() const { return fills_; }
  SettingsRail* rail() { return rail_.get(); }
  SettingsTabs* tabs() { return tabs_; }
  const SettingsBodyFrame& bodyFrame() const { return bodyLayer_; }
  AppModalTitleBar& titleBar() { return *titleBar_; }
  Gtk::Widget* body() { return body_.get(); }
  // The support section's page stack, while it is selected.
  Navigator* supportNavigator() { return supportNavigator_; }
  TextController& searchText() { return searchText_; }
  const std::optional<double>& fittedHeight() const { return fitted_; }
  double shownHeight() const;
  int measureCount() const { return measures_; }
  bool edgeAbove() const { return edgeAbove_; }
  bool edgeBelow() const { return edgeBelow_; }

  // Saves a preference through the app state; on a refusal, while the dialog is shown, "Couldn't save: " and the
  // service's message in a toast.
  void change(std::function<void(models::Preferences&)> change);
  [[nodiscard]] Task<void> changeNow(std::function<void(models::Preferences&)> change);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_map() override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void buildFrame(bool withRail);
  void refreshSections();
  void later(std::function<void()> step);
  void rebuildBody();
  void updateHeader();
  void announce();
  void publish();
  void go(SettingsSection section);
  void onSupportStack();
  void watchScrollers();
  void scheduleMeasure();
  void measure();
  void trackEdges();
  double maxHeight() const;

  SettingsSection section_;
  std::optional<std::string> ticketId_;
  bool fills_;
  bool ticketOpened_ = false;
  std::optional<SettingsSection> deepIn_;
  std::optional<SettingsSection> announced_;
  std::optional<double> fitted_;
  int measures_ = 0;
  bool edgeAbove_ = false;
  bool edgeBelow_ = false;
  TextController searchText_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::unique_ptr<AppModalTitleBar> titleBar_;
  SettingsTabs* tabs_ = nullptr;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<SettingsRail> rail_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box header_{Gtk::ORIENTATION_VERTICAL};
  SettingsBodyFrame bodyLayer_;
  std::unique_ptr<Gtk::Widget> body_;
  Navigator* supportNavigator_ = nullptr;
  ScopedConnection supportStack_;
  ScopedConnection developerWatch_;
  ScopedConnection paletteWatch_;
  std::vector<sigc::connection> scrollWatch_;
  sigc::connection measureIdle_;
  std::unique_ptr<animation::AnimationController> height_;
  ScopedConnection heightTick_;
};

// Opens the settings dialog at `section` (and, for the support section, at the conversation `ticketId`); ends when
// it closes.
Future<std::optional<bool>> showSettingsDialog(Gtk::Widget& context, SettingsSection section = SettingsSection::appearance,
                                               std::optional<std::string> ticketId = std::nullopt);

}  // namespace zelvo::ui
