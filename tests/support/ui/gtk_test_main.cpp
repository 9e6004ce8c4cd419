#include <gtest/gtest.h>
#include <gtkmm.h>

// main() of the ui test suite: GTK is started once, on the display the test command provides (Xvfb).
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  Gtk::Main::init_gtkmm_internals();
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "ui tests need a display: run them through scripts/with-display.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
