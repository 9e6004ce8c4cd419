#pragma once

#include <gtkmm/fixed.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zelvo::ui {

// A bordered group of rows of one height over a long list of items: as tall as all its rows, but with row widgets
// only for those in view of the page's scroller (and a margin), so thousands of items still scroll as one page.
// The widgets are kept in a small pool and filled with another item as the view moves: filling a row costs far
// less than making one.
class RecycledRowGroup : public Gtk::Fixed {
 public:
  static constexpr int kMargin = 2;  // rows filled beyond the view on each side

  struct Look {
    int edge = 0;               // pixels of border around the rows
    int gap = 0;                // pixels between neighbours, where their divider is drawn
    double dividerInset = 44;   // from the start edge
  };
  // One pooled row: its widget and what its owner keeps to fill it.
  struct Slot {
    virtual ~Slot() = default;
    virtual Gtk::Widget& widget() = 0;
  };

  explicit RecycledRowGroup(Look look);
  ~RecycledRowGroup() override;

  int count() const { return count_; }
  int rowHeight() const { return rowHeight_; }
  // How many rows are filled now.
  std::size_t rowsMade() const { return bound_.size(); }
  // How many row widgets exist, filled or kept spare.
  std::size_t slotsMade() const { return bound_.size() + spare_.size(); }
  // The filled rows, by the place of their item.
  const std::map<int, std::unique_ptr<Slot>>& bound() const { return bound_; }
  Slot* slotAt(int index) const;

 protected:
  virtual std::unique_ptr<Slot> makeSlot() = 0;
  // Fills `slot` with item `index`, leaving alone what it shows already; false when that item is gone.
  virtual bool fill(Slot& slot, int index) = 0;

  // Another number of items, or other items: the rows in view are filled again.
  void setCount(int count);
  // Placed after the rows, as one more row of its own height; not owned.
  void setFooter(Gtk::Widget* footer);
  void on_map() override;
  void on_unmap() override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void retire(std::unique_ptr<Slot> slot);
  std::unique_ptr<Slot> takeSlot();
  void measureRows();
  void placeSoon();
  void place();
  // Gives `child` the group's inner width at `y` from the group's top.
  void allocateChild(Gtk::Widget& child, int y, int height);
  int pitch() const { return rowHeight_ + look_.gap; }
  int contentHeight() const;

  Look look_;
  int count_ = 0;
  std::map<int, std::unique_ptr<Slot>> bound_;  // by the place of their item
  std::vector<std::unique_ptr<Slot>> spare_;    // hidden, for the next row that comes into view
  Gtk::Widget* footer_ = nullptr;
  int rowHeight_ = 0;
  int footerHeight_ = 0;
  int width_ = 0;
  sigc::connection scrolled_;
  sigc::connection resized_;
  sigc::connection placeLater_;
};

}  // namespace zelvo::ui
