/*
 * Shows a code that a phone scans or the user types, and follows the sign-in until the phone
 * answers. PhoneSignInFlow does the work and holds the stage; PhoneSignInSheet owns it and redraws
 * from it on each onChanged, while its buttons only restart the flow or close the sheet.
 * QrCodeView encodes a text once and paints the resulting matrix. The flow's callbacks are set
 * before it is started, and cleared before the sheet goes. showPhoneSignInSheet() opens the sheet
 * and waits for it to close.
 */
#include "ui/screens/auth/phone_sign_in_sheet.h"

#include <atkmm/object.h>
#include <qrencode.h>

#include <cmath>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/screens/auth/problem_line.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;
using Stage = PhoneSignInFlow::Stage;

namespace {

// The size covers the modules alone; the white margin is added on each side, so the tile measures
// 196 + 2 × 12 = 220.
constexpr int kQrSize = 196;
constexpr int kQrMargin = 12;
constexpr double kQrRadius = 12;

}  // namespace

// ---- The QR code ----------------------------------------------------------------------------------------------------

std::vector<std::vector<bool>> QrCodeView::modulesOf(const std::string& text) {
  std::vector<std::vector<bool>> modules;
  // Version 0 lets the library choose the smallest symbol that fits, and the lowest correction
  // level keeps the modules few and therefore large. The text is encoded as bytes with its case
  // kept.
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  // The encoder returns null on failure, for instance for an empty or overlong text. The empty
  // matrix passes that on, and on_draw() then leaves the tile blank.
  if (!code) return modules;
  modules.resize(static_cast<std::size_t>(code->width));
  for (int y = 0; y < code->width; ++y) {
    auto& row = modules[static_cast<std::size_t>(y)];
    row.resize(static_cast<std::size_t>(code->width));
    // The library stores one byte per module, row after row, and only the lowest bit says dark or
    // light; the others describe the module's role. With a width of 25, column 3 of row 2 is byte
    // 53.
    for (int x = 0; x < code->width; ++x) row[static_cast<std::size_t>(x)] = code->data[y * code->width + x] & 1;
  }
  // The library allocated the symbol, so its own function frees it, once everything needed has
  // been copied.
  QRcode_free(code);
  return modules;
}

QrCodeView::QrCodeView(std::string text, int size) : modules_(modulesOf(text)), size_(size) {
  set_size_request(size + 2 * kQrMargin, size + 2 * kQrMargin);
  // Drawing starts at the left edge with a fixed side, so the widget must keep its requested
  // width; stretched, it would show the tile off centre.
  set_halign(Gtk::ALIGN_CENTER);
  get_accessible()->set_name("QR code for signing in");
  atk_object_set_role(get_accessible()->gobj(), ATK_ROLE_IMAGE);
}

bool QrCodeView::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double side = size_ + 2 * kQrMargin;
  // The white tile, whatever the palette: scanners need dark on light.
  canvas->begin_new_sub_path();
  // Four quarter circles, clockwise from the top right corner; Cairo joins each to the next with a
  // straight edge.
  canvas->arc(side - kQrRadius, kQrRadius, kQrRadius, -M_PI / 2, 0);
  canvas->arc(side - kQrRadius, side - kQrRadius, kQrRadius, 0, M_PI / 2);
  canvas->arc(kQrRadius, side - kQrRadius, kQrRadius, M_PI / 2, M_PI);
  canvas->arc(kQrRadius, kQrRadius, kQrRadius, M_PI, 3 * M_PI / 2);
  canvas->close_path();
  canvas->set_source_rgb(1, 1, 1);
  canvas->fill();
  if (modules_.empty()) return true;
  // Usually a fraction: 25 modules across 196 give 7.84 each. Rounded down, the first then spans
  // 12 to 19 and the second 19 to 27, so widths differ by a pixel but the edges meet.
  const double module = static_cast<double>(size_) / static_cast<double>(modules_.size());
  canvas->set_source_rgb(0, 0, 0);
  for (std::size_t y = 0; y < modules_.size(); ++y) {
    for (std::size_t x = 0; x < modules_[y].size(); ++x) {
      if (!modules_[y][x]) continue;
      // Whole pixels on both edges, so neighbouring modules meet without gaps.
      const double left = std::floor(kQrMargin + static_cast<double>(x) * module);
      const double top = std::floor(kQrMargin + static_cast<double>(y) * module);
      const double right = std::floor(kQrMargin + static_cast<double>(x + 1) * module);
      const double bottom = std::floor(kQrMargin + static_cast<double>(y + 1) * module);
      canvas->rectangle(left, top, right - left, bottom - top);
    }
  }
  // All dark modules are gathered in one path and filled together.
  canvas->fill();
  return true;
}

// ---- The sheet ------------------------------------------------------------------------------------------------------

PhoneSignInSheet::PhoneSignInSheet(AppState& state, std::function<void()> onSignedIn, Clock* clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      flow_(std::make_unique<PhoneSignInFlow>(state, std::move(onSignedIn), clock)) {
  setSheetTitle(title_, "Sign in with your phone");
  applyTextStyle(title_, AppText::titleXs());
  pack_start(title_, false, false);
  body_.set_margin_top(12);
  pack_start(body_, false, false);
  cancel_ = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Cancel", .onTap = [this] { popModal(*this); }, .color = AppColors::textSecondary()});
  cancel_->set_halign(Gtk::ALIGN_CENTER);
  cancel_->set_margin_top(14);
  pack_start(*cancel_, false, false);

  flow_->onChanged = [this] { render(); };
  // The true is only the sheet's closing result; the sign-in itself is reported through
  // onSignedIn, which was handed to the flow.
  flow_->onApprovedWhileShown = [this] { popModal(*this, true); };
  render();
  show_all();
  // The first request goes once the sheet stands.
  postToMain(alive_.watch(), [this] { flow_->start(); });
}

PhoneSignInSheet::~PhoneSignInSheet() {
  // Nothing may redraw a sheet that is going; an approval in flight still signs in.
  flow_->onChanged = nullptr;
  flow_->onApprovedWhileShown = nullptr;
}

// Adds a message and, unless action is empty, a button that starts the flow again. Both go into
// parts_, so the next full render() removes them.
void PhoneSignInSheet::showProblem(const std::string& text, const std::string& action) {
  auto row = std::make_unique<ProblemLine>(text);
  row->set_margin_top(12);
  body_.pack_start(*row, false, false);
  parts_.push_back(std::move(row));
  if (action.empty()) return;
  auto button = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = action, .onPressed = [this] { flow_->start(); }, .expand = true});
  button->set_margin_top(16);
  body_.pack_start(*button, false, false);
  parts_.push_back(std::move(button));
}

void PhoneSignInSheet::render() {
  const Stage stage = flow_->stage();
  // While the same code waits, a change only rewrites the countdown, which spares encoding the QR
  // code and rebuilding the body again. A new code is therefore drawn only if another stage was
  // rendered in between. drawn_ keeps the first call from trusting shown_.
  if (drawn_ && stage == shown_ && stage == Stage::waiting && countdown_) {
    countdown_->set_text("Expires in " + flow_->countdown());
    return;
  }
  drawn_ = true;
  shown_ = stage;
  // Parts are removed from the body before they go (a holder after what it holds).
  for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
    if ((*it)->get_parent() == &body_) body_.remove(**it);
  }
  parts_.clear();
  // Points into a label that parts_ owned, so it must be reset together with it.
  countdown_ = nullptr;

  const auto& answer = flow_->startAnswer();
  if (stage == Stage::starting) {
    auto space = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // Keeps room while the code is fetched, as high as the QR tile will be.
    space->set_size_request(-1, 220);
    auto spinner = std::make_unique<Gtk::Spinner>();
    spinner->set_size_request(24, 24);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_vexpand(true);
    spinner->start();
    space->pack_start(*spinner, true, true);
    body_.pack_start(*space, false, false);
    parts_.push_back(std::move(spinner));
    parts_.push_back(std::move(space));
  } else if (stage == Stage::waiting && answer) {
    auto instruction = std::make_unique<Gtk::Label>();
    setSheetText(*instruction,
                 "Open Zelvo Cloud on your phone, go to Account, then Sign in on a computer, and scan this.");
    body_.pack_start(*instruction, false, false);
    parts_.push_back(std::move(instruction));
    // Without an address to encode, the typed code below is the only way on.
    if (!answer->verificationUrl().empty()) {
      auto code = std::make_unique<QrCodeView>(answer->verificationUrl(), kQrSize);
      code->set_margin_top(16);
      body_.pack_start(*code, false, false);
      parts_.push_back(std::move(code));
    }
    auto userCode = std::make_unique<Gtk::Label>(answer->userCode());
    theme::TextStyle codeStyle = AppText::code();
    codeStyle.size = 30;
    codeStyle.height = 1.2;
    codeStyle.weight = 700;
    codeStyle.letterSpacing = 3;
    codeStyle.color = AppColors::textPrimary();
    applyTextStyle(*userCode, codeStyle);
    userCode->set_halign(Gtk::ALIGN_CENTER);
    userCode->set_margin_top(16);
    userCode->get_accessible()->set_name("Sign-in code");
    body_.pack_start(*userCode, false, false);
    auto countdown = std::make_unique<Gtk::Label>("Expires in " + flow_->countdown());
    applyTextStyle(*countdown, AppText::bodyFace(400, 12, 16, {.color = AppColors::textSecondary()}));
    countdown->set_halign(Gtk::ALIGN_CENTER);
    countdown->set_margin_top(6);
    // Taken before the label moves into parts_; the move hands over ownership but leaves the
    // object where it is.
    countdown_ = countdown.get();
    body_.pack_start(*countdown, false, false);
    parts_.push_back(std::move(userCode));
    parts_.push_back(std::move(countdown));
  } else if (stage == Stage::denied) {
    showProblem("Your phone refused this sign-in.", "Show a new code");
  } else if (stage == Stage::expired) {
    showProblem("This code has expired.", "Show a new code");
  } else if (stage == Stage::unavailable) {
    // An empty action leaves out the button, as asking again would not help; Cancel remains.
    showProblem("Signing in with your phone isn't available yet.", "");
  } else {
    // Catches every remaining stage, and also waiting without an answer, where there is no code to
    // draw.
    showProblem(flow_->error(), "Try again");
  }
  // New GTK widgets start hidden, and the constructor's show_all() reaches only the parts of the
  // first render.
  body_.show_all();
}

// The builder's references point into this coroutine's frame, which stands until the sheet has
// closed. The closing result is dropped, so a caller learns of success only through onSignedIn.
Task<void> showPhoneSignInSheet(Gtk::Widget& context, AppState& state, std::function<void()> onSignedIn) {
  auto closed = showAppSheet<bool>(context, [&state, &onSignedIn] {
    return std::make_unique<AppSheet>(std::make_unique<PhoneSignInSheet>(state, onSignedIn));
  });
  (void)co_await closed;
}

}  // namespace zelvo::ui
