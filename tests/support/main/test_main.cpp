#include <gtest/gtest.h>

#include "support/own_folders.h"

// main() of the test suites without widgets.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const zelvo::test::OwnUserFolders folders;
  return RUN_ALL_TESTS();
}
