/*
 * Speaks the line protocol between a viewer window and the main window. Each line read by listen
 * is parsed in _line and goes by its "type" to the handoff completer or to one of the event
 * streams; outgoing messages pass through send to the output function. requestToken joins both
 * directions: it sends a question and waits on the token stream for the answer. takeStandardOutput
 * supplies an output that owns a private copy of the process's standard output.
 */
#include "core/viewer_window/viewer_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <memory>
#include <stdexcept>

#include "core/desktop/line_reader.h"
#include "core/util/async/cancellation.h"
#include "core/util/async/with_timeout.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"
#include "core/util/scoped_connection.h"
#include "core/util/trim.h"

namespace zelvo {

using nlohmann::json;

ViewerLink::ViewerLink(Output output, Clock& clock) : output_(std::move(output)), clock_(&clock) {}

Task<void> ViewerLink::listen(GPtr<GInputStream> input) {
  // The callback holds `this`, so the link must outlive the reading task.
  co_await readLines(std::move(input), [this](std::string line) { _line(line); });
}

void ViewerLink::dropped(std::string_view type, std::string_view why) {
  debugLog("viewer link", "dropped a \"" + std::string(type) + "\" line: " + std::string(why));
}

void ViewerLink::_line(std::string_view line) {
  if (trimWhitespace(line).empty()) return;
  json message = parseBoundedJson(line);
  if (message.is_discarded() || !message.is_object()) return;
  const auto typeAt = message.find("type");
  if (typeAt == message.end() || !typeAt->is_string()) return;
  const std::string type = typeAt->get<std::string>();
  if (type == "open") {
    if (handoff_.isCompleted()) return;  // only the first one counts
    try {
      // fromJson throws before complete is reached, so a bad "open" line leaves the handoff
      // pending and a later valid one can still fill it.
      handoff_.complete(ViewerHandoff::fromJson(message));
    } catch (const std::invalid_argument& error) {
      dropped(type, error.what());
    }
  } else if (type == "token") {
    const auto token = message.find("accessToken");
    if (token == message.end() || token->is_null()) {
      // A missing or null token is passed on as none, which also ends a waiting requestToken at
      // once instead of letting it run to its limit.
      tokens_.emit(std::nullopt);
    } else if (token->is_string()) {
      tokens_.emit(token->get<std::string>());
    } else {
      dropped(type, "\"accessToken\" is not a text");
    }
  } else if (type == "theme") {
    const auto theme = message.find("theme");
    if (theme == message.end() || theme->is_null()) return;
    if (!theme->is_string()) return dropped(type, "\"theme\" is not a text");
    themes_.emit(theme->get<std::string>());
  } else if (type == "focus") {
    focuses_.emit();
  }
}

void ViewerLink::send(const nlohmann::ordered_json& message) {
  // A log line may carry bytes that are not UTF-8; they must not stop the line.
  output_(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void ViewerLink::log(std::string_view line) {
  nlohmann::ordered_json message;
  message["type"] = "log";
  message["line"] = std::string(line);
  send(message);
}

Task<std::optional<std::string>> ViewerLink::requestToken() {
  Completer<std::optional<std::string>> next;
  // Listening before asking: the answer may come back within the same turn.
  ScopedConnection answer = tokens_.listen([next](const std::optional<std::string>& token) mutable {
    // A second "token" line may come before this coroutine resumes and drops the connection; the
    // completer must not be completed twice.
    if (!next.isCompleted()) next.complete(token);
  });
  nlohmann::ordered_json ask;
  ask["type"] = "need_token";
  send(ask);
  std::optional<std::string> token;
  try {
    Task<std::optional<std::string>> arrival = awaitFuture(next.future());
    token = co_await withTimeout(kTokenLimit, std::move(arrival), *clock_);
  } catch (const Cancelled& cancelled) {
    // Only running out of time becomes "no token"; a cancellation from outside goes on to the
    // caller.
    if (!cancelled.timedOut()) throw;
  }
  co_return token;
}

ViewerLink::Output takeStandardOutput() {
  // A main window that went away must not end this process mid-write; its input ends too, which ends the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Must come before the dup2 below, which makes descriptor 1 point elsewhere. The copy gets a
  // number of 3 or more, clear of the standard three, and closes on exec so that a program started
  // from here doesn't inherit it.
  const int link = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  (void)dup2(STDERR_FILENO, STDOUT_FILENO);
  // Shared because a std::function can be copied: when one copy closes the descriptor and sets -1,
  // the others see it. If the duplication failed, it is -1 from the start and each line is
  // dropped.
  auto descriptor = std::make_shared<int>(link);
  return [descriptor](std::string_view line) {
    if (*descriptor < 0) return;
    std::string whole(line);
    whole.push_back('\n');
    std::string_view rest(whole);
    while (!rest.empty()) {
      // A write may take only part of a line: if 60 of 100 bytes go out, the loop sends the other
      // 40. An interrupted call is repeated, while any other failure closes the descriptor for
      // good.
      const ssize_t written = ::write(*descriptor, rest.data(), rest.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        // The reader is gone: nothing later can arrive either.
        ::close(*descriptor);
        *descriptor = -1;
        return;
      }
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  };
}

}  // namespace zelvo
