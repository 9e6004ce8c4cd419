/*
 * Builds the centred heading of a page about one phone, from the small fact labels up to the
 * optional back chip. PhoneTitle::build assembles the plan mark, name and facts first, because the
 * base CenteredTitle takes finished content in its constructor and then places it alone or in an
 * overlay with the chip. Each fact hides its icon and label from assistive technology and speaks
 * through one name on the whole, so nothing is read twice. CenteredTitle owns its content, chip,
 * inset and frame as members and has to unhook them from their GTK parents before they are
 * destroyed.
 */
#include "ui/widgets/phone_title.h"

#include <atk/atk.h>
#include <gtkmm/overlay.h>

#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/phone_signs.h"
#include "ui/runtime/tooltip.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/press_helpers.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr std::string_view kAndroidPrefix = "Android ";

// Marks the node as redundant, so a screen reader can skip it in favour of a parent that carries
// the name.
void hideFromAccessibility(Gtk::Widget& widget) {
  if (auto accessible = widget.get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
}

// One line of plain text (names come from the service and are never read as markup).
void setOneLine(Gtk::Label& label, const std::string& text, const theme::TextStyle& style) {
  label.set_use_markup(false);
  label.set_text(text);
  label.set_single_line_mode(true);
  applyTextStyle(label, style);
}

std::unique_ptr<Gtk::Widget> middleDot() {
  auto dot = std::make_unique<Gtk::Label>();
  setOneLine(*dot, "\u00B7", AppText::caption().withColor(AppColors::textMuted()));
  hideFromAccessibility(*dot);
  return dot;
}

}  // namespace

// "Android 14" gives "14". The match is exact and includes the space, so "14" or "android 14"
// comes back unchanged.
std::string androidFactText(const std::string& version) {
  if (version.starts_with(kAndroidPrefix)) return version.substr(kAndroidPrefix.size());
  return version;
}

// ---- PhoneFact

PhoneFact::PhoneFact(const IconSpec* icon, const std::string& text, const std::string& tooltip) : tooltip_(tooltip) {
  set_visible_window(false);
  if (icon) {
    // icon_ stays null for a fact without an icon, such as the plan.
    icon_ = std::make_unique<AppIcon>(*icon, 15, AppColors::textSecondary());
    icon_->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(*icon_, false, false);
    hideFromAccessibility(*icon_);
  }
  setOneLine(label_, text, AppText::caption());
  hideFromAccessibility(label_);
  row_.pack_start(label_, false, false);
  add(row_);
  row_.show_all();
  Tooltip::attach(*this, tooltip_, kTooltipDelay);
  // The name is the tooltip, not the visible text: the Android fact may show "14" while "Android
  // 14" is announced.
  if (auto accessible = get_accessible()) {
    accessible->set_role(Atk::ROLE_LABEL);
    accessible->set_name(tooltip_);
  }
}

PhoneFact::~PhoneFact() = default;

// ---- PhoneFacts

PhoneFacts::PhoneFacts(const models::CloudPhone& phone, layout::WrapAlign alignment) : WrapFlow(7, 6, alignment) {
  auto fact = [this](const IconSpec* icon, const std::string& text, const std::string& tooltip) {
    // The cast back from the widget type holds because the child is made as a PhoneFact right
    // here; the flow takes ownership and the members only borrow.
    return static_cast<PhoneFact*>(&append(std::make_unique<PhoneFact>(icon, text, tooltip)));
  };
  plan_ = fact(nullptr, phone.plan.name, phone.plan.name + " plan");
  append(middleDot());
  region_ = fact(&icons::mapPin, phone.region.name, phone.region.name + " server");
  append(middleDot());
  android_ = fact(&icons::androidHead, androidFactText(phone.androidRaw), phone.androidRaw);
}

// ---- CenteredTitle

CenteredTitle::CenteredTitle(std::string title, std::unique_ptr<Gtk::Widget> content, std::function<void()> onBack)
    : title_(std::move(title)), content_(std::move(content)) {
  // The same 48 px margin on both sides keeps the content off the chip and still centred on the
  // page, with or without a chip.
  content_->set_halign(Gtk::ALIGN_CENTER);
  content_->set_valign(Gtk::ALIGN_CENTER);
  content_->set_margin_start(kSideRoom);
  content_->set_margin_end(kSideRoom);
  // Without a back action the content is the direct child, and back_, inset_ and frame_ stay null;
  // backChip() and the destructor rely on that.
  if (!onBack) {
    add(*content_);
    content_->show();
    return;
  }
  auto overlay = std::make_unique<Gtk::Overlay>();
  overlay->add(*content_);
  // The chip's tap target is larger than its face, so it is shifted left by half the overhang to
  // line the face up with the edge.
  auto inset = std::make_unique<TapTargetInset>(BackChip::overhangOf(), TapTargetInset::Direction::left);
  back_ = std::make_unique<BackChip>(std::move(onBack));
  inset->add(*back_);
  inset->set_halign(Gtk::ALIGN_START);
  inset->set_valign(Gtk::ALIGN_CENTER);
  overlay->add_overlay(*inset);
  overlay->set_margin_top(5);
  overlay->set_margin_bottom(5);
  inset_ = std::move(inset);
  overlay->show_all();
  // The overlay's own size is its content's; the chip must fit beside it.
  overlay->set_size_request(-1, 36);
  // The overlay passes to the page name here and has no member of its own, unlike the widgets
  // placed inside it.
  frame_ = std::make_unique<PageName>(std::move(overlay));
  add(*frame_);
  frame_->show();
}

CenteredTitle::~CenteredTitle() {
  // Children are members; take them out of their parents before they go, innermost first.
  if (back_ && back_->get_parent()) static_cast<Gtk::Container*>(back_->get_parent())->remove(*back_);
  if (inset_ && inset_->get_parent()) static_cast<Gtk::Container*>(inset_->get_parent())->remove(*inset_);
  // The parent is the overlay when there is a chip and this title itself when there is none;
  // asking for it covers both layouts.
  if (content_ && content_->get_parent()) static_cast<Gtk::Container*>(content_->get_parent())->remove(*content_);
  if (frame_ && frame_->get_parent() == this) remove();
}

// ---- PhoneTitle

PhoneTitle::Built PhoneTitle::build(const models::CloudPhone& phone) {
  // The column is owned by the unique_ptr, while everything packed below is managed by its
  // container. The raw pointers returned beside it are therefore valid only as long as the column
  // lives.
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);

  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->set_halign(Gtk::ALIGN_CENTER);
  if (auto accessible = row->get_accessible()) {
    accessible->set_role(Atk::ROLE_HEADING);
    accessible->set_name(phone.name);
  }
  auto* markBox = Gtk::manage(new Gtk::EventBox());
  markBox->set_visible_window(false);
  markBox->set_valign(Gtk::ALIGN_CENTER);
  markBox->add(*Gtk::manage(new AppIcon(theme::planIcon(phone.plan), 21, AppColors::textSecondary())));
  Tooltip::attach(*markBox, phone.plan.name + " plan", PhoneFact::kTooltipDelay);
  row->pack_start(*markBox, false, false);

  auto* name = Gtk::manage(new Gtk::Label());
  setOneLine(*name, phone.name, AppText::titleSm());
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->set_xalign(0);
  // The name takes the room the mark leaves, so in a narrow window it is the name that shortens to
  // an ellipsis while the mark keeps its size.
  row->pack_start(*name, true, true);
  column->pack_start(*row, false, false);

  auto* facts = Gtk::manage(new PhoneFacts(phone, layout::WrapAlign::center));
  column->pack_start(*facts, false, false);
  column->show_all();
  return {std::move(column), name, markBox, facts};
}

PhoneTitle::PhoneTitle(const models::CloudPhone& phone, std::string pageName, std::function<void()> onBack)
    : PhoneTitle(build(phone), std::move(pageName), std::move(onBack)) {}

// Only built.content is moved into the base, which is constructed first; the three borrowed
// pointers are still intact when the members copy them afterwards.
PhoneTitle::PhoneTitle(Built built, std::string pageName, std::function<void()> onBack)
    : CenteredTitle(std::move(pageName), std::move(built.content), std::move(onBack)),
      name_(built.name),
      planMark_(built.planMark),
      facts_(built.facts) {}

}  // namespace zelvo::ui
