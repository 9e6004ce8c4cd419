#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/revealer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zelvo::ui {

class SidePanelPages;

// What stands beside the sidebar of a wide window while it folds to its rail: the wallet, proxies, notifications,
// Learn's categories or the checkout's phone list, each in its own column with a hairline on its right edge. It
// slides and fades in and out from the start edge over 200 ms.
class SwapColumn : public Gtk::Revealer {
 public:
  static constexpr int kWidth = 400;
  static constexpr int kSeatWidth = 320;
  static constexpr std::chrono::milliseconds kSwitch{200};

  struct Page {
    int index;
    std::function<std::unique_ptr<Gtk::Widget>()> build;
    std::function<void()> onClose;
    bool escapeCloses = false;
    int width = kWidth;
    // Pages of one index built for different things (the seat's phone) are built anew.
    std::string key;
  };

  SwapColumn();
  ~SwapColumn() override;

  // Shows `page`, or nothing. The same index again keeps what is shown.
  void showPage(std::optional<Page> page);
  std::optional<int> shown() const { return shown_; }
  // The page stack of what is shown, or null.
  SidePanelPages* pages() { return pages_.get(); }
  // How much of the column shows, 0 … 1: its page fades with it.
  double revealed() const { return revealed_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  class Frame;
  std::optional<int> shown_;
  std::string shownKey_;
  int width_ = kWidth;
  double revealed_ = 0;
  std::unique_ptr<Frame> frame_;
  std::unique_ptr<SidePanelPages> pages_;
  sigc::connection dropping_;
};

}  // namespace zelvo::ui
