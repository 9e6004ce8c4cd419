#include "integration/fakecloud/test_client.h"
#include "support/main_loop.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace zelvo::fakecloud {
namespace {

// The program as the README's run command uses it: it writes its addresses to the env file once it listens and
// serves until it is terminated.
TEST(FakecloudProgram, WritesItsAddressesServesAndEndsOnTerm) {
  const char* buildDir = std::getenv("ZELVO_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  const std::string program = std::string(buildDir) + "/tests/fakecloud/fakecloud";
  gchar* folder = g_dir_make_tmp("fakecloud-XXXXXX", nullptr);
  ASSERT_NE(folder, nullptr);
  const std::string envFile = std::string(folder) + "/env";

  GError* error = nullptr;
  GSubprocess* process = g_subprocess_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                          &error, program.c_str(), "--env-file", envFile.c_str(), nullptr);
  ASSERT_NE(process, nullptr) << (error ? error->message : "");

  // Poll for the file on the loop; a timer keeps the loop turning.
  const guint ticker = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  EXPECT_TRUE(test::runLoopUntil([&] { return g_file_test(envFile.c_str(), G_FILE_TEST_EXISTS); }));
  g_source_remove(ticker);

  std::map<std::string, std::string> values;
  std::ifstream in(envFile);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_EQ(values["ZELVO_API_ORIGIN"].rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(values["ZELVO_REALTIME_URL"], "ws" + values["ZELVO_API_ORIGIN"].substr(4) + "/v1");
  // Google sign-in of the app goes to the double's Google and its client.
  EXPECT_EQ(values["ZELVO_GOOGLE_AUTH_URL"], values["ZELVO_API_ORIGIN"] + "/google/auth");
  EXPECT_EQ(values["ZELVO_GOOGLE_TOKEN_URL"], values["ZELVO_API_ORIGIN"] + "/google/token");
  EXPECT_EQ(values["ZELVO_GOOGLE_CLIENT_ID"], "fakecloud-desktop.apps.googleusercontent.com");
  EXPECT_FALSE(values["ZELVO_GOOGLE_CLIENT_SECRET"].empty());

  {
    test::TestHttpClient client;
    EXPECT_EQ(client.send("GET", values["ZELVO_API_ORIGIN"] + "/healthz").status, 200u);
  }

  g_subprocess_send_signal(process, SIGTERM);
  bool ended = false;
  g_subprocess_wait_async(
      process, nullptr, [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &ended);
  EXPECT_TRUE(test::runLoopUntil([&] { return ended; }));
  if (ended) {
    EXPECT_TRUE(g_subprocess_get_if_exited(process));
    EXPECT_EQ(g_subprocess_get_exit_status(process), 0);
  } else {
    g_subprocess_force_exit(process);
  }
  g_object_unref(process);
  g_remove(envFile.c_str());
  g_rmdir(folder);
  g_free(folder);
}

}  // namespace
}  // namespace zelvo::fakecloud
