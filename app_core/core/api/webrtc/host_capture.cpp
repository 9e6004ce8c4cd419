#include "core/api/webrtc/host_capture.h"

#include <cerrno>
#include <stdexcept>

namespace zelvo::api {
namespace {

int& captureCount() {
  static int count = 0;
  return count;
}

std::string installed(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (GstElementFactory* factory = gst_element_factory_find(name)) {
      gst_object_unref(factory);
      return name;
    }
  }
  return {};
}

std::string describe(const CaptureConstraints& constraints, const CaptureSources& sources) {
  if (constraints.kind == CaptureKind::microphone) {
    std::string source = sources.microphone;
    if (source.empty()) source = installed({"pipewiresrc", "pulsesrc", "autoaudiosrc"});
    if (source.empty()) throw std::runtime_error("no microphone source is installed");
    // Echo cancellation, noise suppression and gain control are the sound server's when it offers them.
    return source + " ! audioconvert ! audioresample ! capsfilter caps=\"audio/x-raw,rate=48000,channels=2\"";
  }
  std::string source = sources.camera;
  if (source.empty()) source = installed({"pipewiresrc", "v4l2src"});
  if (source.empty()) throw std::runtime_error("no camera source is installed");
  // The size and rate are ideals: scale and pace whatever the device gives.
  return source + " ! videoconvert ! videoscale ! videorate ! capsfilter caps=\"video/x-raw,format=I420,width=" +
         std::to_string(constraints.width) + ",height=" + std::to_string(constraints.height) +
         ",framerate=" + std::to_string(constraints.fps) + "/1\"";
}

// Whether the source's error says access was refused: the library's own code for it, or the system's refusal of the
// device node (v4l2 and the sound servers report it as a failed open with the system's reason).
bool refusedAccess(const GError* error, const char* debug) {
  if (error == nullptr || error->domain != GST_RESOURCE_ERROR) return false;
  if (error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED) return true;
  if (debug == nullptr) return false;
  const std::string details(debug);
  for (int code : {EACCES, EPERM}) {
    if (details.find(g_strerror(code)) != std::string::npos) return true;
  }
  return false;
}

// The first error the source posted while opening, thrown as a refusal or a plain failure.
[[noreturn]] void throwOpenFailure(GstBus* bus, CaptureKind kind) {
  std::string message = std::string("the ") + (kind == CaptureKind::microphone ? "microphone" : "camera") +
                        " could not be opened";
  bool refused = false;
  if (GstMessage* posted = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(posted, &error, &debug);
    refused = refusedAccess(error, debug);
    if (error != nullptr) message += std::string(" (") + error->message + ")";
    g_clear_error(&error);
    g_free(debug);
    gst_message_unref(posted);
  }
  if (refused) throw CaptureRefused(message);
  throw std::runtime_error(message);
}

}  // namespace

CaptureConstraints CaptureConstraints::camera(const CameraRequest& request) {
  CaptureConstraints constraints;
  constraints.kind = CaptureKind::camera;
  constraints.facing = request.facing;
  constraints.width = request.width.value_or(kDefaultWidth);
  constraints.height = request.height.value_or(kDefaultHeight);
  constraints.fps = request.fps.value_or(kDefaultFps);
  return constraints;
}

nlohmann::json CaptureConstraints::toJson() const {
  if (kind == CaptureKind::microphone) {
    return {{"audio", {{"echoCancellation", true}, {"noiseSuppression", true}, {"autoGainControl", true}}},
            {"video", false}};
  }
  return {{"audio", false},
          {"video",
           {{"facingMode", facing == CameraFacing::front ? "user" : "environment"},
            {"width", {{"ideal", width}}},
            {"height", {{"ideal", height}}},
            {"frameRate", {{"ideal", fps}}}}}};
}

void CapturedStream::release() {
  if (!bin_) return;
  --captureCount();
  gst_element_set_state(bin_.get(), GST_STATE_NULL);
  if (GstObject* parent = gst_object_get_parent(GST_OBJECT(bin_.get()))) {
    gst_bin_remove(GST_BIN(parent), bin_.get());
    gst_object_unref(parent);
  }
  bin_.reset();
}

std::unique_ptr<CapturedStream> openCapture(const CaptureConstraints& constraints, const CaptureSources& sources) {
  gst_init(nullptr, nullptr);
  GError* error = nullptr;
  GstElement* made = gst_parse_bin_from_description(describe(constraints, sources).c_str(), TRUE, &error);
  if (made == nullptr) {
    const std::string message = error != nullptr ? error->message : "the capture could not be made";
    g_clear_error(&error);
    throw std::runtime_error(message);
  }
  g_clear_error(&error);
  GPtr<GstElement> bin(static_cast<GstElement*>(gst_object_ref_sink(made)));
  ++captureCount();
  auto stream = std::make_unique<CapturedStream>(std::move(bin), constraints.kind);
  // READY opens the device: a missing, busy or refused one fails now rather than later in the pipeline. Outside a
  // pipeline the bin has no bus of its own, so one is lent to catch why.
  GstBus* bus = gst_bus_new();
  gst_element_set_bus(stream->bin(), bus);
  const bool opened = gst_element_set_state(stream->bin(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  gst_element_set_bus(stream->bin(), nullptr);
  if (!opened) {
    GPtr<GstBus> held(bus);
    throwOpenFailure(bus, constraints.kind);
  }
  gst_object_unref(bus);
  return stream;
}

int liveCaptures() { return captureCount(); }

}  // namespace zelvo::api
