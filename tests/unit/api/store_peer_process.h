#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/gptr.h"

namespace zelvo::test {

// The store_peer helper (tests/support/peer) started as a child process with an argument vector. Killed and reaped
// when dropped, so a failing test leaves nothing running.
class StorePeer {
 public:
  explicit StorePeer(std::vector<std::string> arguments) {
    std::vector<const char*> argv{ZELVO_STORE_PEER};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    process_.reset(g_subprocess_newv(argv.data(),
                                     GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE),
                                     &error));
    if (!process_) {
      ADD_FAILURE() << "store_peer did not start: " << error->message;
      g_error_free(error);
      return;
    }
    output_.reset(g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_.get())));
  }
  StorePeer(const StorePeer&) = delete;
  StorePeer& operator=(const StorePeer&) = delete;
  ~StorePeer() {
    if (!process_ || finished_) return;
    g_subprocess_force_exit(process_.get());
    g_subprocess_wait(process_.get(), nullptr, nullptr);
  }

  // The next line the peer prints; empty at its end.
  std::string readLine() {
    if (!output_) return {};
    gsize length = 0;
    char* line = g_data_input_stream_read_line(output_.get(), &length, nullptr, nullptr);
    std::string text = line ? std::string(line, length) : std::string();
    g_free(line);
    return text;
  }

  void closeInput() {
    if (process_) g_output_stream_close(g_subprocess_get_stdin_pipe(process_.get()), nullptr, nullptr);
  }

  // Waits for the peer to end; true when it exited with status 0.
  bool wait() {
    if (!process_) return false;
    finished_ = true;
    return g_subprocess_wait_check(process_.get(), nullptr, nullptr);
  }

  // Runs a peer that answers one line and ends: "free" or "busy" for `try`.
  static std::string answer(std::vector<std::string> arguments) {
    StorePeer peer(std::move(arguments));
    std::string line = peer.readLine();
    EXPECT_TRUE(peer.wait());
    return line;
  }

 private:
  GPtr<GSubprocess> process_;
  GPtr<GDataInputStream> output_;
  bool finished_ = false;
};

}  // namespace zelvo::test
