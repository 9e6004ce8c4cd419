#pragma once

#include <filesystem>

namespace zelvo {

// Where this user's app data lives, and whether the process runs under test.
class Host {
 public:
  Host() = delete;

  // The data folder, from the environment as it is now (never cached): $XDG_DATA_HOME when set and not empty, else
  // $HOME/.local/share, else the home folder from the password database, each followed by "/CloudPhone". Empty when
  // no home folder can be found at all. Not created here: see ensurePrivateFolder.
  static std::filesystem::path appData();

  // The cache folder, the same way: $XDG_CACHE_HOME, else $HOME/.cache, else the password database's home folder
  // followed by ".cache", each followed by "/CloudPhone"; empty when no home folder can be found. Not created here.
  static std::filesystem::path appCache();

  // True only when the test-mode variable equals its exact value, so a stray variable never switches a shipped build.
  static bool underTest();

  static constexpr const char* kTestModeVariable = "ZELVO_TEST_MODE";
  static constexpr const char* kTestModeValue = "1";
};

}  // namespace zelvo
