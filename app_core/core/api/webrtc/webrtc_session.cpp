#include "core/api/webrtc/webrtc_session.h"

// webrtcbin's library API is marked unstable in GStreamer 1.22.
#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API
#endif
#include <gst/app/gstappsink.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <stdexcept>
#include <string_view>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/video_codec_caps.h"
#include "core/api/video_codec_choice.h"
#include "core/util/async/completer.h"
#include "core/util/async/main_context.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

constexpr std::string_view kArea = "webrtc";
constexpr const char* kOpusCaps =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";
// Used when no codec decision could be made: every phone sends baseline H.264.
constexpr const char* kFallbackVideoCaps =
    "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000,"
    "packetization-mode=(string)1,profile-level-id=(string)42e01f,rtcp-fb-nack-pli=true";
constexpr const char* kVideoBranch =
    "videoconvert ! video/x-raw,format=BGRx ! appsink name=picture sync=false max-buffers=1 drop=true";

using SharedPromise = std::shared_ptr<GstPromise>;
SharedPromise sharePromise(GstPromise* promise) { return SharedPromise(gst_promise_ref(promise), gst_promise_unref); }

GstWebRTCRTPTransceiver* addReceiver(GstElement* webrtc, GstCaps* caps) {
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_signal_emit_by_name(webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps, &transceiver);
  return transceiver;
}

bool isLoopbackCandidate(std::string_view candidate) {
  return candidate.find(" 127.0.0.1 ") != std::string_view::npos;
}

std::string encodingOf(GstPad* pad) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
  std::string name;
  if (caps != nullptr && !gst_caps_is_empty(caps)) {
    const gchar* encoding = gst_structure_get_string(gst_caps_get_structure(caps, 0), "encoding-name");
    if (encoding != nullptr) name = encoding;
  }
  if (caps != nullptr) gst_caps_unref(caps);
  return name;
}

}  // namespace

// What the library threads may reach: the session behind a watch, and the picture hand-off flags.
struct WebRtcSession::Shared {
  AliveWatch watch;
  WebRtcSession* session = nullptr;
  std::atomic<bool> framePending{false};
  std::atomic<int> skipped{0};
  std::atomic<GstElement*> pictureSink{nullptr};
  std::string audioSink;

  // Hands `work` to the main context; it is dropped once the session is disposed or gone.
  void post(std::function<void(WebRtcSession&)> work) {
    postToMain(watch, [session = session, work = std::move(work)] {
      if (!session->disposed_) work(*session);
    });
  }
};

// "input" as the sender sees it. The channel's properties are safe to read from the main thread.
class WebRtcSession::ChannelInput : public InputChannel {
 public:
  explicit ChannelInput(GstWebRTCDataChannel* channel) : channel_(channel) {}
  bool isOpen() const override {
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(channel_, "ready-state", &state, nullptr);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
  }
  std::uint64_t bufferedAmount() const override {
    guint64 amount = 0;
    g_object_get(channel_, "buffered-amount", &amount, nullptr);
    return amount;
  }
  void sendText(const std::string& text) override {
    GError* error = nullptr;
    if (!gst_webrtc_data_channel_send_string_full(channel_, text.c_str(), &error)) {
      debugLog(kArea, std::string("input not sent: ") + (error != nullptr ? error->message : "unknown error"));
      g_clear_error(&error);
    }
  }

 private:
  GstWebRTCDataChannel* channel_;
};

WebRtcSession::WebRtcSession(GatewayConnection& link, FrameSink& sink, WebRtcOptions options)
    : link_(link), sink_(sink), options_(std::move(options)), shared_(std::make_shared<Shared>()) {
  shared_->watch = alive_.watch();
  shared_->session = this;
  shared_->audioSink = options_.audioSink;
}

WebRtcSession::~WebRtcSession() { dispose(); }

std::vector<std::string> WebRtcSession::missingElements(const WebRtcOptions& options) {
  gst_init(nullptr, nullptr);
  std::vector<std::string> names = {"webrtcbin",    "rtph264depay", "avdec_h264", "rtpopusdepay", "opusdec",
                                    "audioconvert", "audioresample", "volume",    "videoconvert", "appsink"};
  const std::string sink = options.audioSink.substr(0, options.audioSink.find(' '));
  if (!sink.empty()) names.push_back(sink);
  std::vector<std::string> missing;
  for (const auto& name : names) {
    GstElementFactory* factory = gst_element_factory_find(name.c_str());
    if (factory == nullptr) {
      missing.push_back(name);
    } else {
      gst_object_unref(factory);
    }
  }
  return missing;
}

void WebRtcSession::build() {
  pipeline_.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new("media-session"))));
  webrtc_ = gst_element_factory_make("webrtcbin", "webrtc");
  if (webrtc_ == nullptr) throw std::runtime_error("webrtcbin could not be made");
  // Minimal jitter buffer: the picture is interactive, late beats smooth.
  g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", 0, nullptr);
  gst_bin_add(GST_BIN(pipeline_.get()), webrtc_);
  if (options_.keepIceOnLoopback) {
    GObject* agent = nullptr;
    g_object_get(webrtc_, "ice-agent", &agent, nullptr);
    if (agent != nullptr) {
      gboolean added = FALSE;
      g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
      g_object_set(agent, "ice-tcp", FALSE, nullptr);
      g_object_unref(agent);
    }
  }

  g_signal_connect(webrtc_, "pad-added", G_CALLBACK(&WebRtcSession::onPadAdded), shared_.get());
  g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint mline, gchar* text, gpointer data) {
                     std::string candidate = text;
                     static_cast<Shared*>(data)->post([mline, candidate](WebRtcSession& self) {
                       if (self.options_.keepIceOnLoopback && !isLoopbackCandidate(candidate)) return;
                       self.link_.sendIce({{"candidate", candidate}, {"sdpMid", nullptr}, {"sdpMLineIndex", mline}});
                     });
                   }),
                   shared_.get());
  g_signal_connect(webrtc_, "on-data-channel",
                   G_CALLBACK(+[](GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
                     auto* shared = static_cast<Shared*>(data);
                     gchar* label = nullptr;
                     g_object_get(channel, "label", &label, nullptr);
                     const bool frames = g_strcmp0(label, "frames") == 0;
                     g_free(label);
                     if (!frames) return;
                     // Connected here so no message slips by before the main context adopts the channel.
                     g_signal_connect(channel, "on-message-data",
                                      G_CALLBACK(+[](GstWebRTCDataChannel*, GBytes* bytes, gpointer inner) {
                                        auto kept = std::shared_ptr<GBytes>(g_bytes_ref(bytes), g_bytes_unref);
                                        static_cast<Shared*>(inner)->post(
                                            [kept](WebRtcSession& self) { self.onFramesMessage(kept.get()); });
                                      }),
                                      shared);
                     auto kept = std::shared_ptr<GstWebRTCDataChannel>(
                         static_cast<GstWebRTCDataChannel*>(g_object_ref(channel)), g_object_unref);
                     shared->post([kept](WebRtcSession& self) { self.adoptFramesChannel(gRef(kept.get())); });
                   }),
                   shared_.get());
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    throw std::runtime_error("the media pipeline did not start");
  }
}

void WebRtcSession::addReceivers() {
  CapsPtr fallback(gst_caps_from_string(kFallbackVideoCaps));
  videoTransceiver_ = addReceiver(webrtc_, fallback.get());
  CapsPtr opus(gst_caps_from_string(kOpusCaps));
  if (GstWebRTCRTPTransceiver* audio = addReceiver(webrtc_, opus.get())) gst_object_unref(audio);
  if (videoTransceiver_ == nullptr) throw std::runtime_error("webrtcbin refused the video transceiver");
}

Task<void> WebRtcSession::open() {
  auto alive = alive_.watch();
  if (auto missing = missingElements(options_); !missing.empty()) {
    std::string names;
    for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
    throw std::runtime_error("missing GStreamer elements: " + names);
  }
  build();
  addReceivers();
  videoCodec_ = co_await VideoCodecChoice::applyTo(
      [this](const std::vector<CodecCapability>& preferences) {
        setCodecPreferences(videoTransceiver_, preferences);
      },
      VideoCodecChoice::current());
  if (!alive || disposed_) co_return;
  if (!videoCodec_) videoCodec_ = VideoCodec::h264;

  // Made before the offer so that it carries the data section.
  GstWebRTCDataChannel* input = nullptr;
  g_signal_emit_by_name(webrtc_, "create-data-channel", "input", nullptr, &input);
  if (input == nullptr) throw std::runtime_error("webrtcbin refused the input channel");
  input_.reset(input);
  inputChannel_ = std::make_unique<ChannelInput>(input);

  link_.onRemoteCandidate = [this](const nlohmann::json& candidate) { addRemoteCandidate(candidate); };
  link_.holdIceForOffer();
  const std::string offer = co_await createOffer();
  if (!alive || disposed_) co_return;
  const std::string answer = co_await link_.negotiate(offer, std::string(codecWireName(*videoCodec_)));
  if (!alive || disposed_) co_return;
  applyAnswer(answer);
  debugLog(kArea, "answer applied, video " + std::string(codecLabel(*videoCodec_)));
}

Task<std::string> WebRtcSession::createOffer() {
  auto pending = std::make_unique<Completer<std::string>>();
  auto future = pending->future();
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* done, gpointer data) {
        auto* shared = static_cast<Shared*>(data);
        shared->post([reply = sharePromise(done)](WebRtcSession& self) {
          Completer<std::string>* waiting = self.offerWait_.get();
          if (waiting == nullptr) return;
          GstWebRTCSessionDescription* offer = nullptr;
          const GstStructure* result = gst_promise_get_reply(reply.get());
          if (result == nullptr ||
              !gst_structure_get(result, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr)) {
            waiting->fail(std::make_exception_ptr(std::runtime_error("webrtcbin made no offer")));
            return;
          }
          g_signal_emit_by_name(self.webrtc_, "set-local-description", offer, nullptr);
          gchar* text = gst_sdp_message_as_text(offer->sdp);
          waiting->complete(std::string(text));
          g_free(text);
          gst_webrtc_session_description_free(offer);
        });
      },
      shared_.get(), nullptr);
  offerWait_ = std::move(pending);
  g_signal_emit_by_name(webrtc_, "create-offer", nullptr, promise);
  gst_promise_unref(promise);
  co_return co_await future;
}

void WebRtcSession::applyAnswer(const std::string& sdp) {
  GstSDPMessage* message = nullptr;
  if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK) {
    throw std::runtime_error("the answer is not a session description");
  }
  GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
  g_signal_emit_by_name(webrtc_, "set-remote-description", answer, nullptr);
  gst_webrtc_session_description_free(answer);
}

void WebRtcSession::addRemoteCandidate(const nlohmann::json& candidate) {
  if (webrtc_ == nullptr || disposed_ || !candidate.is_object()) return;
  const auto text = candidate.value("candidate", std::string());
  if (text.empty() || (options_.keepIceOnLoopback && !isLoopbackCandidate(text))) return;
  const auto mline = candidate.value("sdpMLineIndex", 0U);
  g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, text.c_str());
}

void WebRtcSession::onPadAdded(GstElement* webrtc, GstPad* pad, gpointer data) {
  // Streaming thread: the branch must be linked before this returns.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  auto* shared = static_cast<Shared*>(data);
  const std::string encoding = encodingOf(pad);
  std::string description;
  if (encoding == "H264" || encoding == "H265") {
    const std::string depay = encoding == "H264" ? "rtph264depay ! avdec_h264" : "rtph265depay ! avdec_h265";
    description = depay + " ! " + kVideoBranch;
  } else if (encoding == "OPUS") {
    description = "rtpopusdepay ! opusdec ! audioconvert ! audioresample ! volume name=volume ! " +
                  shared->audioSink;
  } else {
    description = "fakesink sync=false";
  }
  GError* error = nullptr;
  GstElement* branch = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
  if (branch == nullptr) {
    g_clear_error(&error);
    return;
  }
  gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(webrtc)), branch);
  if (GstElement* picture = gst_bin_get_by_name(GST_BIN(branch), "picture")) {
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink*, gpointer user) -> GstFlowReturn {
      auto* inner = static_cast<Shared*>(user);
      // Latest frame wins: one hand-off in flight; the sink keeps only the newest sample meanwhile.
      if (inner->framePending.exchange(true)) {
        inner->skipped.fetch_add(1);
      } else {
        inner->post([](WebRtcSession& self) { self.deliverFrame(); });
      }
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(picture), &callbacks, shared, nullptr);
    shared->pictureSink.store(picture);
    gst_object_unref(picture);
  }
  GstPad* sinkPad = gst_element_get_static_pad(branch, "sink");
  gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
  gst_element_sync_state_with_parent(branch);
}

void WebRtcSession::deliverFrame() {
  shared_->framePending.store(false);
  GstElement* picture = shared_->pictureSink.load();
  if (picture == nullptr || disposed_) return;
  GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(picture), 0);
  if (sample == nullptr) return;
  auto frame = VideoFrame::fromSample(sample);
  gst_sample_unref(sample);
  if (!frame) return;
  ++framesShown_;
  sink_.showFrame(*frame);
}

int WebRtcSession::skippedFrames() const { return shared_->skipped.load(); }

void WebRtcSession::adoptFramesChannel(GPtr<GstWebRTCDataChannel> channel) {
  reassembler_.reset();
  frames_ = std::move(channel);
}

void WebRtcSession::onFramesMessage(GBytes* bytes) {
  if (disposed_) return;
  if (GPtr<GBytes> whole = reassembler_.add(bytes)) {
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(whole.get(), &size));
    pictures.emit(std::vector<std::uint8_t>(data, data + size));
  }
}

void WebRtcSession::sendInput(const nlohmann::ordered_json& message) {
  if (disposed_) return;
  inputSender_.send(message, inputChannel_.get(), link_.isParked());
}

bool WebRtcSession::isInputOpen() const { return inputChannel_ && inputChannel_->isOpen(); }

void WebRtcSession::setMuted(bool muted) {
  if (!pipeline_) return;
  if (GstElement* volume = gst_bin_get_by_name_recurse_up(GST_BIN(pipeline_.get()), "volume")) {
    g_object_set(volume, "mute", muted, nullptr);
    gst_object_unref(volume);
  }
}

void WebRtcSession::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (link_.onRemoteCandidate) link_.onRemoteCandidate = nullptr;
  offerWait_.reset();
  if (pipeline_) {
    // Stopping joins the streaming threads, so no callback runs after the handlers go.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    g_signal_handlers_disconnect_by_data(webrtc_, shared_.get());
  }
  for (GstWebRTCDataChannel* channel : {input_.get(), frames_.get()}) {
    if (channel != nullptr) g_signal_handlers_disconnect_by_data(channel, shared_.get());
  }
  shared_->pictureSink.store(nullptr);
  inputChannel_.reset();
  frames_.reset();
  input_.reset();
  if (videoTransceiver_ != nullptr) gst_object_unref(videoTransceiver_);
  videoTransceiver_ = nullptr;
  webrtc_ = nullptr;
  pipeline_.reset();
  debugLog(kArea, "disposed");
}

}  // namespace zelvo::api
