/*
 * Runs a WebRTC viewer from the test's main loop: signalling is JSON over a libsoup WebSocket,
 * media and data channels go through a webrtcbin pipeline. GStreamer calls back on its own
 * threads, so those callbacks copy what they need and hand it over with postToMain, and counters,
 * chunks and stamp ages change only on the loop, without locks. Call connect(), wait for isOpen(),
 * then offer(); addHostTrack() and sendInput() need the pipeline and the input channel that
 * offer() creates. Each offer leaves through send(), and the answer comes back through handle(),
 * which gives it to webrtcbin.
 */
#include "fakecloud_gateway_viewer.h"

#include <gst/video/video.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/util/async/main_context.h"
#include "phone/frame_stamp.h"
#include "phone/loopback_ice.h"

namespace zelvo::fakecloud::test {
namespace {

// The (string) casts matter: a bare 1 would parse as an integer and not match the string fields
// that GStreamer makes from SDP. Payload numbers must differ between tracks because all media
// share one bundled transport: 102 and 111 for receiving here, 109 and 110 in addHostTrack().
constexpr const char* kVideoCaps =
    "application/x-rtp,media=video,encoding-name=H264,payload=102,clock-rate=90000,"
    "packetization-mode=(string)1,profile-level-id=(string)42e01f,rtcp-fb-nack-pli=true";
constexpr const char* kAudioCaps =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";

using SharedPromise = std::shared_ptr<GstPromise>;

// Takes an extra reference, so the caller still owns its own. The last copy of the shared pointer
// drops the extra one, even when the closure holding it is discarded without running.
SharedPromise sharePromise(GstPromise* promise) { return SharedPromise(gst_promise_ref(promise), gst_promise_unref); }

// The signal hands back a reference to the new transceiver, which is dropped here because
// webrtcbin keeps its own.
void addReceiver(GstElement* webrtc, const char* caps) {
  GstCaps* preferences = gst_caps_from_string(caps);
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_signal_emit_by_name(webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, preferences,
                        &transceiver);
  gst_caps_unref(preferences);
  if (transceiver != nullptr) {
    gst_object_unref(transceiver);
  }
}

// Travels with the pending connect. The completion can run after the viewer is destroyed, so alive
// has to be checked before viewer is dereferenced.
struct ConnectCall {
  std::weak_ptr<int> alive;
  TestViewer* viewer;
};

}  // namespace

TestViewer::TestViewer() : session_(soup_session_new()), cancellable_(g_cancellable_new()) {}

// The order matters: first stop the threads that call back, then drop what they have queued, then
// detach from the socket. Cancelling does not run the connect callback here; it runs later and
// finds its weak pointer expired.
TestViewer::~TestViewer() {
  g_cancellable_cancel(cancellable_.get());
  if (pipeline_) {
    // webrtc_ is a borrowed pointer that lives as long as the pipeline, so its handlers are
    // disconnected while pipeline_ still holds it.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    g_signal_handlers_disconnect_by_data(webrtc_, this);
  }
  // These references can outlive the pipeline, and the handlers carry a raw pointer to this
  // object. A channel that was never created or never arrived is null.
  for (GstWebRTCDataChannel* channel : {input_.get(), frames_.get()}) {
    if (channel != nullptr) {
      g_signal_handlers_disconnect_by_data(channel, this);
    }
  }
  // Closures already queued hold a raw pointer to this viewer. Dropping the guard after the
  // pipeline has stopped discards them before the members they touch are destroyed.
  posting_.reset();
  if (socket_) {
    g_signal_handlers_disconnect_by_data(socket_.get(), this);
    // Closing the raw stream skips the WebSocket close handshake, which would need the loop to
    // keep running. The "closed" handler is already disconnected, so onClosed() does not run.
    if (soup_websocket_connection_get_state(socket_.get()) == SOUP_WEBSOCKET_STATE_OPEN) {
      g_io_stream_close(soup_websocket_connection_get_io_stream(socket_.get()), nullptr, nullptr);
    }
  }
}

// Returns at once; the result shows up in isOpen() or failedToConnect() after the loop has run.
void TestViewer::connect(const std::string& url) {
  SoupMessage* message = soup_message_new("GET", url.c_str());
  auto call = std::make_unique<ConnectCall>(ConnectCall{alive_, this});
  soup_session_websocket_connect_async(
      session_.get(), message, nullptr, nullptr, G_PRIORITY_DEFAULT, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ConnectCall> call(static_cast<ConnectCall*>(data));
        GError* error = nullptr;
        // Finish is called even if the viewer is gone, because a successful result carries a
        // socket reference that someone has to release.
        SoupWebsocketConnection* socket = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
        if (!call->alive.lock()) {
          g_clear_error(&error);
          if (socket != nullptr) {
            g_object_unref(socket);
          }
          return;
        }
        TestViewer* self = call->viewer;
        if (socket == nullptr) {
          g_clear_error(&error);
          self->failed_ = true;
          return;
        }
        self->socket_.reset(socket);
        self->open_ = true;
        g_signal_connect(
            socket, "message", G_CALLBACK(+[](SoupWebsocketConnection*, gint, GBytes* bytes, gpointer viewer) {
              gsize size = 0;
              const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
              // With exceptions turned off, malformed text parses to a discarded value, which
              // handle() ignores because it is not an object. An exception must not unwind through
              // the C signal code that calls this.
              static_cast<TestViewer*>(viewer)->handle(nlohmann::json::parse(text, text + size, nullptr, false));
            }),
            self);
        g_signal_connect(socket, "closed", G_CALLBACK(+[](SoupWebsocketConnection*, gpointer viewer) {
                           static_cast<TestViewer*>(viewer)->onClosed();
                         }),
                         self);
      },
      call.release());
  g_object_unref(message);
}

// Silently drops the message unless the socket is open, so ICE candidates that turn up before
// connecting or after closing do no harm.
void TestViewer::send(std::string_view type, nlohmann::json payload) {
  if (!socket_ || soup_websocket_connection_get_state(socket_.get()) != SOUP_WEBSOCKET_STATE_OPEN) {
    return;
  }
  const nlohmann::json message = {{"type", type}, {"payload", std::move(payload)}};
  soup_websocket_connection_send_text(socket_.get(), message.dump().c_str());
}

// The pointer refers into messages_ and may dangle once another message arrives, so use it before
// running the loop again.
const nlohmann::json* TestViewer::firstOfType(std::string_view type) const {
  for (const auto& message : messages_) {
    if (message.value("type", "") == type) {
      return &message;
    }
  }
  return nullptr;
}

// Lists what the gateway sent, including candidates that handle() did not pass to webrtcbin for
// not being loopback.
std::vector<std::string> TestViewer::remoteCandidates() const {
  std::vector<std::string> candidates;
  for (const auto& message : messages_) {
    if (message.value("type", "") == "ice") {
      candidates.push_back(message["payload"].value("candidate", ""));
    }
  }
  return candidates;
}

void TestViewer::handle(const nlohmann::json& message) {
  if (!message.is_object()) {
    return;
  }
  // Recorded before any filtering, so tests also see messages of types that are not acted on and
  // those that arrive before offer() has created webrtc_.
  messages_.push_back(message);
  const std::string type = message.value("type", "");
  const nlohmann::json payload = message.value("payload", nlohmann::json::object());
  if (type == "answer" && webrtc_ != nullptr) {
    GstSDPMessage* sdp = nullptr;
    gst_sdp_message_new_from_text(payload.value("sdp", "").c_str(), &sdp);
    // The description takes ownership of sdp, so freeing the answer below frees both.
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    g_signal_emit_by_name(webrtc_, "set-remote-description", answer, nullptr);
    gst_webrtc_session_description_free(answer);
  } else if (type == "ice" && webrtc_ != nullptr) {
    const std::string candidate = payload.value("candidate", "");
    if (isLoopbackCandidate(candidate)) {
      // A missing sdpMLineIndex falls back to 0, the first media section.
      g_signal_emit_by_name(webrtc_, "add-ice-candidate", payload.value("sdpMLineIndex", 0U), candidate.c_str());
    }
  }
}

// The peer's close code is valid only once the connection has closed, so it is read here. open_
// stays true: isOpen() tells that the connection was made, not that it still stands.
void TestViewer::onClosed() {
  closed_ = true;
  closeCode_ = soup_websocket_connection_get_close_code(socket_.get());
}

// The receivers and the input channel are added before sendOffer(), so the first offer already has
// sections for video, audio and data, and no second round is needed for them.
void TestViewer::offer() {
  // A new pipeline has a floating reference; sinking it gives pipeline_ a real one to own. The
  // floating webrtcbin is later taken over by gst_bin_add().
  pipeline_.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new(nullptr))));
  webrtc_ = gst_element_factory_make("webrtcbin", nullptr);
  // A latency of 0 keeps the jitter buffer from adding its delay to the measured stamp ages.
  g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", 0, nullptr);
  gst_bin_add(GST_BIN(pipeline_.get()), webrtc_);
  keepIceOnLoopback(webrtc_);
  g_signal_connect(webrtc_, "pad-added", G_CALLBACK(&TestViewer::onPadAdded), this);
  g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint mline, gchar* text, gpointer data) {
                     auto* self = static_cast<TestViewer*>(data);
                     // The text belongs to the signal emission, so it is copied before the work
                     // moves to the loop.
                     std::string candidate = text;
                     postToMain(self->postingWatch_, [self, mline, candidate] {
                       self->send("ice", {{"candidate", candidate}, {"sdpMid", nullptr}, {"sdpMLineIndex", mline}});
                     });
                   }),
                   this);
  g_signal_connect(
      webrtc_, "on-data-channel", G_CALLBACK(+[](GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
        auto* self = static_cast<TestViewer*>(data);
        // Connected inside the callback rather than on the loop, so that messages arriving before
        // the loop gets its turn are not missed.
        g_signal_connect(channel, "on-message-data",
                         G_CALLBACK(+[](GstWebRTCDataChannel*, GBytes* bytes, gpointer viewer) {
                           auto* me = static_cast<TestViewer*>(viewer);
                           gsize size = 0;
                           const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
                           std::vector<std::uint8_t> chunk(data, data + size);
                           postToMain(me->postingWatch_, [me, chunk] { me->frameChunks_.push_back(chunk); });
                         }),
                         self);
        // Holds the channel alive on its way to the loop, where gRef takes the lasting reference.
        // If the posted work is dropped, this one is still released.
        auto kept = std::shared_ptr<GstWebRTCDataChannel>(static_cast<GstWebRTCDataChannel*>(g_object_ref(channel)),
                                                          g_object_unref);
        postToMain(self->postingWatch_, [self, kept] { self->frames_ = gRef(kept.get()); });
      }),
      this);
  // webrtcbin has to leave the NULL state before a data channel can be created on it.
  gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);

  addReceiver(webrtc_, kVideoCaps);
  addReceiver(webrtc_, kAudioCaps);
  GstWebRTCDataChannel* input = nullptr;
  g_signal_emit_by_name(webrtc_, "create-data-channel", "input", nullptr, &input);
  input_.reset(input);
  g_signal_connect(input, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer data) {
                     auto* self = static_cast<TestViewer*>(data);
                     postToMain(self->postingWatch_, [self] { self->inputOpen_ = true; });
                   }),
                   this);
  sendOffer();
}

// The offer is created asynchronously: the promise fires on a webrtcbin thread, and the reply is
// unpacked, applied and sent on the loop. It serves both the first offer and the renewed one after
// addHostTrack().
void TestViewer::sendOffer() {
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* done, gpointer data) {
        auto* self = static_cast<TestViewer*>(data);
        postToMain(self->postingWatch_, [self, reply = sharePromise(done)] {
          GstWebRTCSessionDescription* offer = nullptr;
          const GstStructure* result = gst_promise_get_reply(reply.get());
          // A failed or abandoned promise has no offer in its reply; nothing is sent then.
          if (result == nullptr ||
              !gst_structure_get(result, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr)) {
            return;
          }
          // This starts candidate gathering. The candidates are posted to this same loop, so the
          // first "ice" message goes out after the offer sent below.
          g_signal_emit_by_name(self->webrtc_, "set-local-description", offer, nullptr);
          gchar* text = gst_sdp_message_as_text(offer->sdp);
          self->send("offer", {{"sdp", text}});
          g_free(text);
          gst_webrtc_session_description_free(offer);
        });
      },
      this, nullptr);
  g_signal_emit_by_name(webrtc_, "create-offer", nullptr, promise);
  gst_promise_unref(promise);
}

// Any kind other than "audio" gives video. Requesting a sink pad makes webrtcbin create a
// transceiver for it; the new offer is not sent here but by the probe below.
void TestViewer::addHostTrack(std::string_view kind) {
  const bool audio = kind == "audio";
  const std::string caps = audio ? "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=109"
                                 : "application/x-rtp,media=video,encoding-name=H264,clock-rate=90000,payload=110";
  const std::string description =
      (audio ? std::string("audiotestsrc is-live=true ! audioconvert ! audioresample ! opusenc ! rtpopuspay pt=109")
             : std::string("videotestsrc is-live=true ! video/x-raw,format=I420,width=320,height=240,framerate=15/1 ! "
                           "x264enc tune=zerolatency speed-preset=ultrafast ! rtph264pay config-interval=-1 pt=110")) +
      " ! capsfilter caps=\"" + caps + "\"";
  // TRUE exposes the unlinked end of the chain as a ghost pad, which is the "src" pad fetched
  // below.
  GstElement* source = gst_parse_bin_from_description(description.c_str(), TRUE, nullptr);
  gst_bin_add(GST_BIN(pipeline_.get()), source);
  GstPad* sinkPad = gst_element_request_pad_simple(webrtc_, "sink_%u");
  GstPad* sourcePad = gst_element_get_static_pad(source, "src");
  gst_pad_link(sourcePad, sinkPad);
  // Codec preferences let the offer be made before the new branch's caps have flowed.
  GstCaps* preferences = gst_caps_from_string(caps.c_str());
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
  // A transceiver made for a sink pad would otherwise default to sending and receiving.
  g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "codec-preferences",
               preferences, nullptr);
  gst_caps_unref(preferences);
  gst_object_unref(transceiver);
  // webrtcbin refuses to make the offer until the new pad has its caps.
  gst_pad_add_probe(
      sinkPad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
      +[](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        // Other events, such as stream-start, come before the caps and leave the probe in place.
        // It removes itself at the first caps, so one track causes one new offer.
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_CAPS) {
          return GST_PAD_PROBE_OK;
        }
        auto* self = static_cast<TestViewer*>(data);
        postToMain(self->postingWatch_, [self] { self->sendOffer(); });
        return GST_PAD_PROBE_REMOVE;
      },
      this, nullptr);
  gst_object_unref(sourcePad);
  gst_object_unref(sinkPad);
  // Started last, so that the caps event cannot pass before the pad is linked and the probe
  // installed.
  gst_element_sync_state_with_parent(source);
}

// Tells renegotiations apart: after offer() and one addHostTrack(), a count of 2 means both offers
// were answered.
int TestViewer::answersReceived() const {
  return static_cast<int>(std::count_if(messages_.begin(), messages_.end(),
                                        [](const nlohmann::json& m) { return m.value("type", "") == "answer"; }));
}

// Wait for isInputOpen() first: the channel exists from offer() on but carries text only once it
// has opened.
void TestViewer::sendInput(const std::string& text) {
  gst_webrtc_data_channel_send_string_full(input_.get(), text.c_str(), nullptr);
}

void TestViewer::onPadAdded(GstElement* webrtc, GstPad* pad, gpointer data) {
  // Streaming thread: the decode branch is linked here, synchronously.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
    return;
  }
  auto* self = static_cast<TestViewer*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  // Without negotiated caps yet, the pad is asked which caps it could carry; the media field is
  // enough to choose a branch.
  if (caps == nullptr) {
    caps = gst_pad_query_caps(pad, nullptr);
  }
  const gchar* media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
  // Compared before the caps are released, since media points into them. A missing field compares
  // as unequal and gives the audio branch.
  const bool video = g_strcmp0(media, "video") == 0;
  gst_caps_unref(caps);

  // Sound is only counted as RTP: with rtpopusdepay behind the pad, webrtcbin's re-offer fails its caps query
  // ("Caps negotiation on pad … failed").
  const char* description =
      video ? "rtph264depay ! avdec_h264 ! videoconvert ! video/x-raw,format=I420 ! fakesink name=sink sync=false"
            : "fakesink name=sink sync=false";
  GstElement* branch = gst_parse_bin_from_description(description, TRUE, nullptr);
  gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(webrtc)), branch);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(branch), "sink");
  GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
  gst_pad_add_probe(
        sinkPad, GST_PAD_PROBE_TYPE_BUFFER,
        video ? +[](GstPad* probed, GstPadProbeInfo* info, gpointer viewer) -> GstPadProbeReturn {
            auto* me = static_cast<TestViewer*>(viewer);
            GstCaps* current = gst_pad_get_current_caps(probed);
            GstVideoInfo format;
            std::optional<std::uint32_t> stamp;
            // Taken on the streaming thread right after decoding, so neither reading the stamp nor
            // waiting for the loop adds to the age.
            const std::int64_t now = g_get_monotonic_time();
            if (current != nullptr && gst_video_info_from_caps(&format, current)) {
                GstVideoFrame frame;
                if (gst_video_frame_map(&frame, &format, GST_PAD_PROBE_INFO_BUFFER(info), GST_MAP_READ)) {
                    stamp = readStamp(static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                                      GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), GST_VIDEO_FRAME_WIDTH(&frame),
                                      GST_VIDEO_FRAME_HEIGHT(&frame));
                    gst_video_frame_unmap(&frame);
                }
            }
            if (current != nullptr) {
                gst_caps_unref(current);
            }
            // A picture without a readable stamp still counts as decoded, so framesDecoded() can
            // exceed the number of stamp ages.
            postToMain(me->postingWatch_, [me, stamp, now] {
                ++me->framesDecoded_;
                if (stamp) {
                    me->stampAges_.push_back(stampAge(*stamp, now));
                }
            });
            return GST_PAD_PROBE_OK;
        }
              : +[](GstPad*, GstPadProbeInfo*, gpointer viewer) -> GstPadProbeReturn {
                    auto* me = static_cast<TestViewer*>(viewer);
                    postToMain(me->postingWatch_, [me] { ++me->audioBuffers_; });
                    return GST_PAD_PROBE_OK;
                },
        self, nullptr);
  gst_object_unref(sinkPad);
  gst_object_unref(sink);
  // The branch is brought up before it is linked, so the first packet does not meet elements that
  // are still stopped.
  gst_element_sync_state_with_parent(branch);
  GstPad* branchInput = gst_element_get_static_pad(branch, "sink");
  gst_pad_link(pad, branchInput);
  gst_object_unref(branchInput);
}

}  // namespace zelvo::fakecloud::test
