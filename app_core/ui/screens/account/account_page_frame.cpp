/*
 * Builds the nested boxes of a settings page, from the scroller through a width-limited column to
 * a header slot above the body. Whether the page sits in the settings dialog decides the slot's
 * visibility: both setHeader() and the host watch end in placeHeader(), and on_draw() reads the
 * result back to choose whether to paint a background.
 */
#include "ui/screens/account/account_page_frame.h"

#include <gtkmm/viewport.h>

#include "core/theme/app_colors.h"
#include "ui/runtime/content_column.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

namespace {

constexpr int kColumnWidth = 640;

}  // namespace

AccountPageFrame::AccountPageFrame() : column_(std::make_unique<ContentColumn>(kColumnWidth)) {
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  content_.set_margin_start(24);
  content_.set_margin_end(24);
  content_.set_margin_top(24);
  content_.set_margin_bottom(28);
  // Keeps the show_all below, and any by a parent, from revealing the slot; placeHeader() decides
  // that.
  headerSlot_.set_no_show_all(true);
  content_.pack_start(headerSlot_, false, false);
  content_.pack_start(body_, false, false);
  column_->add(content_);
  scroller_.add(*column_);
  // A scrolled window wraps a child that cannot scroll itself in a viewport, which has a shadow of
  // its own to turn off.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  add(scroller_);
  show_all();
  // Set up last, so that the callback finds the whole tree in place.
  hostWatch_.emplace(*this, [this] { placeHeader(); });
}

AccountPageFrame::~AccountPageFrame() {
  // The header came in as a plain pointer and is not owned here, so it is unparented before the
  // slot is destroyed.
  for (Gtk::Widget* child : headerSlot_.get_children()) headerSlot_.remove(*child);
}

bool AccountPageFrame::showsHeader() const { return headerSlot_.get_visible(); }

void AccountPageFrame::setHeader(ScreenHeader* header) {
  for (Gtk::Widget* child : headerSlot_.get_children()) headerSlot_.remove(*child);
  if (header) {
    header->set_margin_bottom(8);
    headerSlot_.pack_start(*header, false, false);
    // The slot is kept out of show_all (it shows only outside the settings dialog), so its child is shown here.
    header->show();
  }
  placeHeader();
}

void AccountPageFrame::placeHeader() {
  const bool shown = !SettingsHost::embedded(*this);
  headerSlot_.set_visible(shown);
}

bool AccountPageFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // Painted before the base class draws the children, which it would otherwise cover.
  if (showsHeader()) {
    setSourceColor(canvas->cobj(), theme::AppColors::bg());
    canvas->paint();
  }
  return Gtk::Bin::on_draw(canvas);
}

}  // namespace zelvo::ui
