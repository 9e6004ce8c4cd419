#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/gptr.h"
#include "core/viewer_window/viewer_handoff.h"

namespace zelvo {

// A viewer-window process's line protocol with the main window that started it: JSON objects, one per line, in on
// standard input ("open", "token", "theme", "focus") and out on standard output ("need_token", "log", "ready",
// "failed", "no_preconnect"). Unreadable lines are ignored; a known line with a value of the wrong type is dropped
// with a log line.
class ViewerLink {
 public:
  // Writes one whole line (given without its line end).
  using Output = std::function<void(std::string_view line)>;

  static constexpr std::chrono::seconds kTokenLimit{12};

  explicit ViewerLink(Output output, Clock& clock);
  ViewerLink(const ViewerLink&) = delete;
  ViewerLink& operator=(const ViewerLink&) = delete;

  // Reads `input` line by line until it ends.
  [[nodiscard]] Task<void> listen(GPtr<GInputStream> input);
  // One line of input.
  void _line(std::string_view line);

  void send(const nlohmann::ordered_json& message);
  void log(std::string_view line);
  // Asks the main window for a fresh access token: the next "token" line within the limit, none otherwise.
  [[nodiscard]] Task<std::optional<std::string>> requestToken();

  // Completed by the first valid "open" line.
  Future<ViewerHandoff> handoff() const { return handoff_.future(); }
  // The clock of the window's process.
  Clock& clock() const { return *clock_; }
  EventStream<std::optional<std::string>>& tokens() { return tokens_; }
  EventStream<std::string>& themes() { return themes_; }
  EventStream<>& focuses() { return focuses_; }

 private:
  void dropped(std::string_view type, std::string_view why);

  Output output_;
  Clock* clock_;
  Completer<ViewerHandoff> handoff_;
  EventStream<std::optional<std::string>> tokens_;
  EventStream<std::string> themes_;
  EventStream<> focuses_;
};

// The process's standard output kept for the link alone: its descriptor moves to a private one, and descriptor 1
// then points at standard error, so that nothing else the process prints lands between the link's lines. Writes
// whole lines; a closed reader drops them.
ViewerLink::Output takeStandardOutput();

}  // namespace zelvo
