#pragma once

#include <gst/gst.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/api/gateway/gateway_records.h"
#include "core/util/gptr.h"

namespace zelvo::api {

enum class CaptureKind { microphone, camera };

// What is asked of the device: the user-media constraints of a microphone or a camera.
struct CaptureConstraints {
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;
  static constexpr int kDefaultFps = 30;

  CaptureKind kind = CaptureKind::microphone;
  CameraFacing facing = CameraFacing::front;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  int fps = kDefaultFps;

  static CaptureConstraints microphone() { return {}; }
  static CaptureConstraints camera(const CameraRequest& request);
  // The constraints in the form of the user-media request.
  nlohmann::json toJson() const;
  // "audio" or "video".
  const char* trackKind() const { return kind == CaptureKind::microphone ? "audio" : "video"; }
};

// The element descriptions capture uses; empty means the machine's own device (PipeWire or PulseAudio for sound,
// v4l2 for pictures). Tests put GStreamer's test sources here.
struct CaptureSources {
  std::string microphone;
  std::string camera;
};

// The system, or its desktop portal, refused this program the device (not a device that is missing or broken).
class CaptureRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One captured device: a source bin giving raw sound or pictures, its device opened. Releasing (or dropping) it
// stops the source and takes it out of the pipeline it was put in.
class CapturedStream {
 public:
  CapturedStream(GPtr<GstElement> bin, CaptureKind kind) : bin_(std::move(bin)), kind_(kind) {}
  ~CapturedStream() { release(); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  GstElement* bin() const { return bin_.get(); }
  CaptureKind kind() const { return kind_; }
  bool isReleased() const { return !bin_; }
  void release();

 private:
  GPtr<GstElement> bin_;
  CaptureKind kind_;
};

// Opens the device: the source described for its kind (or the first installed of the machine's), shaped by the
// constraints, brought to READY so that a missing or refused device fails here with the library's error: a refusal
// as CaptureRefused, anything else as std::runtime_error.
std::unique_ptr<CapturedStream> openCapture(const CaptureConstraints& constraints, const CaptureSources& sources);
// Processes that captured at the moment (all sessions).
int liveCaptures();

}  // namespace zelvo::api
