/*
 * Builds the widgets of the phone page: the drawn phone with its chip, the state banners, the
 * primary button and the dock buttons. FilledBox paints the rounded background that the banner,
 * the chip and the pills share. PhonePicture takes condition, drawing, accessible name and tag
 * from one phone at one `now`, so they all speak of the same moment. Taps leave through the
 * callbacks handed in; no phone command is run here. Inner widgets are mostly managed by their
 * container, while a widget returned as a unique_ptr belongs to the caller.
 */
#include "ui/screens/device_detail/phone_page_pieces.h"

#include <pango/pango.h>

#include "core/artwork/device_artwork.h"
#include "core/models/phone_condition.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/phone_signs.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/device_artwork/device_artwork_view.h"
#include "ui/screens/device_detail/phone_actions.h"
#include "ui/widgets/indicators.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::Color;

// The chip and the mark lie on the drawn phone's dark glass in both palettes.
constexpr Color kChipFill = Color::fromArgb(0xB3000000);
constexpr Color kChipText = Color::fromArgb(0xE6FFFFFF);
constexpr Color kChipUrgent = Color::fromArgb(0xFFF2B46B);
// The top byte is the alpha: 0x99 is 153 of 255, so this black covers 60 percent, against about 70
// for the chip's 0xB3.
constexpr Color kGlassFill = Color::fromArgb(0x99000000);

// An ellipsizing label asks for a small minimum width, so a long name is cut at its end in a
// narrow row instead of forcing the row wider.
void styleLabel(Gtk::Label& label, const theme::TextStyle& style) {
  applyTextStyle(label, style);
  label.set_ellipsize(Pango::ELLIPSIZE_END);
  label.set_single_line_mode(true);
  label.set_xalign(0);
}

}  // namespace

// Asks for what the child asks, but no more than cap_: with a cap of 120, a child wanting 200 is
// reported as 120 and one wanting 80 stays at 80. An absent or hidden child counts as 0.
void WidthCap::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
    child->get_preferred_width(minimum, natural);
  }
  minimum = std::min(minimum, cap_);
  natural = std::min(natural, cap_);
}

// The cap works on the request alone: whatever width the parent then gives goes to the child in
// full, so the parent must not stretch this widget if the cap is to hold.
void WidthCap::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (Gtk::Widget* child = get_child(); child && child->get_visible()) child->size_allocate(allocation);
}

FilledBox::FilledBox(Color fill, std::optional<Color> border, double radius)
    : fill_(fill), border_(border), radius_(radius) {
  // Without a visible window of its own the box paints on its parent's, so what lies behind shows
  // at the rounded corners.
  set_visible_window(false);
}

bool FilledBox::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  cairo_t* cr = canvas->cobj();
  // The half-pixel inset lets a border of width 1 fall on whole pixels instead of smearing over
  // two. The radius stops at half the height, so 99 on a box 26 high becomes 13, a pill.
  roundedRectangle(cr, 0.5, 0.5, w - 1, h - 1, std::min(radius_, h / 2));
  setSourceColor(cr, fill_);
  if (border_) {
    // The preserve form keeps the path for the stroke; a plain fill would clear it and no border
    // would appear.
    cairo_fill_preserve(cr);
    setSourceColor(cr, *border_);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  // The base handler draws the child, so it runs last; painting after it would cover the child.
  return Gtk::EventBox::on_draw(canvas);
}

NoticeBox::NoticeBox(const devices::PhoneNotice& notice)
    : FilledBox(toneColor(notice.tone).withAlpha(0.08), toneColor(notice.tone).withAlpha(0.35), 14) {
  const Color colour = toneColor(notice.tone);
  row_.set_margin_start(11);
  row_.set_margin_end(12);
  row_.set_margin_top(9);
  row_.set_margin_bottom(9);

  auto* disc = Gtk::make_managed<FilledBox>(colour.withAlpha(0.2), std::nullopt, 9);
  disc->set_size_request(18, 18);
  disc->set_valign(Gtk::ALIGN_START);
  // The notice must carry an icon, since it is dereferenced here.
  auto* icon = Gtk::make_managed<AppIcon>(*notice.icon, 12, colour);
  icon->set_halign(Gtk::ALIGN_CENTER);
  icon->set_valign(Gtk::ALIGN_CENTER);
  disc->add(*icon);
  row_.pack_start(*disc, Gtk::PACK_SHRINK);

  // The separator is part of this string, so the bold range measured from it below ends exactly
  // where the body starts.
  const std::string title = notice.title + ". ";
  label_.set_text(title + notice.body);
  label_.set_line_wrap(true);
  label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label_.set_xalign(0);
  label_.set_valign(Gtk::ALIGN_START);
  const auto style = theme::AppText::bodyFace(400, 12, 16.0 / 12).withColor(AppColors::textPrimary());
  AttrListPtr attributes = textAttributes(style, textScale());
  // The title's weight as an attribute over its bytes: the texts are never read as markup.
  PangoAttribute* bold = pango_attr_weight_new(PANGO_WEIGHT_SEMIBOLD);
  // Pango counts in UTF-8 bytes with the end left out: "Café. " has 6 characters but 7 bytes,
  // which gives 0 to 7. Counting characters would end the bold too early.
  bold->start_index = 0;
  bold->end_index = static_cast<guint>(title.size());
  // The list takes ownership of the attribute, so it must not be freed here.
  pango_attr_list_insert(attributes.get(), bold);
  gtk_label_set_attributes(label_.gobj(), attributes.get());
  row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  add(row_);
  show_all_children();
}

// Start alignment keeps the chip at its natural size in the corner; an overlay child that fills
// would be stretched over the whole drawing.
TimeChip::TimeChip(const devices::PhoneTag& tag, const IconSpec* icon, std::optional<Color> iconColor)
    : FilledBox(kChipFill, std::nullopt, 99), urgent_(tag.urgent) {
  row_.set_margin_start(9);
  row_.set_margin_end(9);
  row_.set_margin_top(5);
  row_.set_margin_bottom(5);
  if (icon) row_.pack_start(*Gtk::make_managed<AppIcon>(*icon, 14, iconColor), Gtk::PACK_SHRINK);
  label_.set_text(tag.text);
  styleLabel(label_, theme::AppText::badge().withColor(tag.urgent ? kChipUrgent : kChipText));
  row_.pack_start(label_, Gtk::PACK_SHRINK);
  add(row_);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  show_all_children();
}

// For "Work phone": a label "Open phone" gives "Open Work phone", an acting "Start" gives "Start,
// Work phone", and a "Restarting" that does not act gives "Work phone, Restarting". The first case
// hangs on the exact words "Open phone", so rewording that label elsewhere drops it into the
// general form.
std::string pictureLabel(const models::CloudPhone& phone, const devices::PhonePrimary& primary) {
  if (!primary.acts) return phone.name + ", " + primary.label;
  if (primary.label == "Open phone") return "Open " + phone.name;
  return primary.label + ", " + phone.name;
}

// Layers from the bottom up: the artwork and its mark sit in an inner overlay inside the pressable
// surface, and the chip lies over that surface as its sibling. A tap on the mark therefore stays
// within the surface, while the chip needs either its own tap or pass-through.
PhonePicture::PhonePicture(const models::CloudPhone& phone, double width, devices::WalletCents wallet, Instant now,
                           std::function<void()> onTap, std::function<void()> onShareChip) {
  const double height = artwork::DeviceArtwork::outlineHeightFor(width);
  const auto condition = models::conditionOf(phone, now);
  artwork_ = std::make_unique<DeviceArtworkView>(
      artwork::DeviceArtwork::condition(phone, width, height, {.full = true, .placeholder = false}, now));
  if (condition == models::PhoneCondition::expired) artwork_->set_opacity(0.65);

  auto* stack = Gtk::make_managed<Gtk::Overlay>();
  stack->add(*artwork_);
  if (condition == models::PhoneCondition::online && !phone.detailPicture()) {
    auto* mark = Gtk::make_managed<FilledBox>(kGlassFill, std::nullopt, 99);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_margin_start(11);
    row->set_margin_end(11);
    row->set_margin_top(7);
    row->set_margin_bottom(7);
    row->pack_start(*Gtk::make_managed<AppIcon>(icons::picture, 13, kChipText), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>("No picture yet");
    styleLabel(*text, theme::AppText::bodyFace(600, 11, 12.0 / 11).withColor(kChipText));
    row->pack_start(*text, Gtk::PACK_SHRINK);
    mark->add(*row);
    mark->set_halign(Gtk::ALIGN_CENTER);
    mark->set_valign(Gtk::ALIGN_CENTER);
    // The surface's accessible label already speaks for the phone, so the mark's box is flagged as
    // redundant to assistive tools.
    atk_object_set_role(mark->get_accessible()->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
    stack->add_overlay(*mark);
    glass_ = mark;
  }
  surface_ = std::make_unique<PressScale>(
      PressScale::Options{.onTap = std::move(onTap),
                          .pressedScale = 0.98,
                          .semanticLabel = pictureLabel(phone, devices::primaryFor(phone, now))});
  surface_->add(*stack);
  // The cast drops fractions, so a width of 180.7 asks for 180.
  surface_->set_size_request(static_cast<int>(width), static_cast<int>(height));
  add(*surface_);

  // No tag means no chip, and both chip pointers then stay null. A width below kCompactTagBelow
  // asks for the compact tag.
  if (const auto tag = devices::tagFor(phone, wallet, width < devices::kCompactTagBelow, now)) {
    if (phone.sharedFrom) {
      const std::string kind = phone.sharedFrom->fromTransfer ? "Kept after transfer" : "Shared with you";
      // The chip's fill is dark in both palettes, so its sign takes the dark palette's colour even
      // while the app is light.
      chip_ = Gtk::make_managed<TimeChip>(*tag, &theme::shareSignIcon(phone),
                                          theme::shareSignColor(phone, theme::AppPalette::dark()));
      // Only a shared phone's chip takes taps of its own; onShareChip is left unused otherwise.
      // The margins go on this surface rather than on the chip, so the gap around it is not part
      // of what can be pressed.
      ownChipSurface_ = std::make_unique<PressScale>(PressScale::Options{
          .onTap = std::move(onShareChip), .pressedScale = 0.95, .semanticLabel = kind + ", " + tag->text + ", details"});
      chipSurface_ = ownChipSurface_.get();
      chipSurface_->set_tooltip_text(kind);
      chipSurface_->add(*chip_);
      chipSurface_->set_halign(Gtk::ALIGN_START);
      chipSurface_->set_valign(Gtk::ALIGN_START);
      chipSurface_->set_margin_start(8);
      chipSurface_->set_margin_end(8);
      chipSurface_->set_margin_top(11);
      add_overlay(*chipSurface_);
    } else {
      chip_ = Gtk::make_managed<TimeChip>(*tag, nullptr, std::nullopt);
      chip_->set_margin_start(8);
      chip_->set_margin_end(8);
      chip_->set_margin_top(11);
      add_overlay(*chip_);
      // Taps on an own phone's chip reach the drawn phone below.
      set_overlay_pass_through(*chip_, true);
    }
  }
  show_all_children();
}

// Defaulted here, where DeviceArtworkView is a complete type; the header only declares it, and its
// unique_ptr could not delete it there.
PhonePicture::~PhonePicture() = default;

// The ring is drawn 2 smaller than the size asked for: 17 makes a spinner of 15.
std::unique_ptr<Gtk::Widget> busyMark(Color colour, int size) {
  auto mark = std::make_unique<Spinner>(Spinner::Options{
      .size = size - 2, .color = colour, .trackColor = colour.withAlpha(0.18), .strokeWidth = 1.8});
  mark->set_valign(Gtk::ALIGN_CENTER);
  return mark;
}

// A primary that acts becomes a real button in its tone's colour. Otherwise onTap is dropped and a
// muted pill shows the label, with a spinner while busy or the icon when not.
std::unique_ptr<Gtk::Widget> primaryButton(const devices::PhonePrimary& primary, int height,
                                           std::function<void()> onTap) {
  const Color fill = toneColor(primary.tone);
  if (primary.acts) {
    return std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = primary.label,
                                                                  .onPressed = std::move(onTap),
                                                                  .icon = primary.icon,
                                                                  .height = height,
                                                                  .expand = true,
                                                                  .fillColor = fill,
                                                                  .labelStyle = theme::AppText::buttonLg()});
  }
  auto pill = std::make_unique<FilledBox>(AppColors::surface1(), AppColors::border(), 14);
  // A width of -1 leaves the width to the content and the parent; only the height is fixed.
  pill->set_size_request(-1, height);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 9);
  row->set_halign(Gtk::ALIGN_CENTER);
  row->set_valign(Gtk::ALIGN_CENTER);
  row->set_margin_start(12);
  row->set_margin_end(12);
  const Color muted = AppColors::textSecondary();
  if (primary.busy) {
    row->pack_start(*Gtk::manage(busyMark(muted, 17).release()), Gtk::PACK_SHRINK);
  } else {
    // A primary that neither acts nor is busy must bring an icon, since it is dereferenced here.
    row->pack_start(*Gtk::make_managed<AppIcon>(*primary.icon, 17, muted), Gtk::PACK_SHRINK);
  }
  auto* label = Gtk::make_managed<Gtk::Label>(primary.label);
  styleLabel(*label, theme::AppText::button().withColor(muted));
  row->pack_start(*label, Gtk::PACK_SHRINK);
  pill->add(*row);
  // Without a tap the surface reads as a button that cannot be pressed, named by the label.
  auto still = std::make_unique<PressScale>(
      PressScale::Options{.hoverTint = false, .semanticLabel = primary.label, .tabStop = false});
  // release() and manage() pass the pill from its unique_ptr to the surface, which then deletes
  // it; keeping both owners would free it twice.
  still->add(*Gtk::manage(pill.release()));
  still->show_all();
  return still;
}

// The box and its content are managed by the button, so the returned pointer is the one thing the
// caller has to keep. The label serves both as the visible text and as the accessible name.
std::unique_ptr<Gtk::Widget> dockButton(const IconSpec& icon, const std::string& label, std::function<void()> onTap) {
  auto button = std::make_unique<PressScale>(
      PressScale::Options{.onTap = std::move(onTap), .pressedScale = 0.96, .semanticLabel = label});
  auto* box = Gtk::make_managed<FilledBox>(AppColors::surface1(), AppColors::divider(), 14);
  box->set_size_request(-1, 46);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_halign(Gtk::ALIGN_CENTER);
  row->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*Gtk::make_managed<AppIcon>(icon, 17, AppColors::textPrimary()), Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(label);
  styleLabel(*text, theme::AppText::bodyFace(500, 11, 14.0 / 11).withColor(AppColors::textSecondary()));
  row->pack_start(*text, Gtk::PACK_SHRINK);
  box->add(*row);
  button->add(*box);
  button->show_all();
  return button;
}

}  // namespace zelvo::ui
