#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/util/listenable.h"

namespace zelvo {

// The main window's registry of viewer-window processes by phone id. This app starts none (phones open inside the
// main window), so it stays empty; the app state still tells it when the session ends and when the theme changes.
class ViewerHost final : public Listenable {
 public:
  // The handle of one viewer-window process.
  struct _Child {
    std::function<void(const std::string& line)> write;  // one line to its standard input
    std::function<void()> close;
  };

  ViewerHost() = default;

  // Made on first use.
  static ViewerHost& instance();

  std::vector<std::string> openDeviceIds() const;
  bool isReady(const std::string& phoneId) const;
  // Drops the spare and closes every child.
  void closeAll();
  // Writes {"type": "theme", "theme": theme} to every child.
  void broadcastTheme(const std::string& theme);
  void dispose();

 private:
  std::map<std::string, _Child> children_;
  std::optional<_Child> spare_;
  bool disposed_ = false;
};

}  // namespace zelvo
