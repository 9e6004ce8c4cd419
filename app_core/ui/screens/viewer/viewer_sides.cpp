/*
 * Holds the viewer's files and settings pages in a stack and shows one at a time. A page is built
 * when first shown and then reused, so moving between the two keeps their state until clear()
 * drops both. Closing goes out through onClose: the owner is expected to call clear() itself.
 */
#include "ui/screens/viewer/viewer_sides.h"

#include <gtkmm/window.h>

#include "core/theme/app_palette.h"
#include "ui/app/pages.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::ui {

namespace {
const char* nameOf(ViewerSide side) { return side == ViewerSide::files ? "files" : "settings"; }
}  // namespace

ViewerSides::ViewerSides(Options options) : options_(std::move(options)) {
  set_name("viewer-side-panel");
  set_app_paintable(true);
  // Leaves free the one-pixel column where on_draw paints the divider.
  stack_.set_margin_start(1);
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  add(stack_);
  stack_.show();
  if (auto accessible = get_accessible()) accessible->set_name("viewer side panel");
}

ViewerSides::~ViewerSides() { clear(); }

std::unique_ptr<Gtk::Widget> ViewerSides::buildPage(ViewerSide side) {
  PageArgs args{.phoneId = options_.phoneId};
  // filesFolder_ survives clear(), so files reopened without a folder start in the last one asked
  // for.
  if (side == ViewerSide::files && filesFolder_) args.folder = *filesFolder_;
  const PageKey key = side == ViewerSide::files ? PageKey::phoneFiles : PageKey::phoneSettings;
  return std::make_unique<SidePanelPages>(SidePanelPages::Options{
      .firstPage = [args, key] { return Pages::build(key, args); },
      .onClose = [this] {
        if (options_.onClose) options_.onClose();
      },
      .escapeCloses = true});
}

void ViewerSides::show(ViewerSide side, std::optional<std::string> folder) {
  bool fresh = !pages_.contains(side);
  if (side == ViewerSide::files && folder) {
    filesFolder_ = std::move(folder);
    ++filesOpens_;
    // A given folder forces a new files page even if one exists, because the folder is only read
    // while building.
    fresh = true;
  }
  if (fresh) {
    if (auto old = pages_.find(side); old != pages_.end()) {
      stack_.remove(*old->second);
      pages_.erase(old);
    }
    auto page = buildPage(side);
    page->show_all();
    stack_.add(*page, side == ViewerSide::files ? filesIdentity() : nameOf(side));
    pages_[side] = std::move(page);
  }
  stack_.set_visible_child(*pages_[side]);
  shown_ = side;
}

void ViewerSides::clear() {
  shown_.reset();
  // Pages leave the stack before their owners in pages_ destroy them.
  for (auto& [side, page] : pages_) stack_.remove(*page);
  pages_.clear();
}

bool ViewerSides::holdsFocus() const {
  auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
  // Walks up from the window's focused widget; no window or no focus gives false.
  const Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  for (; focus; focus = focus->get_parent()) {
    if (focus == this) return true;
  }
  return false;
}

bool ViewerSides::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const theme::AppPalette& palette = theme::AppPalette::dark();
  canvas->set_source_rgba(palette.surface1.red, palette.surface1.green, palette.surface1.blue, 1);
  canvas->paint();
  canvas->set_source_rgba(palette.divider.red, palette.divider.green, palette.divider.blue, palette.divider.alpha);
  canvas->rectangle(0, 0, 1, get_allocated_height());
  canvas->fill();
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
