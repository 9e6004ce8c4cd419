/*
 * Decides whether transitions should be skipped: an override held in one process-wide slot wins,
 * and without one GTK's animation setting is inverted.
 */
#include "ui/runtime/motion.h"

#include <gtk/gtk.h>

namespace zelvo::ui {

namespace {

std::optional<bool>& overridden() {
  static std::optional<bool> value;
  return value;
}

}  // namespace

bool reducedMotion() {
  if (overridden()) return *overridden();
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;  // no display: nothing is animated anyway
  // Keeps animations on if the read leaves it untouched.
  gboolean enabled = TRUE;
  g_object_get(settings, "gtk-enable-animations", &enabled, nullptr);
  return !enabled;
}

void overrideReducedMotion(std::optional<bool> reduced) { overridden() = reduced; }

}  // namespace zelvo::ui
