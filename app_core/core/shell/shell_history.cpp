/*
 * Keeps the back and forward stacks around the current place, so that each step back can be undone
 * by a step forward.
 */
#include "core/shell/shell_history.h"

namespace zelvo::shell {

bool ShellHistory::note(const HistoryEntry& entry) {
  if (entry == here_) return false;
  back_.push_back(here_);
  // A 51st entry pushes out the oldest.
  if (back_.size() > kMaxBack) back_.pop_front();
  forward_.clear();
  here_ = entry;
  return true;
}

std::optional<HistoryEntry> ShellHistory::back() {
  if (back_.empty()) return std::nullopt;
  // With back A, B and here C, the result is back A, here B, forward C.
  forward_.push_back(here_);
  here_ = back_.back();
  back_.pop_back();
  return here_;
}

std::optional<HistoryEntry> ShellHistory::forward() {
  if (forward_.empty()) return std::nullopt;
  back_.push_back(here_);
  if (back_.size() > kMaxBack) back_.pop_front();
  here_ = forward_.back();
  forward_.pop_back();
  return here_;
}

}  // namespace zelvo::shell
