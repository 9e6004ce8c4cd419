/*
 * Builds the scrolling page that the gate screens are laid out on, and the pieces they place
 * there: a round badge, a list of other accounts and a text button that can change. Page parts,
 * account rows and the button belong to unique_ptrs rather than to their GTK containers, so the
 * destructors take children out of the container while those pointers still hold them. The list
 * and the button are fed from a screen's refresh, which can run often, so both compare new input
 * with the last and keep their widgets when the compared parts are equal.
 */
#include "ui/screens/gates/gate_page.h"

#include <gtkmm/viewport.h>

#include "core/shell/shell_icons.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/content_column.h"
#include "ui/screens/account/account_moves.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

// The frame has to hold the text and both side margins: 420 + 2 * 28 = 476, which leaves 420 for
// the column's content.
GatePage::GatePage() : columnFrame_(std::make_unique<ContentColumn>(420 + 2 * 28)) {
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  content_.set_margin_start(28);
  content_.set_margin_end(28);
  content_.set_margin_top(32);
  content_.set_margin_bottom(32);
  columnFrame_->add(content_);
  scroller_.add(*columnFrame_);
  // GTK wraps a child that cannot scroll by itself in a viewport, so get_child() may return that
  // wrapper instead of the column, and it has a shadow of its own to turn off.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  add(scroller_);
  scroller_.show_all();
}

GatePage::~GatePage() {
  // get_children() returns a separate list, so removing while walking through it does not disturb
  // the loop.
  for (Gtk::Widget* child : content_.get_children()) content_.remove(*child);
}

// The ground is painted before the base class draws the child; in the other order it would cover
// the page's content.
bool GatePage::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Bin::on_draw(canvas);
}

Gtk::Label& GatePage::addText(const std::string& text, const theme::TextStyle& style, int top, bool selectable) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_xalign(0.5);
  // With wrapping on, a natural width of one character keeps a long text from asking for one wide
  // line, so the label wraps to the width the column gives it.
  label->set_max_width_chars(1);
  label->set_selectable(selectable);
  applyTextStyle(*label, style);
  label->show();
  return addOwned(std::move(label), top);
}

Gtk::Label& GatePage::addTitle(const std::string& text, int top) {
  return addText(text, AppText::displayFace(700, 24, 30), top);
}

std::unique_ptr<Gtk::Widget> roundBadge(const IconSpec& spec) {
  auto badge = std::make_unique<Gtk::Box>();
  badge->set_size_request(56, 56);
  badge->set_halign(Gtk::ALIGN_CENTER);
  auto* icon = Gtk::manage(new AppIcon(spec, 24, AppColors::warning()));
  icon->set_halign(Gtk::ALIGN_CENTER);
  icon->set_valign(Gtk::ALIGN_CENTER);
  badge->pack_start(*icon, true, true);
  Gtk::Box* self = badge.get();
  // Connected to run before the default handler (the final false), so the circle lies under the
  // icon, and returning false lets the icon still be drawn. The raw pointer is enough because the
  // handler lives on the badge itself.
  badge->signal_draw().connect(
      [self](const Cairo::RefPtr<Cairo::Context>& canvas) {
        const double size = std::min(self->get_allocated_width(), self->get_allocated_height());
        // The half pixel keeps the 1 px outline inside the widget: at size 56 the radius is 27.5,
        // and the stroke reaches out to 28.
        canvas->arc(size / 2, size / 2, size / 2 - 0.5, 0, 2 * G_PI);
        setSourceColor(canvas->cobj(), AppColors::surface1());
        canvas->fill_preserve();
        setSourceColor(canvas->cobj(), AppColors::border());
        canvas->set_line_width(1);
        canvas->stroke();
        return false;
      },
      false);
  badge->show_all();
  return badge;
}

RememberedAccounts::RememberedAccounts() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

RememberedAccounts::~RememberedAccounts() {
  for (Gtk::Widget* child : get_children()) remove(*child);
}

void RememberedAccounts::update(AppState& state) {
  std::vector<std::string> shown;
  for (const api::ParkedAccount& other : state.account().others()) {
    // The line breaks keep the parts apart: without them id "1" with label "23" and id "12" with
    // label "3" would both read "123".
    shown.push_back(other.id + '\n' + other.label() + '\n' + other.email);
  }
  if (shown == shown_) return;
  shown_ = shown;
  // Order matters: rows leave the box, then the raw row pointers in lines_ go, and only then does
  // parts_ destroy the widgets.
  for (Gtk::Widget* child : get_children()) remove(*child);
  lines_.clear();
  parts_.clear();
  if (state.account().others().empty()) return;
  auto label = std::make_unique<SectionLabel>("Also signed in here");
  label->set_margin_top(28);
  pack_start(*label, false, false);
  std::vector<Gtk::Widget*> children;
  for (const api::ParkedAccount& other : state.account().others()) {
    const std::string title = other.label();
    // An account labelled by its e-mail gets no subtitle, so the address is not shown twice.
    const std::optional<std::string> subtitle =
        other.email == title ? std::nullopt : std::optional<std::string>(other.email);
    // The tap holds its own copy of the id, since the loop's reference into the account list
    // cannot be relied on later.
    auto row = std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = title,
        .subtitle = subtitle,
        .icon = &icons::switchAccount,
        .onTap = [this, id = other.id] { spawn("accounts", "switch", switchToAccount(*this, id)); },
        .chevron = true});
    lines_.push_back({title, subtitle, row.get()});
    children.push_back(row.get());
    parts_.push_back(std::move(row));
  }
  auto group = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = children});
  pack_start(*group, false, false);
  parts_.push_back(std::move(label));
  parts_.push_back(std::move(group));
  show_all();
}

TextButtonSlot::TextButtonSlot() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {}

TextButtonSlot::~TextButtonSlot() {
  if (button_) remove(*button_);
}

// Faces count as equal when the labels match and both or neither have an action; the colour is not
// compared. An equal face still replaces the stored one, so its new action takes effect on the
// existing button.
void TextButtonSlot::set(Face face) {
  if (button_ && face == face_) {
    face_ = std::move(face);
    return;
  }
  face_ = std::move(face);
  if (button_) remove(*button_);
  // A button without an action shows its label muted and takes no taps.
  const bool enabled = static_cast<bool>(face_.onTap);
  // The button gets a wrapper that looks up face_.onTap when tapped, not the action itself; this
  // is what lets set() swap the action without making a new button.
  std::function<void()> tap = face_.onTap ? [this] {
    if (face_.onTap) face_.onTap();
  } : std::function<void()>();
  button_ = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = face_.label,
      .onTap = std::move(tap),
      .color = enabled ? face_.color : std::optional<theme::Color>(AppColors::textDisabled()),
      .style = AppText::bodyFace(600, 14, 18)});
  button_->set_size_request(-1, 40);
  pack_start(*button_, false, false);
  button_->show_all();
}

}  // namespace zelvo::ui
