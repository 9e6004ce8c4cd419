// Refresh timing, refreshes shared with another process, borrowed sessions and connection warming.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "core/util/gptr.h"
#include "pipeline_fixture.h"

namespace zelvo::api::test_pipeline {
namespace {

using std::chrono::seconds;

// The cloud's lifetime stays at 50 s, so the renewed token is stale from the start as well. One
// refresh in total shows that a request renews at most once before it is sent.
TEST_F(Pipeline, AStaleTokenIsRefreshedOnceBeforeSending) {
  cloud.accounts().setAccessLifetime(seconds(50));  // under a minute left: stale from the start
  runTask(api->adopt(signIn()));
  // Copied now because the refresh replaces the client's tokens.
  const std::string stale = api->currentTokens()->accessToken;
  EXPECT_TRUE(api->accessNeedsRenewing());
  get("/v1/devices");
  EXPECT_EQ(refreshes(), 1u);
  auto sent = cloud.requestsTo("GET", "/v1/devices");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].bearer(), stale);
  EXPECT_EQ(sent[0].bearer(), api->currentTokens()->accessToken);
}

// After a failed early refresh the old token is used as it is: two requests make one attempt, not
// two.
TEST_F(Pipeline, AFailedEarlyRefreshIsNotRetriedForTheSameToken) {
  cloud.accounts().setAccessLifetime(seconds(50));
  runTask(api->adopt(signIn()));
  const std::string stale = api->currentTokens()->accessToken;
  cloud.script("POST", "/v1/auth/refresh", Answer::error(503, "unavailable", "Later.", true));
  get("/v1/devices");  // the token still works at the service
  get("/v1/devices");
  EXPECT_EQ(refreshes(), 1u);
  EXPECT_EQ(api->currentTokens()->accessToken, stale);
  // The token still has under a minute left, but once its refresh has failed it no longer counts
  // as stale.
  EXPECT_FALSE(api->accessStale());
}

// The peer is a second process of this user: the same token file, the same service.
TEST_F(Pipeline, TwoProcessesSharingTheTokenFileRefreshOnce) {
  // Has to come before adopt(), so that the tokens land in the file the peer reads.
  api = makeClient(sharedStore());
  runTask(api->adopt(signIn()));
  // Our refresh holds the token file's lock while its answer is slow, so the peer queues behind it.
  cloud.script("POST", "/v1/auth/refresh", [this](const fakecloud::Request& request) {
    // Goes through the real account store, so the tokens handed out are valid ones; a missing
    // refresh token is treated as an empty one.
    auto tokens = cloud.accounts().refresh(request.json().value("refresh_token", ""));
    if (!tokens) return Answer::error(401, "invalid_refresh", "Sign in again.");
    return Answer::json({{"access_token", tokens->accessToken}, {"refresh_token", tokens->refreshToken}})
        .withDelay(std::chrono::milliseconds(300));
  });
  // The peer holds the same tokens as we do before either refreshes.
  const char* argv[] = {ZELVO_STORE_PEER, "refresh", nullptr, nullptr, nullptr};
  // Held in variables because argv keeps only pointers into them.
  const std::string folder = (temp.path() / "tokens").string();
  const std::string origin = cloud.origin();
  argv[2] = folder.c_str();
  argv[3] = origin.c_str();
  GError* error = nullptr;
  GPtr<GSubprocess> peer(g_subprocess_newv(
      argv, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE), &error));
  ASSERT_TRUE(peer) << error->message;
  GPtr<GDataInputStream> lines(g_data_input_stream_new(g_subprocess_get_stdout_pipe(peer.get())));
  struct Output {
    bool done = false;
    std::string text;
  } output;
  // Only starts a read; the result arrives while the main loop runs. There is one output slot, so
  // the next read must wait until the last is done.
  auto readLine = [&] {
    output.done = false;
    g_data_input_stream_read_line_async(
        lines.get(), G_PRIORITY_DEFAULT, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Output*>(data);
          char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
          // A null line means end of stream or an error. It becomes an empty text and still sets
          // done, so no wait hangs on it.
          out->text = line ? line : "";
          g_free(line);
          out->done = true;
        },
        &output);
  };
  // However the test ends, the peer is ended and a pending read has finished before `output` goes away.
  struct Reaper {
    GSubprocess* peer;
    Output* output;
    ~Reaper() {
      // Ending the peer first closes its end of the pipe, which lets a pending read finish in the
      // loop below.
      g_subprocess_force_exit(peer);
      g_subprocess_wait(peer, nullptr, nullptr);
      test::runLoopUntil([this] { return output->done; }, std::chrono::seconds(10));
    }
  } reaper{peer.get(), &output};
  readLine();
  ASSERT_TRUE(test::runLoopUntil([&] { return output.done; }, std::chrono::seconds(30)));
  ASSERT_EQ(output.text, "ready");

  RunningTask ours(api->tryRefresh());
  // The request has reached the cloud but its answer is still delayed, so the lock is held when
  // the peer is told to go.
  ASSERT_TRUE(test::runLoopUntil([&] { return refreshes() == 1; }));
  GOutputStream* input = g_subprocess_get_stdin_pipe(peer.get());
  ASSERT_TRUE(g_output_stream_write_all(input, "go\n", 3, nullptr, nullptr, nullptr));
  g_output_stream_close(input, nullptr, nullptr);
  readLine();
  ASSERT_TRUE(test::runLoopUntil([&] { return ours.done() && output.done; }, std::chrono::seconds(30)));
  EXPECT_TRUE(ours.result());
  EXPECT_EQ(refreshes(), 1u);
  // The peer reports our new token, so it took it from the file instead of refreshing again.
  EXPECT_EQ(output.text, "refreshed " + api->currentTokens()->accessToken);
  EXPECT_EQ(runTask(api->tokenStore().read()), api->currentTokens());
}

class Borrowed : public Pipeline {
 protected:
  Borrowed() {
    // The lambda is not a coroutine itself. It passes this on as an argument, which the coroutine
    // keeps for as long as it is suspended.
    api->setBorrowedToken([this]() -> Task<std::optional<std::string>> { return lend(this); });
  }
  static Task<std::optional<std::string>> lend(Borrowed* self) {
    // Counted before waiting, so a test can tell that the client is now waiting for an answer.
    ++self->asked;
    Future<std::optional<std::string>> answer = self->owner.future();
    co_return co_await answer;
  }

  // Set up before the constructor's body runs, and moved only by the tests.
  VirtualClock& time = virtualTime();
  Completer<std::optional<std::string>> owner;
  int asked = 0;
};

TEST_F(Borrowed, ATokenFromTheOwningWindowIsUsedWithoutARefresh) {
  api->adoptBorrowedSession("expired-token");
  RunningTask running(api->request("GET", "/v1/devices"));
  ASSERT_TRUE(test::runLoopUntil([&] { return asked == 1; }));
  // Only the access token is lent; the session ends up with no refresh token and no expiry.
  AuthTokens lent = signIn();
  owner.complete(lent.accessToken);
  ASSERT_TRUE(test::runLoopUntil([&] { return running.done(); }));
  EXPECT_NO_THROW(running.result());
  EXPECT_EQ(refreshes(), 0u);
  EXPECT_EQ(api->currentTokens(), (AuthTokens{lent.accessToken, "", std::nullopt}));
}

TEST_F(Borrowed, NoTokenInTimeEndsTheSession) {
  api->adoptBorrowedSession("expired-token");
  RunningTask running(api->request("GET", "/v1/devices"));
  ASSERT_TRUE(test::runLoopUntil([&] { return asked == 1; }));
  // One second short of the limit, the request must still be waiting; draining the loop gives a
  // timer that fires too early the chance to show.
  time.advance(CloudPhoneApi::kBorrowLimit - seconds(1));
  test::drainLoop();
  EXPECT_FALSE(running.done());
  time.advance(seconds(1));
  ASSERT_TRUE(test::runLoopUntil([&] { return running.done(); }));
  try {
    running.result();
    // Without this, a request that succeeded would pass unnoticed.
    ADD_FAILURE() << "no failure";
  } catch (const ApiException& error) {
    EXPECT_EQ(error.status(), 401);  // the failure that made it refresh
  }
  EXPECT_FALSE(api->currentTokens());
  EXPECT_EQ(callbacks.lost, 1);
  EXPECT_EQ(refreshes(), 0u);
}

TEST_F(Pipeline, WarmingOpensAConnectionWithoutCredentials) {
  runTask(api->adopt(signIn()));
  runTask(api->openConnection());
  auto sent = cloud.requestsTo("GET", "/healthz");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("x-device-id"), api->identity().deviceId());
  EXPECT_EQ(sent[0].header("user-agent"), api->identity().userAgent());
  // The client is signed in, so a missing header here is deliberate and not for want of a token.
  EXPECT_FALSE(sent[0].header("authorization"));
  EXPECT_FALSE(sent[0].header("accept"));
}

TEST_F(Pipeline, AnAgeingTokenIsRenewedAheadOnce) {
  cloud.accounts().setAccessLifetime(seconds(100));  // under 120 s of life: ageing, not yet stale
  runTask(api->adopt(signIn()));
  ASSERT_TRUE(api->accessAgeing());
  ASSERT_FALSE(api->accessStale());
  cloud.script("POST", "/v1/auth/refresh", Answer::error(503, "unavailable", "Later.", true));
  runTask(api->renewAhead());
  runTask(api->renewAhead());  // the same token: not again
  EXPECT_EQ(refreshes(), 1u);

  // A new sign-in, so the rule of one attempt per token cannot be what stops the renewal.
  AuthTokens borrowed = signIn();
  borrowed.refreshToken.clear();  // a session without a refresh token and no token source renews nothing
  runTask(api->adopt(borrowed));
  runTask(api->renewAhead());
  EXPECT_EQ(refreshes(), 1u);
}

TEST_F(Pipeline, WarmingRefreshesAStaleSessionFirst) {
  cloud.accounts().setAccessLifetime(seconds(50));
  runTask(api->adopt(signIn()));
  // Changed after adopt(): the first token keeps its 50 s and only the renewed one gets the longer
  // life.
  cloud.accounts().setAccessLifetime(seconds(3600));  // the renewed token is neither stale nor ageing
  runTask(api->warmConnection());
  EXPECT_EQ(refreshes(), 1u);
  EXPECT_EQ(cloud.requestsTo("GET", "/healthz").size(), 1u);
}

}  // namespace
}  // namespace zelvo::api::test_pipeline
