#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::api {
class VideoFrame;
struct CaptureSources;
}  // namespace zelvo::api

namespace zelvo {

// One code found in a camera picture; no text when its content is not text.
struct ScannedCode {
  std::optional<std::string> rawValue;
};

// Why the camera cannot be used.
enum class CameraProblem { permissionDenied, noCamera, other };

// A camera that reads QR codes. Started, it hands over on the main loop the codes of each picture that holds any,
// the pictures to show, and the camera's failure. Nothing is handed over once it is stopped or gone.
class QrScanner {
 public:
  virtual ~QrScanner() = default;

  std::function<void(const std::vector<ScannedCode>&)> onDetect;
  // Reading codes failed (the picture itself still comes).
  std::function<void(const std::string& message)> onDetectError;
  std::function<void(CameraProblem)> onCameraProblem;
  std::function<void(const api::VideoFrame&)> onPicture;

  virtual void start() = 0;
  virtual void stop() = 0;
};

// The machine's first camera (v4l2), its pictures read by zbar; `sources.camera` replaces the device (tests).
std::unique_ptr<QrScanner> makeCameraQrScanner(const api::CaptureSources& sources);

}  // namespace zelvo
