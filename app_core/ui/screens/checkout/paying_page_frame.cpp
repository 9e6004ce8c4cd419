// The frame of the renew and upgrade pages.
#include "ui/screens/checkout/paying_page_frame.h"

#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/subscription/paid_time_views.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/phone_title.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

// Builds only the empty frame, in the narrow layout that matches the starting wide_ of false. It
// calls neither rebuild() nor startLoad(): a virtual call from here could not reach the page's own
// versions.
PayingPageFrame::PayingPageFrame(std::string name, checkout::CheckoutKind kind, std::string phoneId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), phoneId_(std::move(phoneId)), kind_(kind) {
  set_name(name);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_border_width(24);
  scroller_.add(list_);
  row_.pack_start(scroller_, true, true);
  placeColumn(false);
  pack_end(footSlot_, false, false);
}

// Takes the nesting apart before the members die: the parts leave their parents, then row_, which
// the frame owns, leaves the column.
PayingPageFrame::~PayingPageFrame() {
  clearFrameParts();
  if (centre_) {
    centre_->remove();
    remove(*centre_);
  }
}

bool PayingPageFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Box::on_draw(canvas);
}

void PayingPageFrame::on_map() {
  Gtk::Box::on_map();
  // GTK maps a page again whenever it is shown again; started_ is handed along to keep this to the
  // first time. The seat is taken before the load starts.
  loadOnceShown(started_, alive_, [this] {
    AppShell::holdCheckoutSeat(*this, kind_, phoneId_);
    startLoad();
  });
}

void PayingPageFrame::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // The layout follows the page's width; it changes from the loop, never inside an allocation.
  if ((allocation.get_width() >= kWideFrom) != wide_) rebuildSoon_.post();
}

// A rebuild has to call this: on_size_allocate compares against wide_, and with a stale value each
// further allocation would post another rebuild.
void PayingPageFrame::measureWidth() { wide_ = get_allocated_width() >= kWideFrom; }

void PayingPageFrame::placeColumn(bool wide) {
  // A column that already has the right width stays, so rebuilding without crossing the limit does
  // not move row_.
  if (centre_ && centre_->maxWidth() == (wide ? 1040 : 560)) return;
  // A widget can have only one parent, so row_ leaves the old column before it joins the new one.
  if (centre_) {
    centre_->remove();
    remove(*centre_);
  }
  centre_ = std::make_unique<ContentColumn>(wide ? 1040 : 560);
  centre_->add(row_);
  pack_start(*centre_, true, true);
  centre_->show();
}

void PayingPageFrame::clearFrameParts() {
  for (auto& part : parts_) {
    // Asks each part for its parent instead of assuming list_, so a part placed elsewhere is
    // detached too.
    if (Gtk::Container* parent = part->get_parent()) parent->remove(*part);
  }
  parts_.clear();
  notes_.clear();
}

void PayingPageFrame::addPart(std::unique_ptr<Gtk::Widget> part) {
  // The list only shows the part; parts_ owns it, and a pointer to it is good until
  // clearFrameParts().
  list_.pack_start(*part, false, false);
  part->show_all();
  parts_.push_back(std::move(part));
}

void PayingPageFrame::addNote(std::unique_ptr<Gtk::Widget> line, std::string text) {
  notes_.push_back(std::move(text));
  addPart(std::move(line));
}

void PayingPageFrame::addHeading(const models::CloudPhone& phone, const std::string& heading) {
  if (AppShell::checkoutPhonesBeside(*this)) {
    auto holder = std::make_unique<PageName>(std::make_unique<Gtk::Box>());
    holder->set_margin_bottom(24);
    addPart(std::move(holder));
  } else {
    auto title = std::make_unique<PhoneTitle>(phone, heading, [this] { closePage(); });
    title->set_margin_bottom(30);
    addPart(std::move(title));
  }
  auto label = std::make_unique<Gtk::Label>();
  label->set_xalign(0);
  setPlainText(*label, heading,
               AppText::displayFace(700, 22, 28, {.letterSpacing = -0.2}).withColor(AppColors::textPrimary()), false);
  addPart(std::move(label));
}

void PayingPageFrame::closePage() {
  // Does nothing when the page is not inside a navigator.
  if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
}

}  // namespace zelvo::ui
