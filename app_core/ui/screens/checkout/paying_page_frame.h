#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "core/checkout/checkout_kind.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"

namespace zelvo::models {
struct CloudPhone;
}

namespace zelvo::ui {

class ContentColumn;

// The frame of the renew and upgrade pages: on the page colour, a scrolling list (with the summary column beside it
// from 960 wide, at most 1040 in all; narrower one column of 560) and a slot for the bottom bar. Once shown it holds
// the shell's checkout seat and starts the page's load; the page rebuilds from the loop, and again when its width
// crosses 960. Its parts are kept in the order they were made and dropped all at once.
class PayingPageFrame : public Gtk::Box {
 public:
  static constexpr int kWideFrom = 960;

  PayingPageFrame(std::string name, checkout::CheckoutKind kind, std::string phoneId);
  ~PayingPageFrame() override;

  const std::string& phoneId() const { return phoneId_; }
  bool wide() const { return wide_; }
  // The note, error or empty line in place of the list (or above it).
  std::vector<std::string> notes() const { return notes_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_map() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

  virtual void rebuild() = 0;
  // The page's first load, started once it is shown.
  virtual void startLoad() = 0;

  // Reads the width for this rebuild.
  void measureWidth();
  void placeColumn(bool wide);
  void clearFrameParts();
  void addPart(std::unique_ptr<Gtk::Widget> part);
  void addNote(std::unique_ptr<Gtk::Widget> line, std::string text);
  // A page-name holder while the phone list stands beside the page, else the phone's title; then the heading.
  void addHeading(const models::CloudPhone& phone, const std::string& heading);
  void closePage();

  std::string phoneId_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box footSlot_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  // Rebuilds from the loop: the layout follows the width, never inside an allocation.
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  AliveGuard alive_;

 private:
  checkout::CheckoutKind kind_;
  std::vector<std::string> notes_;
  bool wide_ = false;
  bool started_ = false;
  std::unique_ptr<ContentColumn> centre_;
  Gtk::ScrolledWindow scroller_;
};

}  // namespace zelvo::ui
