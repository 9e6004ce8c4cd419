#pragma once

#include <glib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"
#include "core/util/unique_fd.h"

namespace zelvo {

// Carries a viewer window's log text to the main window, which writes it.
using LogForward = std::function<void(std::string_view text)>;

// One process's app log: "cloudphone.log" in the data folder (rotated once at start), or, in a viewer window,
// the forward function. Nothing here throws or fails the caller.
class AppLogger {
 public:
  // Stamps its lines with the time on `clock`.
  explicit AppLogger(const Clock& clock);
  ~AppLogger();  // puts back the process hooks it took over
  AppLogger(const AppLogger&) = delete;
  AppLogger& operator=(const AppLogger&) = delete;

  // Opens the log (or takes `forward`), takes the process's debug lines and GLib's errors, and writes the start
  // line. Once per logger; nothing in test mode.
  void start(std::string role = "app", LogForward forward = {});

  // Writes one line, or forwards the bare text.
  void write(std::string_view role, std::string_view text);

  // One debug line of the process, already redacted, written under the started role.
  void writeDebugLine(std::string_view line);

  // Opens the log's folder in the desktop's file manager; false when it could not, or when there is no log file
  // (forwarding, failed start, test mode).
  Task<bool> reveal() const;

  // The log file, empty when none was opened.
  const std::filesystem::path& logFile() const { return file_; }

 private:
  static void onGlibMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self);
  void writeError(std::string_view text);

  const Clock& clock_;
  bool started_ = false;
  std::string role_;
  std::filesystem::path file_;
  UniqueFd out_;
  LogForward forward_;
  GLogFunc previousHandler_ = nullptr;
  bool handlerInstalled_ = false;
  ScopedConnection debugLines_;
  AliveGuard alive_;
};

// The process's app log, as the rest of the program reaches it.
class AppLog {
 public:
  AppLog() = delete;

  static constexpr std::string_view kLogFileName = "cloudphone.log";
  static constexpr std::string_view kBootFileName = "cloudphone-boot.log";
  static constexpr std::uintmax_t kRotateAbove = 512 * 1024;
  static constexpr std::uintmax_t kBootEmptyAbove = 64 * 1024;

  // The very first act of every process: one line in the boot file, so that a start that never reaches the log still
  // leaves a trace. Nothing in test mode; failures are swallowed.
  static void breadcrumb(std::string_view role);

  // Makes the messages of GLib and the libraries on it pass the log's redaction on their way to standard error or
  // the journal. Once per process; every start of a logger does it, also in test mode.
  static void redactLibraryMessages();

  static void start(std::string role = "app", LogForward forward = {}) {
    logger().start(std::move(role), std::move(forward));
  }
  static void write(std::string_view role, std::string_view text) { logger().write(role, text); }
  static Task<bool> reveal() { return logger().reveal(); }

  static AppLogger& logger();
};

}  // namespace zelvo
