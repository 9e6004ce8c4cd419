/*
 * Runs a camera through a GStreamer pipeline, reads QR codes with zbar and hands codes, pictures
 * and problems to callbacks on the main loop. The stream is split in two: codes are decoded on a
 * streaming thread, while pictures are only announced there and pulled on the main loop. Each
 * start and stop raises a run number, and posted work that carries an older number does nothing.
 * Streaming threads reach the scanner only through a small shared part, which must be in place
 * before the pipeline plays and may go only after it has stopped.
 */
#include "core/platform/camera_qr_scanner.h"

#include <fcntl.h>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <unistd.h>
#include <zbar.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/api/webrtc/frame_sink.h"
#include "core/api/webrtc/host_capture.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/main_context.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

constexpr const char* kScannerArea = "scanner";

// One branch reads codes from small grey pictures; the other gives the pictures to show. Both keep only the newest.
constexpr const char* kBranches =
    "tee name=split "
    "split. ! queue leaky=downstream max-size-buffers=1 ! videoconvert ! videoscale add-borders=true ! "
    "video/x-raw,format=GRAY8,width=640,height=360 ! appsink name=scan sync=false max-buffers=1 drop=true "
    "split. ! queue leaky=downstream max-size-buffers=1 ! videoconvert ! video/x-raw,format=BGRx ! "
    "appsink name=picture sync=false max-buffers=1 drop=true";

bool isVideoName(const std::string& name, unsigned long& number) {
  constexpr std::string_view kPrefix = "video";
  if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  const std::string digits = name.substr(kPrefix.size());
  // The digit test keeps stoul from throwing and the limit of four keeps the value in range:
  // video12 gives 12, while video1a and video12345 are refused.
  if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  number = std::stoul(digits);
  return true;
}

class CameraQrScanner final : public QrScanner {
 public:
  explicit CameraQrScanner(api::CaptureSources sources) : sources_(std::move(sources)) {}
  ~CameraQrScanner() override { stop(); }

  void start() override;
  void stop() override;

 private:
  // What the streaming threads share with the main loop; it outlives the pipeline.
  struct Shared {
    AliveWatch alive;
    CameraQrScanner* owner = nullptr;
    // The run number at the time of start, fixed afterwards so that streaming threads never read
    // the scanner's own counter.
    std::uint64_t run = 0;
    // True from the moment a picture is announced until the main loop comes to fetch it.
    std::atomic<bool> picturePending{false};
    // Set by the first pipeline error, so the errors that tend to follow it are not reported as
    // well.
    std::atomic<bool> failed{false};
  };

  void problem(CameraProblem problem);
  void deliverPicture(std::uint64_t run);
  static GstFlowReturn onScanSample(GstAppSink* sink, gpointer data);
  static GstFlowReturn onPictureSample(GstAppSink* sink, gpointer data);
  static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer data);

  api::CaptureSources sources_;
  std::unique_ptr<api::CapturedStream> capture_;
  GstElement* pipeline_ = nullptr;
  // Holds a reference of its own, given back in stop().
  GstElement* pictureSink_ = nullptr;
  std::unique_ptr<Shared> shared_;
  // Touched on the main loop only; a difference from a captured value means the scanner was
  // stopped or restarted meanwhile.
  std::uint64_t run_ = 0;
  AliveGuard alive_;
};

void CameraQrScanner::problem(CameraProblem problem) {
  // Never inside the caller's stack: the view may go as it shows the problem.
  const std::uint64_t run = run_;
  postToMain(alive_.watch(), [this, run, problem] {
    if (run != run_) return;
    // Stopping raises the run number, so a second problem posted by the same run is dropped and
    // the view hears of one.
    stop();
    if (onCameraProblem) onCameraProblem(problem);
  });
}

void CameraQrScanner::start() {
  if (pipeline_) return;
  // Raised before anything can fail, so that a problem posted below belongs to this run.
  ++run_;
  api::CaptureSources sources = sources_;
  // A camera source supplied by the caller skips both the device search and the trial opening.
  if (sources.camera.empty()) {
    const std::optional<std::string> device = firstVideoDevice();
    if (!device) {
      problem(CameraProblem::noCamera);
      return;
    }
    // Opened only to learn the reason when the device cannot be used, as errno tells a refused
    // permission from a missing camera. It is closed again at once, before the pipeline opens the
    // device for itself.
    const int descriptor = ::open(device->c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
      // Saved first, because building the log text may overwrite errno.
      const int error = errno;
      debugLog(kScannerArea, "camera not opened (" + std::string(g_strerror(error)) + ")");
      problem(cameraProblemOf(error));
      return;
    }
    ::close(descriptor);
    // The path is one we listed ("/dev/video" and digits), so it is safe inside the description.
    sources.camera = "v4l2src device=" + *device;
  }
  api::CaptureConstraints constraints;
  constraints.kind = api::CaptureKind::camera;
  try {
    capture_ = api::openCapture(constraints, sources);
  } catch (const std::exception& error) {
    debugLog(kScannerArea, std::string("camera not started (") + error.what() + ")");
    problem(CameraProblem::other);
    return;
  }

  GError* error = nullptr;
  // TRUE exposes the unlinked input of the tee as a pad of the bin, which lets the capture be
  // linked to both branches in one step.
  GstElement* branches = gst_parse_bin_from_description(kBranches, TRUE, &error);
  if (branches == nullptr) {
    debugLog(kScannerArea, std::string("no scan branch (") + (error ? error->message : "unknown error") + ")");
    g_clear_error(&error);
    // stop() returns early without a pipeline, so the capture has to be let go here.
    capture_.reset();
    problem(CameraProblem::other);
    return;
  }
  g_clear_error(&error);
  pipeline_ = gst_pipeline_new("qr-scanner");
  // Turns the floating reference into one this object owns and gives back in stop().
  gst_object_ref_sink(pipeline_);
  // Both bins must share a parent before they can be linked.
  gst_bin_add_many(GST_BIN(pipeline_), capture_->bin(), branches, nullptr);
  gst_element_link(capture_->bin(), branches);

  // Filled in completely before the pipeline plays, since the callbacks read it from other threads
  // without a lock.
  shared_ = std::make_unique<Shared>();
  shared_->alive = alive_.watch();
  shared_->owner = this;
  shared_->run = run_;
  GstAppSinkCallbacks scan{};
  // The sink copies this struct, so a local one is enough; the shared part passed along is not
  // copied and must outlive the pipeline.
  scan.new_sample = &CameraQrScanner::onScanSample;
  GstAppSinkCallbacks picture{};
  picture.new_sample = &CameraQrScanner::onPictureSample;
  if (GstElement* sink = gst_bin_get_by_name(GST_BIN(branches), "scan")) {
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &scan, shared_.get(), nullptr);
    gst_object_unref(sink);
  }
  // Kept, unlike the scan sink, because deliverPicture() pulls from it later on the main loop.
  pictureSink_ = gst_bin_get_by_name(GST_BIN(branches), "picture");
  if (pictureSink_) gst_app_sink_set_callbacks(GST_APP_SINK(pictureSink_), &picture, shared_.get(), nullptr);
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
  // Errors are handled on the thread that posts them, so no watch on the bus is needed.
  gst_bus_set_sync_handler(bus, &CameraQrScanner::onBusMessage, shared_.get(), nullptr);
  gst_object_unref(bus);
  // The half-started pipeline is left standing here; the posted problem takes it down through
  // stop().
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    debugLog(kScannerArea, "camera did not play");
    problem(CameraProblem::other);
  }
}

void CameraQrScanner::stop() {
  // Comes before the early return, so that a problem still waiting from a start that never got a
  // pipeline is dropped too.
  ++run_;
  if (!pipeline_) return;
  // NULL joins the streaming threads: nothing touches the shared part after this.
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  if (pictureSink_) gst_object_unref(pictureSink_);
  pictureSink_ = nullptr;
  // The capture is a child of the pipeline: it goes with it.
  if (capture_) capture_->release();
  capture_.reset();
  gst_object_unref(pipeline_);
  pipeline_ = nullptr;
  // Last, because the callbacks hold a raw pointer to it until the pipeline is down.
  shared_.reset();
}

GstFlowReturn CameraQrScanner::onScanSample(GstAppSink* sink, gpointer data) {
  // Streaming thread of the scan branch: zbar reads here so the main loop never waits for it.
  auto* shared = static_cast<Shared*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  // The pull gives null once the sink has stopped or reached its end, which is no error here.
  if (sample == nullptr) return GST_FLOW_OK;
  std::vector<ScannedCode> codes;
  GstVideoInfo info;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstVideoFrame frame;
  if (buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
      gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
    codes = decodeQrCodes(static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                          GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    gst_video_frame_unmap(&frame);
  }
  gst_sample_unref(sample);
  if (codes.empty()) return GST_FLOW_OK;
  CameraQrScanner* owner = shared->owner;
  const std::uint64_t run = shared->run;
  // The codes move into the task, and the owner is used only on the main loop, where stop() cannot
  // run in between the check and the call.
  postToMain(shared->alive, [owner, run, codes = std::move(codes)] {
    if (run == owner->run_ && owner->onDetect) owner->onDetect(codes);
  });
  return GST_FLOW_OK;
}

GstFlowReturn CameraQrScanner::onPictureSample(GstAppSink*, gpointer data) {
  // Streaming thread: the newest picture wins; one hand-off in flight.
  auto* shared = static_cast<Shared*>(data);
  // If three pictures arrive before the main loop gets a turn, the first posts a task and the
  // other two return here. The sink keeps only the third, and that is the one the task fetches.
  if (shared->picturePending.exchange(true)) return GST_FLOW_OK;
  CameraQrScanner* owner = shared->owner;
  const std::uint64_t run = shared->run;
  postToMain(shared->alive, [owner, run] { owner->deliverPicture(run); });
  return GST_FLOW_OK;
}

void CameraQrScanner::deliverPicture(std::uint64_t run) {
  // After a stop the shared part and the sink are gone; after a restart they belong to another
  // run.
  if (run != run_ || !shared_ || !pictureSink_) return;
  // Cleared before the pull: a picture arriving from here on posts a new task, whereas clearing
  // afterwards could leave it waiting with no one told.
  shared_->picturePending.store(false);
  // A timeout of zero keeps the main loop from waiting. Nothing may be there when an earlier task
  // has already fetched the picture.
  GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(pictureSink_), 0);
  if (sample == nullptr) return;
  std::optional<api::VideoFrame> frame = api::VideoFrame::fromSample(sample);
  gst_sample_unref(sample);
  if (frame && onPicture) onPicture(*frame);
}

GstBusSyncReply CameraQrScanner::onBusMessage(GstBus*, GstMessage* message, gpointer data) {
  // Any thread of the pipeline.
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return GST_BUS_DROP;
  auto* shared = static_cast<Shared*>(data);
  if (shared->failed.exchange(true)) return GST_BUS_DROP;
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  // Copied because the error is freed before the posted task runs.
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  CameraQrScanner* owner = shared->owner;
  const std::uint64_t run = shared->run;
  postToMain(shared->alive, [owner, run, text] {
    if (run != owner->run_) return;
    debugLog(kScannerArea, "camera failed (" + text + ")");
    owner->problem(CameraProblem::other);
  });
  return GST_BUS_DROP;
}

}  // namespace

std::vector<ScannedCode> decodeQrCodes(const std::uint8_t* grey, int width, int height, int stride) {
  std::vector<ScannedCode> codes;
  // A stride below the width would make the rows overlap, so such input yields no codes, as empty
  // input does.
  if (grey == nullptr || width <= 0 || height <= 0 || stride < width) return codes;
  using namespace zbar;  // its C interface, declared in this namespace for C++
  // zbar wants rows without padding.
  std::vector<std::uint8_t> tight(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // With a width of 6 and a stride of 8, row 2 is read from byte 16 and written to byte 12.
  for (int y = 0; y < height; ++y) {
    std::copy_n(grey + static_cast<std::ptrdiff_t>(y) * stride, width,
                tight.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  zbar_image_scanner_t* reader = zbar_image_scanner_create();
  // The order matters: every symbology is switched off first, then QR alone is switched on.
  zbar_image_scanner_set_config(reader, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(reader, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // No cleanup handler is given, so zbar does not free the pixels; the vector owns them and
  // outlives the image.
  zbar_image_set_data(image, tight.data(), tight.size(), nullptr);
  // Zero means no code was found and a negative value that the scan failed; both leave the list
  // empty.
  if (zbar_scan_image(reader, image) > 0) {
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol; symbol = zbar_symbol_next(symbol)) {
      const char* data = zbar_symbol_get_data(symbol);
      const unsigned length = zbar_symbol_get_data_length(symbol);
      ScannedCode code;
      // Only text is a raw value; a code of other bytes has none.
      if (data && g_utf8_validate(data, static_cast<gssize>(length), nullptr)) code.rawValue.emplace(data, length);
      // Added even without a text value, so the caller still learns that a code was seen.
      codes.push_back(std::move(code));
    }
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(reader);
  return codes;
}

std::optional<std::string> firstVideoDevice(const std::string& folder) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (dir == nullptr) return std::nullopt;
  std::optional<unsigned long> first;
  std::string firstName;
  while (const char* entry = g_dir_read_name(dir)) {
    unsigned long number = 0;
    const std::string name = entry;
    if (!isVideoName(name, number)) continue;
    // Directory entries come in no particular order, and numbers are compared by value, so video2
    // wins over video10.
    if (!first || number < *first) {
      first = number;
      firstName = name;
    }
  }
  g_dir_close(dir);
  if (!first) return std::nullopt;
  return folder + "/" + firstName;
}

// Sorts an errno from opening the device into what the user can be told; a busy device (EBUSY),
// for example, falls under other.
CameraProblem cameraProblemOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return CameraProblem::permissionDenied;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return CameraProblem::noCamera;
    default:
      return CameraProblem::other;
  }
}

std::unique_ptr<QrScanner> makeCameraQrScanner(const api::CaptureSources& sources) {
  return std::make_unique<CameraQrScanner>(sources);
}

}  // namespace zelvo
