#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/learn_records.h"
#include "core/state/learn_store.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppIconButton;
class LearnChips;
class LearnFeatured;
class LearnTabs;
class SearchField;

// The Learn tab: guides and news with tabs, chips, a search and a featured post; in a wide window the column beside
// the sidebar picks instead of the tabs and chips. Everything it picks goes through the learn store.
class LearnScreen : public Gtk::Bin {
 public:
  static constexpr int kBesideWidth = 900;

  explicit LearnScreen(bool inShell);
  ~LearnScreen() override;

  // The window is wide enough for the categories column beside the sidebar.
  static bool categoriesBeside(const Gtk::Widget& context);

  struct Shown {
    int tab = 0;
    std::optional<std::string> topic;
    std::optional<std::string> kind;
    std::vector<models::NewsPost> news;
    bool newsLoaded = false;
    bool newsFailed = false;
    std::optional<std::vector<models::KbCategory>> categories;
    bool helpFailed = false;
    bool operator==(const Shown&) const = default;
    // What the page and the column read of the learn store.
    static Shown of(AppState& state);
  };

  // What shows (tests).
  bool wide() const { return wide_; }
  bool searching() const { return searching_; }
  const std::string& query() const { return query_; }
  std::string title() const;
  LearnTabs* tabs() { return tabs_; }
  // Whether the tabs and chips stand pinned over the top of the page (scrolled past their place).
  bool bandPinned() const { return bandPinned_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  LearnChips* chips() { return chips_; }
  LearnFeatured* featured() { return featured_; }
  SearchField* searchField() { return searchField_.get(); }
  AppIconButton* searchToggle() { return toggle_.get(); }
  // The rows' titles in order, and the lines shown instead ("No news matches that.", the cards' headings).
  std::vector<std::string> rowTitles() const { return rowTitles_; }
  std::vector<std::string> notes() const { return notes_; }
  Gtk::Widget* row(const std::string& title);
  Gtk::Widget* quietLink() { return quietLink_; }

  void setSearching(bool on);
  void pickTab(int index);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void buildHeader();
  void rebuild();
  void setQuery(const std::string& typed);
  void closeSearch();
  void open(const std::string& address);
  Shown shown() const;

  bool inShell_;
  bool wide_ = false;
  bool searching_ = false;
  bool started_ = false;
  std::string query_;
  int headerTab_ = -1;
  bool headerWide_ = false;
  bool headerSearching_ = false;
  TextController searchText_;

  // The band's ground while it is pinned over the top of the page.
  class LearnBandGround : public Gtk::Box {
   public:
    LearnBandGround() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

   protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  };
  void placeBand();

  Gtk::Overlay overlay_;
  LearnBandGround pinnedSlot_;
  Gtk::Box* band_ = nullptr;
  Gtk::Box* bandHolder_ = nullptr;
  bool bandPinned_ = false;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box headerSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box contentSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<Gtk::Box> headerRow_;
  std::unique_ptr<Gtk::Label> titleLabel_;
  std::unique_ptr<AppIconButton> toggle_;
  std::unique_ptr<SearchField> searchField_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  LearnTabs* tabs_ = nullptr;
  LearnChips* chips_ = nullptr;
  LearnFeatured* featured_ = nullptr;
  Gtk::Widget* quietLink_ = nullptr;
  std::vector<std::string> rowTitles_;
  std::vector<std::string> notes_;
  std::vector<std::pair<std::string, Gtk::Widget*>> rows_;
  std::optional<AppScope::Selected<LearnChanged, Shown>> watch_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
