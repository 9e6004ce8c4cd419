// startup_bare_window: the least a gtkmm program does to put a window on screen, at the program's size, with one
// line of text. The start-up benchmark times its first painted frame as the floor for ours.

#include <gtkmm.h>

int main(int argc, char* argv[]) {
  auto application = Gtk::Application::create(argc, argv, "com.zelvo.startup-bare-window", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_title("Bare window");
  window.set_default_size(1360, 900);
  Gtk::Label label("A bare window");
  window.add(label);
  label.show();
  return application->run(window);
}
