#pragma once

#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/date_bounds.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// One choice of the calendar (a year, a month or a day): its text on a rounded face, accent-filled when chosen,
// muted and inert when outside the bounds.
class CalendarCell : public PressScale {
 public:
  CalendarCell(std::string text, std::string semanticLabel, bool enabled, bool chosen, std::function<void()> onTap,
               int width, int height);
  ~CalendarCell() override;
  const std::string& text() const { return text_; }
  bool chosen() const { return chosen_; }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  std::string text_;
  bool enabled_;
  bool chosen_;
  PaintedBox face_;
};

// A calendar that keeps to its bounds: it opens on the year list, then the months of the year picked, then its
// days; nothing outside the bounds can be picked. The header's title goes back up a level (days to years).
class BoundedCalendar : public Gtk::Box {
 public:
  enum class View { years, months, days };
  struct Options {
    DateBounds bounds;
    CivilTime start;                          // the day shown as chosen; kept within the bounds
    std::function<void(CivilTime)> onPicked;  // a day was tapped, or a year or month moved the chosen day
  };

  explicit BoundedCalendar(Options options);
  ~BoundedCalendar() override;

  View view() const { return view_; }
  const CivilTime& chosen() const { return chosen_; }
  // Shows `day` as chosen, on its month's days (a typed date follows here).
  void showDay(const CivilTime& day);

  // What a tap on a year, a month or a day does (also the tests' and assistive technology's way in).
  void pickYear(int year);
  void pickMonth(int month);
  void pickDay(int day);
  void showYears();
  // The cells now shown, in reading order.
  const std::vector<CalendarCell*>& cells() const { return cells_; }

 private:
  void rebuild();
  void choose(const CivilTime& day);
  void addCell(std::unique_ptr<CalendarCell> cell, int column, int row);
  void keepChosenYearInView();

  Options options_;
  View view_ = View::years;
  CivilTime chosen_;
  int shownYear_;
  int shownMonth_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<PressScale> title_;
  Gtk::Label titleText_;
  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<Gtk::Grid> grid_;
  std::vector<std::unique_ptr<CalendarCell>> owned_;
  std::vector<CalendarCell*> cells_;
  // Where the year list should stand once it is laid out; none once it does.
  std::optional<double> yearsTop_;
  ScopedConnection yearsWatch_;
};

}  // namespace zelvo::ui
