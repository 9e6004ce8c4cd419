#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/util/scoped_connection.h"
#include "core/util/value_notifier.h"

namespace zelvo {

// The address and title of what the window shows: the shell's own page underneath, and covers that screens put
// over it (a settings section, an opened phone). Process-wide; used from the main loop only.
class WebAddress {
 public:
  WebAddress() = delete;

  struct Page {
    std::string address;
    std::string fullTitle;
    bool operator==(const Page&) const = default;
  };

  // The shell's own page; applied only while nothing covers it.
  static void frame(std::string address, std::string title);
  static void cover(std::string address, std::string title);
  // Replaces the top cover; nothing without one.
  static void swap(std::string address, std::string title);
  // Takes the top cover off; with none left, the shell applies its own page again.
  static void uncover();
  // No covers, address "/" and no title.
  static void reset();

  static const std::optional<Page>& current();
  static std::size_t coverCount();
  // "<title> · Zelvo Cloud", or "Zelvo Cloud" for an empty title; published once per frame.
  static ValueNotifier<std::string>& pageTitle();

  // The shell's hook for when the last cover goes; the shell holds the connection while it lives.
  [[nodiscard]] static ScopedConnection onUncovered(std::function<void()> reapply);

  // Lets the toolkit hold title updates while it builds a frame: the function answers true when a frame is being
  // built and it will run the given callback right after it (never before answering), false to publish at once.
  using FrameDeferral = std::function<bool(std::function<void()> afterFrame)>;
  static void setFrameDeferral(FrameDeferral deferral);

  static std::string fullTitle(std::string_view title);
};

}  // namespace zelvo
