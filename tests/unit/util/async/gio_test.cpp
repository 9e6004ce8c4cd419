/*
 * Checks the bridge from GIO's callback style to coroutines by loading a small file from a
 * temporary directory. One lambda starts the call and another finishes it; the GError that the
 * finish step fills in becomes an exception. A cancelled operation surfaces as Cancelled, other
 * errors as GioError.
 */
#include "core/util/async/gio.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>

#include "core/util/async/with_timeout.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

Task<std::string> loadFile(std::string path) {
  GPtr<GFile> file(g_file_new_for_path(path.c_str()));
  // The lambdas capture by reference, which works because file lives in the coroutine frame and
  // the frame stays alive while the await is suspended.
  GPtr<GBytes> bytes = co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_file_load_bytes_async(file.get(), cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GBytes>(g_file_load_bytes_finish(file.get(), result, nullptr, error));
      });
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  // The data pointer belongs to bytes, so the content is copied out before the frame releases it.
  // The explicit size means no terminator is needed.
  co_return std::string(data, size);
}

class GioAsync : public ::testing::Test {
 protected:
  void SetUp() override {
    GError* error = nullptr;
    dir_ = g_dir_make_tmp("zelvo-gio-XXXXXX", &error);
    ASSERT_NE(dir_, nullptr);
    path_ = std::string(dir_) + "/hello.txt";
    ASSERT_TRUE(g_file_set_contents(path_.c_str(), "hello", -1, nullptr));
  }
  void TearDown() override {
    // The file goes first, since a directory must be empty to be removed.
    g_remove(path_.c_str());
    g_rmdir(dir_);
    g_free(dir_);
  }
  char* dir_ = nullptr;
  std::string path_;
};

TEST_F(GioAsync, DeliversTheFinishedResult) { EXPECT_EQ(test::runTask(loadFile(path_)), "hello"); }

TEST_F(GioAsync, ThrowsTheGErrorAsGioError) {
  try {
    // For a local path the question mark is just part of a file name that does not exist, which
    // puts a token-like text within reach of the error message.
    test::runTask(loadFile(std::string(dir_) + "/missing?token=abc"));
    ADD_FAILURE() << "no error";
  } catch (const GioError& error) {
    EXPECT_TRUE(error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND));
    EXPECT_EQ(std::string(error.what()).find("abc"), std::string::npos) << "error texts are redacted";
  }
}

TEST_F(GioAsync, ACancelledTaskEndsTheCallWithCancelled) {
  CancellationToken token;
  token.cancel();
  EXPECT_THROW(test::runTask(withCancellation(token, loadFile(path_))), Cancelled);
}

TEST(ThrowIfGError, MapsCancellationToCancelledAndKeepsTheTimeoutFlag) {
  EXPECT_NO_THROW(throwIfGError(nullptr));
  CancellationToken timedOut;
  // The GError code says cancelled and nothing about why, so the time-out flag has to come from
  // the token.
  timedOut.cancelAsTimedOut();
  try {
    throwIfGError(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled"), timedOut);
    ADD_FAILURE() << "no exception";
  } catch (const Cancelled& cancelled) {
    EXPECT_TRUE(cancelled.timedOut());
  }
}

}  // namespace
}  // namespace zelvo
