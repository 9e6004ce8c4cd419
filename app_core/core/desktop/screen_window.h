#pragma once

#include <cstdint>
#include <string>

namespace zelvo {

// What the window channel needs of the one window of the process. The runner implements it over its GTK window;
// tests use a fake.
class ScreenWindow {
 public:
  virtual ~ScreenWindow() = default;

  virtual void setTitle(const std::string& title) = 0;
  // Shows the window, raises it and gives it the focus.
  virtual void present() = 0;
  virtual void setFullscreen(bool on) = 0;
  // Keeps the session from going idle; answers the inhibition's cookie (0 when the desktop refused).
  virtual std::uint32_t inhibitIdle(const std::string& reason) = 0;
  virtual void uninhibitIdle(std::uint32_t cookie) = 0;
  // Whether the window exists on the display server yet (before that it has no maximised state).
  virtual bool hasNativeWindow() const = 0;
  virtual bool isMaximized() const = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void minimize() = 0;
  // Closes the window as the user would.
  virtual void close() = 0;
};

}  // namespace zelvo
