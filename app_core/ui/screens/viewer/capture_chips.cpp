/*
 * Shows which capture devices are live and lets the user stop each one. CaptureChips makes both
 * chips once and afterwards only toggles their visibility, comparing each fresh read with the last
 * one shown. A tap passes the device to onStop and hides nothing itself; the chip goes when a
 * later read reports the device off. Measuring and painting a chip share the same constants and
 * must stay in step.
 */
#include "ui/screens/viewer/capture_chips.h"

#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

namespace {

using theme::Color;

// Fixed dark colours: the viewer's controls do not follow the theme.
constexpr Color kChipGround = Color::fromArgb(0xB8101413);
constexpr Color kDot = Color::fromArgb(0xFFDE897E);
constexpr Color kText = Color::fromArgb(0xF2FFFFFF);
constexpr Color kChipMark = Color::fromArgb(0xB3FFFFFF);
constexpr double kDotSize = 7;
constexpr double kChipMarkSize = 12;
constexpr double kSide = 12;
constexpr double kInner = 8;

theme::TextStyle chipText() { return theme::AppText::bodyFace(600, 12.5, 16).withColor(kText); }

}  // namespace

// The spoken label is built from label before the member initialiser moves it away: "Camera on"
// becomes "Camera on. Turn off".
CaptureOnChip::CaptureOnChip(std::string label, std::function<void()> onTap)
    : PressScale(Options{.onTap = std::move(onTap),
                         .pressedScale = 0.97,
                         .hoverTint = false,
                         .semanticLabel = label + ". Turn off",
                         .minSize = kHeight,
                         .focusRadius = kHeight / 2.0}),
      label_(std::move(label)),
      pill_(
          [this](int& w, int& h) {
            auto text = lineLayout(pill_, label_, chipText());
            // Text 70 wide gives 12 + 7 + 8 + 70 + 8 + 12 + 12 = 129; the cast drops any fraction.
            w = static_cast<int>(kSide + kDotSize + kInner + layoutWidth(text) + kInner + kChipMarkSize + kSide);
            h = kHeight;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
            cairo_t* cr = canvas->cobj();
            setSourceColor(cr, kChipGround);
            roundedRectangle(cr, 0, 0, w, h, h / 2);
            cairo_fill(cr);
            setSourceColor(cr, kDot);
            cairo_arc(cr, kSide + kDotSize / 2, h / 2, kDotSize / 2, 0, 2 * G_PI);
            cairo_fill(cr);
            auto text = lineLayout(pill_, label_, chipText());
            showLayout(cr, text, kSide + kDotSize + kInner, (h - layoutHeight(text)) / 2);
            // Placed from the right edge: at width 129 it starts at 105, 8 after text that runs
            // from 27 to 97.
            paintIconAt(canvas, icons::closeCross, kChipMark, w - kSide - kChipMarkSize, (h - kChipMarkSize) / 2, kChipMarkSize);
          }) {
  add(pill_);
  // Needed because CaptureChips excludes its chips from show_all, which would otherwise reveal the
  // pill.
  pill_.show();
}

CaptureOnChip::~CaptureOnChip() = default;

CaptureChips::CaptureChips(std::function<LiveDevices()> read, EventStream<>& changed,
                           std::function<void(viewer::Capture)> onStop)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, kGap), read_(std::move(read)) {
  set_name("viewer-capture-chips");
  set_halign(Gtk::ALIGN_END);
  set_valign(Gtk::ALIGN_START);
  // Keeps a show_all on a parent from revealing chips of devices that are off.
  set_no_show_all(true);
  camera_ = std::make_unique<CaptureOnChip>(viewer::captureTexts(viewer::Capture::camera).chipLabel,
                                            [onStop] { onStop(viewer::Capture::camera); });
  mic_ = std::make_unique<CaptureOnChip>(viewer::captureTexts(viewer::Capture::mic).chipLabel,
                                         [onStop] { onStop(viewer::Capture::mic); });
  for (CaptureOnChip* chip : {camera_.get(), mic_.get()}) {
    chip->set_halign(Gtk::ALIGN_END);
    chip->set_no_show_all(true);
    pack_start(*chip, Gtk::PACK_SHRINK);
  }
  watch_ = changed.listen([this] { follow(false); });
  // Forced, since shown_ starts with both off and an equal first read would return early.
  follow(true);
}

// watch_ is declared last, so it is destroyed before the chips its callback uses.
CaptureChips::~CaptureChips() = default;

void CaptureChips::follow(bool always) {
  const LiveDevices now = read_();
  if (!always && now == shown_) return;
  shown_ = now;
  camera_->set_visible(now.camera);
  mic_->set_visible(now.mic);
  set_visible(now.camera || now.mic);
}

CaptureOnChip* CaptureChips::chip(viewer::Capture kind) {
  CaptureOnChip* chip = kind == viewer::Capture::camera ? camera_.get() : mic_.get();
  return chip->get_visible() ? chip : nullptr;
}

}  // namespace zelvo::ui
