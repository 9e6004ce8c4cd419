#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::shell {

// Where the shell stands: a tab and the phone list's group.
struct HistoryEntry {
  int tab = 0;
  std::optional<std::string> group;
  bool operator==(const HistoryEntry&) const = default;
};

// The shell's back and forward history of places.
class ShellHistory {
 public:
  static constexpr std::size_t kMaxBack = 50;

  explicit ShellHistory(HistoryEntry here) : here_(std::move(here)) {}

  const HistoryEntry& here() const { return here_; }
  const std::deque<HistoryEntry>& backStack() const { return back_; }    // oldest first
  const std::vector<HistoryEntry>& forwardStack() const { return forward_; }  // the next entry last
  bool canGoBack() const { return !back_.empty(); }
  bool canGoForward() const { return !forward_.empty(); }

  // A move to `entry`: recorded (true) unless it is where the shell already stands. Empties the forward history.
  bool note(const HistoryEntry& entry);
  // The entry to travel to, with the history already turned; none when there is nowhere to go.
  std::optional<HistoryEntry> back();
  std::optional<HistoryEntry> forward();

 private:
  std::deque<HistoryEntry> back_;
  std::vector<HistoryEntry> forward_;
  HistoryEntry here_;
};

}  // namespace zelvo::shell
