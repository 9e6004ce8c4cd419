/*
 * Draws the small pieces that the sign-in pages share: the Google mark, the glow, the footer link,
 * the "or" line and the provider button. The two free paint functions work at the canvas origin,
 * so a widget or a page can call them after its own translate. GoogleG and AmbientGlow merely wrap
 * them, while PlatformAuthButton gets the mark as a function in its options. Theme colours of the
 * painted parts are read while painting, those of the labels once in the constructor.
 */
#include "ui/screens/auth/auth_widgets.h"

#include <cairomm/pattern.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/svg_path.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/icon_painter.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

struct MarkPart {
  std::uint32_t argb;
  const char* path;
};

// Google's published sign-in mark on its 48-unit square, in the order it is painted.
constexpr MarkPart kGoogleMark[] = {
    {0xFF4285F4,
     "M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6c4.51-4.18 "
     "7.09-10.36 7.09-17.65z"},
    {0xFF34A853,
     "M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 "
     "6.19C6.51 42.62 14.62 48 24 48z"},
    {0xFFFBBC05,
     "M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 24c0 3.88.92 7.54 "
     "2.56 10.78l7.97-6.19z"},
    {0xFFEA4335,
     "M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 "
     "13.72 17.74 9.5 24 9.5z"},
};

// Parses the four path strings at the first call and keeps the result in a function-local static,
// so later paints only replay it. The order is that of kGoogleMark, which lets paintGoogleG use
// one index for both the shape and its colour.
const std::vector<SvgPath>& googleMarkPaths() {
  static const std::vector<SvgPath> paths = [] {
    std::vector<SvgPath> out;
    for (const MarkPart& part : kGoogleMark) out.push_back(parseSvgPath(part.path));
    return out;
  }();
  return paths;
}

}  // namespace

void paintGoogleG(const Cairo::RefPtr<Cairo::Context>& canvas, double size) {
  canvas->save();
  // Maps the 48-unit square onto the asked size: at 18 the factor is 0.375, so the middle at 24
  // lands on 9.
  canvas->scale(size / 48, size / 48);
  const auto& paths = googleMarkPaths();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // save() does not cover the current path, so anything the caller had left in it would be
    // filled along with the first part.
    canvas->begin_new_path();
    addSvgPath(canvas, paths[i]);
    setSourceColor(canvas->cobj(), theme::Color::fromArgb(kGoogleMark[i].argb));
    canvas->fill();
  }
  canvas->restore();
}

void paintAmbientGlow(const Cairo::RefPtr<Cairo::Context>& canvas, double size, theme::Color color, double opacity) {
  const double r = size / 2;
  // Both circles share the centre and the outer radius is half the side, 260 for a side of 520.
  // The corners of the square lie beyond that radius, where Cairo carries on the last stop, which
  // has alpha 0, so no square edge shows.
  auto gradient = Cairo::RadialGradient::create(r, r, 0, r, r, r);
  gradient->add_color_stop_rgba(0, color.red, color.green, color.blue, opacity);
  gradient->add_color_stop_rgba(1, color.red, color.green, color.blue, 0);
  canvas->save();
  canvas->set_source(gradient);
  canvas->rectangle(0, 0, size, size);
  canvas->fill();
  canvas->restore();
}

GoogleG::GoogleG(int size) : size_(size) { set_size_request(size, size); }

bool GoogleG::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  paintGoogleG(canvas, size_);
  return true;
}

AmbientGlow::AmbientGlow() { set_size_request(kSize, kSize); }

bool AmbientGlow::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  paintAmbientGlow(canvas, kSize, AppColors::accent(), kOpacity);
  return true;
}

AuthFooterLink::AuthFooterLink(std::string prompt, std::string link, std::function<void()> action)
    : PressScale([&] {
        // This lambda runs at once to build the base class, before any label exists. It may move
        // the action away, but prompt and link are only read, because the constructor body still
        // needs them.
        PressScale::Options surface;
        surface.onTap = std::move(action);
        surface.pressedScale = 0.97;
        // Joined without a separator, and the two labels are packed without spacing, so the space
        // between them has to come from the texts, as in "New to Zelvo Cloud? ".
        surface.semanticLabel = prompt + link;
        surface.isLink = true;
        return surface;
      }()) {
  prompt_.set_text(prompt);
  applyTextStyle(prompt_, AppText::bodyFace(400, 13, 13 * 1.2, {.color = AppColors::textSecondary()}));
  link_.set_text(link);
  applyTextStyle(link_, AppText::link(AppText::bodyFace(400, 13, 13 * 1.2)));
  line_.pack_start(prompt_, false, false);
  line_.pack_start(link_, false, false);
  line_.set_halign(Gtk::ALIGN_CENTER);
  add(line_);
  set_halign(Gtk::ALIGN_CENTER);
  set_margin_top(15);
  set_margin_bottom(25);
  show_all();
}

AuthFooterLink::~AuthFooterLink() = default;

OrDivider::OrDivider()
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      left_([](int& w, int& h) { w = 0, h = 1; },
            [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
              setSourceColor(canvas->cobj(), AppColors::divider());
              canvas->rectangle(0, 0, width, height);
              canvas->fill();
            }),
      right_([](int& w, int& h) { w = 0, h = 1; },
             [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
               setSourceColor(canvas->cobj(), AppColors::divider());
               canvas->rectangle(0, 0, width, height);
               canvas->fill();
             }) {
  // The two lines ask for no width and a height of 1. They are packed to expand and the word is
  // not, so they share what the word and its margins of 12 leave over.
  word_.set_text("or");
  applyTextStyle(word_, AppText::bodyFace(600, 12, 16, {.color = AppColors::textMuted(), .letterSpacing = 0.1}));
  word_.set_margin_start(12);
  word_.set_margin_end(12);
  left_.set_valign(Gtk::ALIGN_CENTER);
  right_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(left_, true, true);
  pack_start(word_, false, false);
  pack_start(right_, true, true);
  show_all();
}

OrDivider::~OrDivider() = default;

PlatformAuthButton::PlatformAuthButton(Options options)
    : PressScale([&] {
        PressScale::Options surface;
        // A copy, because the base class is built first and the whole of options is moved into
        // options_ only afterwards.
        surface.onTap = options.action;
        surface.pressedScale = 0.97;
        surface.semanticLabel = options.label;
        surface.focusRadius = 14;
        return surface;
      }()),
      options_(std::move(options)),
      face_([this](int& w, int& h) { w = 0, h = options_.height; },
            [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
              paint(canvas, width, height);
            }) {
  // The callbacks of face_ read options_ through this when they run. options_ is declared before
  // face_, so it is built earlier and destroyed later; keep that order.
  add(face_);
  show_all();
}

PlatformAuthButton::~PlatformAuthButton() = default;

PlatformAuthButton::Options PlatformAuthButton::google(std::function<void()> action) {
  // Fill and label colour are left unset, so paint falls back to the theme's colours.
  return {.label = "Continue with Google",
          .height = 48,
          .labelSize = 14.5,
          .mark = [](const Cairo::RefPtr<Cairo::Context>& canvas, double size) { paintGoogleG(canvas, size); },
          .action = std::move(action)};
}

void PlatformAuthButton::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  // Inset by half a pixel so that the outline of width 1, centred on the path, covers whole pixels
  // from 0 to 1. The fill keeps the path for the stroke that follows.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 14);
  setSourceColor(cr, options_.fill.value_or(AppColors::surface2()));
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  constexpr double kMark = 18;
  constexpr double kSpace = 10;
  // With a mark, a width of 320 leaves 320 - 32 - 28 = 260 for the label. A label 150 wide then
  // makes a group of 178, so the mark starts at 71 and the label at 99. The lower bound of 0
  // covers a button narrower than its own margins.
  const double roomForLabel = std::max(0.0, width - 32 - (options_.mark ? kMark + kSpace : 0));
  auto layout = lineLayout(*this, options_.label,
                           AppText::bodyFace(600, options_.labelSize, options_.labelSize * 1.25,
                                             {.color = options_.labelColor.value_or(AppColors::textPrimary())}),
                           static_cast<int>(roomForLabel));
  const double labelWidth = layoutWidth(layout);
  const double total = labelWidth + (options_.mark ? kMark + kSpace : 0);
  double x = (width - total) / 2;
  if (options_.mark) {
    // The translate must not outlast the mark, since the label below is placed in the button's own
    // coordinates.
    canvas->save();
    canvas->translate(x, (height - kMark) / 2);
    options_.mark(canvas, kMark);
    canvas->restore();
    x += kMark + kSpace;
  }
  showLayout(cr, layout, x, (height - layoutHeight(layout)) / 2);
}

}  // namespace zelvo::ui
