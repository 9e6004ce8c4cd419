// The webrtcbin side of the media session: the pipeline, its decode branches and every library callback, each
// handed to the main context before it touches the session.

#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API
#endif
#include <gst/app/gstappsink.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <mutex>
#include <string_view>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/video_codec_caps.h"
#include "core/api/webrtc/ice_servers.h"
#include "core/api/webrtc/nice_agent.h"
#include "core/api/webrtc/sdp_facts.h"
#include "core/api/webrtc/webrtc_media_shared.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

constexpr std::chrono::nanoseconds kReportInterval = std::chrono::seconds(1);
constexpr std::chrono::nanoseconds kTransportWideFeedbackInterval = std::chrono::milliseconds(100);
constexpr const char* kOpusCaps =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";
// Used until the codec decision sets the preferences: every phone sends baseline H.264.
constexpr const char* kFallbackVideoCaps =
    "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000,"
    "packetization-mode=(string)1,profile-level-id=(string)42e01f,rtcp-fb-nack-pli=true";
// One decoding thread: a live stream is decoded without frame threads, so more only help pictures cut in slices,
// and starting the pool put up to 30 ms before the first picture on a loaded machine (and ~10 % more CPU).
constexpr const char* kDecoderSettings = " name=decoder max-threads=1 ! ";
// onPadAdded finds these parts by name, "picture" here and "decoder" in kDecoderSettings, so the
// names must match on both sides. With sync=false a picture is handed over as soon as it is
// decoded, and max-buffers=1 with drop=true lets a new picture replace one not yet pulled instead
// of blocking the decoder.
constexpr const char* kVideoBranch =
    "videoconvert ! video/x-raw,format=BGRx ! appsink name=picture sync=false max-buffers=1 drop=true";
// Sound starts muted; the main thread turns it on when the session is not parked.
constexpr const char* kAudioBranch =
    "rtpopusdepay ! opusdec ! audioconvert ! audioresample ! volume name=volume mute=true ! ";

using SharedPromise = std::shared_ptr<GstPromise>;
// Takes a reference of its own, so the reply can still be read on the main thread after the
// library's callback has returned. It is a shared_ptr because posted work is a std::function,
// which needs copyable captures.
SharedPromise sharePromise(GstPromise* promise) { return SharedPromise(gst_promise_ref(promise), gst_promise_unref); }

GstWebRTCRTPTransceiver* addReceiver(GstElement* webrtc, GstCaps* caps) {
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_signal_emit_by_name(webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps, &transceiver);
  return transceiver;
}

bool isCandidateOn(std::string_view candidate, const std::string& address) {
  return candidate.find(" " + address + " ") != std::string_view::npos;
}

// Prefers the caps already fixed on the pad and falls back to what the pad could carry, because a
// new pad may not have seen its caps event yet. Without an encoding name the result is empty,
// which onPadAdded treats as a stream to discard.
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

std::string labelOf(GstWebRTCDataChannel* channel) {
  gchar* label = nullptr;
  g_object_get(channel, "label", &label, nullptr);
  std::string text = label != nullptr ? label : "";
  g_free(label);
  return text;
}

// The property's enum is read as an integer and cast, so State must number its values as the
// library's enum does.
template <typename State>
State readState(GstElement* webrtc, const char* property) {
  gint state = 0;
  g_object_get(webrtc, property, &state, nullptr);
  return static_cast<State>(state);
}

void reportOften(GstElement* webrtc) {
  // Feedback as often as a browser receiver gives it: transport-wide reports every 100 ms and receiver reports
  // every second. With webrtcbin's defaults (5 s between reports, transport-wide feedback only as early reports
  // within them) a libwebrtc sender learns about the link in bursts and raises its rate slowly.
  GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
  GObject* rtp = nullptr;
  if (rtpbin != nullptr) {
    // Everything is bundled, so the one RTP session is the first.
    g_signal_emit_by_name(rtpbin, "get-internal-session", 0U, &rtp);
    gst_object_unref(rtpbin);
  }
  if (rtp == nullptr) {
    debugLog(kWebRtcArea, "no RTP session yet; feedback left at webrtcbin's intervals");
    return;
  }
  // Each property is looked up first, so a library that lacks one keeps its own interval and the
  // other is still set. The cast gives the variadic g_object_set the exact 64-bit type it reads.
  const auto setTime = [rtp](const char* property, std::chrono::nanoseconds value) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(rtp), property) == nullptr) return;
    g_object_set(rtp, property, static_cast<guint64>(value.count()), nullptr);
  };
  setTime("rtcp-min-interval", kReportInterval);
  setTime("twcc-feedback-interval", kTransportWideFeedbackInterval);
  g_object_unref(rtp);
}

}  // namespace

// The decode branch linked to a received stream of `encoding`: empty when the session does not decode it.
std::string WebRtcSession::branchFor(const std::string& encoding, const std::string& audioSink) {
  if (encoding == "H264") return std::string("rtph264depay ! avdec_h264") + kDecoderSettings + kVideoBranch;
  if (encoding == "H265") return std::string("rtph265depay ! avdec_h265") + kDecoderSettings + kVideoBranch;
  if (encoding == "OPUS") return std::string(kAudioBranch) + audioSink;
  return {};
}

// Builds each branch once per process and throws it away, so that loading the plugins is already
// paid for when onPadAdded builds the real branch on a streaming thread. Sound ends in a fakesink
// here, so no audio device is opened. A concurrent caller waits until the first has finished;
// later ones return at once.
void WebRtcSession::prepareDecoders() {
  static std::once_flag made;
  std::call_once(made, [] {
    gst_init(nullptr, nullptr);
    for (const char* encoding : {"H264", "H265", "OPUS"}) {
      const std::string description = branchFor(encoding, "fakesink");
      GError* error = nullptr;
      GstElement* branch = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
      if (error != nullptr) {
        debugLog(kWebRtcArea, std::string("the ") + encoding + " branch was not prepared: " + error->message);
        g_clear_error(&error);
      }
      if (branch != nullptr) gst_object_unref(gst_object_ref_sink(branch));
    }
  });
}

// Everything that must be in place before connecting happens ahead of PLAYING: check pacing, the
// address limit, the servers and the signal handlers. A handler connected later could miss a
// signal. On a failed start pipeline_ stays set, and disposeNow takes it down like that of a
// running session.
void WebRtcSession::build(const nlohmann::json& servers) {
  pipeline_.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new("media-session"))));
  webrtc_ = gst_element_factory_make("webrtcbin", "webrtc");
  if (webrtc_ == nullptr) throw std::runtime_error("webrtcbin could not be made");
  // Minimal jitter buffer: the picture is interactive, late beats smooth.
  g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", 0, nullptr);
  // The pipeline takes over the element's floating reference, so webrtc_ is a borrowed pointer
  // that is valid only while the pipeline lives.
  gst_bin_add(GST_BIN(pipeline_.get()), webrtc_);
  paceIceChecks(webrtc_);
  askNoPortMapping(webrtc_);
  GObject* agent = nullptr;
  g_object_get(webrtc_, "ice-agent", &agent, nullptr);
  if (agent != nullptr) {
    if (!options_.keepIceOnAddress.empty()) {
      gboolean added = FALSE;
      g_signal_emit_by_name(agent, "add-local-ip-address", options_.keepIceOnAddress.c_str(), &added);
      g_object_set(agent, "ice-tcp", FALSE, nullptr);
    }
    g_object_unref(agent);
  }
  try {
    applyIceUris(servers);
  } catch (const std::exception& error) {
    debugLog(kWebRtcArea, std::string("could not configure ICE servers (") + error.what() + ")");
  }
  connectHandlers();
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    throw std::runtime_error("the media pipeline did not start");
  }
}

// Stops at the first refused TURN server: if the second of three is refused, the first stays
// added, the third is not tried and the message names number 2. Both callers, build and
// updateIceServers, catch the exception.
void WebRtcSession::applyIceUris(const nlohmann::json& servers) {
  const IceServerUris uris = IceServerUris::from(servers);
  // webrtcbin keeps servers once given; an empty list adds nothing rather than clearing.
  if (uris.stun) g_object_set(webrtc_, "stun-server", uris.stun->c_str(), nullptr);
  for (std::size_t index = 0; index < uris.turn.size(); ++index) {
    gboolean added = FALSE;
    g_signal_emit_by_name(webrtc_, "add-turn-server", uris.turn[index].c_str(), &added);
    // The address holds a credential: say which one, never what it is.
    if (!added) throw std::runtime_error("TURN server " + std::to_string(index + 1) + " was refused");
  }
}

// The handlers run on library threads, so they get the raw Shared pointer and reach the session
// only through post or postAlways. That pointer is also the key by which Retiring::close
// disconnects them, so a handler connected on webrtc_ or a channel must use it as its data.
void WebRtcSession::connectHandlers() {
  Shared* shared = shared_.get();
  g_signal_connect(webrtc_, "pad-added", G_CALLBACK(&WebRtcSession::onPadAdded), shared);
  g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint mline, gchar* text, gpointer data) {
                     std::string candidate = text != nullptr ? text : "";
                     static_cast<Shared*>(data)->post(
                         [mline, candidate](WebRtcSession& self) { self.onLocalCandidate(mline, candidate); });
                   }),
                   shared);
  g_signal_connect(
      webrtc_, "notify::connection-state", G_CALLBACK(+[](GstElement* webrtc, GParamSpec*, gpointer data) {
        // Read here rather than in the posted work, which would see whatever state is current by
        // then and could miss one in between.
        const auto state = readState<PeerConnectionState>(webrtc, "connection-state");
        // Handed over even once disposed: a failed or closed connection ends the opening window.
        static_cast<Shared*>(data)->postAlways([state](WebRtcSession& self) { self.onConnectionState(state); });
      }),
      shared);
  g_signal_connect(webrtc_, "notify::ice-connection-state",
                   G_CALLBACK(+[](GstElement* webrtc, GParamSpec*, gpointer data) {
                     const auto state = readState<IceConnectionState>(webrtc, "ice-connection-state");
                     static_cast<Shared*>(data)->post([state](WebRtcSession& self) { self.onIceState(state); });
                   }),
                   shared);
  g_signal_connect(webrtc_, "notify::ice-gathering-state",
                   G_CALLBACK(+[](GstElement* webrtc, GParamSpec*, gpointer data) {
                     const auto state = readState<GstWebRTCICEGatheringState>(webrtc, "ice-gathering-state");
                     static_cast<Shared*>(data)->post([state](WebRtcSession& self) {
                       const char* name = state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE    ? "complete"
                                          : state == GST_WEBRTC_ICE_GATHERING_STATE_GATHERING ? "gathering"
                                                                                              : "new";
                       self.iceLog(name);
                     });
                   }),
                   shared);
  g_signal_connect(
      webrtc_, "on-data-channel", G_CALLBACK(+[](GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
        auto* shared = static_cast<Shared*>(data);
        const std::string label = labelOf(channel);
        if (label == "frames") {
          // Connected here so no message slips by before the main context sees the channel.
          g_signal_connect(
              channel, "on-message-data", G_CALLBACK(+[](GstWebRTCDataChannel*, GBytes* bytes, gpointer inner) {
                if (bytes == nullptr) return;
                auto kept = std::shared_ptr<GBytes>(g_bytes_ref(bytes), g_bytes_unref);
                static_cast<Shared*>(inner)->post([kept](WebRtcSession& self) { self.onFramesMessage(kept.get()); });
              }),
              shared);
          auto kept = std::shared_ptr<GstWebRTCDataChannel>(static_cast<GstWebRTCDataChannel*>(g_object_ref(channel)),
                                                            g_object_unref);
          // The work holds a reference until it runs; framesChannel_ then takes its own, which
          // disposal passes to Retiring so that the message handler can be disconnected.
          shared->post([kept](WebRtcSession& self) { self.framesChannel_ = gRef(kept.get()); });
        }
        shared->post([label](WebRtcSession& self) { self.onDataChannel(label); });
      }),
      shared);
}

// The video transceiver's reference is kept for the codec preferences set later in start and is
// released by Retiring::close. Sound is optional: when its transceiver is refused the session goes
// on, while a refused video transceiver ends the start.
void WebRtcSession::addReceivers() {
  CapsPtr fallback = capsWithTransportWideCc(kFallbackVideoCaps);
  videoTransceiver_ = addReceiver(webrtc_, fallback.get());
  CapsPtr opus = capsWithTransportWideCc(kOpusCaps);
  if (GstWebRTCRTPTransceiver* audio = addReceiver(webrtc_, opus.get())) gst_object_unref(audio);
  if (videoTransceiver_ == nullptr) throw std::runtime_error("webrtcbin refused the video transceiver");
}

void WebRtcSession::createInputChannel() {
  // No sub-protocol: that field names the application's protocol on the channel, which "input" has none of.
  GstStructure* settings =
      gst_structure_new("input", "ordered", G_TYPE_BOOLEAN, TRUE, "negotiated", G_TYPE_BOOLEAN, FALSE, nullptr);
  GstWebRTCDataChannel* input = nullptr;
  g_signal_emit_by_name(webrtc_, "create-data-channel", "input", settings, &input);
  gst_structure_free(settings);
  if (input == nullptr) throw std::runtime_error("webrtcbin refused the input channel");
  // input_ owns the reference and ChannelInput only borrows the pointer, so the wrapper must not
  // outlive it; disposeNow drops the wrapper before the channel is closed.
  input_.reset(input);
  inputChannel_ = std::make_unique<ChannelInput>(input);
  g_signal_connect(input, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer data) {
                     static_cast<Shared*>(data)->post([](WebRtcSession& self) { self.inputOpened.emit(); });
                   }),
                   shared_.get());
}

// The library answers on its own thread; the callback posts the reply, and on the main thread the
// offer is set as the local description before the waiting Completer gets its text. If the session
// is disposed first, the posted work is dropped, and disposeNow fails offerWait_ instead so that
// the caller is not left waiting.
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
          // No promise is passed, so nothing waits for the description to be applied;
          // currentLocalDescription allows for that.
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

std::optional<std::string> WebRtcSession::currentLocalDescription() {
  GstWebRTCSessionDescription* current = nullptr;
  g_object_get(webrtc_, "current-local-description", &current, nullptr);
  if (current == nullptr) {
    // Not applied yet: the local description set so far, if any.
    g_object_get(webrtc_, "local-description", &current, nullptr);
  }
  if (current == nullptr) throw std::runtime_error("no local description");
  gchar* text = gst_sdp_message_as_text(current->sdp);
  std::string sdp = text != nullptr ? text : "";
  g_free(text);
  gst_webrtc_session_description_free(current);
  if (sdp.empty()) return std::nullopt;
  return sdp;
}

void WebRtcSession::applyAnswer(const std::string& sdp) {
  GstSDPMessage* message = nullptr;
  if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK) {
    throw std::runtime_error("the answer is not a session description");
  }
  GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
  g_signal_emit_by_name(webrtc_, "set-remote-description", answer, nullptr);
  gst_webrtc_session_description_free(answer);
  reportOften(webrtc_);
}

// Runs for each candidate the gateway link passes on. Anything malformed, empty or late for a
// disposed session is dropped without an error, so one bad candidate does not end the session.
void WebRtcSession::addRemoteCandidate(const nlohmann::json& payload) {
  if (webrtc_ == nullptr || disposed_ || !payload.is_object()) return;
  const auto found = payload.find("candidate");
  if (found == payload.end() || !found->is_string()) return;
  const std::string text = found->get<std::string>();
  if (text.empty()) return;
  if (!remoteCandidateSeen_) {
    remoteCandidateSeen_ = true;
    iceLog("first remote candidate (" + candidateType(text) + ")");
  }
  if (!options_.keepIceOnAddress.empty() && !isCandidateOn(text, options_.keepIceOnAddress)) return;
  // A number taken by its integer part; webrtcbin bundles everything, so none means the first section.
  unsigned mline = 0;
  if (const auto index = payload.find("sdpMLineIndex"); index != payload.end() && index->is_number()) {
    // The range is checked before the cast because converting a negative or too large double to
    // unsigned is undefined. So 1.9 gives section 1, while -1 and 1024 leave it at 0.
    const double value = index->get<double>();
    if (value >= 0 && value < 1024) mline = static_cast<unsigned>(value);
  }
  g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, text.c_str());
}

// Only the first candidate of each type is logged: two host candidates and one relay give two
// lines, but all three are sent. sdpMid is null, so the receiver has to go by the index.
void WebRtcSession::onLocalCandidate(unsigned mline, const std::string& candidate) {
  if (candidate.empty() || disposed_) return;
  if (!options_.keepIceOnAddress.empty() && !isCandidateOn(candidate, options_.keepIceOnAddress)) return;
  const std::string type = candidateType(candidate);
  if (localCandidateTypes_.insert(type).second) iceLog("first " + type + " candidate");
  link_.sendIce({{"candidate", candidate}, {"sdpMid", nullptr}, {"sdpMLineIndex", mline}});
}

// Picks the branch by encoding, adds it to the running pipeline, hooks up the callbacks that count
// and hand over pictures, then links and starts it. It works on Shared and the elements alone; the
// session itself is only reached through posted work.
void WebRtcSession::onPadAdded(GstElement* webrtc, GstPad* pad, gpointer data) {
  // Streaming thread: the branch must be linked before this returns.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  auto* shared = static_cast<Shared*>(data);
  const std::string encoding = encodingOf(pad);
  noteStream(shared, pad, encoding);
  const bool video = encoding == "H264" || encoding == "H265";
  const bool audio = encoding == "OPUS";
  if (video) {
    // Taken before the branch is built, so that building it counts towards the first decoded picture.
    std::int64_t none = 0;
    shared->firstVideoMicros.compare_exchange_strong(none, g_get_monotonic_time());
  }
  std::string description = branchFor(encoding, shared->audioSink);
  // A stream that is not decoded still needs somewhere to go: pushing data into an unlinked pad
  // gives a flow error.
  if (description.empty()) description = "fakesink sync=false";
  GError* error = nullptr;
  // TRUE exposes the branch's open input as a pad named "sink", which is looked up below for
  // linking.
  GstElement* branch = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
  if (branch == nullptr) {
    debugLog(kWebRtcArea, "no branch for " + encoding + ": " + (error != nullptr ? error->message : "unknown error"));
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
        // With three pictures before the main thread gets a turn, the first posts a hand-off, the
        // other two are counted here, and deliverFrame then pulls the third.
        inner->skipped.fetch_add(1);
      } else {
        inner->post([](WebRtcSession& self) { self.deliverFrame(); });
      }
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(picture), &callbacks, shared, nullptr);
    // A borrowed pointer: the branch in the pipeline keeps the sink alive, and Retiring::close
    // clears this once the pipeline has stopped.
    shared->pictureSink.store(picture);
    gst_object_unref(picture);
  }
  if (GstElement* decoder = gst_bin_get_by_name(GST_BIN(branch), "decoder")) {
    GstPad* decoded = gst_element_get_static_pad(decoder, "src");
    gst_pad_add_probe(
        decoded, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer user) {
          auto* inner = static_cast<Shared*>(user);
          if (inner->decoded.fetch_add(1) == 0) inner->firstDecodedMicros.store(g_get_monotonic_time());
          return GST_PAD_PROBE_OK;
        },
        shared, nullptr);
    gst_object_unref(decoded);
    gst_object_unref(decoder);
  }
  GstPad* sinkPad = gst_element_get_static_pad(branch, "sink");
  gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
  // A branch added to a running pipeline starts out stopped; it is linked first and then brought
  // to the pipeline's state, ready for the data that follows.
  gst_element_sync_state_with_parent(branch);
  if (video) shared->post([](WebRtcSession& self) { self.onVideoTrack(); });
  if (audio) shared->post([](WebRtcSession& self) { self.onAudioTrack(); });
}

void WebRtcSession::noteStream(Shared* shared, GstPad* pad, const std::string& encoding) {
  // Streaming thread: the statistics tell streams apart only by ssrc, so remember each one's kind from its caps.
  struct Noted {
    Shared* shared;
    std::string encoding;
  };
  // A lambda without captures in static storage, so the probe callback, itself a plain function
  // pointer, can call it too. False means the ssrc or clock rate is still unknown and the caller
  // should wait; a clock rate of no known kind returns true, because waiting would not change it.
  static const auto note = [](const Noted& noted, GstCaps* caps) {
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    guint ssrc = 0;
    gint clockRate = 0;
    if (!gst_structure_get_uint(structure, "ssrc", &ssrc) ||
        !gst_structure_get_int(structure, "clock-rate", &clockRate)) {
      return false;
    }
    const auto kind = kindForClockRate(clockRate);
    if (!kind) return true;
    noted.shared->post([ssrc, kind = *kind, encoding = noted.encoding](WebRtcSession& self) {
      self.streamFacts_.kindBySsrc[ssrc] = kind;
      if (kind == "video") self.streamFacts_.videoEncoding = encoding;
    });
    return true;
  };
  if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
    const bool noted = note(Noted{shared, encoding}, caps);
    gst_caps_unref(caps);
    if (noted) return;
  }
  // Not known yet: the caps event that comes with the first packet carries them.
  auto waiting = std::make_unique<Noted>(Noted{shared, encoding});
  // The probe owns the Noted and its destroy callback frees it, whether the probe removes itself
  // after the first caps event or the pad goes away first. Other events pass through untouched.
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        if (caps != nullptr) note(*static_cast<Noted*>(data), caps);
        return GST_PAD_PROBE_REMOVE;
      },
      waiting.release(), [](gpointer data) { std::unique_ptr<Noted>(static_cast<Noted*>(data)); });
}

void WebRtcSession::deliverFrame() {
  // Cleared before pulling: a picture that arrives from here on posts a hand-off of its own.
  // Cleared afterwards, one arriving between the pull and the store would wait in the sink until
  // the next picture.
  shared_->framePending.store(false);
  GstElement* picture = shared_->pictureSink.load();
  // Held for the warm-up: the newest picture stays in the sink (it keeps one), shown the moment the viewer takes
  // over instead of a frame's time later.
  if (picture == nullptr || disposed_ || videoHeld_) return;
  // A timeout of 0 keeps the main thread from waiting; null simply means there is no new picture,
  // as when unpark calls before one has been decoded.
  GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(picture), 0);
  if (sample == nullptr) return;
  auto frame = VideoFrame::fromSample(sample);
  gst_sample_unref(sample);
  if (!frame) return;
  ++framesShown_;
  sink_.showFrame(*frame);
  const std::pair<int, int> size{frame->width(), frame->height()};
  if (!shownSize_) {
    shownSize_ = size;
    // The first picture is announced whatever its size, later ones only on a change: 720x1280
    // followed by 1280x720 announces "1280x720". A later size with a zero side is remembered but
    // not announced.
    announce("first frame");
  } else if (*shownSize_ != size) {
    shownSize_ = size;
    if (size.first > 0 && size.second > 0) announce(std::to_string(size.first) + "x" + std::to_string(size.second));
  }
}

int WebRtcSession::skippedFrames() const { return shared_->skipped.load(); }
int WebRtcSession::framesDecoded() const { return shared_->decoded.load(); }

std::optional<MonotonicTime> WebRtcSession::firstVideoPacketAt() const {
  const std::int64_t at = shared_->firstVideoMicros.load();
  if (at == 0) return std::nullopt;
  return MonotonicTime(std::chrono::microseconds(at));
}

std::optional<MonotonicTime> WebRtcSession::firstDecodedAt() const {
  const std::int64_t at = shared_->firstDecodedMicros.load();
  if (at == 0) return std::nullopt;
  return MonotonicTime(std::chrono::microseconds(at));
}

// Finds the volume element by name, also inside the nested audio branch. Before that branch
// exists, or once disposal has moved the pipeline away, this does nothing, so callers need not
// check for either.
void WebRtcSession::setAudioEnabled(bool enabled) {
  if (!pipeline_) return;
  if (GstElement* volume = gst_bin_get_by_name(GST_BIN(pipeline_.get()), "volume")) {
    g_object_set(volume, "mute", !enabled, nullptr);
    gst_object_unref(volume);
  }
}

}  // namespace zelvo::api
