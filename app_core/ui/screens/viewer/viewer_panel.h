#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/region.h"
#include "core/viewer/viewer_layout.h"
#include "core/viewer/viewer_panel.h"
#include "ui/screens/viewer/stream_picture_picker.h"

namespace zelvo::ui {

class ConnectionIndicator;

// What the viewer hands the panel at each build.
struct ViewerPanelData {
  std::string name;
  std::string factsLine;  // model, code and Android version
  bool showHeader = true;
  bool compact = false;
  double width = viewer::kPanelExpanded;
  int latencyMs = 0;
  models::ConnectionQuality quality = models::ConnectionQuality::good;
  viewer::PanelFacts facts;
  PickerFacts picker;
  bool operator==(const ViewerPanelData&) const = default;
};

struct ViewerPanelActions {
  std::function<void(viewer::PanelAction)> run;
  std::function<void(StreamQualityChoice)> onQuality;
  std::function<void(std::optional<viewer::StreamSize>)> onStreamSize;
};

// A scrolling view with a gradient over its bottom 40 units while more content lies below.
class ScrollFade : public Gtk::Overlay {
 public:
  ScrollFade(Gtk::Widget& content, theme::Color ground);
  ~ScrollFade() override;
  bool moreBelow() const { return moreBelow_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }

 private:
  void measure();

  Gtk::ScrolledWindow scroller_;
  Gtk::DrawingArea gradient_;
  theme::Color ground_;
  bool moreBelow_ = false;
  sigc::connection changedWatch_;
  sigc::connection valueWatch_;
};

// The column of controls at the viewer's right edge: the full panel (header, link grade, sections, the full
// picture picker and the bottom rows) or the rail of icon buttons. It keeps no viewer state: every control calls
// back into the viewer.
class ViewerPanel : public Gtk::EventBox {
 public:
  // The rail's width in a viewer window for the picture height the window gives (its height less 68).
  static double railWidthInWindow(double pictureHeight) { return viewer::railWidthInWindow(pictureHeight); }

  explicit ViewerPanel(ViewerPanelActions actions);
  ~ViewerPanel() override;

  // Rebuilds when anything changed.
  void set(const ViewerPanelData& data);
  const ViewerPanelData& data() const { return data_; }
  ScrollFade* fade() { return fade_; }
  StreamPicturePicker* picker() { return picker_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void build();
  void buildFull(Gtk::Box& column);
  void buildRail(Gtk::Box& column);
  std::function<void()> tapFor(const viewer::PanelEntry& entry);

  ViewerPanelActions actions_;
  ViewerPanelData data_;
  bool built_ = false;
  std::unique_ptr<Gtk::Box> column_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  ScrollFade* fade_ = nullptr;
  StreamPicturePicker* picker_ = nullptr;
};

}  // namespace zelvo::ui
