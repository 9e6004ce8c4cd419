/*
 * Shows the fingerprint prompts over the viewer and asks for confirmation in a sheet. The overlay
 * and the sheet listen to the same FingerprintPrompts model and rebuild their widgets from it on a
 * change, and the overlay's present also opens one sheet at a time and looks for the next prompt
 * when it closes. Replaced widgets go to retireLater, since a rebuild can start inside a button's
 * own tap. The sheet can outlive the overlay, so the overlay's destructor tells it to let go of
 * the model.
 */
#include "ui/screens/viewer/fingerprint_prompt_overlay.h"

#include <gtkmm/eventbox.h>

#include <algorithm>

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/retire_later.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

namespace {

using theme::Color;

// Alpha 0xE6 is 230 of 255, about 90%, so a little of the picture shows through.
constexpr Color kPromptBox = Color::fromArgb(0xE6101413);

// A dark rounded ground for the overlay's boxes.
class DarkBox : public Gtk::EventBox {
 public:
  explicit DarkBox(int maxWidth) : maxWidth_(maxWidth) {
    // Without a window of its own the box paints onto its parent's surface, and what lies beneath
    // stays visible outside the rounded corners.
    set_visible_window(false);
    set_app_paintable(true);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    roundedRectangle(canvas->cobj(), 0, 0, get_allocated_width(), get_allocated_height(), 14);
    canvas->set_source_rgba(kPromptBox.red, kPromptBox.green, kPromptBox.blue, kPromptBox.alpha);
    canvas->fill();
    return Gtk::EventBox::on_draw(canvas);
  }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::EventBox::get_preferred_width_vfunc(minimum, natural);
    // Caps the width so that long text wraps: with a limit of 300, a natural width of 420 becomes
    // 300. The minimum is lowered with it, because GTK requires a minimum no larger than the
    // natural width.
    natural = std::min(natural, maxWidth_);
    minimum = std::min(minimum, natural);
  }

 private:
  int maxWidth_;
};

// A busy pill gets an empty onTap besides its other text, so a tap has no second unlock to start.
std::unique_ptr<Gtk::Widget> unlockPill(bool busy, std::function<void()> onTap) {
  auto pill = std::make_unique<PressScale>(PressScale::Options{
      .onTap = busy ? std::function<void()>() : std::move(onTap), .pressedScale = 0.96, .hoverTint = false,
      .semanticLabel = std::string("Unlock with your fingerprint, face or screen lock"), .minSize = 34,
      .focusRadius = 17});
  const std::string text = busy ? "Unlocking" : "Unlock";
  auto* face = Gtk::manage(new PaintedBox(
      [](int& w, int& h) {
        w = 112;
        h = 34;
      },
      nullptr));
  // Set after construction because the painter needs the face itself to lay out its text; the face
  // owns the painter, so the pointer stays good for as long as the painter exists.
  face->setPainter([face, text](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
    cairo_t* cr = canvas->cobj();
    // The half pixel inset puts the 1 wide outline on whole pixels: at height 34 its centre runs
    // from 0.5 to 33.5.
    roundedRectangle(cr, 0.5, 0.5, w - 1, h - 1, (h - 1) / 2);
    setSourceColor(cr, kPromptBox);
    cairo_fill_preserve(cr);
    setSourceColor(cr, theme::AppPalette::dark().accent.withAlpha(0.45));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    auto label = lineLayout(*face, text, theme::AppText::bodyFace(600, 13, 16).withColor(theme::AppPalette::dark().textPrimary));
    // Icon 13, gap 7, then the text, centred as one group. A label 48 wide makes 68, so the icon
    // starts at (112 - 68) / 2 = 22 and the text at 42.
    const double content = 13 + 7 + layoutWidth(label);
    const double x = (w - content) / 2;
    paintIconAt(canvas, icons::lock, theme::AppPalette::dark().accent, x, (h - 13) / 2, 13);
    showLayout(cr, label, x + 20, (h - layoutHeight(label)) / 2);
  });
  pill->add(*face);
  pill->set_halign(Gtk::ALIGN_CENTER);
  return pill;
}

// The label belongs to parts; the returned pointer is only for placing it during the same build.
Gtk::Label* wrappedLabel(std::vector<std::unique_ptr<Gtk::Widget>>& parts, const std::string& text,
                         const theme::TextStyle& style) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_line_wrap(true);
  label->set_max_width_chars(40);
  applyTextStyle(*label, style);
  Gtk::Label* made = label.get();
  parts.push_back(std::move(label));
  return made;
}

}  // namespace

// ---- The overlay

FingerprintPromptOverlay::FingerprintPromptOverlay(viewer::FingerprintPrompts& prompts,
                                                   std::function<void()> onOpenSettings)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), prompts_(prompts), onOpenSettings_(std::move(onOpenSettings)) {
  set_name("fingerprint-overlay");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_START);
  watch_ = prompts_.addListener([this] {
    build();
    present();
  });
  // The painters read palette colours, so a kept drawing would go on showing the old ones.
  paletteWatch_ = onPaletteChanged([this] { forgetDrawing(); });
  build();
}

FingerprintPromptOverlay::~FingerprintPromptOverlay() {
  // sheet_ is a bare pointer to a widget the navigator can destroy first, so it is followed only
  // while its watch still holds.
  if (sheet_ && sheetAlive_) sheet_->modelGone();
}

void FingerprintPromptOverlay::on_map() {
  Gtk::Box::on_map();
  if (shown_) return;
  shown_ = true;
  // After the first frame: a prompt taken before the viewer showed gets its sheet now.
  Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
    if (alive) present();
  });
}

// Makes the content anew from the model's state. The children leave the box before their owners
// are handed to retireLater, and the state watches go before the buttons they belong to.
void FingerprintPromptOverlay::build() {
  for (Gtk::Widget* child : get_children()) remove(*child);
  partWatches_.clear();
  retireLater(std::move(parts_));
  parts_.clear();
  forgetDrawing();
  const theme::TextStyle message = theme::AppText::bodyFace(500, 12.5, 17).withColor(theme::AppPalette::dark().textPrimary);
  if (prompts_.showsUnlock()) {
    // The pill is left out only when there is a PIN hint and the lock screen is not asking; then
    // the hint text stands alone.
    if (prompts_.lockScreenAsking() || !prompts_.pinHint()) {
      auto pill = unlockPill(prompts_.confirming() || prompts_.waking(), [this] {
        spawn("viewer", "fingerprint unlock", prompts_.unlock(), alive_.token());
      });
      pack_start(*pill, Gtk::PACK_SHRINK);
      // These widgets are not managed by GTK: packing one does not hand over ownership, so parts_
      // must keep it for as long as it is shown.
      parts_.push_back(std::move(pill));
    }
    // The PIN hint comes before an error: with both present only the hint is shown.
    std::optional<std::string> said = prompts_.pinHint() ? std::optional<std::string>(
                                                               viewer::FingerprintPrompts::kPinHintText)
                                                         : prompts_.error();
    if (said) {
      auto box = std::make_unique<DarkBox>(300);
      Gtk::Label* text = wrappedLabel(parts_, *said, message);
      text->set_justify(Gtk::JUSTIFY_CENTER);
      text->property_margin() = 10;
      box->add(*text);
      box->set_halign(Gtk::ALIGN_CENTER);
      pack_start(*box, Gtk::PACK_SHRINK);
      parts_.push_back(std::move(box));
    }
  } else if (prompts_.showsOffHint()) {
    auto box = std::make_unique<DarkBox>(340);
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->property_margin() = 10;
    auto icon = std::make_unique<PaintedBox>(
        [](int& w, int& h) {
          w = 16;
          h = 16;
        },
        [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
          paintIconAt(canvas, icons::lock, theme::AppPalette::dark().textSecondary, 0, 0, 16);
        });
    icon->set_valign(Gtk::ALIGN_START);
    icon->set_margin_top(2);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(icon));
    auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    Gtk::Label* text = wrappedLabel(
        parts_, "Fingerprint unlock is off. Turn it on in Settings to answer the phone's fingerprint requests here.",
        message.withColor(theme::AppPalette::dark().textSecondary));
    text->set_xalign(0);
    column->pack_start(*text, Gtk::PACK_SHRINK);
    auto settings = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = "Settings", .onTap = [this] {
          if (onOpenSettings_) onOpenSettings_();
        },
        .color = theme::AppPalette::dark().accent});
    settings->set_halign(Gtk::ALIGN_START);
    settings->set_size_request(-1, 34);
    column->pack_start(*settings, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(settings));
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    parts_.push_back(std::move(column));
    auto hide = std::make_unique<AppIconButton>(AppIconButton::Options{
        .icon = &icons::closeCross, .onTap = [this] { prompts_.putAwayOffHint(); }, .size = 34, .iconSize = 14,
        .backgroundColor = Color{0, 0, 0, 0}, .outlineColor = std::nullopt, .iconColor = theme::AppPalette::dark().textSecondary,
        .tooltip = std::string("Hide this")});
    hide->set_valign(Gtk::ALIGN_START);
    row->pack_end(*hide, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(hide));
    box->add(*row);
    parts_.push_back(std::move(row));
    pack_start(*box, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(box));
  }
  // Every button repaints itself on hover, press and focus; the kept drawing goes with it.
  for (const auto& part : parts_) {
    // parts_ holds the nested widgets as well as the outer boxes, so buttons inside the row are
    // found without walking the tree.
    if (auto* surface = dynamic_cast<PressScale*>(part.get())) {
      partWatches_.push_back(surface->onStateChanged([this] { forgetDrawing(); }));
    }
  }
  show_all();
}

// Draws the children once into an offscreen surface and afterwards only lays that surface down,
// until forgetDrawing clears it or the area or scale differs.
bool FingerprintPromptOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const Gtk::Allocation box = get_allocation();
  const Gtk::Allocation clip = get_clip();
  // The clip comes in the same coordinates as the allocation, and the surface needs it from the
  // box's corner: a box at x 100 with its clip at 97 gives an area starting at -3.
  const Gdk::Rectangle area(clip.get_x() - box.get_x(), clip.get_y() - box.get_y(), clip.get_width(),
                            clip.get_height());
  const int scale = get_scale_factor();
  // With no window to model the surface on, or next to no area, the children are drawn directly
  // and nothing is kept.
  if (!get_window() || area.get_width() <= 1 || area.get_height() <= 1) return Gtk::Box::on_draw(canvas);
  if (drawn_ && (!(drawnArea_ == area) || drawnScale_ != scale)) forgetDrawing();
  if (!drawn_) {
    // The size is in device pixels: an area 300 wide at scale 2 needs 600, while the drawing below
    // still works in units of 300.
    cairo_surface_t* surface = gdk_window_create_similar_image_surface(
        get_window()->gobj(), CAIRO_FORMAT_ARGB32, area.get_width() * scale, area.get_height() * scale, scale);
    // The true says the reference is already ours; the wrapper takes it over and releases it, so
    // the surface does not leak.
    auto drawn = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(surface, true));
    auto offscreen = Cairo::Context::create(drawn);
    // Moves the area's corner to the surface's origin: a start at -3 is shifted by 3, which keeps
    // the focus rings inside. Setting the source below shifts it back.
    offscreen->translate(-area.get_x(), -area.get_y());
    Gtk::Box::on_draw(offscreen);
    drawn->flush();
    drawn_ = drawn;
    drawnArea_ = area;
    drawnScale_ = scale;
  }
  canvas->set_source(drawn_, area.get_x(), area.get_y());
  canvas->paint();
  return false;
}

void FingerprintPromptOverlay::on_style_updated() {
  forgetDrawing();
  Gtk::Box::on_style_updated();
}

// Leaves at once while a sheet is open, before the first map or while unmapped, so the listener
// can call it on each change.
void FingerprintPromptOverlay::present() {
  if (presenting_ || !shown_ || !get_mapped()) return;
  const auto prompt = prompts_.sheetPrompt();
  if (!prompt) return;
  presenting_ = true;
  // The coroutine takes all it needs as parameters, which are copied into its frame. Captures
  // would live in the lambda object, which is gone when present returns while the coroutine still
  // waits.
  auto run = [](FingerprintPromptOverlay* self, AliveWatch alive, std::string id) -> Task<void> {
    viewer::FingerprintPrompts& prompts = self->prompts_;
    std::function<std::unique_ptr<Gtk::Widget>()> builder = [self, alive, &prompts, id] {
      auto sheet = std::make_unique<FingerprintPromptSheet>(prompts, id);
      // The overlay may have gone by the time the sheet is built; it is remembered only if there
      // is still an overlay to remember it.
      if (alive) {
        self->sheet_ = sheet.get();
        self->sheetAlive_ = sheet->aliveWatch();
      }
      return std::make_unique<AppSheet>(std::move(sheet));
    };
    Future<std::optional<bool>> closed = showAppSheet<bool>(*self, builder);
    co_await std::move(closed);
    // The wait can outlast the overlay, so no member is touched before this check.
    if (!alive) co_return;
    // Cleared before present is called again below; otherwise that call would stop at its first
    // test and a waiting prompt would get no sheet.
    self->presenting_ = false;
    // Put away while the phone still asks: not offered again.
    if (prompts.prompt() && prompts.prompt()->promptId() == id) prompts.setAside(id);
    self->present();
  };
  spawn("viewer", "fingerprint sheet", run(this, alive_.watch(), prompt->promptId()));
}

// ---- The sheet

FingerprintPromptSheet::FingerprintPromptSheet(viewer::FingerprintPrompts& prompts, std::string promptId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), prompts_(prompts), promptId_(std::move(promptId)) {
  set_name("fingerprint-sheet");
  watch_ = prompts_.addListener([this] {
    if (closed_) return;
    // A different prompt counts as the end of this one: the sheet closes and does not switch over
    // to the new id.
    if (prompts_.prompt() && prompts_.prompt()->promptId() == promptId_) {
      build();
      return;
    }
    // Set before the pop is queued, so further changes and modelGone cannot queue a second one.
    closed_ = true;
    // From the loop: the change may come from inside this sheet's own button.
    Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
      if (alive) popModal(*this);
    });
  });
  build();
}

FingerprintPromptSheet::~FingerprintPromptSheet() = default;

// The flag and the disconnect come before the closed_ test, because a sheet already closing stays
// pressable until its idle call runs. After them neither the listener nor the confirm button
// reaches the model.
void FingerprintPromptSheet::modelGone() {
  modelGone_ = true;
  watch_.disconnect();
  if (closed_) return;
  closed_ = true;
  Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
    if (alive) popModal(*this);
  });
}

// The title, text and error labels are members and are packed again on each build; only the tile
// and the buttons are made anew and retired.
void FingerprintPromptSheet::build() {
  for (Gtk::Widget* child : get_children()) remove(*child);
  retireLater(std::move(parts_));
  parts_.clear();
  const theme::AppPalette& palette = theme::AppColors::palette();
  auto tile = std::make_unique<PaintedBox>(
      [](int& w, int& h) {
        w = 52;
        h = 52;
      },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
        // Read at paint time, so a repaint after a palette change uses the new colours without a
        // rebuild.
        const theme::AppPalette& now = theme::AppColors::palette();
        roundedRectangle(canvas->cobj(), 0, 0, w, h, 16);
        setSourceColor(canvas->cobj(), now.accentTint);
        canvas->fill();
        paintIconAt(canvas, icons::lock, now.accent, (w - 24) / 2, (h - 24) / 2, 24);
      });
  tile->set_halign(Gtk::ALIGN_START);
  pack_start(*tile, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(tile));

  setSheetTitle(title_, "Your phone is asking for your fingerprint");
  title_.set_margin_top(16);
  pack_start(title_, Gtk::PACK_SHRINK);
  const bool enroll = prompts_.prompt() && prompts_.prompt()->reason() == api::BiometricReason::enroll;
  text_.set_text(enroll ? "Settings on it is adding your fingerprint."
                        : "An app on it asked. You can see it on the phone's screen, behind this.");
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  applyTextStyle(text_, theme::AppText::body().withColor(palette.textSecondary));
  text_.set_margin_top(8);
  pack_start(text_, Gtk::PACK_SHRINK);
  // The removal at the top took out an earlier error label, so an error that has cleared
  // disappears here simply by not being packed.
  if (prompts_.error()) {
    error_.set_text(*prompts_.error());
    error_.set_xalign(0);
    error_.set_line_wrap(true);
    applyTextStyle(error_, theme::AppText::body().withColor(palette.warning));
    error_.set_margin_top(10);
    pack_start(error_, Gtk::PACK_SHRINK);
  }
  auto confirm = std::make_unique<PrimaryButton>(PrimaryButton::Options{
      .label = "Confirm with your fingerprint, face or screen lock", .onPressed = [this] {
        if (modelGone_) return;
        spawn("viewer", "fingerprint confirm", prompts_.confirm(), alive_.token());
      },
      .height = 52, .expand = true, .enabled = !prompts_.confirming()});
  confirm->set_margin_top(20);
  pack_start(*confirm, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(confirm));
  // Only closes the sheet. The overlay's coroutine is waiting for that, and it sets the prompt
  // aside if the phone is still asking.
  auto later = std::make_unique<AppTextButton>(AppTextButton::Options{.label = "Not now", .onTap = [this] {
    popModal(*this);
  }});
  later->set_size_request(-1, 48);
  later->set_halign(Gtk::ALIGN_CENTER);
  pack_start(*later, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(later));
  show_all();
}

}  // namespace zelvo::ui
