#pragma once

#include <gdkmm/pixbuf.h>

#include <string>

namespace zelvo::ui {

// An image shipped inside the program, by its path in the source tree ("assets/brand/zelvo-mark.png").
// Empty when there is no such asset. Decoded once per call: callers keep what they need.
Glib::RefPtr<Gdk::Pixbuf> loadAssetImage(const std::string& path);

}  // namespace zelvo::ui
