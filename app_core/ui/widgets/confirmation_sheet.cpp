/*
 * Builds the content of a yes/no sheet, optionally gated by a typed word, and turns the outcome
 * into a Future<bool>. The constructor stacks the widgets in a column, then rebuild() gives the
 * confirm button its label, look and enabled state, and does so again whenever the typed text
 * changes. confirm() and cancel() pop the sheet with true or false. showConfirmationSheet() pushes
 * it on the root navigator and completes the future from the route's result, or with false at once
 * when there is no navigator.
 */
#include "ui/widgets/confirmation_sheet.h"

#include <gtkmm/viewport.h>

#include "core/text/confirm_text.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/runtime/navigator.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// A child no wider than `limit`, centred; its height follows that width.
class WidthLimit : public Gtk::Bin {
 public:
  WidthLimit(Gtk::Widget& child, int limit) : limit_(limit) {
    // With no window of its own, the bin has none to move on allocation; it only records its area
    // and places the child.
    set_has_window(false);
    add(child);
    child.show();
  }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    get_child()->get_preferred_width(minimum, natural);
    // Capping both values keeps minimum <= natural: a child asking for 120 and 420 under a limit
    // of 300 reports 120 and 300.
    minimum = std::min(minimum, limit_);
    natural = std::min(natural, limit_);
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    // Asks at the width the child will really get, the same minimum on_size_allocate uses.
    // Measuring at a wider offer would reserve too few lines for wrapped text.
    get_child()->get_preferred_height_for_width(std::min(width, limit_), minimum, natural);
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    get_preferred_height_for_width_vfunc(limit_, minimum, natural);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    set_allocation(allocation);
    const int width = std::min(allocation.get_width(), limit_);
    // Spare width is split evenly: in 500 px with a limit of 300, the child starts 100 px in.
    Gtk::Allocation inner(allocation.get_x() + (allocation.get_width() - width) / 2, allocation.get_y(), width,
                          allocation.get_height());
    get_child()->size_allocate(inner);
  }

 private:
  int limit_;
};

std::unique_ptr<Gtk::Label> centredText(const std::string& text, const theme::TextStyle& style) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_xalign(0.5);
  applyTextStyle(*label, style);
  return label;
}

}  // namespace

ConfirmationSheet::ConfirmationSheet(std::string title, std::string message, std::string confirmLabel,
                                     ConfirmationOptions options)
    : confirmLabel_(std::move(confirmLabel)), options_(std::move(options)) {
  // No sideways scrolling, so the labels wrap to the sheet's width; content that is too tall
  // scrolls vertically.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_propagate_natural_height(true);
  set_shadow_type(Gtk::SHADOW_NONE);
  const theme::Color c = accent();

  auto gap = [this](int height) {
    auto spacer = std::make_unique<Gtk::Box>();
    spacer->set_size_request(-1, height);
    column_.pack_start(*spacer, false, false);
    // parts_ owns the widget. It is not managed by the container, so destroying it would also take
    // it out of the column.
    parts_.push_back(std::move(spacer));
  };
  auto place = [this](std::unique_ptr<Gtk::Widget> part) {
    column_.pack_start(*part, false, false);
    parts_.push_back(std::move(part));
  };

  if (options_.icon) {
    const IconSpec* icon = options_.icon;
    // The painter captures the colour and the icon pointer by value, so the accent is fixed when
    // the sheet is built and the icon must outlive the tile. The 26 px icon is centred in 52 px by
    // an offset of (52 - 26) / 2 = 13.
    auto tile = std::make_unique<PaintedBox>([](int& w, int& h) { w = h = 52; },
                                             [c, icon](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                                               setSourceColor(canvas->cobj(), c.withAlpha(0.13));
                                               roundedRectangle(canvas->cobj(), 0, 0, 52, 52, 16);
                                               canvas->fill();
                                               paintIconAt(canvas, *icon, c, 13, 13, 26);
                                             });
    tile->set_halign(Gtk::ALIGN_CENTER);
    place(std::move(tile));
    gap(14);
  }
  place(centredText(title, AppText::displayFace(700, 20, 26, {.letterSpacing = -0.16})));
  gap(10);
  auto messageLabel = centredText(message, AppText::bodyFace(400, 13.5, 20, {.color = AppColors::textSecondary()}));
  place(std::make_unique<WidthLimit>(*messageLabel, 300));
  // The width limiter does not own its child, so the label needs its own place in parts_.
  parts_.push_back(std::move(messageLabel));
  if (options_.note) {
    gap(10);
    auto note = centredText(*options_.note, AppText::bodyFace(400, 12.5, 18, {.color = noteColor()}));
    place(std::make_unique<WidthLimit>(*note, 290));
    parts_.push_back(std::move(note));
  }
  if (options_.typeToConfirm) {
    const std::string& word = *options_.typeToConfirm;
    gap(16);
    place(centredText("Type \u201c" + word + "\u201d to confirm",
                      AppText::bodyFace(400, 12, 16, {.color = AppColors::textSecondary()})));
    gap(8);
    controller_ = std::make_unique<TextController>();
    typed_ = std::make_unique<AppTextField>(
        *controller_, AppTextField::Options{.hint = word, .label = "Type " + word + " to confirm", .hideLabel = true});
    column_.pack_start(*typed_, false, false);
    // rebuild() dereferences confirm_, which is created further down, so the text must not change
    // before construction gets there.
    typedWatch_ = controller_->addListener([this] { rebuild(); });
  }
  gap(20);
  // Left blank here; the rebuild() at the end of the constructor fills in label, action and
  // enabled state.
  confirm_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{});
  column_.pack_start(*confirm_, false, false);
  gap(6);
  auto cancelLabel = std::make_unique<Gtk::Label>(options_.cancelLabel);
  applyTextStyle(*cancelLabel,
                 AppText::bodyFace(600, 14.5, 14.5 * 15 / 13.5, {.color = AppColors::textSecondary()}));
  cancelLabel->set_size_request(-1, 48);
  PressScale::Options cancelSurface;
  cancelSurface.onTap = [this] { cancel(); };
  cancelSurface.pressedScale = 0.97;
  cancelSurface.focusRadius = 10;
  cancelSurface.semanticLabel = options_.cancelLabel;
  cancel_ = std::make_unique<PressScale>(std::move(cancelSurface));
  cancel_->add(*cancelLabel);
  column_.pack_start(*cancel_, false, false);
  parts_.push_back(std::move(cancelLabel));

  add(column_);
  // A plain box cannot scroll by itself, so GTK wraps it in a viewport, which would draw its own
  // frame.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  show_all();
  rebuild();
}

ConfirmationSheet::~ConfirmationSheet() = default;

theme::Color ConfirmationSheet::accent() const {
  if (options_.destructive) return AppColors::error();
  return options_.confirmColor.value_or(AppColors::accent());
}

theme::Color ConfirmationSheet::noteColor() const { return options_.noteColor.value_or(AppColors::warning()); }

bool ConfirmationSheet::canConfirm() const {
  if (!options_.typeToConfirm) return true;
  // Without a text field the comparison runs against an empty string.
  return typedConfirmationMatches(controller_ ? controller_->text() : std::string(), *options_.typeToConfirm);
}

void ConfirmationSheet::rebuild() {
  PrimaryButton::Options button;
  button.label = confirmLabel_;
  button.onPressed = [this] { confirm(); };
  button.height = 52;
  button.radius = 16;
  button.expand = true;
  button.fillColor = accent();
  button.labelStyle = AppText::bodyFace(600, 15.5, 15.5 * 16 / 14.5);
  button.enabled = canConfirm();
  // Replaces the whole option set, so anything the button should keep must be set in this method.
  confirm_->setOptions(std::move(button));
}

void ConfirmationSheet::confirm() {
  // Checked again because this method is public and can be reached without the button's enabled
  // state.
  if (!canConfirm()) return;
  // Desktops give no haptic impulse; the kit's press feedback is all there is.
  popModal(*this, true);
}

void ConfirmationSheet::cancel() { popModal(*this, false); }

Future<bool> showConfirmationSheet(Gtk::Widget& context, std::string title, std::string message,
                                   std::string confirmLabel, ConfirmationOptions options,
                                   ConfirmationSheet** opened) {
  Completer<bool> done;
  auto content = std::make_unique<ConfirmationSheet>(std::move(title), std::move(message), std::move(confirmLabel),
                                                     std::move(options));
  // Taken before the move; moving the unique_ptr leaves the object where it is. The sheet owns it,
  // so the pointer handed out through `opened` is valid only while the sheet lives, which
  // aliveWatch() lets a caller track.
  ConfirmationSheet* made = content.get();
  if (opened) *opened = nullptr;
  auto sheet = std::make_unique<AppSheet>(std::move(content), theme::Insets{22, 10, 22, 22});
  if (Navigator* navigator = Navigator::rootOf(context)) {
    if (opened) *opened = made;
    navigator->push<bool>(makeModalRoute(makeSheetStage(std::move(sheet)), "Dismiss"),
                          [done](std::optional<bool> confirmed) mutable {
                            // A dismissal brings no value and counts as false.
                            if (!done.isCompleted()) done.complete(confirmed.value_or(false));
                          });
  } else {
    done.complete(false);
  }
  return done.future();
}

}  // namespace zelvo::ui
