// The baseline: the least a receiver needs to show the phone's picture. Plain libsoup for the two HTTP calls and
// the gateway socket, one webrtcbin with the same settings, codec, decode branch and appsink as our session, and
// the picture handed to the main thread the same way (newest sample wins, one hand-off in flight).

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <libsoup/soup.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "cloud/seed.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/main_context.h"
#include "main_loop_run.h"
#include "phone/glib_handles.h"
#include "phone/loopback_ice.h"
#include "phone/webrtc_api.h"
#include "baseline_session.h"
#include "receivers.h"

namespace zelvo::bench {
namespace {

// These caps go to add-transceiver as the codec preference, so the offer lists H.264 as payload 96
// for video, with the NACK PLI feedback named here.
constexpr const char* kVideoCaps =
    "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000,"
    "packetization-mode=(string)1,profile-level-id=(string)42e01f,rtcp-fb-nack-pli=true";
constexpr const char* kAudioCaps =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";
// BGRx is one packed plane, the plane 0 that meterSample reads. One buffer with drop=true keeps
// just the newest picture, and sync=false passes it on without waiting for the clock. onPadAdded
// looks up the names "decoder" and "picture", so they must stay in step with it.
constexpr const char* kVideoBranch =
    "rtph264depay ! avdec_h264 name=decoder max-threads=1 ! videoconvert ! video/x-raw,format=BGRx ! "
    "appsink name=picture sync=false max-buffers=1 drop=true";
constexpr const char* kAudioBranch = "rtpopusdepay ! opusdec ! audioconvert ! audioresample ! fakesink";

// One blocking JSON request; nothing else runs while the receiver waits for it.
nlohmann::json postJson(SoupSession* session, const std::string& url, const nlohmann::json& body,
                        const std::string& bearer = {}) {
  GPtr<SoupMessage> message(soup_message_new("POST", url.c_str()));
  if (!message) throw std::runtime_error("bad address " + url);
  const std::string text = body.dump();
  GPtr<GBytes> bytes(g_bytes_new(text.data(), text.size()));
  soup_message_set_request_body_from_bytes(message.get(), "application/json", bytes.get());
  if (!bearer.empty()) {
    soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Authorization",
                                 ("Bearer " + bearer).c_str());
  }
  GError* error = nullptr;
  GPtr<GBytes> answer(soup_session_send_and_read(session, message.get(), nullptr, &error));
  if (!answer) {
    const std::string reason = error != nullptr ? error->message : "no answer";
    g_clear_error(&error);
    throw std::runtime_error(url + ": " + reason);
  }
  // A 404 or 500 still comes back as an answer with a body: the null check above catches transport
  // failures alone, so the status needs a check of its own.
  const guint status = soup_message_get_status(message.get());
  if (status < 200 || status >= 300) throw std::runtime_error(url + ": HTTP " + std::to_string(status));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(answer.get(), &size));
  // A body that is not JSON, an empty one included, throws here, so the caller sees it as an
  // exception like the failures above.
  return nlohmann::json::parse(data, data + size);
}

// One viewer makes one open: signIn, then open, after which the main loop drives the rest.
// onSocket makes the offer, sendOffer sends it, handle applies the answer and candidates,
// onPadAdded builds the decode branch and deliverFrame hands the pictures on. Library threads
// touch only the atomics and postingWatch_ directly, and post the rest to the main thread. After
// the socket is asked for, errors land in failure_, which the caller must poll.
class BaselineViewer {
 public:
  explicit BaselineViewer(SampleHand hand) : hand_(std::move(hand)), http_(soup_session_new()) {}
  ~BaselineViewer() {
    if (pipeline_) {
      // Going to NULL first stops the streaming threads, whose callbacks hold a bare pointer to
      // this viewer. webrtc_ belongs to the pipeline, so its handlers are disconnected while
      // pipeline_ still holds it.
      gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
      g_signal_handlers_disconnect_by_data(webrtc_, this);
    }
    posting_.reset();
    if (socket_) g_signal_handlers_disconnect_by_data(socket_.get(), this);
  }
  BaselineViewer(const BaselineViewer&) = delete;
  BaselineViewer& operator=(const BaselineViewer&) = delete;

  void signIn(const std::string& origin) {
    origin_ = origin;
    const nlohmann::json session =
        postJson(http_.get(), origin + "/v1/auth/login",
                 {{"email", std::string(fakecloud::kDemoEmail)}, {"password", std::string(fakecloud::kDemoPassword)}});
    token_ = session.at("access_token").get<std::string>();
  }

  void open(const std::string& phoneId) {
    const nlohmann::json stream =
        postJson(http_.get(), origin_ + "/v1/devices/" + phoneId + "/sessions", nlohmann::json::object(), token_);
    // postJson blocks, so this time includes the whole round trip of the session request.
    note(session_);
    std::string url = stream.at("gateway_url").get<std::string>();
    // The gateway address may come with or without the path. The suffix is checked before the
    // query is added, as the ticket would otherwise hide it.
    if (!g_str_has_suffix(url.c_str(), "/v1/connect")) url += "/v1/connect";
    // Escaped because a ticket may hold characters with a meaning in a query: "a+b" goes out as
    // "a%2Bb".
    gchar* ticket = g_uri_escape_string(stream.at("ticket").get<std::string>().c_str(), nullptr, FALSE);
    url += std::string("?ticket=") + ticket;
    g_free(ticket);
    GPtr<SoupMessage> message(soup_message_new("GET", url.c_str()));
    // Returns at once; onSocket runs later, from the main loop.
    soup_session_websocket_connect_async(http_.get(), message.get(), nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
                                         &BaselineViewer::onSocket, this);
  }

  const std::string& failure() const { return failure_; }

  // The open's steps so far, each when it was first reached (monotonic microseconds), by the names ours uses.
  std::map<std::string, std::int64_t> steps() const {
    // A step still at 0 was not reached and is left out of the map. "rtp" is the moment webrtcbin
    // added the video pad.
    std::map<std::string, std::int64_t> all;
    for (const auto& [name, at] : {std::pair<const char*, const std::atomic<std::int64_t>*>{"session", &session_},
                                   {"socket", &socketAt_}, {"answer", &answer_}, {"applied", &applied_},
                                   {"ice", &ice_}, {"dtls", &dtls_}, {"rtp", &track_}, {"decoded", &decoded_}}) {
      if (at->load() != 0) all[name] = at->load();
    }
    return all;
  }

 private:
  static void onSocket(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<BaselineViewer*>(data);
    GError* error = nullptr;
    SoupWebsocketConnection* socket = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
    if (socket == nullptr) {
      self->failure_ = std::string("gateway: ") + (error != nullptr ? error->message : "refused");
      g_clear_error(&error);
      return;
    }
    // The finish call hands over its reference, which socket_ now owns.
    self->socket_.reset(socket);
    note(self->socketAt_);
    g_signal_connect(
        socket, "message", G_CALLBACK(+[](SoupWebsocketConnection*, gint, GBytes* bytes, gpointer me) {
          gsize size = 0;
          const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
          // Parsed without exceptions: malformed text becomes a discarded value, which handle
          // drops at its is_object check, and no parse error is thrown through GLib's C frames.
          static_cast<BaselineViewer*>(me)->handle(nlohmann::json::parse(text, text + size, nullptr, false));
        }),
        self);
    self->offer();
  }

  // Called on the main thread, where the socket lives; callbacks from webrtcbin's threads get here
  // through postToMain.
  void send(const char* type, nlohmann::json payload) {
    const std::string text = nlohmann::json{{"type", type}, {"payload", std::move(payload)}}.dump();
    soup_websocket_connection_send_text(socket_.get(), text.c_str());
  }

  void handle(const nlohmann::json& message) {
    if (!message.is_object() || !message.contains("payload")) return;
    const std::string type = message.value("type", "");
    const nlohmann::json& payload = message["payload"];
    if (type == "answer") {
      note(answer_);
      GstSDPMessage* sdp = nullptr;
      gst_sdp_message_new_from_text(payload.value("sdp", "").c_str(), &sdp);
      // The description takes over sdp, so freeing the answer below frees both.
      GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
      g_signal_emit_by_name(webrtc_, "set-remote-description", answer, nullptr);
      gst_webrtc_session_description_free(answer);
      // No promise was passed, so this marks the answer handed to webrtcbin, which does the
      // applying on its own thread.
      note(applied_);
    } else if (type == "ice") {
      const std::string candidate = payload.value("candidate", "");
      if (fakecloud::isLoopbackCandidate(candidate)) {
        g_signal_emit_by_name(webrtc_, "add-ice-candidate", payload.value("sdpMLineIndex", 0U), candidate.c_str());
      }
    } else if (type == "error") {
      failure_ = "gateway error: " + payload.dump();
    }
  }

  // Builds the receiving side in a fixed order: handlers first, so no early pad or state change is
  // missed, then PLAYING, as webrtcbin must have left NULL before it can make a data channel. The
  // transceivers and the channel come before create-offer, because the offer describes only what
  // exists by then.
  void offer() {
    // A new pipeline has a floating reference; sinking it makes the reference pipeline_'s own.
    pipeline_.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new(nullptr))));
    webrtc_ = gst_element_factory_make("webrtcbin", nullptr);
    // Max-bundle puts picture, sound and data on one transport, so there is one ICE and DTLS
    // set-up to time. Latency 0 keeps the jitter buffer from holding packets back.
    g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", 0, nullptr);
    gst_bin_add(GST_BIN(pipeline_.get()), webrtc_);
    fakecloud::keepIceOnLoopback(webrtc_);
    g_signal_connect(webrtc_, "pad-added", G_CALLBACK(&BaselineViewer::onPadAdded), this);
    g_signal_connect(webrtc_, "notify::ice-connection-state", G_CALLBACK(+[](GstElement* webrtc, GParamSpec*, gpointer me) {
                       GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
                       g_object_get(webrtc, "ice-connection-state", &state, nullptr);
                       // Either state counts, as the change to COMPLETED may be the first one
                       // seen; note keeps the earlier time if both come.
                       if (state == GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED ||
                           state == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED) {
                         note(static_cast<BaselineViewer*>(me)->ice_);
                       }
                     }),
                     this);
    g_signal_connect(webrtc_, "notify::connection-state", G_CALLBACK(+[](GstElement* webrtc, GParamSpec*, gpointer me) {
                       GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
                       g_object_get(webrtc, "connection-state", &state, nullptr);
                       if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
                         note(static_cast<BaselineViewer*>(me)->dtls_);
                       }
                     }),
                     this);
    g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint mline, gchar* text, gpointer data) {
                       auto* self = static_cast<BaselineViewer*>(data);
                       // Copied because the signal's text is valid only during the callback, while
                       // the posted work runs later.
                       std::string candidate = text;
                       postToMain(self->postingWatch_, [self, mline, candidate] {
                         if (fakecloud::isLoopbackCandidate(candidate)) {
                           self->send("ice", {{"candidate", candidate}, {"sdpMid", nullptr}, {"sdpMLineIndex", mline}});
                         }
                       });
                     }),
                     this);
    gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
    for (const char* description : {kVideoCaps, kAudioCaps}) {
      GstCaps* caps = gst_caps_from_string(description);
      GstWebRTCRTPTransceiver* transceiver = nullptr;
      g_signal_emit_by_name(webrtc_, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps,
                            &transceiver);
      gst_caps_unref(caps);
      if (transceiver != nullptr) gst_object_unref(transceiver);
    }
    // The phone expects the "input" channel in the offer.
    GstWebRTCDataChannel* input = nullptr;
    g_signal_emit_by_name(webrtc_, "create-data-channel", "input", nullptr, &input);
    input_.reset(input);
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* done, gpointer data) {
          auto* self = static_cast<BaselineViewer*>(data);
          // The extra reference keeps the reply alive until the main thread reads it, since
          // offer() drops its own right after asking. If the posted work is dropped, the shared
          // pointer still releases it.
          auto reply = std::shared_ptr<GstPromise>(gst_promise_ref(done), gst_promise_unref);
          postToMain(self->postingWatch_, [self, reply] { self->sendOffer(reply.get()); });
        },
        this, nullptr);
    g_signal_emit_by_name(webrtc_, "create-offer", nullptr, promise);
    gst_promise_unref(promise);
  }

  void sendOffer(GstPromise* reply) {
    GstWebRTCSessionDescription* offer = nullptr;
    const GstStructure* result = gst_promise_get_reply(reply);
    if (result == nullptr ||
        !gst_structure_get(result, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr)) {
      failure_ = "webrtcbin made no offer";
      return;
    }
    // Setting the local description starts the candidate gathering. Candidates are posted to the
    // main thread, which is busy here, so the offer still leaves before the first "ice" message.
    g_signal_emit_by_name(webrtc_, "set-local-description", offer, nullptr);
    gchar* text = gst_sdp_message_as_text(offer->sdp);
    send("offer", {{"sdp", text}, {"video_codec", "h264"}});
    g_free(text);
    gst_webrtc_session_description_free(offer);
  }

  static void onPadAdded(GstElement* webrtc, GstPad* pad, gpointer data) {
    // Streaming thread: the branch is linked before this returns.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    auto* self = static_cast<BaselineViewer*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // The pad may not have had its caps event yet; the queried caps then tell picture from sound.
    if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
    const bool video = g_strcmp0(gst_structure_get_string(gst_caps_get_structure(caps, 0), "media"), "video") == 0;
    if (video) note(self->track_);
    gst_caps_unref(caps);
    GstElement* branch = gst_parse_bin_from_description(video ? kVideoBranch : kAudioBranch, TRUE, nullptr);
    gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(webrtc)), branch);
    if (GstElement* picture = gst_bin_get_by_name(GST_BIN(branch), "picture")) {
      GstAppSinkCallbacks callbacks{};
      callbacks.new_sample = [](GstAppSink*, gpointer user) -> GstFlowReturn {
        auto* me = static_cast<BaselineViewer*>(user);
        // Only the sample that turns the flag from false to true posts work. If three samples come
        // before the main thread gets there, one hand-off is queued and it finds the newest.
        if (!me->framePending_.exchange(true)) postToMain(me->postingWatch_, [me] { me->deliverFrame(); });
        return GST_FLOW_OK;
      };
      gst_app_sink_set_callbacks(GST_APP_SINK(picture), &callbacks, self, nullptr);
      // Kept without a reference: the branch in the pipeline owns the sink, so the pointer holds
      // as long as pipeline_ does.
      self->picture_.store(picture);
      gst_object_unref(picture);
    }
    if (GstElement* decoder = gst_bin_get_by_name(GST_BIN(branch), "decoder")) {
      GstPad* decoded = gst_element_get_static_pad(decoder, "src");
      gst_pad_add_probe(
          decoded, GST_PAD_PROBE_TYPE_BUFFER,
          [](GstPad*, GstPadProbeInfo*, gpointer me) {
            note(static_cast<BaselineViewer*>(me)->decoded_);
            // The probe removes itself after the first decoded buffer, so later pictures carry no
            // timing cost.
            return GST_PAD_PROBE_REMOVE;
          },
          self, nullptr);
      gst_object_unref(decoded);
      gst_object_unref(decoder);
    }
    GstPad* input = gst_element_get_static_pad(branch, "sink");
    gst_pad_link(pad, input);
    gst_object_unref(input);
    // The branch was added to a running pipeline and is still in NULL; without this it would
    // refuse the data that follows.
    gst_element_sync_state_with_parent(branch);
  }

  void deliverFrame() {
    // Cleared before the pull: a sample that arrives after it then posts a new hand-off. Cleared
    // afterwards, one arriving in between would find the flag set and wait for the next sample.
    framePending_.store(false);
    GstElement* picture = picture_.load();
    if (picture == nullptr) return;
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(picture), 0);
    if (sample == nullptr) return;
    // The sample is released right after, so a hand that wants to keep it must take its own
    // reference.
    hand_(sample);
    gst_sample_unref(sample);
  }

  // Any thread: the first time a step is reached.
  static void note(std::atomic<std::int64_t>& at) {
    std::int64_t none = 0;
    // Swaps only while the value is 0: with 5000 stored, a later call at 9000 changes nothing.
    at.compare_exchange_strong(none, g_get_monotonic_time());
  }

  SampleHand hand_;
  std::atomic<std::int64_t> session_{0}, socketAt_{0}, answer_{0}, applied_{0}, ice_{0}, dtls_{0}, track_{0},
      decoded_{0};
  GPtr<SoupSession> http_;
  std::string origin_;
  std::string token_;
  GPtr<SoupWebsocketConnection> socket_;
  GPtr<GstElement> pipeline_;
  GstElement* webrtc_ = nullptr;  // owned by the pipeline
  GPtr<GstWebRTCDataChannel> input_;
  std::atomic<GstElement*> picture_{nullptr};
  std::atomic<bool> framePending_{false};
  std::string failure_;
  std::optional<AliveGuard> posting_{std::in_place};  // work from library threads is dropped once it goes
  // Made from posting_, so it must stay declared after it.
  const AliveWatch postingWatch_ = posting_->watch();  // read by library threads, also after posting_ went
};

}  // namespace

// Returns false, with the meter untouched, when the caps are not raw video or the buffer cannot be
// mapped. The pixels are valid only until the unmap, so the meter has to finish with them inside
// onPicture.
bool meterSample(FrameMeter& meter, GstSample* sample) {
  GstVideoInfo info;
  GstVideoFrame frame;
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
      !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
    return false;
  }
  meter.onPicture(static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                  GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), GST_VIDEO_FRAME_WIDTH(&frame),
                  GST_VIDEO_FRAME_HEIGHT(&frame));
  gst_video_frame_unmap(&frame);
  return true;
}

// Signs in before the clock starts, so the login is not in the figures but the session request is.
// Throws on a gateway or offer failure, on a failed request and when the run limit passes.
RoundResult runBaselineSession(const ReceiverPlan& plan, FrameMeter& meter, SampleHand hand) {
  BaselineViewer viewer(std::move(hand));
  viewer.signIn(plan.apiOrigin);
  meter.markOpen();
  viewer.open(plan.phoneId);
  const bool finished =
      runLoopUntil([&] { return meter.isDone() || !viewer.failure().empty(); }, plan.meter.runLimit());
  // Checked before the time limit, so a known reason wins over the general "no picture came".
  if (!viewer.failure().empty()) throw std::runtime_error(viewer.failure());
  if (!finished) throw std::runtime_error(meter.hasFirstPicture() ? "the pictures stopped" : "no picture came");
  RoundResult result = meter.result();
  for (const auto& [step, at] : viewer.steps()) result.steps[step] = meter.msAfterOpen(at);
  return result;
}

RoundResult runBaseline(const ReceiverPlan& plan) {
  // Declared here so that it outlives the viewer, whose hand refers to it.
  FrameMeter meter(plan.meter);
  return runBaselineSession(plan, meter, [&meter](GstSample* sample) { meterSample(meter, sample); });
}

}  // namespace zelvo::bench
