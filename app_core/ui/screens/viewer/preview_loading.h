#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/clock.h"
#include "core/viewer/preview_loading.h"

namespace zelvo::ui {

class WrapFlow;

// "Try again" (filled, light) and a second action (dark, outlined), each only with its callback; 46 high,
// wrapping and centred.
std::unique_ptr<WrapFlow> overlayActions(std::function<void()> onRetry, const std::string& secondLabel,
                                         std::function<void()> onSecond);

// What the loading view is given; a change of the picture decodes it again, `arrived` starts the finish.
struct PreviewParams {
  bool animate = true;
  std::shared_ptr<const std::vector<std::uint8_t>> picture;
  bool reconnecting = false;
  std::optional<std::string> note;
  std::optional<std::string> region;
  std::function<void()> onRetry;
  std::function<void()> onSaver;
  std::optional<std::chrono::milliseconds> expected;
  double progress = 0;
  bool arrived = false;
  std::function<void()> onDone;
};

// The view while a phone opens: its last screen dimmed under a grid of blocks sweeping from the bottom left to the
// top right at the pace of the expected wait, and a card when the wait grows long. The blocks draw on their own
// area; the sweep runs on the frame clock with time from the injected clock; reduced motion stills them.
class PreviewLoading : public Gtk::Overlay {
 public:
  static constexpr std::chrono::seconds kSlow{10};
  static constexpr std::chrono::seconds kVerySlow{15};
  // Pictures are decoded at most this long on their long side.
  static constexpr int kPictureLimit = 1280;

  explicit PreviewLoading(PreviewParams params, Clock& clock);
  ~PreviewLoading() override;

  void set(PreviewParams params);
  bool slow() const { return slow_; }
  bool verySlow() const { return verySlow_; }
  bool finished() const { return finished_; }
  bool sweeping() const { return tick_ != 0; }
  const viewer::LoaderCard& card() const { return card_; }
  const viewer::LoaderTimeline* timeline() const { return timeline_.get(); }
  bool hasPicture() const { return static_cast<bool>(picture_); }
  Gtk::DrawingArea& blocks() { return blocks_; }

 private:
  void clockRule();
  void startTicker();
  void stopTicker();
  void onFrame(bool drawn);
  void finishSoon();
  void finish();
  void loadPicture();
  void updateCard();
  bool paint(const Cairo::RefPtr<Cairo::Context>& canvas);
  bool reduced() const;

  PreviewParams params_;
  Clock& clock_;
  Gtk::DrawingArea blocks_;
  Gtk::EventBox cardFrame_;
  Gtk::Box card_box_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label headline_;
  Gtk::Label hint_;
  std::unique_ptr<WrapFlow> actions_;
  viewer::LoaderCard card_;
  bool cardBuilt_ = false;
  Timer slowTimer_;
  Timer verySlowTimer_;
  bool slow_ = false;
  bool verySlow_ = false;
  std::unique_ptr<viewer::LoaderTimeline> timeline_;
  std::optional<viewer::LoaderGrid> grid_;
  double base_ = 0;
  MonotonicTime tickStarted_;
  guint tick_ = 0;
  bool finishingSoon_ = false;
  bool finished_ = false;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  std::shared_ptr<const std::vector<std::uint8_t>> decodedFrom_;
  bool decoded_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "Couldn't open the phone" with the message and its actions, over a dim; a live region.
class StreamProblemCard : public Gtk::EventBox {
 public:
  StreamProblemCard(std::string message, std::function<void()> onRetry, std::function<void()> onSaver);
  ~StreamProblemCard() override;
  const std::string& message() const { return message_; }

 private:
  std::string message_;
  Gtk::EventBox frame_;
  Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label title_;
  Gtk::Label text_;
  std::unique_ptr<WrapFlow> actions_;
};

}  // namespace zelvo::ui
