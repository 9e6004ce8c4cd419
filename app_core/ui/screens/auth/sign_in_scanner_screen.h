#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>
#include <string>

#include "core/api/webrtc/frame_sink.h"
#include "core/auth/sign_in_scan.h"
#include "core/platform/qr_scanner.h"
#include "core/util/async/alive_guard.h"
#include "ui/runtime/clock_scope.h"

namespace zelvo::ui {

class BackChip;
class TapTargetInset;

// A full-window camera page that reads QR codes and takes only this app's sign-in links: the first one replaces
// the page with the approval of that request.
class SignInScannerScreen : public Gtk::Overlay {
 public:
  // Without a scanner of its own the page reads the machine's first camera.
  explicit SignInScannerScreen(std::unique_ptr<QrScanner> scanner = nullptr);
  ~SignInScannerScreen() override;

  const auth::SignInScan& scan() const { return scan_; }
  const std::optional<CameraProblem>& cameraProblem() const { return problem_; }
  // The lines of the bottom card as shown (tests).
  std::vector<std::string> cardLines() const;

 private:
  void detected(const std::vector<ScannedCode>& codes);
  void showProblem(CameraProblem problem);
  void renderCard();
  bool drawPicture(const Cairo::RefPtr<Cairo::Context>& canvas);

  std::unique_ptr<QrScanner> scanner_;
  auth::SignInScan scan_{[this]() -> Clock& { return clockOf(*this); }};
  std::optional<api::VideoFrame> frame_;
  std::optional<CameraProblem> problem_;

  Gtk::DrawingArea picture_;
  Gtk::Label problemText_;
  Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<TapTargetInset> inset_;
  std::unique_ptr<BackChip> back_;
  Gtk::Label title_;
  std::unique_ptr<Gtk::Box> card_;
  Gtk::Label pointAt_;
  Gtk::Label warming_;
  Gtk::Label rejection_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
