/*
 * Makes a uniquely named folder on construction and deletes it on destruction; an empty path marks
 * a failed creation.
 */
#include "support/temp_folder.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace zelvo::test {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / "zelvo-XXXXXX").string();
  if (g_mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "could not make a temporary folder from " << pattern;
    return;
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) {
    return;
  }
  std::error_code ignored;
  // A test may have taken away access to the folder, and without it the contents could not be
  // removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zelvo::test
