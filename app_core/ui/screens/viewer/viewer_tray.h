#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/models/preferences.h"

namespace zelvo::ui {

class SheetFrame;

// What the control tray runs; each closes the tray first where the tray's table says so (its owner does that).
struct ControlTrayActions {
  std::function<void()> switchPhone;  // empty: no "Switch phone"
  std::function<void()> screenshot;
  std::function<void()> files;
  std::function<void()> toggleSound;
  std::function<void()> disconnect;
  std::function<void()> helpArticle;
  std::function<void()> reportProblem;
  std::function<void()> phoneDetails;
  std::function<void()> flungDown;
};

// The tray's facts; a change rebuilds its content.
struct ControlTrayFacts {
  std::string name;
  bool switchOffered = false;
  bool muted = false;
  bool operator==(const ControlTrayFacts&) const = default;
};

// The control tray: a dark bottom sheet with the phone's name, a place for the picture picker and the latency
// line, the action tiles, the way out and the footer links.
class ControlTray : public Gtk::Box {
 public:
  explicit ControlTray(ControlTrayActions actions);
  ~ControlTray() override;

  void setFacts(const ControlTrayFacts& facts);
  const ControlTrayFacts& facts() const { return facts_; }
  // Where the stream label and latency line (right of the name) and the picture picker (under it) go.
  Gtk::Box& latencySlot() { return latencySlot_; }
  Gtk::Box& pickerSlot() { return pickerSlot_; }
  // The stream's size and frame rate under the name; hidden when empty.
  void setStreamLabel(const std::string& text);
  std::string streamLabel() const { return streamLabel_.get_text(); }

 private:
  void build();

  ControlTrayActions actions_;
  ControlTrayFacts facts_;
  bool built_ = false;
  std::unique_ptr<SheetFrame> frame_;
  Gtk::Box* column_ = nullptr;
  Gtk::Box latencySlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box pickerSlot_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label streamLabel_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
};

}  // namespace zelvo::ui
