#include "core/desktop/app_log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/desktop/log_line.h"
#include "core/platform/desktop_opener.h"
#include "core/platform/host.h"
#include "core/platform/private_files.h"
#include "core/util/async/main_context.h"
#include "core/util/debug_log.h"
#include "core/util/redact.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

std::string prefixedLine(std::string_view role, std::string_view text, const Clock& clock) {
  std::string line = logLinePrefix(role, static_cast<long>(::getpid()), localNow(clock));
  line.append(text).push_back('\n');
  return line;
}

// A long log moves aside once, at start; the generation before it goes.
void rotateIfLong(const fs::path& file) {
  std::error_code error;
  auto size = fs::file_size(file, error);
  if (error || size <= AppLog::kRotateAbove) {
    return;
  }
  fs::path older = file;
  older += ".1";
  fs::remove(older, error);
  fs::rename(file, older, error);
}

// Every message GLib writes for itself and the libraries on it (GIO, libsoup, GStreamer's warnings) passes the log
// file's redaction on its way to standard error or the journal. Runs on whatever thread logs.
// The logger that forwards (a viewer window's, whose standard output belongs to its link), or null.
std::atomic<AppLogger*> forwardingLogger{nullptr};

GLogWriterOutput forwardLibraryMessage(GLogLevelFlags level, const GLogField* fields, gsize count) {
  std::string domain;
  std::string message;
  for (gsize i = 0; i < count; ++i) {
    if (fields[i].value == nullptr) continue;
    const auto* text = static_cast<const char*>(fields[i].value);
    const std::string_view value = fields[i].length < 0 ? std::string_view(text) : std::string_view(text, fields[i].length);
    if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = value;
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = value;
  }
  if (g_log_writer_default_would_drop(level, domain.empty() ? nullptr : domain.c_str())) return G_LOG_WRITER_HANDLED;
  std::string line = domain.empty() ? std::string() : domain + ": ";
  line += redactSecrets(message);
  postToMain([line = std::move(line)] {
    // Read again on the loop, where a logger ends.
    if (AppLogger* logger = forwardingLogger.load()) logger->writeDebugLine(line);
  });
  return G_LOG_WRITER_HANDLED;
}

GLogWriterOutput redactingWriter(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if (forwardingLogger.load() != nullptr) return forwardLibraryMessage(level, fields, count);
  std::vector<GLogField> copy(fields, fields + count);
  std::string redacted;
  for (GLogField& field : copy) {
    if (std::strcmp(field.key, "MESSAGE") != 0 || field.value == nullptr) continue;
    const auto* text = static_cast<const char*>(field.value);
    redacted = redactSecrets(field.length < 0 ? std::string_view(text) : std::string_view(text, field.length));
    field.value = redacted.c_str();
    field.length = -1;
  }
  return g_log_writer_default(level, copy.data(), copy.size(), nullptr);
}

Task<bool> answered(bool value) { co_return value; }

Task<bool> openFolder(fs::path folder) {
  auto outcome = co_await openOnDesktop(folder.string());
  co_return outcome.opened;
}

}  // namespace

AppLogger::AppLogger(const Clock& clock) : clock_(clock) {}

AppLogger::~AppLogger() {
  AppLogger* self = this;
  forwardingLogger.compare_exchange_strong(self, nullptr);
  if (handlerInstalled_) {
    g_log_set_default_handler(previousHandler_, nullptr);
  }
}

void AppLog::redactLibraryMessages() {
  // GLib takes one writer per process, for good.
  static std::once_flag installed;
  std::call_once(installed, [] { g_log_set_writer_func(&redactingWriter, nullptr, nullptr); });
}

void AppLogger::start(std::string role, LogForward forward) {
  AppLog::redactLibraryMessages();
  if (started_ || Host::underTest()) {
    return;
  }
  started_ = true;
  role_ = std::move(role);
  try {
    if (forward) {
      forward_ = std::move(forward);
      forwardingLogger.store(this);
    } else if (auto folder = Host::appData(); ensurePrivateFolder(folder)) {
      auto file = folder / AppLog::kLogFileName;
      rotateIfLong(file);
      file_ = file;
      out_ = openPrivateAppend(file);
    }
  } catch (...) {
    // The process runs without a log file.
  }
  debugLines_ = addDebugLogSink([this](const std::string& line) {
    writeDebugLine(line);
    // Still on the terminal; a viewer window's standard streams belong to its link.
    if (!forward_) std::fprintf(stderr, "%s\n", line.c_str());
  });
  // Errors GLib and the toolkits built on it report.
  previousHandler_ = g_log_set_default_handler(&AppLogger::onGlibMessage, this);
  handlerInstalled_ = true;
  write(role_, "--- started, pid " + std::to_string(::getpid()) + " ---");
}

void AppLogger::write(std::string_view role, std::string_view text) {
  try {
    if (forward_) {
      forward_(text);
    } else if (out_) {
      appendText(out_, prefixedLine(role, text, clock_));
    }
  } catch (...) {
    // A lost log line must never take the program down.
  }
}

void AppLogger::writeDebugLine(std::string_view line) { write(role_, line); }

void AppLogger::writeError(std::string_view text) {
  std::string line("ERROR ");
  line.append(redactSecrets(text));
  write(role_, line);
}

void AppLogger::onGlibMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  auto* self = static_cast<AppLogger*>(data);
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
    std::string text = domain != nullptr ? std::string(domain) + ": " : std::string();
    text += message != nullptr ? message : "";
    if (isMainThread()) {
      self->writeError(text);
    } else {
      // Library threads log too; the file and the forward function belong to the loop.
      postToMain(self->alive_.watch(), [self, text = std::move(text)] { self->writeError(text); });
    }
    if (self->forward_) return;  // forwarded once; the library writer would forward it again
  }
  if (self->previousHandler_ != nullptr) {
    self->previousHandler_(domain, level, message, nullptr);
  }
}

Task<bool> AppLogger::reveal() const {
  std::error_code error;
  if (file_.empty() || !fs::exists(file_, error)) {
    return answered(false);
  }
  return openFolder(fs::absolute(file_, error).parent_path());
}

AppLogger& AppLog::logger() {
  static AppLogger process(appClock());  // the process's log, stamped with the system clock
  return process;
}

void AppLog::breadcrumb(std::string_view role) {
  if (Host::underTest()) {
    return;
  }
  try {
    auto folder = Host::appData();
    if (!ensurePrivateFolder(folder)) {
      return;
    }
    auto file = folder / kBootFileName;
    std::error_code error;
    if (auto size = fs::file_size(file, error); !error && size > kBootEmptyAbove) {
      fs::resize_file(file, 0, error);
    }
    appendText(openPrivateAppend(file), prefixedLine(role, "entry point reached", appClock()));
  } catch (...) {
    // The breadcrumb never stops a start.
  }
}

}  // namespace zelvo
