/*
 * Shows the live camera picture behind a square frame and turns the first accepted QR code into a
 * move to the approval page. The scanner reports through callbacks: frames are kept in frame_ and
 * painted by drawPicture(), codes go through scan_, and a camera problem replaces the picture with
 * text. scan_ decides what a code means and, when its state changes, has renderCard() update the
 * bottom card. The callbacks are set before the scanner starts, and the destructor stops and
 * destroys the scanner while the widgets they touch still exist.
 */
#include "ui/screens/auth/sign_in_scanner_screen.h"

#include <cairomm/surface.h>

#include <algorithm>

#include "core/api/webrtc/host_capture.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/app/pages.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/press_helpers.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kFrameSide = 240;
constexpr double kFrameRadius = 18;
constexpr double kScannerCardRadius = 16;
// The page is dark whatever the palette, as a camera view is.
constexpr theme::Color kWhite = theme::Color::fromArgb(0xFFFFFFFF);

// The bottom card: its lines on the raised surface.
class ScanCard : public Gtk::Box {
 public:
  ScanCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    lines_.set_margin_start(18);
    lines_.set_margin_end(18);
    lines_.set_margin_top(16);
    lines_.set_margin_bottom(16);
    pack_start(lines_, true, true);
  }
  ~ScanCard() override { remove(lines_); }
  Gtk::Box& lines() { return lines_; }

 protected:
  // The rounded background goes down first and the base class then draws the lines over it; the
  // other way round, the fill would hide them.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    roundedRectangle(canvas->cobj(), 0, 0, get_allocated_width(), get_allocated_height(), kScannerCardRadius);
    setSourceColor(canvas->cobj(), AppColors::surface1());
    canvas->fill();
    return Gtk::Box::on_draw(canvas);
  }

 private:
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 6};
};

void prepare(Gtk::Label& label, const theme::TextStyle& style) {
  label.set_line_wrap(true);
  // A tiny natural width keeps a long wrapping label from asking for its whole text on one line;
  // it wraps to the width its container gives it.
  label.set_max_width_chars(1);
  label.set_xalign(0);
  applyTextStyle(label, style);
}

}  // namespace

SignInScannerScreen::SignInScannerScreen(std::unique_ptr<QrScanner> scanner) : scanner_(std::move(scanner)) {
  set_name("sign-in-scanner-screen");
  if (!scanner_) scanner_ = makeCameraQrScanner(api::CaptureSources{});

  // The picture fills the page; the frame over it is drawn, so it takes no presses.
  picture_.set_hexpand(true);
  picture_.set_vexpand(true);
  picture_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& canvas) { return drawPicture(canvas); });
  add(picture_);

  prepare(problemText_, AppText::bodyFace(500, 15, 22, {.color = kWhite}));
  problemText_.set_xalign(0.5F);
  problemText_.set_justify(Gtk::JUSTIFY_CENTER);
  problemText_.set_halign(Gtk::ALIGN_CENTER);
  problemText_.set_valign(Gtk::ALIGN_CENTER);
  problemText_.set_size_request(320, -1);
  // Keeps the show_all() below from showing this label while there is no problem; showProblem()
  // shows it by hand.
  problemText_.set_no_show_all(true);
  add_overlay(problemText_);

  back_ = std::make_unique<BackChip>([this] {
    if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
  });
  inset_ = std::make_unique<TapTargetInset>(BackChip::overhangOf(), TapTargetInset::Direction::left);
  inset_->add(*back_);
  inset_->set_valign(Gtk::ALIGN_CENTER);
  top_.pack_start(*inset_, false, false);
  title_.set_text("Sign in on a computer");
  applyTextStyle(title_, AppText::titleXs().withColor(kWhite));
  top_.pack_start(title_, false, false);
  top_.set_valign(Gtk::ALIGN_START);
  top_.set_halign(Gtk::ALIGN_START);
  top_.set_margin_top(16);
  top_.set_margin_start(16);
  add_overlay(top_);

  auto card = std::make_unique<ScanCard>();
  Gtk::Box& lines = card->lines();
  card_ = std::move(card);
  prepare(pointAt_, AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()}));
  pointAt_.set_text("Point the camera at the code on the computer's screen.");
  prepare(warming_, AppText::bodyFace(400, 12.5, 17, {.color = AppColors::textSecondary()}));
  warming_.set_text("Getting the scanner ready. The first scan on a phone takes a moment.");
  prepare(rejection_, AppText::bodyFace(600, 13.5, 19, {.color = AppColors::warning()}));
  lines.pack_start(pointAt_, false, false);
  lines.pack_start(warming_, false, false);
  lines.pack_start(rejection_, false, false);
  card_->set_valign(Gtk::ALIGN_END);
  card_->set_halign(Gtk::ALIGN_CENTER);
  card_->set_size_request(420, -1);
  card_->set_margin_bottom(28);
  add_overlay(*card_);
  show_all();
  // Set once show_all() has run, so that a later show_all() from a container cannot undo what
  // renderCard() chose. The first state comes from the renderCard() call below.
  warming_.set_no_show_all(true);
  rejection_.set_no_show_all(true);

  scan_.onChanged = [this] { renderCard(); };
  scanner_->onDetect = [this](const std::vector<ScannedCode>& codes) { detected(codes); };
  scanner_->onDetectError = [this](const std::string& message) { scan_.detectError(message); };
  scanner_->onCameraProblem = [this](CameraProblem problem) { showProblem(problem); };
  // Only the newest frame is kept. Since queue_draw() merely asks for a redraw, several frames
  // arriving before it leave just the last one to paint.
  scanner_->onPicture = [this](const api::VideoFrame& frame) {
    frame_ = frame;
    picture_.queue_draw();
  };
  renderCard();
  scanner_->start();
}

SignInScannerScreen::~SignInScannerScreen() {
  // Cleared first, so that nothing scan_ reports during the teardown reaches renderCard().
  scan_.onChanged = nullptr;
  scanner_->stop();
  // scanner_ is the first member declared and would otherwise be destroyed last, after the labels
  // and the picture its callbacks use.
  scanner_.reset();
  inset_->remove();
}

std::vector<std::string> SignInScannerScreen::cardLines() const {
  std::vector<std::string> lines{pointAt_.get_text()};
  if (warming_.get_visible()) lines.emplace_back(warming_.get_text());
  if (rejection_.get_visible()) lines.emplace_back(rejection_.get_text());
  return lines;
}

void SignInScannerScreen::detected(const std::vector<ScannedCode>& codes) {
  const std::optional<std::string> id = scan_.detect(codes);
  // No id means nothing to open, so the scanner keeps running and the next codes come here again.
  if (!id) return;
  // Stopped before the navigation, so that further codes do not start a second one.
  scanner_->stop();
  Navigator* navigator = Navigator::of(*this);
  Route* route = Navigator::routeOf(*this);
  if (!navigator || !route) return;
  // The next page is built before replace() runs, so this page still exists while it is passed as
  // .from. Nothing here may touch a member after replace(), as the page may be gone.
  navigator->replace(*route, std::make_unique<PageRoute>(Pages::build(PageKey::approveSignIn, {.from = this, .code = *id})));
}

void SignInScannerScreen::showProblem(CameraProblem problem) {
  // Nothing on this page clears problem_ again. A frame that still arrives afterwards is stored
  // but not painted, because drawPicture() looks at problem_ first.
  problem_ = problem;
  frame_.reset();
  problemText_.set_text(auth::cameraProblemText(problem));
  problemText_.show();
  picture_.queue_draw();
}

void SignInScannerScreen::renderCard() {
  // A rejection takes the place of the warming hint, so the card has two lines at most: with both
  // present, only the rejection joins the pointing line.
  warming_.set_visible(scan_.warming() && !scan_.rejection());
  rejection_.set_visible(scan_.rejection().has_value());
  if (scan_.rejection()) rejection_.set_text(*scan_.rejection());
}

bool SignInScannerScreen::drawPicture(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double width = picture_.get_allocated_width();
  const double height = picture_.get_allocated_height();
  canvas->set_source_rgb(0, 0, 0);
  canvas->paint();
  if (problem_) return true;
  // A frame without width or height is skipped, since the scale below divides by both.
  if (frame_ && frame_->width() > 0 && frame_->height() > 0) {
    // Cropped to cover the page.
    auto surface = Cairo::ImageSurface::create(const_cast<unsigned char*>(frame_->pixels()), Cairo::FORMAT_RGB24,
                                               frame_->width(), frame_->height(), frame_->stride());
    // The larger ratio covers the page and the overflow is cut evenly. For a 1200 by 800 page and
    // a 640 by 480 frame the ratios are 1.875 and 1.67; 1.875 gives a height of 900, so the offset
    // is (800 - 900) / 2 = -50 and 50 px are lost at the top and at the bottom.
    const double scale = std::max(width / frame_->width(), height / frame_->height());
    canvas->save();
    canvas->translate((width - frame_->width() * scale) / 2, (height - frame_->height() * scale) / 2);
    canvas->scale(scale, scale);
    canvas->set_source(surface, 0, 0);
    canvas->paint();
    // Back to page coordinates; otherwise the square and its line width would be scaled and moved
    // with the picture.
    canvas->restore();
  }
  roundedRectangle(canvas->cobj(), (width - kFrameSide) / 2, (height - kFrameSide) / 2, kFrameSide, kFrameSide,
                   kFrameRadius);
  setSourceColor(canvas->cobj(), AppColors::accent());
  canvas->set_line_width(2);
  canvas->stroke();
  return true;
}

}  // namespace zelvo::ui
