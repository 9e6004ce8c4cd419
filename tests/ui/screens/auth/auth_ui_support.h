#pragma once

#include <fontconfig/fontconfig.h>
#include <gtkmm.h>
#include <pango/pangofc-font.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/util/debug_log.h"
#include "support/main_loop.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/theme/fonts.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/modal_stage.h"

namespace zelvo::test {

// The content of the sheet on top of `navigator`, when it is of type T.
template <class T>
T* topSheetOf(ui::Navigator& navigator) {
  auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
  auto* stage = route ? dynamic_cast<ui::ModalStage*>(&route->content()) : nullptr;
  auto* sheet = stage ? dynamic_cast<ui::AppSheet*>(&stage->content()) : nullptr;
  return sheet ? dynamic_cast<T*>(&sheet->content()) : nullptr;
}

// Runs the loop until a sheet of type T is on top and shown.
template <class T>
T* waitForSheet(ui::Navigator& navigator) {
  T* found = nullptr;
  runLoopUntil([&] {
    found = topSheetOf<T>(navigator);
    return found && navigator.current()->isShown();
  });
  return found;
}

// Every label under `root` that is drawn now (internal children too: a field's placeholder and floating name).
inline std::vector<Gtk::Label*> drawnLabels(Gtk::Widget& root) {
  std::vector<Gtk::Label*> found;
  std::function<void(GtkWidget*)> visit = [&](GtkWidget* widget) {
    if (!gtk_widget_get_mapped(widget)) return;
    if (GTK_IS_LABEL(widget)) {
      auto* label = Glib::wrap(GTK_LABEL(widget));
      if (!label->get_text().empty()) found.push_back(label);
    }
    if (GTK_IS_CONTAINER(widget))
      gtk_container_forall(
          GTK_CONTAINER(widget), [](GtkWidget* child, gpointer visitor) {
            (*static_cast<std::function<void(GtkWidget*)>*>(visitor))(child);
          },
          &visit);
  };
  visit(root.gobj());
  return found;
}

inline bool drawsText(Gtk::Widget& root, const std::string& text) {
  for (Gtk::Label* label : drawnLabels(root))
    if (label->get_text() == text) return true;
  return false;
}

// The texts of the drawn labels whose first run does not come from a bundled font file.
inline std::vector<std::string> textsOutsideBundledFaces(Gtk::Widget& root) {
  std::vector<std::string> outside;
  const std::string bundled = ui::bundledFontDir().string();
  for (Gtk::Label* label : drawnLabels(root)) {
    PangoLayoutIter* iter = pango_layout_get_iter(gtk_label_get_layout(label->gobj()));
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    PangoFont* font = run ? run->item->analysis.font : nullptr;
    pango_layout_iter_free(iter);
    FcChar8* file = nullptr;
    const bool found = font && PANGO_IS_FC_FONT(font) &&
                       FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FILE, 0, &file) ==
                           FcResultMatch;
    if (!found || std::string(reinterpret_cast<const char*>(file)).rfind(bundled, 0) != 0)
      outside.push_back(label->get_text());
  }
  return outside;
}

// Every debug-log line written while it lives, to look for secrets in.
class LogRecorder {
 public:
  LogRecorder() : sink_(addDebugLogSink([this](const std::string& line) { lines.push_back(line); })) {}
  bool mentions(const std::string& secret) const {
    for (const auto& line : lines)
      if (line.find(secret) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  ScopedConnection sink_;
};

}  // namespace zelvo::test
