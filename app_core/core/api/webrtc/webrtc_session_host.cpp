// The host microphone and camera, captured and sent upstream on the session's own connection. The first start of
// a device renegotiates through the gateway; later starts swap the source feeding the existing sender.

#include "core/api/gateway/gateway_connection.h"
#include "core/api/video_codec_caps.h"
#include "core/api/webrtc/webrtc_media_shared.h"
#include "core/util/async/with_timeout.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

constexpr auto kOfferLimit = 15s;

// Opus at the payload type the receiving section uses; H.264 baseline on a type of its own.
constexpr const char* kMicChain =
    "queue ! audioconvert ! audioresample ! opusenc ! rtpopuspay pt=111 ! capsfilter name=wire "
    "caps=\"application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2\"";
constexpr const char* kCameraChain =
    "queue ! videoconvert ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=60 ! "
    "video/x-h264,profile=constrained-baseline ! rtph264pay pt=123 config-interval=-1 ! capsfilter name=wire caps=\""
    "application/x-rtp,media=video,encoding-name=H264,payload=123,clock-rate=90000\"";

const char* deviceName(CaptureKind kind) { return kind == CaptureKind::microphone ? "microphone" : "camera"; }

Task<std::string> answerWithin(Future<std::string> answer) { co_return co_await answer; }
Task<void> waitFor(Future<void> done) { co_await done; }

// Resumes on a later turn of the main loop, so that a stop asked meanwhile is seen.
Task<void> nextTurn() {
  Completer<void> turn;
  Future<void> turned = turn.future();
  postToMain([turn]() mutable { turn.complete(); });
  co_await turned;
}

GstElement* makeChain(const char* description) {
  GError* error = nullptr;
  GstElement* chain = gst_parse_bin_from_description(description, TRUE, &error);
  if (chain == nullptr) {
    const std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("the sending chain could not be made: " + message);
  }
  g_clear_error(&error);
  // The sending sections map the transport-wide extension as the receiving ones do: the bundle shares one map.
  if (GstElement* wire = gst_bin_get_by_name(GST_BIN(chain), "wire")) {
    GstCaps* fixed = nullptr;
    g_object_get(wire, "caps", &fixed, nullptr);
    if (fixed != nullptr) {
      CapsPtr caps(gst_caps_copy(fixed));
      gst_caps_unref(fixed);
      addTransportWideCc(caps.get());
      g_object_set(wire, "caps", caps.get(), nullptr);
    }
    gst_object_unref(wire);
  }
  return chain;
}

}  // namespace

Task<std::unique_ptr<CapturedStream>> WebRtcSession::capture(CaptureConstraints constraints) {
  auto alive = alive_.watch();
  if (disposed_ || webrtc_ == nullptr) throw std::runtime_error("no connection");
  std::unique_ptr<CapturedStream> stream = openCapture(constraints, options_.capture);
  co_await nextTurn();
  if (!alive) co_return nullptr;
  if (disposed_) {
    stream->release();
    co_return nullptr;
  }
  co_return stream;
}

void WebRtcSession::attach(HostSender& sender, CapturedStream& stream) {
  emptySender(&sender);
  gst_bin_add(GST_BIN(pipeline_.get()), stream.bin());
  if (!gst_element_link(stream.bin(), sender.chain)) throw std::runtime_error("the captured track could not be sent");
  gst_element_sync_state_with_parent(stream.bin());
  sender.track = gRef(stream.bin());
}

void WebRtcSession::emptySender(HostSender* sender) {
  if (sender == nullptr || !sender->track) return;
  GPtr<GstElement> track = std::move(sender->track);
  // Stopped before it is cut off, so its thread never pushes into nothing.
  if (gst_element_set_state(track.get(), GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE) {
    debugLog(kWebRtcArea, "sender would not empty (the source did not stop)");
  }
  gst_element_unlink(track.get(), sender->chain);
}

Task<void> WebRtcSession::addSenderAndOffer(CaptureKind kind) {
  auto alive = alive_.watch();
  if (disposed_ || webrtc_ == nullptr) throw std::runtime_error("no connection");
  auto sender = std::make_unique<HostSender>();
  sender->chain = makeChain(kind == CaptureKind::microphone ? kMicChain : kCameraChain);
  gst_bin_add(GST_BIN(pipeline_.get()), sender->chain);
  GPtr<GstPad> sink(gst_element_request_pad_simple(webrtc_, "sink_%u"));
  GstPad* source = gst_element_get_static_pad(sender->chain, "src");
  const bool linked = sink && gst_pad_link(source, sink.get()) == GST_PAD_LINK_OK;
  if (sink) {
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(sink.get(), "transceiver", &transceiver, nullptr);
    if (transceiver != nullptr) {
      g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
      gst_object_unref(transceiver);
    }
  }
  gst_object_unref(source);
  if (!linked) throw std::runtime_error("webrtcbin refused the " + std::string(deviceName(kind)) + " track");
  gst_element_sync_state_with_parent(sender->chain);
  const auto& stream = kind == CaptureKind::microphone ? micStream_ : cameraStream_;
  std::exception_ptr failure;
  try {
    if (stream) {
      attach(*sender, *stream);
      co_await sendingCaps(kind, sink.get());
    }
    if (!alive || disposed_) throw std::runtime_error("no connection");
    co_await offerSender(kind);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (alive && !disposed_) discardSender(*sender);
    std::rethrow_exception(failure);
  }
  (kind == CaptureKind::microphone ? micSender_ : cameraSender_) = std::move(sender);
}

Task<void> WebRtcSession::sendingCaps(CaptureKind kind, GstPad* sink) {
  // webrtcbin names a sending section's stream (its ssrc) in the offer only from the caps that reached its sink
  // pad; offered before them, the section goes out nameless and the receiver must guess which stream it is.
  struct Watch {
    Shared* shared;
    int ticket;
  };
  const int ticket = ++capsTicket_;
  capsWait_.emplace();
  capsWaitKind_ = kind;
  Future<void> arrived = capsWait_->future();
  // Notified once the caps are stored, after webrtcbin's own handler took them in: a probe would fire before it.
  const gulong handler = g_signal_connect_data(
      sink, "notify::caps", G_CALLBACK(+[](GstPad* pad, GParamSpec*, gpointer data) {  // streaming thread
        if (!gst_pad_has_current_caps(pad)) return;
        const auto* watch = static_cast<const Watch*>(data);
        watch->shared->post([ticket = watch->ticket](WebRtcSession& self) { self.endCapsWait(ticket); });
      }),
      new Watch{shared_.get(), ticket}, [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); },
      GConnectFlags(0));
  // Looked at after the handler is in place, so caps that come meanwhile are seen one way or the other.
  if (gst_pad_has_current_caps(sink)) endCapsWait(ticket);
  bool timedOut = false;
  std::exception_ptr failure;
  Task<void> waiting = withTimeout(kOfferLimit, waitFor(std::move(arrived)), clock_);
  try {
    co_await std::move(waiting);
  } catch (const Cancelled& cancelled) {
    if (cancelled.timedOut()) {
      timedOut = true;
    } else {
      failure = std::current_exception();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  g_signal_handler_disconnect(sink, handler);
  if (failure) std::rethrow_exception(failure);
  if (timedOut) debugLog(kWebRtcArea, std::string("the ") + deviceName(kind) + " gave no caps; offered without them");
}

void WebRtcSession::endCapsWait(int ticket) {
  if (ticket != capsTicket_ || !capsWait_) return;
  Completer<void> wait = std::move(*capsWait_);
  capsWait_.reset();
  capsWaitKind_.reset();
  wait.complete();
}

void WebRtcSession::endCapsWait(CaptureKind kind) {
  // A device stopped before its caps came gives none: the offer goes without them.
  if (capsWaitKind_ == kind) endCapsWait(capsTicket_);
}

Task<void> WebRtcSession::offerSender(CaptureKind kind) {
  auto alive = alive_.watch();
  const std::string offer = co_await createOffer();
  if (!alive || disposed_) throw std::runtime_error("no connection");
  const std::string trackKind = kind == CaptureKind::microphone ? "audio" : "video";
  debugLog(kWebRtcArea, "offering the " + std::string(deviceName(kind)) + " upstream");
  std::optional<std::string> codec;
  if (videoCodec_) codec = std::string(codecWireName(*videoCodec_));
  std::string answer;
  try {
    answer = co_await withTimeout(kOfferLimit, answerWithin(link_.negotiate(offer, std::move(codec))), clock_);
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
  }
  if (!alive || disposed_) throw std::runtime_error("no connection");
  if (answer.empty()) throw WebRtcTimeout("gateway did not answer the " + trackKind + " offer within 15s");
  applyAnswer(answer);
}

void WebRtcSession::discardSender(HostSender& sender) {
  // Until an answer comes, webrtcbin blocks the chain's output, and the threads pushing into the chain wait on it
  // holding their pads' locks. A flush lets them go; stopping the chain or the captured track first waits forever.
  GstPad* source = gst_element_get_static_pad(sender.chain, "src");
  gst_pad_push_event(source, gst_event_new_flush_start());
  if (GstPad* sink = gst_pad_get_peer(source)) {
    gst_pad_unlink(source, sink);
    gst_element_release_request_pad(webrtc_, sink);
    gst_object_unref(sink);
  }
  gst_object_unref(source);
  gst_element_set_state(sender.chain, GST_STATE_NULL);
  emptySender(&sender);
  gst_bin_remove(GST_BIN(pipeline_.get()), sender.chain);
  sender.chain = nullptr;
}

Task<void> WebRtcSession::renegotiate(CaptureKind kind, Completer<void> done) {
  std::exception_ptr failure;
  try {
    co_await addSenderAndOffer(kind);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    done.fail(failure);
  } else {
    done.complete();
  }
}

Task<void> WebRtcSession::sendTrack(CaptureKind kind) {
  const auto& sender = kind == CaptureKind::microphone ? micSender_ : cameraSender_;
  const auto& stream = kind == CaptureKind::microphone ? micStream_ : cameraStream_;
  if (sender) {
    if (stream) attach(*sender, *stream);
    co_return;
  }
  Completer<void> done;
  Future<void> finished = done.future();
  auto step = [this, kind, done] { return renegotiate(kind, done); };
  (void)renegotiations_.then(std::string("offering the ") + deviceName(kind), std::move(step));
  co_await finished;
}

Task<bool> WebRtcSession::startMic() {
  auto alive = alive_.watch();
  if (micStream_) co_return true;
  const int generation = ++micGeneration_;
  std::unique_ptr<CapturedStream> stream = co_await capture(CaptureConstraints::microphone());
  if (!alive || !stream) co_return false;
  if (micGeneration_ != generation) {
    stream->release();
    debugLog(kWebRtcArea, "microphone open overtaken; released");
    co_return false;
  }
  micStream_ = std::move(stream);
  const CapturedStream* ours = micStream_.get();
  const bool firstSend = !micSender_;
  std::exception_ptr failure;
  try {
    co_await sendTrack(CaptureKind::microphone);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive || disposed_) co_return false;
  if (failure) {
    // Nothing goes up without the offer: keep no device open and show no "on" for it.
    if (firstSend && micStream_.get() == ours) {
      micStream_.reset();
      debugLog(kWebRtcArea, "microphone released (its offer failed)");
    }
    std::rethrow_exception(failure);
  }
  if (micGeneration_ == generation) {
    debugLog(kWebRtcArea, "microphone live");
    co_return true;
  }
  if (!micStream_) emptySender(micSender_.get());
  debugLog(kWebRtcArea, "microphone open overtaken; released");
  co_return false;
}

Task<void> WebRtcSession::stopMic() {
  ++micGeneration_;
  endCapsWait(CaptureKind::microphone);
  if (micStream_) {
    std::unique_ptr<CapturedStream> stream = std::move(micStream_);
    emptySender(micSender_.get());
    stream->release();
    debugLog(kWebRtcArea, "microphone stopped");
  }
  co_return;
}

Task<bool> WebRtcSession::startCamera(CameraRequest request) {
  auto alive = alive_.watch();
  const int generation = ++cameraGeneration_;
  const CaptureConstraints constraints = CaptureConstraints::camera(request);
  std::unique_ptr<CapturedStream> stream = co_await capture(constraints);
  if (!alive || !stream) co_return false;
  if (cameraGeneration_ != generation) {
    stream->release();
    debugLog(kWebRtcArea, "camera open overtaken; released");
    co_return false;
  }
  std::unique_ptr<CapturedStream> previous = std::move(cameraStream_);
  cameraStream_ = std::move(stream);
  const CapturedStream* ours = cameraStream_.get();
  const bool firstSend = !cameraSender_;
  std::exception_ptr failure;
  try {
    co_await sendTrack(CaptureKind::camera);
  } catch (...) {
    failure = std::current_exception();
  }
  if (previous) previous->release();
  if (!alive || disposed_) co_return false;
  if (failure) {
    if (firstSend && cameraStream_.get() == ours) {
      cameraStream_.reset();
      debugLog(kWebRtcArea, "camera released (its offer failed)");
    }
    std::rethrow_exception(failure);
  }
  if (cameraGeneration_ == generation) {
    debugLog(kWebRtcArea, std::string("camera live (") + (constraints.facing == CameraFacing::front ? "front" : "back") + ")");
    co_return true;
  }
  if (!cameraStream_) emptySender(cameraSender_.get());
  debugLog(kWebRtcArea, "camera open overtaken; released");
  co_return false;
}

Task<void> WebRtcSession::stopCamera() {
  ++cameraGeneration_;
  endCapsWait(CaptureKind::camera);
  if (cameraStream_) {
    std::unique_ptr<CapturedStream> stream = std::move(cameraStream_);
    emptySender(cameraSender_.get());
    stream->release();
    debugLog(kWebRtcArea, "camera stopped");
  }
  co_return;
}

void WebRtcSession::releaseHostMedia() {
  // The synchronous form of stopCamera and stopMic, for dispose.
  ++cameraGeneration_;
  ++micGeneration_;
  endCapsWait(CaptureKind::camera);
  endCapsWait(CaptureKind::microphone);
  for (auto* device : {&cameraStream_, &micStream_}) {
    if (!*device) continue;
    const bool camera = device == &cameraStream_;
    std::unique_ptr<CapturedStream> stream = std::move(*device);
    emptySender(camera ? cameraSender_.get() : micSender_.get());
    stream->release();
    debugLog(kWebRtcArea, camera ? "camera stopped" : "microphone stopped");
  }
}

}  // namespace zelvo::api
