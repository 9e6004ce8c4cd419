#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_section.h"
#include "core/text/text_controller.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class AppIcon;
class ToolbarSearch;

// One entry of the rail: the section's icon and title; the selected one on the soft accent.
class SettingsRailRow : public PressScale {
 public:
  SettingsRailRow(settings::SettingsSection section, bool selected, std::function<void()> onTap);
  ~SettingsRailRow() override;
  settings::SettingsSection section() const { return section_; }
  bool selected() const { return selected_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  settings::SettingsSection section_;
  bool selected_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<AppIcon> icon_;
  Gtk::Label title_;
};

// The dialog's left column: "Search settings", then the shown sections matching the search under their group
// headings, or "Nothing matches".
class SettingsRail : public Gtk::Box {
 public:
  struct Options {
    std::vector<settings::SettingsSection> shown;
    settings::SettingsSection selected;
    TextController* search = nullptr;
    std::function<void(const std::string&)> onSearch;
    std::function<void(settings::SettingsSection)> onSelect;
  };
  explicit SettingsRail(Options options);
  ~SettingsRail() override;

  // Rebuilds the list for new sections, selection or search text.
  void update(std::vector<settings::SettingsSection> shown, settings::SettingsSection selected);

  std::vector<SettingsRailRow*> rows() const { return rows_; }
  std::vector<std::string> headings() const;
  bool showsNothingMatches() const { return nothing_ != nullptr; }
  ToolbarSearch& searchField() { return *search_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void fill();

  Options options_;
  std::unique_ptr<ToolbarSearch> search_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> lines_;
  std::vector<SettingsRailRow*> rows_;
  std::vector<Gtk::Label*> headings_;
  Gtk::Label* nothing_ = nullptr;
};

// One tab of the strip under the title when there is no rail.
class SettingsTab : public PressScale {
 public:
  SettingsTab(settings::SettingsSection section, bool selected, std::function<void()> onTap);
  ~SettingsTab() override;
  settings::SettingsSection section() const { return section_; }
  bool selected() const { return selected_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  settings::SettingsSection section_;
  bool selected_;
  Gtk::Label title_;
};

// The horizontally scrolling strip of tabs, 40 high.
class SettingsTabs : public Gtk::ScrolledWindow {
 public:
  // `scrolled`: where the strip it replaces stood, so a new strip does not jump back to its start.
  SettingsTabs(const std::vector<settings::SettingsSection>& shown, settings::SettingsSection selected,
               std::function<void(settings::SettingsSection)> onSelect, double scrolled = 0);
  ~SettingsTabs() override;
  std::vector<SettingsTab*> tabs() const;
  double scrolled() const;

 private:
  // Brings the chosen tab wholly into view once the strip knows its sizes.
  void revealSelected();

  Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL};
  std::vector<std::unique_ptr<SettingsTab>> tabs_;
  SettingsTab* selected_ = nullptr;
  double scrolled_ = 0;
  bool placed_ = false;
  sigc::connection sizes_;
};

}  // namespace zelvo::ui
