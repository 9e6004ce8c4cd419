#pragma once

#include <gtkmm/box.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <string>
#include <vector>

#include "core/theme/text_style.h"
#include "core/util/hover_delay.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/overlay_host.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// The placeholder the info button is drawn over: 16 x 16 inside an InfoHost, nothing outside one.
class InfoMark : public Gtk::Widget {
 public:
  InfoMark();

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  bool inHost_ = false;
};

// A label followed, 5 px on, by an info mark centred on the label's first line.
class InfoLabel : public Gtk::Box {
 public:
  InfoLabel(std::unique_ptr<Gtk::Widget> label, const theme::TextStyle& style);
  // A label owned by the caller, who removes it before it goes.
  InfoLabel(Gtk::Widget& label, const theme::TextStyle& style);

 private:
  std::unique_ptr<Gtk::Widget> owned_;
  InfoMark mark_;
};

// The small "i" button with its card: the card opens when the pointer rests on the button for 250 ms, stays while
// the pointer is on the button or the card, and a click or the keyboard pins it. One card shows in the process.
class InfoButton : public PressScale {
 public:
  InfoButton(std::string title, std::string text);
  ~InfoButton() override;

  bool isShowing() const { return static_cast<bool>(entry_); }
  bool isPinned() const { return pinned_; }
  // The card while it shows, else null.
  Gtk::Widget* card() const;

  // What a tap or keyboard activation does: opens the card pinned, or closes a pinned one.
  void toggle();
  // Keeps the button out of the accessibility tree.
  void setInSemantics(bool inSemantics);

 protected:
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  void on_realize() override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void on_unmap() override;

 private:
  class Card;
  friend class Card;

  static PressScale::Options surface(InfoButton* self);
  void pointerChanged();
  void openCard(bool pinned);
  void closeCard();
  void watchSurroundings();
  void describe();
  bool pressedOutside(double x, double y);

  std::string title_;
  std::string text_;
  PaintedBox glyph_;
  bool pinned_ = false;
  bool overButton_ = false;
  bool overCard_ = false;
  bool inSemantics_ = true;
  Gdk::Rectangle anchor_{0, 0, 0, 0};
  HoverDelay delay_;
  std::unique_ptr<Card> card_;
  std::unique_ptr<OverlayHost::Entry> entry_;
  std::unique_ptr<Card> retired_;
  Glib::RefPtr<Gtk::GestureMultiPress> outside_;
  std::vector<ScopedConnection> surroundings_;
  ScopedConnection reap_;
  ScopedConnection resize_;
  ScopedConnection outsideClose_;
  int layerWidth_ = -1;
  int layerHeight_ = -1;
};

// Wraps a row and draws an InfoButton over the InfoMark inside it (no mark: no button). With `inSemantics` false
// the button stays out of the accessibility tree (the row announces the text itself).
class InfoHost : public Gtk::Overlay {
 public:
  InfoHost(std::string title, std::string text, std::unique_ptr<Gtk::Widget> child, bool inSemantics = true);
  // A child owned by the caller, who removes it before it goes.
  InfoHost(std::string title, std::string text, Gtk::Widget& child, bool inSemantics = true);

  InfoButton& button() { return button_; }

 private:
  bool placeButton(Gtk::Widget* widget, Gdk::Rectangle& rect);

  std::unique_ptr<Gtk::Widget> owned_;
  Gtk::Widget& child_;
  InfoButton button_;
};

}  // namespace zelvo::ui
